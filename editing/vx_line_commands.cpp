// Indenting, outdenting and moving the lines of every selection.
#include <cstdlib>
#include <cstring>

#include "editing/vx_count.h"
#include "editing/vx_replace.h"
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
    range result = vx_replace(ctx, location, length, text, strlen(text));
    free(text);
    return !vexlo::is_none(result);
}

// The line break that ends a line range: CR LF 2, LF or CR 1, none 0.
uint64_t final_break_length(const char *text, range lines)
{
    if (lines.length == 0) return 0;
    char last = text[end_of(lines) - 1];
    if (last == '\n') return lines.length >= 2 && text[end_of(lines) - 2] == '\r' ? 2 : 1;
    return last == '\r' ? 1 : 0;
}

using lines_text = char *(*)(const char *text, uint64_t offset, uint64_t length);

// Indent or outdent: the selection keeps its place in the text of its lines.
void shift_lines(Vexlo *ctx, uint64_t location, uint64_t length, lines_text make)
{
    if (!ctx || !ctx->text_holder) return;
    const char *text = text_of(ctx);
    range block = vx_line_range(text, location, length);
    range first_line = vx_line_range(text, location, 0);
    uint64_t last_break = final_break_length(text, block);
    uint64_t old_length = vx_byte_length(ctx);
    if (!replace_with(ctx, block.location, block.length, make(text, block.location, block.length)))
        return;
    range new_first_line = vx_line_range(text_of(ctx), first_line.location, 0);
    int64_t first_growth =
        static_cast<int64_t>(end_of(new_first_line)) - static_cast<int64_t>(end_of(first_line));
    int64_t growth = static_cast<int64_t>(vx_byte_length(ctx)) - static_cast<int64_t>(old_length);
    // A start or end inside removed indentation stays at its line's start.
    int64_t start = static_cast<int64_t>(location) + first_growth;
    int64_t end = static_cast<int64_t>(location + length) + growth;
    if (start < static_cast<int64_t>(block.location)) start = static_cast<int64_t>(block.location);
    // The end lies in the block's last line (or at the block's end): the
    // growth counts all of that line's removed indentation, also the part
    // after the end, so it is held at that line's new start.
    uint64_t new_block_end = static_cast<uint64_t>(static_cast<int64_t>(end_of(block)) + growth);
    uint64_t last_line_start = vx_line_start(text_of(ctx), new_block_end - last_break);
    if (end < static_cast<int64_t>(last_line_start)) end = static_cast<int64_t>(last_line_start);
    if (end < start) end = start;
    ctx->last_selection = {static_cast<uint64_t>(start), static_cast<uint64_t>(end - start)};
}

// The line commands over every selection.
void edit_selections(Vexlo *ctx, void (*edit)(Vexlo *, uint64_t, uint64_t))
{
    if (!ctx || !ctx->text_holder) return;
    vexlo::edit_each_selection(
        ctx, [ctx, edit](uint64_t location, uint64_t length) { edit(ctx, location, length); });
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
    if (!ctx || !ctx->text_holder) return;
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
    if (!ctx || !ctx->text_holder) return;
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
    edit_selections(ctx, vx_shift_left_range);
}

void vx_shift_right(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_right_range);
}

void vx_shift_up(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_up_range);
}

void vx_shift_down(Vexlo *ctx)
{
    edit_selections(ctx, vx_shift_down_range);
}
