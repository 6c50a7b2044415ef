// Accepting, rejecting and stepping through tracked changes.
#include "editing/vx_critic_review.h"
#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_critic.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"
#include "markup/critic.h"

namespace
{
using vexlo::no_range;

bool review_allowed(Vexlo *ctx)
{
    if (!ctx || !ctx->text_holder) return false;
    if (ctx->options & SMART_MULTI_SELECTION) return true;
    vx_clear_last_ranges(ctx);
    return false;
}

void resolve(Vexlo *ctx, uint64_t location, uint64_t length, void (*rule)(DString *))
{
    if (!review_allowed(ctx)) return;
    range r = {location, length};
    if (!vexlo::take_command_range(ctx, &r)) return;
    range change = vx_critic_change_range(ctx, r.location, r.length);
    if (change.location == VX_NONE) {
        vx_clear_last_ranges(ctx);
        return;
    }
    DString *copy = d_string_new(nullptr);
    if (!copy) return;
    d_string_append_bytes(copy, vx_text(ctx)->text + change.location, change.length);
    rule(copy);
    // The review step is not itself a change to track: with tracking on the
    // edit gate would refuse it (it rewrites delimiters), so it goes in plain,
    // and like every command it goes in as resolved, without typing handlers.
    const uint64_t options = ctx->options;
    ctx->options &= ~static_cast<uint64_t>(SMART_TRACK_CHANGES);
    vx_command_replace(ctx, change.location, change.length, copy->text, copy->length);
    ctx->options = options;
    if (options & SMART_TRACK_CHANGES) vx_critic_rebuild_tree(ctx);
    d_string_free(copy, true);
}
} // namespace

void vx_critic_accept(Vexlo *ctx, uint64_t location, uint64_t length)
{
    resolve(ctx, location, length, cvl_critic_accept_all);
}

void vx_critic_reject(Vexlo *ctx, uint64_t location, uint64_t length)
{
    resolve(ctx, location, length, cvl_critic_reject_all);
}

range vx_critic_select_next(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!review_allowed(ctx)) return no_range;
    // From the end of the range: with a change selected, the one after it.
    // A range running past the text (length -1) ends at the text's end.
    uint64_t text_length = vx_byte_length(ctx);
    uint64_t end =
        location > text_length || length > text_length - location ? text_length : location + length;
    ctx->last_selection = vx_critic_next_change(ctx, end, nullptr);
    return ctx->last_selection;
}

range vx_critic_select_previous(Vexlo *ctx, uint64_t location)
{
    if (!review_allowed(ctx)) return no_range;
    ctx->last_selection = vx_critic_previous_change(ctx, location, nullptr);
    return ctx->last_selection;
}
