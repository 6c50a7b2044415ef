// Convenience entries into the replace pipeline.
#include "editing/vx_replace.h"

range vx_prepend_text(Vexlo *ctx, const char *text, uint64_t text_length)
{
    return vx_replace(ctx, 0, 0, text, text_length);
}

range vx_append_text(Vexlo *ctx, const char *text, uint64_t text_length)
{
    // Checked here because vx_byte_length gives VX_NONE without a holder, which would reach
    // vx_replace as the location.
    if (!ctx || !ctx->text_holder) return range{VX_NONE, VX_NONE};
    return vx_replace(ctx, vx_byte_length(ctx), 0, text, text_length);
}

range vx_insert_text(Vexlo *ctx, uint64_t location, const char *text, uint64_t text_length)
{
    return vx_replace(ctx, location, 0, text, text_length);
}

range vx_delete_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    // Deleting is replacing the range by zero bytes; the empty string keeps the text pointer
    // non-null.
    return vx_replace(ctx, location, length, "", 0);
}
