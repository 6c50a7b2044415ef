// Shared pieces of the HTML writer's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "markup/core/d_string.h"
#include "markup/token.h"
#include "markup/writer_state.h"

namespace corvelle_html
{

// The writers stop descending below this depth.
constexpr uint16_t max_writer_depth = 1000;

enum quote_role { OPEN_SINGLE = 0, CLOSE_SINGLE = 1, OPEN_DOUBLE = 2, CLOSE_DOUBLE = 3 };

// The entity of a quote role in a quotes language (English beyond 6).
const char *quote_entity(quote_role role, uint16_t quotes_language);
// Phrase 0-3 of the state's language.
const char *phrase(int index, const cvl_writer_state *state);

// A marker with a partner opens when it starts before its partner.
inline bool opens(const token *t)
{
    return t->partner && t->start < t->partner->start;
}

// Writes each token of the chain with write_token, passing over (and
// counting down) the tokens the skip counter still claims.
template <typename Writer>
void write_unskipped(DString *out, const char *source, token *first, cvl_writer_state *state,
                     Writer write_token)
{
    for (token *t = first; t; t = t->next) {
        if (state->skip_count > 0)
            state->skip_count--;
        else
            write_token(out, source, t, state);
    }
}

// Source bytes copied as written, but for NULs: a page holds none, as the
// character writer writes none, and a C-string reader would stop at one.
void append_source_bytes(DString *out, const char *bytes, size_t n);

inline void append_source(DString *out, const char *source, const token *t)
{
    append_source_bytes(out, source + t->start, t->len);
}

// Text escaped for an attribute value: both switches off.
void print_escaped(DString *out, const char *text);

// Writes the token's children with the recursion limit and skip counter.
void write_children(DString *out, const char *source, token *t, cvl_writer_state *state);

// The rules of the inline, link and block families; each returns false for
// a type it has no rule for.
bool export_inline(DString *out, const char *source, token *t, cvl_writer_state *state);
bool export_link_family(DString *out, const char *source, token *t, cvl_writer_state *state);
bool export_table_family(DString *out, const char *source, token *t, cvl_writer_state *state);

// Adds the headers in the chain from first, and below it, to headers.
void collect_headers(token *first, std::unordered_set<const token *> &headers);
// The headers in the definition blocks, processed or not: those in the text
// of a footnote, citation or glossary entry, written only in its note list
// and only when the note is used (a later definition of a taken name never),
// which is not known when links and a table of contents are written.
std::unordered_set<const token *> headers_in_definitions(const stack *blocks);

// The random-label count of each header of the document (none without
// random labels or header ids): the headers before it that draw a label,
// those with a label of their own drawing none.
std::vector<uint32_t> random_label_counts(const char *source, const cvl_writer_state *state);
// The count of one header, so that it gets the same label in the body, in a
// note list written after the body and in a table of contents; the running
// count for a header outside the document's list.
uint32_t random_label_count(const char *source, const cvl_writer_state *state, const token *header);

// Back-references at the end of a note's last paragraph.
void write_note_back_references(DString *out, cvl_writer_state *state);
// The anchor id of footnote number n.
int footnote_anchor(long n, const cvl_writer_state *state);

} // namespace corvelle_html
