// The host's clipboard reader, which the "%clipboard" placeholder and
// script expansions call.
#include "editing/vx_expansion.h"

void vx_set_clipboard_callback(Vexlo *ctx, vx_clipboard_callback callback)
{
    if (ctx) ctx->clipboard_callback = callback;
}

void vx_set_clipboard_data(Vexlo *ctx, uint64_t data)
{
    if (ctx) ctx->clipboard_data = data;
}

int vx_clipboard_reset(Vexlo *ctx)
{
    if (!ctx) return 0;
    ctx->clipboard_callback = nullptr;
    ctx->clipboard_data = 0;
    return 0;
}
