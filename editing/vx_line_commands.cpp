// Indenting, outdenting and moving the lines of every selection.
#include <cstring>
#include <string>
#include <vector>

#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_count.h"
#include "editing/vx_line_texts.hpp"
#include "editing/vx_selection_growth.h"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_text.h"

namespace
{
uint64_t end_of(range r)
{
    return r.location + r.length;
}

const char *text_of(const Vexlo *ctx)
{
    return ctx->text_holder->text->text;
}

bool tracks_changes(const Vexlo *ctx)
{
    return ctx->options & SMART_TRACK_CHANGES;
}

// A NUL ends a line without a line end, so lines that start or end at one
// are not whole lines: neighbours found across it would lose or repeat
// bytes. (Lines holding one the command shell refuses.)
bool meets_nul(const Vexlo *ctx, uint64_t location, uint64_t length)
{
    const char *text = text_of(ctx);
    const uint64_t end = location + length;
    return (location > 0 && text[location - 1] == '\0') ||
           (end < vx_byte_length(ctx) && text[end] == '\0');
}

// Writes the text over the range; returns where it went in, under change
// tracking inside the markup after the lines it replaced, VX_NONE when
// nothing was written.
uint64_t replace_with(Vexlo *ctx, uint64_t location, uint64_t length, const std::string &text)
{
    if (meets_nul(ctx, location, length)) {
        vx_clear_last_ranges(ctx);
        return VX_NONE;
    }
    return vx_command_write(ctx, location, length, text.data(), text.size());
}

using lines_text = std::string (*)(const char *text, uint64_t offset, uint64_t length);

// Length of the lines text of a part of the block.
uint64_t made_length(lines_text make, const char *text, uint64_t offset, uint64_t length)
{
    return make(text, offset, length).size();
}

// The block rewritten by make, its line ends kept apart from the text around.
std::string new_lines(const char *text, range block, lines_text make, bool tracked)
{
    std::string lines = make(text, block.location, block.length);
    vexlo::part_line_ends_at_edges(text, block, lines, tracked);
    return lines;
}

// Where a position of the block goes when make rewrites the block: past what
// was added or removed at the line starts before it. A line starts at the
// block's start and after every line feed that is not its last byte; a
// position inside removed indentation goes to its line's start, a caret at a
// line's start goes past an added tab. The block's end stays at the end of
// its new lines, whose last line end may have become a CR LF.
uint64_t shifted_position(const char *text, range block, uint64_t position, lines_text make,
                          bool tracked)
{
    if (position == end_of(block))
        return block.location + new_lines(text, block, make, tracked).size();
    uint64_t line_start = position;
    while (line_start > block.location &&
           !(line_start < end_of(block) && text[line_start - 1] == '\n'))
        line_start--;
    uint64_t new_line_start = block.location;
    if (line_start > block.location)
        new_line_start += made_length(make, text, block.location, line_start - block.location);
    return new_line_start + made_length(make, text, line_start, position - line_start);
}

// Indent or outdent: the selection keeps its place in the text of its lines.
void shift_lines(Vexlo *ctx, uint64_t location, uint64_t length, lines_text make)
{
    if (!ctx || !ctx->text_holder || !vexlo::take_command_range(ctx, location, length)) return;
    const char *text = text_of(ctx);
    range block = vexlo::line_block(text, {location, length});
    const bool tracked = tracks_changes(ctx);
    uint64_t start = shifted_position(text, block, location, make, tracked);
    uint64_t end = shifted_position(text, block, location + length, make, tracked);
    std::string lines = new_lines(text, block, make, tracked);
    uint64_t written = replace_with(ctx, block.location, block.length, lines);
    if (written == VX_NONE) return;
    ctx->last_selection = {written + (start - block.location), end - start};
}

// The line commands over every selection, from the last to the first.
// Selections whose lines overlap are edited as one range, so that every line
// is indented, outdented or moved once however many selections it holds;
// moves also join selections on neighbouring lines, which would otherwise
// swap lines back and forth. Every selection of a group follows its text.
// make is the lines text of an indent or outdent, NULL for a move.
void edit_selections(Vexlo *ctx, void (*edit)(Vexlo *, uint64_t, uint64_t), lines_text make)
{
    if (!ctx || !ctx->text_holder) return;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return;
    }
    vx_range_array_normalize(ctx->selections, vx_byte_length(ctx));
    const uint64_t count = ctx->selections->count;
    const range *selections = ctx->selections->ranges;
    const bool join_neighbours = !make;
    std::vector<range> moved;
    for (uint64_t last = count; last > 0;) {
        const char *text = text_of(ctx);
        uint64_t first = last - 1;
        range block = vexlo::line_block(text, selections[first]);
        while (first > 0) {
            range before = vexlo::line_block(text, selections[first - 1]);
            bool joins = end_of(before) > block.location ||
                         (join_neighbours && end_of(before) == block.location);
            if (!joins) break;
            block = {before.location, end_of(block) - before.location};
            first--;
        }
        moved.assign(selections + first, selections + last);
        // Where the block itself, taken as a selection, would land with its
        // new lines written in its place; the group's selections keep their
        // places relative to it.
        uint64_t landing = block.location;
        if (!join_neighbours) {
            const bool tracked = tracks_changes(ctx);
            for (range &r : moved) {
                uint64_t start = shifted_position(text, block, r.location, make, tracked);
                r = {start, shifted_position(text, block, end_of(r), make, tracked) - start};
            }
            landing = shifted_position(text, block, block.location, make, tracked);
        }
        const uint64_t before = vx_byte_length(ctx);
        edit(ctx, block.location, block.length);
        const uint64_t group_last = last - 1;
        last = first;
        if (vexlo::is_none(ctx->last_edit_before)) {
            for (uint64_t i = first; i <= group_last; i++)
                vexlo::forget_selection_edit(ctx, i);
            continue;
        }
        // The lines moved as a whole, or went in later, inside tracked
        // markup: every selection goes where the block's own went.
        for (range &r : moved)
            r.location += ctx->last_selection.location - landing;
        for (uint64_t i = 0; i < moved.size(); i++) {
            ctx->last_selection = moved[i];
            vx_store_selection_result(ctx, first + i);
        }
        ctx->last_selection = moved.front();
        vx_shift_later_selections(ctx, static_cast<int64_t>(vx_byte_length(ctx) - before),
                                  group_last, count);
    }
    vx_merge_last_edit_ranges(ctx, count);
}
} // namespace

void vx_shift_right_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    shift_lines(ctx, location, length, vexlo::indented_lines);
}

void vx_shift_left_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    shift_lines(ctx, location, length, vexlo::outdented_lines);
}

void vx_shift_up_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder || !vexlo::take_command_range(ctx, location, length)) return;
    const char *text = text_of(ctx);
    uint64_t first_line_start = vexlo::line_block(text, {location, length}).location;
    range replaced;
    std::string moved =
        vexlo::lines_moved_up(text, {location, length}, &replaced, tracks_changes(ctx));
    uint64_t written = replace_with(ctx, replaced.location, replaced.length, moved);
    if (written == VX_NONE) return;
    // Same offset from the start of its first line.
    ctx->last_selection = {written + (location - first_line_start), length};
}

void vx_shift_down_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder || !vexlo::take_command_range(ctx, location, length)) return;
    const char *text = text_of(ctx);
    // The line that holds the selection's end (its last byte when that ends
    // a line): the end keeps its distance from that line's end.
    uint64_t end = location + length;
    bool ends_line = length > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r');
    range end_line = vx_line_range(text, ends_line ? end - 1 : end, 0);
    uint64_t to_line_end = end_of(end_line) - end;

    range replaced;
    std::string moved = vexlo::lines_moved_down(text, vx_byte_length(ctx), {location, length},
                                                &replaced, tracks_changes(ctx));
    uint64_t written = replace_with(ctx, replaced.location, replaced.length, moved);
    if (written == VX_NONE) return;
    int64_t new_end =
        static_cast<int64_t>(written + moved.size()) - static_cast<int64_t>(to_line_end);
    int64_t new_location = new_end - static_cast<int64_t>(length);
    ctx->last_selection = {new_location > 0 ? static_cast<uint64_t>(new_location) : 0, length};
}

void vx_shift_left(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_left_range, vexlo::outdented_lines);
}

void vx_shift_right(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_right_range, vexlo::indented_lines);
}

void vx_shift_up(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_up_range, nullptr);
}

void vx_shift_down(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_down_range, nullptr);
}
