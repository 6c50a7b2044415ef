// Reading the context's text: lengths, bytes, copies and pointers.
#include <cstdlib>

#include "editing/vx_context.h"
#include "editing/vx_text.h"

namespace
{
// Both the null context and a context without a text holder read as no text, so every reader below
// returns its empty answer for either.
const DString *text_of(const Vexlo *ctx)
{
    return ctx && ctx->text_holder ? ctx->text_holder->text : nullptr;
}
} // namespace

uint64_t vx_byte_length(const Vexlo *ctx)
{
    const DString *text = text_of(ctx);
    return text ? text->length : VX_NONE;
}

DString *vx_text(const Vexlo *ctx)
{
    return ctx && ctx->text_holder ? ctx->text_holder->text : nullptr;
}

DString *vx_display_text(const Vexlo *ctx)
{
    return ctx ? ctx->display_text : nullptr;
}

uint64_t vx_char_length(const Vexlo *ctx)
{
    // The display copy's length is reported only while SMART_DISPLAY_COPY is on; a copy left in
    // place with the option off still gives VX_NONE.
    if (!ctx || !ctx->display_text || !(ctx->options & SMART_DISPLAY_COPY)) return VX_NONE;
    return ctx->display_text->length;
}

char vx_byte_at(const Vexlo *ctx, uint64_t position)
{
    const DString *text = text_of(ctx);
    // A position equal to the length is allowed and reads the NUL that ends the text.
    if (!text || position > text->length) return 0;
    return text->text[position];
}

void vx_copy_text_range(const Vexlo *ctx, uint64_t location, uint64_t length, char **out_text,
                        uint64_t *out_length)
{
    DString *text = vx_text(ctx);
    if (!text) return;
    // VX_NONE means to the end: location 4 in 10 bytes gives length 6; a location past the end
    // gives 0.
    if (length == VX_NONE) length = location <= text->length ? text->length - location : 0;
    char *copy = d_string_substring_copy(text, location, length);
    if (out_text)
        *out_text = copy;
    else
        free(copy);
    if (out_length) *out_length = length;
}

void vx_text_range_pointer(const Vexlo *ctx, uint64_t location, uint64_t length,
                           const char **out_text, uint64_t *out_length)
{
    if (out_text) *out_text = nullptr;
    if (out_length) *out_length = VX_NONE;
    const DString *text = text_of(ctx);
    if (!text || location > text->length) return;
    if (length == VX_NONE) {
        // Only location 0 turns VX_NONE into the full length; a finite length is cut, so location
        // 8, length 5 on 10 bytes gives 2.
        if (location == 0) length = text->length;
    } else if (length > text->length - location) {
        length = text->length - location;
    }
    if (out_text) *out_text = text->text + location;
    if (out_length) *out_length = length;
}
