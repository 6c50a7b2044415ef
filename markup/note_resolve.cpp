// Note references: "[^note]", "[#cite]", "[?term]" and "[>ABBR]" become the
// number of their note; without a definition the reference itself can be
// the note.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/text_copy.hpp"
#include "markup/uncovered_bytes.hpp"
#include "markup/writer_tables.h"

namespace
{

void consume_markers(token *reference)
{
    token *opener = reference->child;
    opener->type = TOKEN_CONSUMED;
    if (opener->partner) opener->partner->type = TOKEN_CONSUMED;
}

short as_short(long number)
{
    return number > SHRT_MAX ? SHRT_MAX : static_cast<short>(number);
}

short number_of(const cvl_note *note)
{
    return as_short(static_cast<long>(note->number));
}

// An inline note joins the used list (its number is its place) and the
// inline list, which owns it.
short adopt_inline(stack *used, stack *owned, cvl_note *note)
{
    if (!note) return -1;
    if (!stack_push(owned, note)) {
        cvl_note_destroy(note);
        return -1;
    }
    if (!stack_push(used, note)) return -1;
    note->number = used->count;
    return number_of(note);
}

// A reference written again (a header's text in a table of contents) has its
// markers consumed already; the inline note its first writing made, known by
// its label or, without one, by its content, stands for it again, so the note
// is listed once. (An inline abbreviation, which no list shows, is written
// in full each time.)
cvl_note *earlier_inline(const stack *owned, const token *reference, const token *label)
{
    if (!reference->child || reference->child->type != TOKEN_CONSUMED) return nullptr;
    for (size_t i = 0; i < owned->count; i++) {
        cvl_note *note = static_cast<cvl_note *>(owned->items[i]);
        bool same = label ? note->label == label
                          : note->content && note->content->child == reference->child;
        if (same) return note;
    }
    return nullptr;
}

token *first_paren_child(token *reference)
{
    for (token *c = reference->child; c; c = c->next)
        if (c->type == TOKEN_SPAN_PAREN) return c;
    return nullptr;
}

// An inline note's term, read as its reference's key is.
void clean_term(const char *source, cvl_note *note, const token *term)
{
    if (!note) return;
    free(note->clean_form);
    note->clean_form = cvl_text_clean(corvelle::covered_inner_text(source, term).c_str(), false);
}

std::string source_text(const char *source, token *t)
{
    return corvelle::range_text(source, t->start, t->len);
}

// A key costs the length of the reference's text, and the text of a nested
// reference is part of every reference around it: nested inline notes would
// take the square of their text. Where nothing of the kind is defined there
// is nothing to find, so no key is made.
bool none_defined(const cvl_note_table *table)
{
    return cvl_note_table_count(table) == 0;
}

} // namespace

void cvl_resolve_footnote(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    if (!number) return;
    *number = -1;
    if (!source || !state || !reference || !reference->child) return;
    long defined =
        none_defined(state->footnotes_by_key)
            ? -1
            : cvl_footnote_number(state, corvelle::covered_inner_text(source, reference).c_str());
    if (defined != -1) {
        *number = as_short(defined);
        return;
    }
    if (const cvl_note *earlier = earlier_inline(state->footnotes_inline, reference, nullptr)) {
        *number = number_of(earlier);
        return;
    }
    consume_markers(reference);
    cvl_note *note = cvl_note_create(source, nullptr, reference->child, true);
    *number = adopt_inline(state->footnotes_used, state->footnotes_inline, note);
}

void cvl_resolve_citation(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    if (!number) return;
    *number = -1;
    if (!source || !state || !reference || !reference->child) return;
    long defined =
        none_defined(state->citations_by_key)
            ? -1
            : cvl_citation_number(state, corvelle::covered_inner_text(source, reference).c_str());
    if (defined != -1) {
        *number = as_short(defined);
        return;
    }
    if (const cvl_note *earlier = earlier_inline(state->citations_inline, reference, reference)) {
        *number = number_of(earlier);
        return;
    }
    consume_markers(reference);
    if (state->bibliography) return; // the writer cites by key
    cvl_note *note = cvl_note_create(source, reference, reference->child, true);
    *number = adopt_inline(state->citations_used, state->citations_inline, note);
}

void cvl_resolve_glossary(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    if (!number) return;
    *number = -1;
    if (!source || !state || !reference) return;
    long defined = -1;
    if (!none_defined(state->glossary_by_key)) {
        std::string key;
        if (reference->child) {
            key = corvelle::covered_inner_text(source, reference);
            if (!key.empty()) key.erase(0, 1); // the "?"
        } else {
            key = source_text(source, reference); // a term tagged by automatic linking
        }
        defined = cvl_glossary_number(state, key.c_str());
    }
    if (defined != -1) {
        *number = as_short(defined);
        return;
    }
    if (!reference->child) return;
    token *term = first_paren_child(reference);
    if (const cvl_note *earlier = earlier_inline(state->glossary_inline, reference, term)) {
        *number = number_of(earlier);
        return;
    }
    consume_markers(reference);
    if (!term) return;
    cvl_note *note = cvl_note_create(source, term, term->next, false);
    clean_term(source, note, term);
    *number = adopt_inline(state->glossary_used, state->glossary_inline, note);
}

void cvl_resolve_abbreviation(const char *source, cvl_writer_state *state, token *reference,
                              short *number)
{
    if (!number) return;
    *number = -1;
    if (!source || !state || !reference) return;
    long defined = -1;
    if (!none_defined(state->abbreviations_by_key)) {
        std::string key = reference->child ? corvelle::covered_inner_text(source, reference)
                                           : ">" + source_text(source, reference);
        defined = cvl_abbreviation_number(state, key.empty() ? "" : key.c_str() + 1);
    }
    if (defined != -1) {
        *number = as_short(defined);
        return;
    }
    if (!reference->child) return;
    consume_markers(reference);
    token *abbreviation = first_paren_child(reference);
    if (!abbreviation) return;
    cvl_note *note = cvl_note_create(source, abbreviation, abbreviation->next, false);
    if (!note) return;
    clean_term(source, note, abbreviation);
    // The abbreviation is the text in parentheses, the expansion what
    // follows up to the closing marker.
    free(note->label_form);
    note->label_form = note->clean_form ? strdup(note->clean_form) : nullptr;
    token *first = note->content ? note->content->child : nullptr;
    if (first) {
        token *closer = reference->child->partner;
        size_t end = reference->start + reference->len - (closer ? closer->len : 0);
        free(note->clean_form);
        note->clean_form = end > first->start
                               ? cvl_covered_range_clean(source, note->content, first->start,
                                                         end - first->start, false)
                               : strdup("");
    }
    *number = adopt_inline(state->abbreviations_used, state->abbreviations_inline, note);
}
