// Narrowing a range of the context's text to its non-blank part.
#include "editing/vx_count.h"
#include "markup/core/char_class.h"

namespace
{
// The range must lie within the text for the trims to read it.
const char *text_for(const Vexlo *ctx, const range *r)
{
    if (!ctx || !r || !ctx->text_holder) return nullptr;
    const DString *text = ctx->text_holder->text;
    if (r->location > text->length || r->length > text->length - r->location) return nullptr;
    return text->text;
}
} // namespace

void vx_trim_range_start(const Vexlo *ctx, range *r)
{
    const char *text = text_for(ctx, r);
    if (!text) return;
    while (r->length > 0 && char_is_whitespace(static_cast<unsigned char>(text[r->location]))) {
        r->location++;
        r->length--;
    }
}

void vx_trim_range_end(const Vexlo *ctx, range *r)
{
    const char *text = text_for(ctx, r);
    if (!text) return;
    while (r->length > 0 && char_is_whitespace_or_line_ending(
                                static_cast<unsigned char>(text[r->location + r->length - 1])))
        r->length--;
}

void vx_trim_range(const Vexlo *ctx, range *r)
{
    vx_trim_range_start(ctx, r);
    vx_trim_range_end(ctx, r);
}
