// The display copy: one byte per UTF-16 unit of the text, so that offsets
// into it are the text's UTF-16 offsets. ASCII stays in place, which keeps
// the Markdown structure intact for the host's highlighter.
#include <cstring>
#include <string>

#include "editing/vx_context.h"
#include "editing/vx_copy_edits.hpp"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"

namespace
{
constexpr uint64_t bom_length = 3;

bool starts_with_bom(const char *bytes, uint64_t count)
{
    return count >= bom_length && memcmp(bytes, "\xEF\xBB\xBF", bom_length) == 0;
}

// Appends the display form of count bytes: each byte gives as many "x" as
// the UTF-16 units it counts for in the conversions, so a 4-byte character
// gives "xx" and valid text keeps its UTF-16 length. Following the same table
// as the conversions keeps edits of invalid UTF-8 (a stray 0xFF, a lone
// continuation run) in step with a rebuilt copy. A byte-order mark is left
// out only at the very start of the text.
void append_display_form(std::string &out, const char *bytes, uint64_t count, bool at_text_start)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    uint64_t i = at_text_start && starts_with_bom(bytes, count) ? bom_length : 0;
    for (; i < count; i++) {
        unsigned char byte = p[i];
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else
            out.append(vx_utf16_units[byte], 'x');
    }
}

// Puts a display form in place of length bytes of the copy. A NUL of the
// text is a NUL of the form, and it goes in with every byte after it.
void replace_form(DString *display, uint64_t at, uint64_t length, const std::string &form)
{
    d_string_erase(display, at, length);
    vexlo::insert_verbatim(display, at, form.data(), form.size());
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
    vexlo::insert_verbatim(ctx->display_text, start.location, form.data(), form.size());
}

void vx_display_text_replace(Vexlo *ctx, uint64_t location, uint64_t length,
                             const DString *new_text)
{
    if (!ctx || !ctx->display_text || !ctx->text_holder) return;
    const DString *text = ctx->text_holder->text;
    if (location > text->length) return;
    if (length > text->length - location) length = text->length - location;
    const char *added = new_text ? new_text->text : "";
    uint64_t added_length = new_text ? new_text->length : 0;

    if (location < bom_length) {
        // The edit may make or break a byte-order mark at the start. The head
        // of the text up to three bytes past the edit decides it, and the
        // display form of everything after that head stays as it is.
        uint64_t head_end = length + location;
        head_end += text->length - head_end < bom_length ? text->length - head_end : bom_length;
        std::string old_head, new_head, bytes(text->text, location);
        append_display_form(old_head, text->text, head_end, true);
        bytes.append(added, added_length);
        bytes.append(text->text + location + length, head_end - location - length);
        append_display_form(new_head, bytes.data(), bytes.size(), true);
        replace_form(ctx->display_text, 0, old_head.size(), new_head);
        return;
    }

    range span;
    vx_char_range_from_byte_range(ctx, &span, location, length);
    if (span.location == VX_NONE) return;
    // A leading mark counts one UTF-16 unit but has no byte in the copy.
    if (starts_with_bom(text->text, text->length)) span.location--;
    std::string form;
    append_display_form(form, added, added_length, false);
    replace_form(ctx->display_text, span.location, span.length, form);
}
