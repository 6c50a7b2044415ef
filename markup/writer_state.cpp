/*
 * Builds and tears down the per-export writer state. cvl_writer_state_create allocates every part
 * the state owns, copies settings and borrowed stacks from the engine, and draws random seeds when
 * the extensions ask for them. It then fills the lookup tables from the engine's definition stacks
 * through the cvl_writer_add_* functions, which pass each definition to the writer-table enter
 * functions. Those never replace a key that is already taken, so whichever definition is entered
 * first keeps it. cvl_writer_state_destroy frees only what the state owns and leaves everything
 * borrowed from the engine untouched.
 */
#include "markup/writer_state.h"

#include <cstdlib>
#include <new>

#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/random.h"
#include "markup/random_ids.hpp"
#include "markup/writer_tables.hpp"

namespace
{

// The shared generator, drawn under the lock that keeps other threads'
// reseed-and-draw pairs whole.
uint32_t draw_seed()
{
    // The seed lies in 0..31999: a draw of 64005, for example, gives 5.
    return static_cast<uint32_t>(cvl_rand_draw() % 32000);
}

// Enters every item of s into the table, which first makes room for all
// their keys at once: growing a hash table entry by entry rehashes it again
// and again.
template <typename Table, typename Item>
void fill(Table *table, size_t keys_per_item, stack *s, void (*enter)(cvl_writer_state *, Item *),
          cvl_writer_state *state)
{
    // A missing stack leaves the table empty. Items are entered from index 0 upward, so the item
    // at the lower index keeps a shared key. For example, 10 links reserve 20 slots.
    if (!s) return;
    table->entries.reserve(keys_per_item * s->count);
    for (size_t i = 0; i < s->count; i++)
        enter(state, static_cast<Item *>(s->items[i]));
}

// Inline notes belong to the state, so each one is destroyed before its stack is freed. The used
// stacks only borrow their notes, and destroy frees them with stack_free alone.
void destroy_inline_notes(stack *s)
{
    if (!s) return;
    while (s->count > 0)
        cvl_note_destroy(static_cast<cvl_note *>(stack_pop(s)));
    stack_free(s);
}

// Every record the state allocates itself; false when one is missing.
bool allocate_parts(cvl_writer_state *state)
{
    // Every part is attempted, even after an earlier one fails, and the result reports whether all
    // of them succeeded. The caller then destroys the partly built state, whose unset pointers are
    // still NULL from calloc.
    state->links = new (std::nothrow) cvl_link_table;
    state->meta = new (std::nothrow) cvl_meta_table;
    state->footnotes_by_key = new (std::nothrow) cvl_note_table;
    state->citations_by_key = new (std::nothrow) cvl_note_table;
    state->glossary_by_key = new (std::nothrow) cvl_note_table;
    state->abbreviations_by_key = new (std::nothrow) cvl_note_table;
    state->header_label_counts = new (std::nothrow) cvl_header_label_counts;
    stack **stacks[] = {
        &state->outline,         &state->footnotes_used,     &state->footnotes_inline,
        &state->citations_used,  &state->citations_inline,   &state->glossary_used,
        &state->glossary_inline, &state->abbreviations_used, &state->abbreviations_inline};
    state->column_aligns = d_string_new(nullptr);
    bool complete = state->column_aligns && state->links && state->meta &&
                    state->footnotes_by_key && state->citations_by_key && state->glossary_by_key &&
                    state->abbreviations_by_key && state->header_label_counts;
    for (stack **s : stacks) {
        *s = stack_new(0);
        // stack_new runs before the test, so every stack is still created after a failure.
        complete = complete && *s;
    }
    return complete;
}

} // namespace

// Returns NULL for a NULL engine, before anything is allocated.
cvl_writer_state *cvl_writer_state_create(cvl_engine *engine, short format)
{
    if (!engine) return nullptr;
    // calloc zeroes every field that is not set below, such as tight, depth, skip_count, the
    // current note numbers, assets, bibliography, reference_keys and untagged_link.
    cvl_writer_state *state = static_cast<cvl_writer_state *>(calloc(1, sizeof *state));
    if (!state) return nullptr;
    // On failure destroy frees whatever parts were made, so nothing leaks.
    if (!allocate_parts(state)) {
        cvl_writer_state_destroy(state);
        return nullptr;
    }

    state->extensions = engine->extensions;
    state->format = static_cast<uint16_t>(format);
    // The output counts as already ending in two line ends, so cvl_writer_pad writes nothing at
    // the start unless more than two are asked for.
    state->newline_run = 2;
    state->end_para = 1;
    state->note_paras_left = -1;
    state->language = engine->language;
    state->quotes_language = engine->quotes_language;
    // Borrowed from the engine; cvl_writer_state_destroy does not free these.
    state->headers = engine->header_stack;
    state->definition_blocks = engine->definition_block_stack;
    state->outline_tag_closed = 1;
    state->base_header_level = 1;
    state->odf_paragraph_style = 77;

    // Two draws in this order when both are asked for: the footnote seed
    // first, so a given rand state reproduces both.
    if (state->extensions & EXT_RANDOM_FOOT) state->footnote_seed = draw_seed();
    // With both bits set, two draws are made, and label_seed gets the second.
    if (state->extensions & EXT_RANDOM_LABELS) state->label_seed = draw_seed();
    // random_ids is made only when either random extension is on. Otherwise it stays NULL, and
    // destroy's delete of NULL does nothing.
    if (state->extensions & (EXT_RANDOM_FOOT | EXT_RANDOM_LABELS)) {
        state->random_ids = new (std::nothrow) cvl_random_ids;
        if (!state->random_ids) {
            cvl_writer_state_destroy(state);
            return nullptr;
        }
    }

    // Bottom to top: the earliest definition in the document wins a key.
    // Links and notes have up to two keys (clean form and label form).
    fill(state->links, 2, engine->link_stack, cvl_writer_add_link, state);
    // Each note kind goes into its own table, so the same key may name a citation and a footnote
    // at once.
    fill(state->citations_by_key, 2, engine->citation_stack, cvl_writer_add_citation, state);
    fill(state->footnotes_by_key, 2, engine->footnote_stack, cvl_writer_add_footnote, state);
    fill(state->glossary_by_key, 2, engine->glossary_stack, cvl_writer_add_glossary, state);
    fill(state->abbreviations_by_key, 1, engine->abbreviation_stack, cvl_writer_add_abbreviation,
         state);
    // Metadata has a single key per entry, so one slot is reserved per item.
    fill(state->meta, 1, engine->metadata_stack, cvl_writer_add_metadata, state);
    // Borrowed like headers; it is not filled into a table here.
    state->critic_changes = engine->writer_definition_stack;
    return state;
}

// A NULL state is a no-op. Owned tables, stacks and records are freed first, and the state record
// itself last.
void cvl_writer_state_destroy(cvl_writer_state *state)
{
    if (!state) return;
    stack_free(state->outline);
    corvelle::link_table_destroy(state->links);

    corvelle::note_table_destroy(state->footnotes_by_key);
    stack_free(state->footnotes_used);
    destroy_inline_notes(state->footnotes_inline);

    corvelle::note_table_destroy(state->citations_by_key);
    stack_free(state->citations_used);
    destroy_inline_notes(state->citations_inline);

    corvelle::note_table_destroy(state->glossary_by_key);
    stack_free(state->glossary_used);
    destroy_inline_notes(state->glossary_inline);

    corvelle::note_table_destroy(state->abbreviations_by_key);
    stack_free(state->abbreviations_used);
    destroy_inline_notes(state->abbreviations_inline);

    // random_ids is NULL unless a random extension was on; deleting NULL is harmless.
    delete state->random_ids;
    delete state->header_label_counts;
    cvl_reference_keys_destroy(state->reference_keys);
    free(state->bibliography);
    d_string_free(state->column_aligns, true);
    corvelle::meta_table_destroy(state->meta);
    free(state);
}

void cvl_writer_pad(DString *out, short lines, cvl_writer_state *state)
{
    if (!out || !state) return;
    while (static_cast<int>(state->newline_run) < lines) {
        d_string_append_char(out, '\n');
        state->newline_run++;
    }
}

void cvl_writer_add_link(cvl_writer_state *state, cvl_link *link)
{
    if (!state || !link) return;
    // The clean form is tried first. If both forms are free, the link is entered under each.
    corvelle::link_table_enter(state->links, link, link->clean_form, link->label_form);
}

void cvl_writer_add_footnote(cvl_writer_state *state, cvl_note *note)
{
    if (!state || !note) return;
    corvelle::note_table_enter(state->footnotes_by_key, note, note->clean_form, note->label_form);
}

void cvl_writer_add_citation(cvl_writer_state *state, cvl_note *note)
{
    if (!state || !note) return;
    corvelle::note_table_enter(state->citations_by_key, note, note->clean_form, note->label_form);
}

void cvl_writer_add_glossary(cvl_writer_state *state, cvl_note *note)
{
    if (!state || !note) return;
    corvelle::note_table_enter(state->glossary_by_key, note, note->clean_form, note->label_form);
}

void cvl_writer_add_abbreviation(cvl_writer_state *state, cvl_note *note)
{
    if (!state || !note) return;
    // Abbreviations are looked up as written, so only label_form is used. The NULL second key is
    // skipped by the table.
    corvelle::note_table_enter(state->abbreviations_by_key, note, note->label_form, nullptr);
}

void cvl_writer_add_metadata(cvl_writer_state *state, cvl_meta *meta)
{
    if (!state || !meta) return;
    corvelle::meta_table_enter(state->meta, meta);
}
