// Raw and inner source text of tokens.
#include "markup/labels.h"

#include <cstdlib>
#include <string>

#include "markup/blanks.hpp"
#include "markup/text_copy.hpp"
#include "markup/token_source.hpp"
#include "markup/token_walk.hpp"

char *cvl_pair_inner_text(const char *source, token *pair)
{
    if (!source || !pair || !pair->child) return nullptr;
    token *opener = pair->child;
    token *closer = opener->partner;
    // The skip at the start is the closer's length, so a two-byte opener
    // keeps its second character. Markers longer than the pair give "".
    size_t skip = closer ? closer->len : opener->len;
    size_t markers = closer ? 2 * closer->len : opener->len + 1;
    size_t len = pair->len > markers ? pair->len - markers : 0;
    return corvelle::heap_copy(corvelle::range_text(source, pair->start + skip, len));
}

char *cvl_pair_inner_text_clean(const char *source, token *pair, bool lowercase)
{
    char *inner = cvl_pair_inner_text(source, pair);
    if (!inner) return nullptr;
    char *cleaned = cvl_text_clean(inner, lowercase);
    free(inner);
    return cleaned;
}

namespace
{
// Hands over a token's source, or says that its children stand in its place
// (an emphasis or strong span).
bool piece_or_descend(token *t, const std::function<void(const token *)> &piece)
{
    switch (t->type) {
    case TOKEN_SPAN_EMPH:
    case TOKEN_SPAN_STRONG:
        return true;
    case TOKEN_MARK_EMPH_OPEN:
    case TOKEN_MARK_EMPH_CLOSE:
    case TOKEN_MARK_STRONG_OPEN:
    case TOKEN_MARK_STRONG_CLOSE:
    case TOKEN_BLOCK_EMPTY_LINE:
        return false;
    default:
        piece(t);
        return false;
    }
}
} // namespace

// Spans nest as deep as the text (an image's alt text can hold a hundred
// thousand), so the walk keeps its path on the heap.
void corvelle::for_each_source_piece(token *first, const std::function<void(const token *)> &piece)
{
    corvelle::walk_tokens(first, [&](token *t) { return piece_or_descend(t, piece); });
}

void cvl_token_write_source(DString *out, const char *source, token *t)
{
    if (!out || !source || !t) return;
    auto append = [&](const token *p) { d_string_append_bytes(out, source + p->start, p->len); };
    if (piece_or_descend(t, append)) corvelle::for_each_source_piece(t->child, append);
}

void cvl_chain_write_source(DString *out, const char *source, token *first)
{
    if (!out || !source) return;
    corvelle::for_each_source_piece(
        first, [&](const token *p) { d_string_append_bytes(out, source + p->start, p->len); });
}

char *cvl_word_after_token(token *t, const char *source)
{
    if (!t || !source) return nullptr;
    // Blanks as the lexer reads them, a no-break space among them.
    const char *p = source + t->start + t->len;
    while (size_t n = corvelle::blank_at(p))
        p += n;
    const char *end = p;
    while (*end && !corvelle::blank_at(end) && *end != '\n' && *end != '\r')
        end++;
    if (end == p) return nullptr;
    return corvelle::heap_copy(std::string(p, end));
}

void cvl_trim_trailing_whitespace(DString *s)
{
    if (!s) return;
    while (s->length > 0 && (s->text[s->length - 1] == ' ' || s->text[s->length - 1] == '\t'))
        s->text[--s->length] = '\0';
}
