// Indenting, outdenting and moving the lines of every selection.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_count.h"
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

// Replaces the range by the malloc'ed text and frees it; false when nothing
// was replaced.
bool replace_with(Vexlo *ctx, uint64_t location, uint64_t length, char *text)
{
    if (!text) return false;
    range result = vx_command_replace(ctx, location, length, text, strlen(text));
    free(text);
    return !vexlo::is_none(result);
}

using lines_text = char *(*)(const char *text, uint64_t offset, uint64_t length);

// Length of the lines text of a part of the block.
uint64_t made_length(lines_text make, const char *text, uint64_t offset, uint64_t length)
{
    char *made = make(text, offset, length);
    uint64_t made_length = made ? strlen(made) : length;
    free(made);
    return made_length;
}

// Where a position of the block goes when make rewrites the block: past what
// was added or removed at the line starts before it. A line starts at the
// block's start and after every line feed that is not its last byte; a
// position inside removed indentation goes to its line's start, a caret at a
// line's start goes past an added tab.
uint64_t shifted_position(const char *text, range block, uint64_t position, lines_text make)
{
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
    range block = vx_line_range(text, location, length);
    uint64_t start = shifted_position(text, block, location, make);
    uint64_t end = shifted_position(text, block, location + length, make);
    if (!replace_with(ctx, block.location, block.length, make(text, block.location, block.length)))
        return;
    ctx->last_selection = {start, end - start};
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
        range block = vx_line_range(text, selections[first].location, selections[first].length);
        while (first > 0) {
            range before =
                vx_line_range(text, selections[first - 1].location, selections[first - 1].length);
            bool joins = end_of(before) > block.location ||
                         (join_neighbours && end_of(before) == block.location);
            if (!joins) break;
            block = {before.location, end_of(block) - before.location};
            first--;
        }
        moved.assign(selections + first, selections + last);
        if (!join_neighbours)
            for (range &r : moved) {
                uint64_t start = shifted_position(text, block, r.location, make);
                r = {start, shifted_position(text, block, end_of(r), make) - start};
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
        if (join_neighbours) // the lines move as a whole
            for (range &r : moved)
                r.location += ctx->last_selection.location - block.location;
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
    shift_lines(ctx, location, length, vx_indent_lines);
}

void vx_shift_left_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    shift_lines(ctx, location, length, vx_outdent_lines);
}

void vx_shift_up_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder || !vexlo::take_command_range(ctx, location, length)) return;
    const char *text = text_of(ctx);
    uint64_t first_line_start = vx_line_range(text, location, length).location;
    uint64_t replaced_location = 0;
    uint64_t replaced_length = 0;
    char *moved = vx_lines_moved_up(text, location, length, &replaced_location, &replaced_length);
    if (!replace_with(ctx, replaced_location, replaced_length, moved)) return;
    // Same offset from the start of its first line.
    ctx->last_selection = {replaced_location + (location - first_line_start), length};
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

    uint64_t replaced_location = 0;
    uint64_t replaced_length = 0;
    char *moved = vx_lines_moved_down(text, location, length, &replaced_location, &replaced_length);
    if (!moved) return;
    uint64_t moved_length = strlen(moved);
    if (!replace_with(ctx, replaced_location, replaced_length, moved)) return;
    int64_t new_end =
        static_cast<int64_t>(replaced_location + moved_length) - static_cast<int64_t>(to_line_end);
    int64_t new_location = new_end - static_cast<int64_t>(length);
    ctx->last_selection = {new_location > 0 ? static_cast<uint64_t>(new_location) : 0, length};
}

void vx_shift_left(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_left_range, vx_outdent_lines);
}

void vx_shift_right(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_right_range, vx_indent_lines);
}

void vx_shift_up(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_up_range, nullptr);
}

void vx_shift_down(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_down_range, nullptr);
}
