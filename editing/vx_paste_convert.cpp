// Paste a text as a list, quote or table; convert the lines of a range.
#include <algorithm>
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_convert.h"
#include "editing/vx_count.h"
#include "editing/vx_text_lines.hpp"
#include "markup/scanners.h"

namespace
{
using Transform = void (*)(const Vexlo *, DString *);

void paste_as(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text,
              Transform transform)
{
    if (!ctx || !text) return;
    range clamped = vx_range_make(location, length);
    if (!vexlo::take_command_range(ctx, &clamped)) return;
    DString *copy = d_string_new("");
    d_string_append_bytes(copy, text->text, text->length);
    transform(ctx, copy);
    vx_command_replace(ctx, clamped.location, clamped.length, copy->text, copy->length);
    d_string_free(copy, true);
}

// A fence longer than every backquote fence among the lines: one of theirs
// would otherwise close the block early and the code after it would be read
// as Markdown (unquoting a quoted code block gives such lines).
std::string fence_around(const DString *text)
{
    size_t longest = 0;
    vx_for_each_line(std::string_view(text->text, text->length), [&](const vx_text_line &line) {
        const char *at = text->text + line.start;
        if (cvl_scan_fence(at) == 0 && cvl_scan_fence_info(at) == 0) return;
        const size_t run = line.content.find('`'); // none in a fence of tildes
        if (run == std::string_view::npos) return;
        const size_t end = std::min(line.content.find_first_not_of('`', run), line.content.size());
        longest = std::max(longest, end - run);
    });
    return std::string(std::max<size_t>(3, longest + 1), '`');
}

void fence_lines(DString *text)
{
    const std::string fence = fence_around(text);
    d_string_prepend(text, (fence + "\n").c_str());
    const char last = text->text[text->length - 1];
    if (last != '\n' && last != '\r') d_string_append_char(text, '\n');
    d_string_append(text, (fence + "\n\n").c_str());
}

// Takes the markers off the lines, which start at start in the text. A lone
// CR just before them goes through the stripping with them, so that a first
// line left empty does not pair with it into one line end.
void strip_markers(const Vexlo *ctx, DString *lines, uint64_t start)
{
    const bool after_cr = start > 0 && vx_text(ctx)->text[start - 1] == '\r';
    if (after_cr) d_string_prepend(lines, "\r");
    vx_strip_block_markers(lines);
    if (after_cr) d_string_erase(lines, 0, 1);
}
} // namespace

void vx_paste_as_bulleted_list(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text)
{
    paste_as(ctx, location, length, text, vx_lines_to_bullets);
}

void vx_paste_as_enumerated_list(Vexlo *ctx, uint64_t location, uint64_t length,
                                 const DString *text)
{
    paste_as(ctx, location, length, text, vx_lines_to_numbers);
}

void vx_paste_as_blockquote(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text)
{
    paste_as(ctx, location, length, text, vx_quote_lines);
}

void vx_paste_as_table(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text)
{
    paste_as(ctx, location, length, text, vx_text_to_table);
}

void vx_paste_as_table_rows(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text)
{
    paste_as(ctx, location, length, text, vx_text_to_table_rows);
}

void vx_convert_range(Vexlo *ctx, uint64_t location, uint64_t length, int kind)
{
    vx_rewrite_lines(ctx, location, length, [ctx, kind](DString *copy, uint64_t start) {
        strip_markers(ctx, copy, start);
        switch (kind) {
        case VX_CONVERT_BLOCKQUOTE:
            vx_quote_lines(ctx, copy);
            break;
        case VX_CONVERT_BULLETED:
            vx_lines_to_bullets(ctx, copy);
            vx_renumber_lists_in_string(ctx, copy);
            break;
        case VX_CONVERT_ENUMERATED:
            vx_lines_to_numbers(ctx, copy);
            vx_renumber_lists_in_string(ctx, copy);
            break;
        case VX_CONVERT_FENCED:
            fence_lines(copy);
            break;
        case VX_CONVERT_ATX:
            vx_lines_to_atx(ctx, copy);
            break;
        default:
            break;
        }
    });
}

void vx_convert_to_plain_text(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_PLAIN);
}

void vx_convert_to_blockquote(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_BLOCKQUOTE);
}

void vx_convert_to_bulleted_list(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_BULLETED);
}

void vx_convert_to_enumerated_list(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_ENUMERATED);
}

void vx_convert_to_fenced_block(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_FENCED);
}

void vx_convert_to_atx(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_convert_range(ctx, location, length, VX_CONVERT_ATX);
}
