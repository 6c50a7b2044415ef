// Table typing: Tab opens the next cell of a table row, or indents a list
// item that Return has just made; and the separator row under a first row.
#include <cstdlib>
#include <cstring>

#include "editing/vx_count.h"
#include "editing/vx_escape.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_smart_return.h"
#include "editing/vx_typing.hpp"

namespace
{
// Whether the last key made the item at start (Return) or indented it (a
// tab that went in at the start of its line). A tab typed as text after the
// marker or the item's text does neither, though it may have made the line
// read as an item.
bool item_just_made_or_indented(const Vexlo *ctx, uint64_t start)
{
    switch (ctx->last_typed_byte) {
    case '\n':
    case '\r':
        return true;
    case '\t':
        return ctx->last_edit_after.location == start;
    default:
        return false;
    }
}
} // namespace

range vx_table_tab(Vexlo *ctx, range *edit, DString *new_text)
{
    using vexlo::no_range;
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text)) return no_range;
    if (edit->length != 0 || !vexlo::is_single_byte(new_text, '\t')) return no_range;
    const char *text = vexlo::context_text(ctx);
    uint64_t caret = edit->location;
    uint64_t start = vx_line_start(text, caret);
    if (caret == start) return no_range;
    // Where the page has no item or row (a marker or a pipe in code or HTML,
    // a rule, a marker on a paragraph's line) the tab goes in as typed.
    // The parse is a pass over the text, made only when the tab would act.
    if (vx_scan_list_line(text + start)) {
        const uint64_t end = vx_line_end(text, caret);
        // Right after Return made the item (or Tab indented it), the tab at
        // its end indents the whole item; under change tracking the caret
        // then stands before the closer of the addition that holds the item.
        if (caret == vexlo::accepted_end(ctx, caret, end) &&
            item_just_made_or_indented(ctx, start)) {
            if (!vexlo::is_list_item_on_page(ctx, start)) return no_range;
            *edit = range{start, 0};
            return range{caret + 1, 0};
        }
        if (caret != end) return no_range;
    }
    if (!vx_scan_table_line(text + start) || !vexlo::is_table_row_on_page(ctx, start))
        return no_range;
    d_string_append(new_text, "| ");
    return range{caret + 3, 0};
}

namespace
{
// The table grammar takes a row as its separator only when every cell that
// a pipe closes holds a mark; a cell one or two bytes wide has room only for
// its spacing, so its first byte becomes the dash. What follows the last
// pipe stays as it is: blanks may end the row.
void mark_every_cell(char *row, size_t length)
{
    size_t cell = 0;
    for (size_t i = 0; i < length; i++) {
        if (row[i] != '|') continue;
        if (i > cell && !memchr(row + cell, '-', i - cell)) row[cell] = '-';
        cell = i + 1;
    }
}
} // namespace

char *vx_table_separator_row(const char *row, size_t length)
{
    if (!row) return nullptr;
    char *out = static_cast<char *>(malloc(length + 1));
    if (!out) return nullptr;
    memcpy(out, row, length);
    out[length] = '\0';
    for (size_t i = 0; i < length; i++) {
        // An escaped pipe is cell text, as the table grammar reads it.
        if (out[i] != '|' || vexlo::escapes_next(row, i)) {
            out[i] = '-';
            continue;
        }
        if (i > 0 && out[i - 1] != '|') out[i - 1] = '\t';
        if (i + 1 < length && out[i + 1] != '|') out[++i] = ' ';
    }
    mark_every_cell(out, length);
    return out;
}
