// Finding changes: the change under a range, the next and previous change.
#include "editing/vx_critic.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"

using vexlo_critic::end_of;
using vexlo_critic::overlaps;

namespace
{
using vexlo::no_range;

const token *first_overlapping(const token *node, uint64_t location, uint64_t length)
{
    for (const token *c = node ? node->child : nullptr; c; c = c->next)
        if (overlaps(c, location, length)) return c;
    return nullptr;
}

const token *last_overlapping(const token *node, uint64_t location, uint64_t length)
{
    const token *found = nullptr;
    for (const token *c = node ? node->child : nullptr; c; c = c->next)
        if (overlaps(c, location, length)) found = c;
    return found;
}

range range_of(const token *t)
{
    return t ? range{t->start, t->len} : no_range;
}

bool strictly_inside(const token *t, uint64_t location)
{
    return t && t->start < location && location < end_of(t);
}

range answer(range found, range *out)
{
    if (out) *out = found;
    return found;
}
} // namespace

bool vx_critic_span_for_range(const token *node, uint64_t location, uint64_t length, range *out)
{
    // Changes nest as deep as the text, so the walk goes down in a loop. An
    // answer found inside that misses part of the range gives way to the
    // innermost change around it that holds the range whole.
    const token *holder = nullptr;
    range found = no_range;
    while (node) {
        const token *p = first_overlapping(node, location, length);
        const token *q = last_overlapping(node, location, length);
        if (!p || !q) break;
        if (p == q) {
            if (!p->child) break;
            if (p->start <= location && location + length <= end_of(p)) {
                holder = p;
                node = p;
                continue;
            }
            found = range_of(p);
        } else {
            // The run must consist of changes only, its last token too: a
            // bare "~>" or closer resolved on its own would be erased as
            // stray and break the substitution around it.
            const token *t = p;
            while (t != q && t->child)
                t = t->next;
            if (t != q || !q->child) break;
            found = range{p->start, end_of(q) - p->start};
        }
        break;
    }
    const bool answered = found.location != VX_NONE;
    if (holder &&
        (!answered || found.location > location || location + length > vx_range_end(found)))
        found = range_of(holder);
    if (found.location == VX_NONE) return false;
    if (out) *out = found;
    return true;
}

range vx_critic_change_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx) return no_range;
    vx_critic_rebuild_tree(ctx);
    range found;
    return vx_critic_span_for_range(ctx->critic_tree, location, length, &found) ? found : no_range;
}

range vx_critic_next_change(Vexlo *ctx, uint64_t location, range *out)
{
    if (!ctx || !ctx->text_holder) return answer(no_range, out);
    vx_critic_rebuild_tree(ctx);
    const token *root = ctx->critic_tree;
    uint64_t text_length = vx_byte_length(ctx);
    if (location > text_length) location = text_length;
    const token *t = first_overlapping(root, location, text_length - location);
    if (strictly_inside(t, location)) t = t->next;
    if (!t) t = first_overlapping(root, 0, location);
    return answer(range_of(t), out);
}

range vx_critic_previous_change(Vexlo *ctx, uint64_t location, range *out)
{
    if (!ctx || !ctx->text_holder) return answer(no_range, out);
    vx_critic_rebuild_tree(ctx);
    const token *root = ctx->critic_tree;
    uint64_t text_length = vx_byte_length(ctx);
    if (location > text_length) location = text_length;
    const token *t = last_overlapping(root, 0, location);
    if (strictly_inside(t, location)) t = t->prev;
    if (!t) t = last_overlapping(root, location, text_length - location);
    return answer(range_of(t), out);
}
