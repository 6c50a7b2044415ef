// The bytes of a block that none of its tokens covers.
#include "markup/uncovered_bytes.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "markup/labels.h"
#include "markup/text_copy.hpp"
#include "markup/token_walk.hpp"

namespace corvelle
{

uncovered_bytes::uncovered_bytes(const token *tree)
{
    if (!tree) return;
    size_t covered = tree->start;
    if (take(tree, covered)) collect(tree->child, covered);
}

uncovered_bytes uncovered_bytes::of_chain(const token *first)
{
    uncovered_bytes gaps(nullptr);
    size_t covered = first ? first->start : 0;
    gaps.collect(first, covered);
    return gaps;
}

// Trees nest as deep as the text, so the walk keeps its path on the heap.
void uncovered_bytes::collect(const token *first, size_t &covered)
{
    walk_tokens(const_cast<token *>(first), [&](token *t) { return take(t, covered); });
}

bool uncovered_bytes::take(const token *t, size_t &covered)
{
    if (t->child) {
        // A one-sided superscript or subscript mark holds its caret or
        // tilde itself; its child covers only the word after it.
        if ((t->type == TOKEN_MARK_CARET || t->type == TOKEN_MARK_TILDE) &&
            t->child->start > t->start) {
            if (t->start > covered) gaps_.push_back({covered, t->start});
            covered = std::max(covered, t->child->start);
        }
        return true;
    }
    if (t->len == 0) return false;
    if (t->start > covered) gaps_.push_back({covered, t->start});
    covered = std::max(covered, t->start + t->len);
    return false;
}

bool uncovered_bytes::holds(size_t offset) const
{
    auto after = std::upper_bound(gaps_.begin(), gaps_.end(), offset,
                                  [](size_t o, const gap &g) { return o < g.start; });
    return after != gaps_.begin() && offset < std::prev(after)->end;
}

void uncovered_bytes::blank(std::string &text, size_t from) const
{
    const size_t to = from + text.size();
    for (const gap &g : gaps_)
        for (size_t at = std::max(g.start, from); at < std::min(g.end, to); at++)
            text[at - from] = ' ';
}

std::string uncovered_bytes::blanked(const char *source, size_t start, size_t len) const
{
    std::string text = range_text(source, start, len);
    blank(text, start);
    return text;
}

std::string covered_inner_text(const char *source, const token *pair)
{
    char *inner = cvl_pair_inner_text(source, const_cast<token *>(pair));
    std::string text = inner ? inner : "";
    free(inner);
    if (!text.empty()) {
        const token *closer = pair->child->partner;
        const size_t skip = closer ? closer->len : pair->child->len;
        uncovered_bytes(pair).blank(text, pair->start + skip);
    }
    return text;
}

} // namespace corvelle
