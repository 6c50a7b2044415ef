// The query scanner: the longest token at each position; between a keyword
// and a word of the same length the keyword wins.
#include "noteindex/query.h"
#include "noteindex/unicode_classes.hpp"

#include <cstring>

namespace
{

// A byte that is not a word character and decodes to a code point above this value is skipped
// without producing a token.
constexpr int32_t last_scanned_code_point = 0x2FA1F;

bool ascii_word_char(unsigned char c)
{
    // The hyphen counts as a word character, so "well-known" and even "-x" each scan as one word
    // token.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Length of the word character at p, or 0 when p holds none.
int word_char_length(const char *p)
{
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) return ascii_word_char(c) ? 1 : 0;
    const nidx::utf8_char ch = nidx::decode_utf8(p);
    return ch.length > 0 && nidx::is_query_word_char(ch.code_point) ? ch.length : 0;
}

// The match must cover the whole token and is case-sensitive, so "or" and "ORE" stay words.
bool spelled(const char *p, size_t n, const char *word)
{
    return n == strlen(word) && memcmp(p, word, n) == 0;
}

int keyword_or_word(const char *p, size_t n)
{
    if (spelled(p, n, "OR")) return NIDX_QUERY_OR;
    if (spelled(p, n, "AND")) return NIDX_QUERY_AND;
    if (spelled(p, n, "NOT")) return NIDX_QUERY_NOT;
    return NIDX_QUERY_WORD;
}

} // namespace

// Each call returns one token code and leaves s->start and s->cursor around its bytes; bytes that
// make no token are passed over inside the loop before s->start is set again.
extern "C" int nidx_query_scan(nidx_scan_state *s, const char *end)
{
    if (!s || !s->cursor) return NIDX_QUERY_END;
    const char *&p = s->cursor;
    for (;;) {
        s->start = p;
        s->marker = p;
        if (p >= end) return NIDX_QUERY_END;
        const auto c = static_cast<unsigned char>(*p);

        switch (c) {
        case '!':
            p++;
            return NIDX_QUERY_NOT;
        case '#':
            p++;
            return NIDX_QUERY_TAG;
        case '(':
            p++;
            return NIDX_QUERY_LPAREN;
        case ')':
            p++;
            return NIDX_QUERY_RPAREN;
        case '&':
            // "&" and "&&" both give one AND token; "|" and "||" likewise give one OR token.
            p += p[1] == '&' ? 2 : 1;
            return NIDX_QUERY_AND;
        case '|':
            p += p[1] == '|' ? 2 : 1;
            return NIDX_QUERY_OR;
        default:
            break;
        }

        if (int n = word_char_length(p)) {
            do
                p += n;
            while ((n = word_char_length(p)) > 0);
            s->marker = p;
            const size_t length = static_cast<size_t>(p - s->start);
            // Only a run spelled exactly "tag" or "TAG" directly before a colon becomes a tag
            // marker, with the colon consumed; "Tag:" yields the word "Tag", and the colon is
            // skipped on the next call.
            if (*p == ':' &&
                (spelled(s->start, length, "tag") || spelled(s->start, length, "TAG"))) {
                p++;
                return NIDX_QUERY_TAG;
            }
            return keyword_or_word(s->start, length);
        }

        // Other ASCII punctuation separates words and is dropped, so "a.b" gives two word tokens.
        if (c < 0x80) { // controls, NUL, space and the other punctuation
            p++;
            continue;
        }
        const nidx::utf8_char ch = nidx::decode_utf8(p);
        // Each malformed byte is skipped on its own, so scanning resumes at the next byte.
        if (ch.length == 0) { // malformed UTF-8 is no character
            p++;
            continue;
        }
        p += ch.length;
        // A non-word character up to the limit becomes a one-character word token; one above it is
        // skipped.
        if (ch.code_point <= last_scanned_code_point) return NIDX_QUERY_WORD; // a single character
    }
}

// The root token has type NIDX_QUERY_END and spans the whole query; scanned tokens follow it
// through next. If allocation fails, the partial chain is freed and NULL is returned.
extern "C" nidx_token *nidx_query_lex(const char *query, size_t len)
{
    if (!query) return nullptr;
    if (len == static_cast<size_t>(-1)) len = strlen(query);
    nidx_token *root = nidx_token_new(NIDX_QUERY_END, 0, len);
    if (!root) return nullptr;
    nidx_scan_state state{query, query, query};
    const char *end = query + len;
    // The loop stops when the scanner returns NIDX_QUERY_END, whose code is 0.
    while (int code = nidx_query_scan(&state, end)) {
        nidx_token *t = nidx_token_new(code, static_cast<size_t>(state.start - query),
                                       static_cast<size_t>(state.cursor - state.start));
        if (!t) {
            nidx_token_chain_free(root);
            return nullptr;
        }
        nidx_token_append(root, t);
    }
    return root;
}
