// Brackets that stand for links: inline, explicit reference "[text][ref]"
// and implicit reference "[ref]".
#include <cstdlib>
#include <string>

#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/reference_keys.hpp"
#include "markup/uncovered_bytes.hpp"
#include "markup/writer_tables.h"

namespace
{

struct heap_text {
    char *text;
    explicit heap_text(char *t) : text(t) {}
    ~heap_text() { free(text); }
    heap_text(const heap_text &) = delete;
    heap_text &operator=(const heap_text &) = delete;
};

void consume_markers(token *pair)
{
    token *opener = pair->child;
    if (!opener) return;
    opener->type = TOKEN_CONSUMED;
    if (opener->partner) opener->partner->type = TOKEN_CONSUMED;
}

// Links, notes and variables inside a bracket make it no implicit link. A
// term tagged where it was found in the text ("HTML" once an abbreviation
// defines it) has no markers of its own and is no reference the author wrote.
bool holds_nested_reference(token *bracket)
{
    for (token *c = bracket->child; c; c = c->next) {
        switch (c->type) {
        case TOKEN_SPAN_BRACKET_ABBREVIATION:
        case TOKEN_SPAN_BRACKET_GLOSSARY:
            if (c->child) return true;
            break;
        case TOKEN_SPAN_BRACKET:
        case TOKEN_SPAN_BRACKET_FOOTNOTE:
        case TOKEN_SPAN_BRACKET_CITATION:
        case TOKEN_SPAN_BRACKET_VARIABLE:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The link a pair's key names. On a block quote's later lines the quote's
// markers are no part of the key; a long key is read from the index.
cvl_link *named_link(const char *source, cvl_writer_state *state, const token *pair)
{
    if (auto key = corvelle::indexed_key(source, state, pair, 0, state->links))
        return cvl_link_table_find(state->links, key->c_str());
    return cvl_link_lookup(state, corvelle::covered_inner_text(source, pair).c_str());
}

} // namespace

cvl_link *cvl_link_lookup(cvl_writer_state *state, const char *key)
{
    if (!state || !key) return nullptr;
    heap_text cleaned(cvl_text_clean(key, true));
    cvl_link *found = cvl_link_table_find(state->links, cleaned.text);
    if (found) return found;
    heap_text label(cvl_label_from_text(key));
    return cvl_link_table_find(state->links, label.text);
}

cvl_link *cvl_link_lookup_exact(cvl_writer_state *state, const char *key)
{
    if (!state || !key) return nullptr;
    cvl_link *found = cvl_link_table_find(state->links, key);
    if (found) return found;
    heap_text cleaned(cvl_text_clean(key, true));
    return cvl_link_table_find(state->links, cleaned.text);
}

void cvl_resolve_link(const char *source, cvl_writer_state *state, token *bracket, cvl_link **link,
                      uint16_t *consumed, bool *is_inline)
{
    if (link) *link = nullptr;
    if (is_inline) *is_inline = false;
    if (!source || !state || !bracket || !link || !consumed || !is_inline) return;
    token *next = bracket->next;

    if (next && next->type == TOKEN_SPAN_PAREN) {
        cvl_link *inline_link = cvl_inline_link_create(state, next, source);
        if (inline_link) {
            consume_markers(bracket);
            *link = inline_link;
            *consumed = 1;
            *is_inline = true;
            return;
        }
    }

    if (cvl_link_table_count(state->links) == 0) return; // nothing to look up

    const token *keyed = bracket;
    uint16_t served = 0;
    if (next && next->type == TOKEN_SPAN_BRACKET) {
        const corvelle::inner_bounds inner(next);
        if (inner.to > inner.from) keyed = next; // "[text][]" is keyed by its text
        served = 1;
    } else if (holds_nested_reference(bracket)) {
        return;
    }

    cvl_link *found = named_link(source, state, keyed);
    if (!found) return;
    consume_markers(bracket);
    *link = found;
    *consumed = served;
}
