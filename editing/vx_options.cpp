// The option word of a context.
#include "editing/vx_context.h"
#include "editing/vx_count.h"
#include "editing/vx_selection_shift.hpp"

namespace
{
// Stores the option word. Tracking switched on reads the CriticMarkup tree
// at once: without it the gate would let the next edit into a change already
// in the text, and accepting the changes would then lose that edit. Counting
// switched on counts the whole text: edits made while it was off were not
// counted, and later edits only correct the counts.
void store_options(Vexlo *ctx, uint64_t options)
{
    const bool counting_starts = (options & SMART_COUNT) && !(ctx->options & SMART_COUNT);
    const bool tracking_starts =
        (options & SMART_TRACK_CHANGES) && !(ctx->options & SMART_TRACK_CHANGES);
    const bool expansions_start = (options & SMART_EXPANSION) && !(ctx->options & SMART_EXPANSION);
    ctx->options = options;
    if (counting_starts) vx_recount(ctx);
    if (tracking_starts && ctx->pipeline.rebuild_critic_tree)
        ctx->pipeline.rebuild_critic_tree(ctx);
    // Edits made while expansions were off went by unseen (a paste among
    // them): no run of typing reaches back over them.
    if (expansions_start) vexlo::end_typing_runs(ctx);
}
} // namespace

uint64_t vx_get_options(const Vexlo *ctx)
{
    return ctx ? ctx->options : 0;
}

void vx_set_options(Vexlo *ctx, uint64_t options)
{
    if (!ctx) return;
    // Whether edits are recorded for undo is fixed when the context is made.
    options = (options & ~SMART_RECORD_HISTORY) | (ctx->options & SMART_RECORD_HISTORY);
    const bool was_counting = ctx->options & SMART_COUNT;
    store_options(ctx, options);
    // Counting switched on was counted as it was stored.
    if (options & SMART_COUNT) {
        if (was_counting) vx_recount(ctx);
    } else {
        ctx->char_count = 0;
        ctx->word_count = 0;
        ctx->line_count = 0;
        ctx->para_count = 0;
    }
}

bool vx_options_enabled(const Vexlo *ctx, uint64_t mask)
{
    return ctx && (ctx->options & mask) == mask;
}

void vx_enable_options(Vexlo *ctx, uint64_t mask)
{
    if (ctx) store_options(ctx, ctx->options | mask);
}

void vx_disable_options(Vexlo *ctx, uint64_t mask)
{
    if (ctx) ctx->options &= ~mask;
}

void vx_toggle_options(Vexlo *ctx, uint64_t mask)
{
    if (ctx) store_options(ctx, ctx->options ^ mask);
}
