// Note references: "[^note]", "[#cite]", "[?term]" and "[>ABBR]" become the
// number of their note; without a definition the reference itself can be
// the note.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "markup/blanks.hpp"
#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/reference_keys.hpp"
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

using reference_number = long (*)(const char *, cvl_writer_state *, token *);

// For callers that keep a note's number in a short; the writers take it whole.
void resolve_into_short(reference_number resolve, const char *source, cvl_writer_state *state,
                        token *reference, short *number)
{
    if (number) *number = as_short(resolve(source, state, reference));
}

long number_of(const cvl_note *note)
{
    return static_cast<long>(note->number);
}

// An inline note joins the used list (its number is its place) and the
// inline list, which owns it.
long adopt_inline(stack *used, stack *owned, cvl_note *note)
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

// Blanks and line ends, which hold no words.
bool is_wordless(const token *t, const char *source)
{
    return corvelle::is_blank_mark(t->type) || corvelle::is_line_end_mark(t->type) ||
           corvelle::is_blank_text(t, source);
}

// The parenthesised term of an inline glossary entry or abbreviation opens
// the reference, blanks and line ends aside. Words before a parenthesis
// pair would be in neither the term nor the text after it, so such a
// reference defines nothing and is written as it stands.
token *leading_paren_child(const char *source, token *reference)
{
    token *c = reference->child ? reference->child->next : nullptr;
    while (c && is_wordless(c, source))
        c = c->next;
    return c && c->type == TOKEN_SPAN_PAREN ? c : nullptr;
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

// Keys up to this length are read whole; longer ones ask the index first.
constexpr size_t short_key = 256;

bool solid_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Bytes no token covers read as spaces in a key; they are blanks, block
// quote markers and colons, so these are the bytes a cleaned key may lose.
bool droppable_byte(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\\' || c == '>' || c == ':';
}

void add_length(std::vector<size_t> &lengths, const char *key)
{
    if (key) lengths.push_back(strlen(key));
}

// The lengths of the keys a table of links or notes may hold: both forms of
// each entry.
template <typename Table, typename Count, typename At>
std::vector<size_t> form_lengths(const Table *table, Count count, At at)
{
    std::vector<size_t> lengths;
    for (size_t i = 0; i < count(table); i++) {
        add_length(lengths, at(table, i)->clean_form);
        add_length(lengths, at(table, i)->label_form);
    }
    return lengths;
}

std::vector<size_t> key_lengths(const cvl_note_table *table)
{
    return form_lengths(table, cvl_note_table_count, cvl_note_table_at);
}

std::vector<size_t> key_lengths(const cvl_link_table *table)
{
    return form_lengths(table, cvl_link_table_count, cvl_link_table_at);
}

std::vector<size_t> key_lengths(const cvl_meta_table *table)
{
    std::vector<size_t> lengths;
    for (size_t i = 0; i < cvl_meta_table_count(table); i++)
        add_length(lengths, cvl_meta_table_at(table, i)->key);
    return lengths;
}

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

size_t count_in(const std::vector<size_t> &offsets, size_t from, size_t to)
{
    return static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), to) -
                               std::lower_bound(offsets.begin(), offsets.end(), from));
}

} // namespace

// Offsets of the source bytes that bound the keys of a reference, so that a
// long reference needs no reading of its whole text.
struct cvl_reference_keys {
    explicit cvl_reference_keys(const char *text) : source(text), length(strlen(text))
    {
        for (size_t at = 0; at < length; at++) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (solid_byte(c)) solid.push_back(at);
            if (droppable_byte(c)) {
                droppable.push_back(at);
                if (!corvelle::is_clean_space(static_cast<char>(c))) marked.push_back(at);
            }
            if (c == ':' || c >= 0x80) unusual.push_back(at);
            if (is_continuation(c)) continuation.push_back(at);
            if (at > 0 && !corvelle::is_clean_space(static_cast<char>(c)) &&
                corvelle::is_clean_space(text[at - 1]))
                run_ends.push_back(at);
        }
    }

    template <typename Table> const std::vector<size_t> &lengths(const Table *table)
    {
        for (const auto &[known, sizes] : lengths_by_table)
            if (known == table) return sizes;
        std::vector<size_t> sizes = key_lengths(table);
        std::sort(sizes.begin(), sizes.end());
        lengths_by_table.emplace_back(table, std::move(sizes));
        return lengths_by_table.back().second;
    }

    const char *source;
    size_t length;
    std::vector<size_t> solid;     // letters, digits, "-", "." and "_": a byte of either key each
    std::vector<size_t> droppable; // see droppable_byte
    std::vector<size_t> unusual; // ":" and bytes from 0x80, which labels read with their neighbours
    std::vector<size_t> marked;  // droppable bytes other than blanks, which may read as blanks
    std::vector<size_t> continuation; // UTF-8 continuation bytes, which labels keep after a first
    std::vector<size_t> run_ends;     // bytes that end a run of blanks
    std::vector<std::pair<const void *, std::vector<size_t>>> lengths_by_table;
};

void cvl_reference_keys_destroy(cvl_reference_keys *keys)
{
    delete keys;
}

namespace
{

cvl_reference_keys *reference_keys(const char *source, cvl_writer_state *state)
{
    if (state->reference_keys && state->reference_keys->source == source)
        return state->reference_keys;
    delete state->reference_keys;
    try {
        state->reference_keys = new cvl_reference_keys(source);
    } catch (const std::bad_alloc &) {
        state->reference_keys = nullptr; // the references are read whole
    }
    return state->reference_keys;
}

// Whether a table holds a key of lo to hi bytes.
bool holds_length(const std::vector<size_t> &lengths, size_t lo, size_t hi)
{
    const auto at = std::lower_bound(lengths.begin(), lengths.end(), lo);
    return at != lengths.end() && *at <= hi;
}

// Whether the cleaned form of the bytes from..to may have the length of a
// key: exactly known when no byte in them may read as a blank but blanks (a
// byte for each run between the others), else bounded by what blanks drop.
bool clean_may_fit(const char *source, const cvl_reference_keys *keys,
                   const std::vector<size_t> &lengths, size_t from, size_t to)
{
    const size_t kept = to - from - count_in(keys->droppable, from, to);
    if (count_in(keys->marked, from, to) > 0) return holds_length(lengths, kept, to - from);
    if (kept == 0) return holds_length(lengths, 0, 0);
    const size_t leading_run = corvelle::is_clean_space(source[from]) ? 1 : 0;
    const size_t length = kept + count_in(keys->run_ends, from + 1, to) - leading_run;
    return holds_length(lengths, length, length);
}

// The one key the bytes from..to can give in a table with keys of the given
// lengths: none ("") when neither the cleaned form nor the label can have
// such a length; the label when only that can and the bytes hold nothing
// unusual (then it is the solid bytes lowered); else the index cannot tell.
// A label keeps every solid byte and every continuation byte after the
// first byte.
std::optional<std::string> bounded_key(const char *source, const cvl_reference_keys *keys,
                                       const std::vector<size_t> &lengths, size_t from, size_t to)
{
    const auto first = std::lower_bound(keys->solid.begin(), keys->solid.end(), from);
    const auto end = std::lower_bound(first, keys->solid.end(), to);
    const auto solid = static_cast<size_t>(end - first);
    const bool plain = count_in(keys->unusual, from, to) == 0;
    const bool label_fits =
        plain
            ? holds_length(lengths, solid, solid)
            : holds_length(lengths, solid + count_in(keys->continuation, from + 1, to), to - from);
    const bool clean_fits = clean_may_fit(source, keys, lengths, from, to);
    if (!label_fits && !clean_fits) return "";
    if (clean_fits || !plain) return std::nullopt;
    std::string label;
    for (auto at = first; at != end; ++at)
        label += static_cast<char>(std::tolower(static_cast<unsigned char>(source[*at])));
    return label;
}

template <typename Table>
std::optional<std::string> table_key(const char *source, cvl_writer_state *state, const token *pair,
                                     size_t skip, const Table *table)
{
    const corvelle::inner_bounds inner(pair);
    if (inner.to - inner.from <= skip + short_key) return std::nullopt;
    cvl_reference_keys *keys = reference_keys(source, state);
    if (!keys || inner.to > keys->length) return std::nullopt;
    return bounded_key(source, keys, keys->lengths(table), inner.from + skip, inner.to);
}

using number_by_key = long (*)(cvl_writer_state *, const char *);

// The defined note a reference's key names, its first `skip` characters
// dropped (the "?" of a glossary entry, the ">" of an abbreviation); -1 when
// none does.
long defined_number(const char *source, cvl_writer_state *state, const cvl_note_table *table,
                    const token *reference, size_t skip, number_by_key number)
{
    if (none_defined(table)) return -1;
    if (auto key = corvelle::indexed_key(source, state, reference, skip, table))
        return number(state, key->c_str());
    std::string key = corvelle::covered_inner_text(source, reference);
    key.erase(0, std::min(skip, key.size()));
    return number(state, key.c_str());
}

} // namespace

corvelle::inner_bounds::inner_bounds(const token *pair)
{
    const token *opener = pair->child;
    const token *closer = opener ? opener->partner : nullptr;
    const size_t skip = closer ? closer->len : opener ? opener->len : 0;
    const size_t markers = closer ? 2 * closer->len : opener ? opener->len + 1 : pair->len;
    from = pair->start + skip;
    to = from + (pair->len > markers ? pair->len - markers : 0);
}

std::optional<std::string> corvelle::indexed_key(const char *source, cvl_writer_state *state,
                                                 const token *pair, size_t skip,
                                                 const cvl_note_table *table)
{
    return table_key(source, state, pair, skip, table);
}

std::optional<std::string> corvelle::indexed_key(const char *source, cvl_writer_state *state,
                                                 const token *pair, size_t skip,
                                                 const cvl_link_table *table)
{
    return table_key(source, state, pair, skip, table);
}

std::optional<std::string> corvelle::indexed_key(const char *source, cvl_writer_state *state,
                                                 const token *pair, size_t skip,
                                                 const cvl_meta_table *table)
{
    return table_key(source, state, pair, skip, table);
}

long cvl_footnote_reference_number(const char *source, cvl_writer_state *state, token *reference)
{
    if (!source || !state || !reference || !reference->child) return -1;
    long defined =
        defined_number(source, state, state->footnotes_by_key, reference, 0, cvl_footnote_number);
    if (defined != -1) return defined;
    if (const cvl_note *earlier = earlier_inline(state->footnotes_inline, reference, nullptr))
        return number_of(earlier);
    consume_markers(reference);
    cvl_note *note = cvl_note_create(source, nullptr, reference->child, true);
    return adopt_inline(state->footnotes_used, state->footnotes_inline, note);
}

long cvl_citation_reference_number(const char *source, cvl_writer_state *state, token *reference)
{
    if (!source || !state || !reference || !reference->child) return -1;
    long defined =
        defined_number(source, state, state->citations_by_key, reference, 0, cvl_citation_number);
    if (defined != -1) return defined;
    if (const cvl_note *earlier = earlier_inline(state->citations_inline, reference, reference))
        return number_of(earlier);
    consume_markers(reference);
    if (state->bibliography) return -1; // the writer cites by key
    // Its keys would cost the reference's length, and no table or writer
    // reads them: an inline citation is known by its reference.
    cvl_note *note = cvl_note_create(source, nullptr, reference->child, true);
    if (note) note->label = reference;
    return adopt_inline(state->citations_used, state->citations_inline, note);
}

long cvl_glossary_reference_number(const char *source, cvl_writer_state *state, token *reference)
{
    if (!source || !state || !reference) return -1;
    long defined = -1;
    if (reference->child)
        defined = defined_number(source, state, state->glossary_by_key, reference, 1,
                                 cvl_glossary_number);
    else if (!none_defined(state->glossary_by_key)) // a term tagged by automatic linking
        defined = cvl_glossary_number(state, source_text(source, reference).c_str());
    if (defined != -1) return defined;
    if (!reference->child) return -1;
    token *term = leading_paren_child(source, reference);
    if (const cvl_note *earlier = earlier_inline(state->glossary_inline, reference, term))
        return number_of(earlier);
    consume_markers(reference);
    if (!term) return -1;
    cvl_note *note = cvl_note_create(source, term, term->next, false);
    clean_term(source, note, term);
    return adopt_inline(state->glossary_used, state->glossary_inline, note);
}

long cvl_abbreviation_reference_number(const char *source, cvl_writer_state *state,
                                       token *reference)
{
    if (!source || !state || !reference) return -1;
    long defined = -1;
    if (reference->child)
        defined = defined_number(source, state, state->abbreviations_by_key, reference, 1,
                                 cvl_abbreviation_number);
    else if (!none_defined(state->abbreviations_by_key))
        defined = cvl_abbreviation_number(state, source_text(source, reference).c_str());
    if (defined != -1) return defined;
    if (!reference->child) return -1;
    consume_markers(reference);
    token *abbreviation = leading_paren_child(source, reference);
    if (!abbreviation) return -1;
    cvl_note *note = cvl_note_create(source, abbreviation, abbreviation->next, false);
    if (!note) return -1;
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
    return adopt_inline(state->abbreviations_used, state->abbreviations_inline, note);
}

void cvl_resolve_footnote(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    resolve_into_short(cvl_footnote_reference_number, source, state, reference, number);
}

void cvl_resolve_citation(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    resolve_into_short(cvl_citation_reference_number, source, state, reference, number);
}

void cvl_resolve_glossary(const char *source, cvl_writer_state *state, token *reference,
                          short *number)
{
    resolve_into_short(cvl_glossary_reference_number, source, state, reference, number);
}

void cvl_resolve_abbreviation(const char *source, cvl_writer_state *state, token *reference,
                              short *number)
{
    resolve_into_short(cvl_abbreviation_reference_number, source, state, reference, number);
}
