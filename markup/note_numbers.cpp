// Numbers of defined notes: each kind counts its notes in order of first use.
#include <cstdlib>

#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/writer_tables.h"

namespace
{

// Tries the key cleaned first (lowered for footnotes and citations), then in label form; the first
// table hit wins.
cvl_note *find_note(const cvl_note_table *table, const char *key, bool lowercase)
{
    char *cleaned = cvl_text_clean(key, lowercase);
    cvl_note *note = cvl_note_table_find(table, cleaned);
    free(cleaned);
    if (note) return note;
    char *label = cvl_label_from_text(key);
    note = cvl_note_table_find(table, label);
    free(label);
    return note;
}

// A note is numbered once, by its place in the used list after the push, so the first note used
// gets 1. A note that is already numbered keeps its number, and a note the list cannot take keeps
// (size_t)-1.
void mark_used(stack *used, cvl_note *note)
{
    if (!used || !note || note->number != static_cast<size_t>(-1)) return;
    if (stack_push(used, note)) note->number = used->count;
}

// Returns -1 when the key names no note or the note could not be numbered. For example, using "b",
// then "a", then "b" again gives 1, 2, 1.
long note_number(cvl_writer_state *state, const cvl_note_table *table, stack *used, const char *key,
                 bool lowercase)
{
    if (!state || !key) return -1;
    cvl_note *note = find_note(table, key, lowercase);
    if (!note) return -1;
    mark_used(used, note);
    return note->number == static_cast<size_t>(-1) ? -1 : static_cast<long>(note->number);
}

} // namespace

long cvl_footnote_number(cvl_writer_state *state, const char *key)
{
    if (!state) return -1;
    return note_number(state, state->footnotes_by_key, state->footnotes_used, key, true);
}

long cvl_citation_number(cvl_writer_state *state, const char *key)
{
    if (!state) return -1;
    return note_number(state, state->citations_by_key, state->citations_used, key, true);
}

// Glossary and abbreviation keys are cleaned without lowering.
long cvl_glossary_number(cvl_writer_state *state, const char *key)
{
    if (!state) return -1;
    return note_number(state, state->glossary_by_key, state->glossary_used, key, false);
}

long cvl_abbreviation_number(cvl_writer_state *state, const char *key)
{
    if (!state) return -1;
    return note_number(state, state->abbreviations_by_key, state->abbreviations_used, key, false);
}

// These number a note already in hand, without any key lookup.
void cvl_footnote_mark_used(cvl_writer_state *state, cvl_note *note)
{
    if (state) mark_used(state->footnotes_used, note);
}

void cvl_citation_mark_used(cvl_writer_state *state, cvl_note *note)
{
    if (state) mark_used(state->citations_used, note);
}

void cvl_glossary_mark_used(cvl_writer_state *state, cvl_note *note)
{
    if (state) mark_used(state->glossary_used, note);
}

void cvl_abbreviation_mark_used(cvl_writer_state *state, cvl_note *note)
{
    if (state) mark_used(state->abbreviations_used, note);
}
