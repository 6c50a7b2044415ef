// The emphasis and strong commands over the selection list.
#include <cstdlib>

#include "editing/vx_dialect.hpp"
#include "editing/vx_emphasis.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "markup/token_types.h"

namespace
{
bool is_none(range r)
{
    return r.location == VX_NONE && r.length == VX_NONE;
}

void toggle_selections(Vexlo *ctx, uint16_t token_type)
{
    if (!ctx) return;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return;
    }
    vx_range_array_normalize(ctx->selections, vx_byte_length(ctx));
    uint64_t count = ctx->selections->count;
    if (count == 0) return;
    // Back to front, so that the selections still to do keep their offsets.
    for (uint64_t i = count; i-- > 0;) {
        range selection = vx_range_array_at(ctx->selections, i);
        uint64_t before = vx_byte_length(ctx);
        vx_toggle_markers_at(ctx, token_type, selection.location, selection.length);
        // A refused edit changed nothing: the selection stays as it was.
        if (is_none(ctx->last_edit_before)) continue;
        vx_store_selection_result(ctx, i);
        vx_shift_later_selections(ctx, static_cast<int64_t>(vx_byte_length(ctx) - before), i,
                                  count);
    }
    vx_merge_last_edit_ranges(ctx, count);
}
} // namespace

void vx_add_emphasis(Vexlo *ctx)
{
    toggle_selections(ctx, TOKEN_SPAN_EMPH);
}

void vx_add_strong(Vexlo *ctx)
{
    toggle_selections(ctx, TOKEN_SPAN_STRONG);
}

void vx_toggle_markers_at(Vexlo *ctx, uint16_t token_type, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder) return;
    const char *marker = nullptr;
    bool strong = token_type == TOKEN_SPAN_STRONG;
    if (token_type == TOKEN_SPAN_EMPH)
        marker = ctx->options & SMART_CVL_EMPH_UNDER ? "_" : "*";
    else if (strong)
        marker = ctx->options & SMART_CVL_STRONG_UNDER ? "__" : "**";
    else
        return;

    cvl_engine *engine = vx_dialect_engine(ctx, ctx->text_holder->text);
    if (!engine) return;
    range selection = {location, length};
    char *text = vx_toggle_markers(engine, &location, &length, &selection.location,
                                   &selection.length, marker, marker, strong, !strong);
    cvl_engine_destroy(engine, false);
    if (!text) return;
    range result = vx_replace(ctx, location, length, text, VX_NONE);
    free(text);
    if (is_none(result)) return;
    ctx->last_selection = selection;
}
