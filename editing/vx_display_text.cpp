// The display copy: one byte per UTF-16 unit of the text, so that offsets
// into it are the text's UTF-16 offsets. ASCII stays in place, which keeps
// the Markdown structure intact for the host's highlighter.
#include <string>

#include "editing/vx_context.h"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"

namespace
{
// Appends the display form of count bytes: each byte gives as many "x" as
// the UTF-16 units it counts for in the conversions, so a 4-byte character
// gives "xx" and valid text keeps its UTF-16 length. Following the same table
// as the conversions keeps edits of invalid UTF-8 (a stray 0xFF, a lone
// continuation run) in step with a rebuilt copy. A byte-order mark is left
// out only at the very start of the text.
void append_display_form(std::string &out, const char *bytes, uint64_t count, bool at_text_start)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    uint64_t i = 0;
    if (at_text_start && count >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
    for (; i < count; i++) {
        unsigned char byte = p[i];
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else
            out.append(vx_utf16_units[byte], 'x');
    }
}
} // namespace

DString *vx_display_text_build(const char *text)
{
    if (!text) return nullptr;
    std::string form;
    append_display_form(form, text, std::char_traits<char>::length(text), true);
    DString *display = d_string_new(nullptr);
    if (display) d_string_append_bytes(display, form.data(), form.size());
    return display;
}

void vx_display_text_update(Vexlo *ctx)
{
    if (!ctx || !ctx->display_text || !ctx->text_holder) return;
    range start;
    vx_char_range_from_byte_range(ctx, &start, 0, 0);
    const DString *text = ctx->text_holder->text;
    std::string form;
    append_display_form(form, text->text, text->length, true);
    d_string_erase(ctx->display_text, 0, VX_NONE);
    d_string_insert_bytes(ctx->display_text, start.location, form.data(), form.size());
}

void vx_display_text_replace(Vexlo *ctx, uint64_t location, uint64_t length,
                             const DString *new_text)
{
    if (!ctx || !ctx->display_text || !ctx->text_holder) return;
    range span;
    vx_char_range_from_byte_range(ctx, &span, location, length);
    if (span.location == VX_NONE) return;
    d_string_erase(ctx->display_text, span.location, span.length);
    if (!new_text || new_text->length == 0) return;
    std::string form;
    append_display_form(form, new_text->text, new_text->length, location == 0);
    if (!form.empty())
        d_string_insert_bytes(ctx->display_text, span.location, form.data(), form.size());
}
