// Removing the markers of emphasis or strong spans that a new pair of the
// same kind would enclose, so that the two do not nest.
#include "editing/vx_emphasis.h"
#include "markup/token_types.h"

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
    const uint64_t marker = token_type == TOKEN_SPAN_STRONG ? 2 : 1;
    const uint64_t end = location + length;
    for (token *t = chain; t; t = t->next) {
        uint64_t t_end = t->start + t->len;
        if (t->type != token_type) {
            vx_strip_nested_markers(string, t->child, token_type, shift, location, length);
            continue;
        }
        if (!(t->start < end && t_end > location)) continue;
        if (t->start < location || t_end > end) {
            // Partly outside: its markers are not all in the string; only
            // spans wholly inside it lose theirs.
            vx_strip_nested_markers(string, t->child, token_type, shift, location, length);
            continue;
        }
        int64_t base = *shift - static_cast<int64_t>(location);
        erase_inside(string, static_cast<int64_t>(t_end - marker) + base, marker);
        erase_inside(string, static_cast<int64_t>(t->start) + base, marker);
        *shift -= static_cast<int64_t>(marker);
        vx_strip_nested_markers(string, t->child, token_type, shift, location, length);
        *shift -= static_cast<int64_t>(marker);
    }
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
