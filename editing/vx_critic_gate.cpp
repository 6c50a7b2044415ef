// The edit gate: with change tracking on, text that a change has struck
// out or highlighted, and the delimiters of a change, may not be edited.
#include "editing/vx_critic.hpp"

using vexlo_critic::closer_of;
using vexlo_critic::end_of;
using vexlo_critic::opener_of;
using vexlo_critic::overlaps;

namespace
{
bool overlaps_delimiters(const token *span, uint64_t location, uint64_t length)
{
    return overlaps(opener_of(span), location, length) ||
           overlaps(closer_of(span), location, length);
}

// The first "~>" of a substitution among child and the children after it.
const token *next_divider(const token *child)
{
    while (child && child->type != VX_CRITIC_SUB_DIVIDER)
        child = child->next;
    return child;
}

// Whether the range lies in the substitution's new text, clear of its markers.
// Accepting and rejecting split a substitution at its last divider: an
// earlier one, and the text after it, belong to the old text.
bool in_new_text(const token *span, uint64_t location, uint64_t length)
{
    if (!span || overlaps_delimiters(span, location, length)) return false;
    const token *divider = nullptr;
    for (const token *d = next_divider(span->child); d; d = next_divider(d->next))
        divider = d;
    // Only the new text, after the divider, may change.
    return divider && !overlaps(divider, location, length) && divider->start < location;
}

// The change nested in span that the range cuts into, or none: a range may
// take a nested change whole, as it may take plain text.
const token *cut_nested(const token *span, uint64_t location, uint64_t length)
{
    for (const token *c = span->child; c; c = c->next)
        if (c->child && overlaps(c, location, length) &&
            (c->start < location || location + length < end_of(c)))
            return c;
    return nullptr;
}

// The state of an edit inside span. Changes nested in the text that an
// addition, a comment or a new text lets through are judged as the outer
// ones, as deep as the range goes, so their markers are never cut either.
int state_inside(const token *span, uint64_t location, uint64_t length)
{
    for (; span; span = cut_nested(span, location, length)) {
        if (overlaps_delimiters(span, location, length)) return 0;
        switch (span->type) {
        case VX_CRITIC_ADDITION:
        case VX_CRITIC_COMMENT:
            break;
        case VX_CRITIC_DELETION:
        case VX_CRITIC_HIGHLIGHT:
            return 0;
        case VX_CRITIC_SUBSTITUTION:
            if (!in_new_text(span, location, length)) return 0;
            break;
        default:
            return -1;
        }
    }
    return 1;
}
} // namespace

namespace vexlo_critic
{
bool cuts_a_change(const token *root, uint64_t location, uint64_t length)
{
    for (const token *span = root ? cut_nested(root, location, length) : nullptr; span;
         span = cut_nested(span, location, length)) {
        if (overlaps_delimiters(span, location, length)) return true;
        if (span->type != VX_CRITIC_SUBSTITUTION) continue;
        for (const token *d = next_divider(span->child); d; d = next_divider(d->next))
            if (overlaps(d, location, length)) return true;
    }
    return false;
}
} // namespace vexlo_critic

bool vx_critic_substitution_edit_allowed(const token *span, uint64_t location, uint64_t length)
{
    return in_new_text(span, location, length) &&
           state_inside(cut_nested(span, location, length), location, length) == 1;
}

int vx_critic_edit_state(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                         uint64_t text_length)
{
    (void)text;
    if (!ctx) return -1;
    if ((length == 0 && text_length == 0) || !(ctx->options & SMART_TRACK_CHANGES)) return 1;
    // Every change under the range counts, not only the first child: a stray
    // delimiter in front must not let the edit cut the change after it.
    const token *span = nullptr;
    for (const token *c = ctx->critic_tree ? ctx->critic_tree->child : nullptr; c; c = c->next) {
        if (!c->child || !overlaps(c, location, length)) continue;
        if (overlaps_delimiters(c, location, length)) return 0;
        if (!span) span = c;
    }
    if (!span) return -1;
    return state_inside(span, location, length);
}

bool vx_critic_edit_allowed(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                            uint64_t text_length)
{
    if (!ctx) return false;
    const int state = vx_critic_edit_state(ctx, location, length, text, text_length);
    return state == -1 || (state == 1 && !vexlo_critic::breaks_its_change(
                                             ctx, range{location, length}, text, text_length));
}
