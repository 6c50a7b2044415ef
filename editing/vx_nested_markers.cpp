// Removing the markers of emphasis or strong spans that a new pair of the
// same kind would enclose, so that the two do not nest.
#include "editing/vx_emphasis.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{
// Erases count bytes at position (which may be negative) when they lie
// inside the string.
void erase_inside(DString *string, int64_t position, uint64_t count)
{
    if (position < 0) return;
    auto at = static_cast<uint64_t>(position);
    if (at + count > string->length) return;
    d_string_erase(string, at, count);
}
} // namespace

void vx_strip_nested_markers(DString *string, token *chain, uint16_t token_type, int64_t *shift,
                             uint64_t location, uint64_t length)
{
    if (!string || !shift) return;
    const int64_t marker = token_type == TOKEN_SPAN_STRONG ? 2 : 1;
    const uint64_t end = location + length;
    auto overlaps = [&](const token *t) { return t->start < end && t->start + t->len > location; };
    // Only a span of the kind wholly inside the range loses its markers; one
    // partly outside has them partly outside the string.
    auto stripped = [&](const token *t) {
        return t->type == token_type && overlaps(t) && location <= t->start &&
               t->start + t->len <= end;
    };
    corvelle::walk_tokens(
        chain,
        [&](token *t) {
            // A span of the kind that misses the range keeps its markers and
            // those of everything inside it.
            if (t->type == token_type && !overlaps(t)) return false;
            if (stripped(t)) {
                const int64_t base = *shift - static_cast<int64_t>(location);
                const uint64_t m = static_cast<uint64_t>(marker);
                erase_inside(string, static_cast<int64_t>(t->start + t->len - m) + base, m);
                erase_inside(string, static_cast<int64_t>(t->start) + base, m);
                *shift -= marker;
            }
            return true;
        },
        [&](token *t) {
            if (stripped(t)) *shift -= marker;
        });
}

void vx_strip_strong_markers(DString *string, token *block, uint64_t location, uint64_t length)
{
    if (!block || !block->child) return;
    int64_t shift = 0;
    vx_strip_nested_markers(string, block->child, TOKEN_SPAN_STRONG, &shift, location, length);
}

void vx_strip_emphasis_markers(DString *string, token *block, uint64_t location, uint64_t length)
{
    if (!block || !block->child) return;
    int64_t shift = 0;
    vx_strip_nested_markers(string, block->child, TOKEN_SPAN_EMPH, &shift, location, length);
}
