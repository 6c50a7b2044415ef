#include "markup/token.h"
#include "markup/token_walk.hpp"

namespace
{

bool is_space_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

bool is_trailing_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
}

} // namespace

void token_trim_leading_whitespace(token *t, const char *source)
{
    if (!t || !source) return;
    while (t->len > 0 && is_space_or_tab(source[t->start])) {
        t->start++;
        t->len--;
    }
}

void token_trim_trailing_whitespace(token *t, const char *source)
{
    if (!t || !source) return;
    while (t->len > 0 && is_trailing_whitespace(source[t->start + t->len - 1]))
        t->len--;
}

void token_trim_whitespace(token *t, const char *source)
{
    token_trim_leading_whitespace(t, source);
    token_trim_trailing_whitespace(t, source);
}

void token_split_range(token *t, size_t start, size_t len, token_type type)
{
    if (!t || start < t->start) return;
    size_t old_end = t->start + t->len;
    if (start > old_end || len > old_end - start) return;
    size_t range_end = start + len;

    // Everything is allocated before t changes, so running out of memory
    // leaves the chain as it was.
    token *range = nullptr;
    if (start > t->start && !(range = token_create(type, start, len))) return;
    token *rest = nullptr;
    if (range_end < old_end && !(rest = token_create(t->type, range_end, old_end - range_end))) {
        token_destroy(range);
        return;
    }

    token *last = t;
    if (range) {
        t->len = start - t->start;
        corvelle::link_after(t, range);
        last = range;
    } else {
        t->type = type;
        t->len = len;
    }
    if (rest) corvelle::link_after(last, rest);
}

void token_split_on_char(token *t, const char *source, char c)
{
    if (!t || !source || t->len < 2) return;
    const size_t end = t->start + t->len;
    token *after = t->next;
    token *piece = t;
    // The pieces are linked one after the other and joined to the rest of the
    // chain once, so a split at the chain's end looks for its head only once.
    for (size_t pos = t->start; pos + 1 < end; pos++) {
        if (source[pos] != c) continue;
        token *next_piece = token_create(t->type, pos + 1, end - pos - 1);
        if (!next_piece) break;
        piece->len = pos - piece->start;
        piece->next = next_piece;
        next_piece->prev = piece;
        piece = next_piece;
    }
    if (piece == t) return;
    if (after) {
        piece->next = after;
        after->prev = piece;
        return;
    }
    corvelle::chain_head(t)->tail = piece;
}
