// Removing the markers of emphasis or strong spans that a new pair of the
// same kind would enclose, so that the two do not nest.
#include <algorithm>
#include <vector>

#include "editing/vx_emphasis.h"
#include "editing/vx_nested_markers.hpp"
#include "markup/angle_spans.hpp"
#include "markup/definitions.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{
// A removal of count bytes at a position of the string as it is when the
// removal comes.
struct removal {
    uint64_t at;
    uint64_t count;
};

// Carries out the removals in order and moves every kept byte once. Removing
// each marker in place moved the rest of the text every time: quadratic in
// the number of nested spans. A Fenwick tree over the window the removals
// can reach counts the bytes still there, so each removal finds its bytes
// by their current position in logarithmic time.
void remove_all(DString *string, const std::vector<removal> &removals)
{
    if (removals.empty()) return;
    uint64_t from = string->length, reach = 0, total = 0;
    for (const removal &r : removals) {
        from = std::min(from, r.at);
        reach = std::max(reach, r.at + r.count);
        total += r.count;
    }
    // Nothing before the first removal's position moves; a removal can reach
    // at most as far past its position as bytes were removed before it.
    const uint64_t to = std::min<uint64_t>(string->length, reach + total);
    const size_t n = to - from;
    auto lowbit = [](size_t i) { return i & (~i + 1); };
    std::vector<size_t> tree(n + 1);
    for (size_t i = 1; i <= n; i++)
        tree[i] = lowbit(i); // every byte still there
    size_t top = 1;
    while (top * 2 <= n)
        top *= 2;
    auto nth_kept = [&](size_t rank) {
        size_t at = 0, rest = rank + 1;
        for (size_t step = top; step > 0; step >>= 1)
            if (at + step <= n && tree[at + step] < rest) {
                at += step;
                rest -= tree[at];
            }
        return at;
    };
    std::vector<bool> gone(n, false);
    std::vector<size_t> picked;
    for (const removal &r : removals) {
        picked.clear();
        for (uint64_t i = 0; i < r.count; i++)
            picked.push_back(nth_kept(r.at - from + i));
        for (size_t i : picked) {
            gone[i] = true;
            for (size_t j = i + 1; j <= n; j += lowbit(j))
                tree[j]--;
        }
    }
    size_t kept = from;
    for (size_t i = 0; i < n; i++)
        if (!gone[i]) string->text[kept++] = string->text[from + i];
    d_string_erase(string, kept, to - kept);
}

// Whether the bracket before label makes a link with it. Resolving consumes
// the link text's markers, as writing it would; the walk is past them.
bool names_link(token *label, const char *source, cvl_writer_state *links)
{
    cvl_link *link = nullptr;
    uint16_t consumed = 0;
    bool is_inline = false;
    cvl_resolve_link(source, links, label->prev, &link, &consumed, &is_inline);
    return link != nullptr;
}

} // namespace

bool vexlo::copied_as_written(token *t, const char *source, cvl_writer_state *links)
{
    if (t->type == TOKEN_SPAN_HTML_COMMENT) return true;
    if (t->type == TOKEN_SPAN_ANGLE) return !source || corvelle::angle_copied(source, t);
    const bool after_link_text = t->prev && (t->prev->type == TOKEN_SPAN_BRACKET ||
                                             t->prev->type == TOKEN_SPAN_BRACKET_IMAGE);
    if (!after_link_text) return false;
    if (t->type == TOKEN_SPAN_PAREN) return true;
    return t->type == TOKEN_SPAN_BRACKET && (!links || names_link(t, source, links));
}

void vx_strip_nested_markers(DString *string, token *chain, uint16_t token_type, int64_t *shift,
                             uint64_t location, uint64_t length)
{
    vexlo::strip_nested_markers(string, chain, token_type, shift, location, length, nullptr,
                                nullptr);
}

void vexlo::strip_nested_markers(DString *string, token *chain, uint16_t token_type, int64_t *shift,
                                 uint64_t location, uint64_t length, const char *source,
                                 cvl_writer_state *links)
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
    // Positions count the removals before them; which bytes they name is
    // settled once all are known.
    std::vector<removal> removals;
    uint64_t length_now = string->length;
    auto erase_inside = [&](int64_t position, uint64_t count) {
        if (position < 0) return;
        auto at = static_cast<uint64_t>(position);
        if (at + count > length_now) return;
        removals.push_back({at, count});
        length_now -= count;
    };
    corvelle::walk_tokens(
        chain,
        [&](token *t) {
            // A span of the kind that misses the range keeps its markers and
            // those of everything inside it.
            if (t->type == token_type && !overlaps(t)) return false;
            if (copied_as_written(t, source, links)) return false;
            if (stripped(t)) {
                const int64_t base = *shift - static_cast<int64_t>(location);
                const uint64_t m = static_cast<uint64_t>(marker);
                erase_inside(static_cast<int64_t>(t->start + t->len - m) + base, m);
                erase_inside(static_cast<int64_t>(t->start) + base, m);
                *shift -= marker;
            }
            return true;
        },
        [&](token *t) {
            if (stripped(t)) *shift -= marker;
        });
    remove_all(string, removals);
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
