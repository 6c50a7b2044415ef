// Engine life cycle: build, language, clear, destroy.
#include "markup/engine.h"

#include <cstdlib>
#include <initializer_list>

#include "markup/link.h"
#include "markup/meta.h"
#include "markup/note.h"
#include "markup/pair_tables.hpp"
#include "markup/token_memory.hpp"
#include "markup/token_pair.h"

namespace
{

// Each of the ten stacks in for_each_stack's list is made with this slot count when the engine is
// built.
constexpr int STACK_SLOTS = 64;

// Hands f the address of each stack the engine owns, so build can store the new stack in its
// member and free_parts can free it. retired_metadata is not in this list: it is made only on
// demand and freed in cvl_engine_destroy.
template <typename F> void for_each_stack(cvl_engine *e, F f)
{
    for (stack **s : {&e->abbreviation_stack, &e->citation_stack, &e->writer_definition_stack,
                      &e->definition_block_stack, &e->footnote_stack, &e->glossary_stack,
                      &e->header_stack, &e->link_stack, &e->metadata_stack, &e->table_stack})
        f(s);
}

void free_tables(cvl_engine *e)
{
    token_pair_table_destroy(e->critic_pairs);
    token_pair_table_destroy(e->html_comment_pairs);
    token_pair_table_destroy(e->bracket_pairs);
    token_pair_table_destroy(e->emph_pairs);
}

// Frees the pair tables, the stacks and the engine, but neither the records still on the stacks
// nor the source. Build also calls it on a half-made engine, whose members calloc left zero.
void free_parts(cvl_engine *e)
{
    free_tables(e);
    for_each_stack(e, [](stack **s) { stack_free(*s); });
    free(e);
}

// Pops and destroys records until the stack is empty; the stack itself stays, ready for the next
// parse.
template <typename Record> void destroy_all(stack *s, void (*destroy)(Record *))
{
    while (s->count > 0)
        destroy(static_cast<Record *>(stack_pop(s)));
}

} // namespace

cvl_engine *cvl_engine_build(DString *source, unsigned long extensions)
{
    cvl_engine *e = static_cast<cvl_engine *>(calloc(1, sizeof *e));
    if (!e) return nullptr;
    e->source = source;
    e->extensions = extensions;
    // Metadata is read unless compatibility mode or skipping metadata was asked for.
    e->allow_meta = !(extensions & (EXT_COMPATIBILITY | EXT_SKIP_METADATA));
    // A failed stack turns this false, yet the loop still makes the remaining stacks; free_parts
    // then frees all of them together.
    bool stacks_made = true;
    for_each_stack(e, [&](stack **s) {
        *s = stack_new(STACK_SLOTS);
        stacks_made = stacks_made && *s;
    });
    if (!stacks_made || !corvelle::create_pair_tables(e)) {
        free_parts(e);
        return nullptr;
    }
    return e;
}

cvl_engine *cvl_engine_from_dstring(DString *source, unsigned long extensions)
{
    return cvl_engine_build(source, extensions);
}

cvl_engine *cvl_engine_from_text(const char *text, unsigned long extensions)
{
    // The engine keeps this copy as its source. If the build fails, no engine holds it, so it is
    // freed here.
    DString *copy = d_string_new(text);
    if (!copy) return nullptr;
    cvl_engine *e = cvl_engine_build(copy, extensions);
    if (!e) d_string_free(copy, true);
    return e;
}

void cvl_engine_set_language(cvl_engine *engine, short language)
{
    if (!engine) return;
    engine->language = static_cast<uint16_t>(language);
    switch (language) {
    case CVL_LANG_SPANISH:
        engine->quotes_language = CVL_QUOTES_SPANISH;
        break;
    case CVL_LANG_GERMAN:
        engine->quotes_language = CVL_QUOTES_GERMAN;
        break;
    case CVL_LANG_FRENCH:
        engine->quotes_language = CVL_QUOTES_FRENCH;
        break;
    case CVL_LANG_DUTCH:
        engine->quotes_language = CVL_QUOTES_DUTCH;
        break;
    case CVL_LANG_SWEDISH:
        engine->quotes_language = CVL_QUOTES_SWEDISH;
        break;
    default: // English, Hebrew and anything unknown
        engine->quotes_language = CVL_QUOTES_ENGLISH;
    }
}

void cvl_engine_clear(cvl_engine *engine)
{
    if (!engine) return;
    token_chain_destroy(engine->root);
    engine->root = nullptr;
    destroy_all(engine->abbreviation_stack, cvl_note_destroy);
    destroy_all(engine->citation_stack, cvl_note_destroy);
    destroy_all(engine->footnote_stack, cvl_note_destroy);
    destroy_all(engine->glossary_stack, cvl_note_destroy);
    destroy_all(engine->link_stack, cvl_link_destroy);
    destroy_all(engine->metadata_stack, cvl_meta_destroy);
    // This stack exists only after cvl_engine_retire_metadata has moved records into it; its
    // records go now, and the stack itself is freed in destroy.
    if (engine->retired_metadata) destroy_all(engine->retired_metadata, cvl_meta_destroy);
    cvl_asset_table_destroy(engine->assets);
    engine->assets = nullptr;
    // These hold tokens of the tree or records owned elsewhere.
    engine->writer_definition_stack->count = 0;
    engine->definition_block_stack->count = 0;
    engine->header_stack->count = 0;
    engine->table_stack->count = 0;
    // The tokens of the old tree are all back; a new parse starts in whole
    // chunks rather than in memory kept from the old tree.
    corvelle::token_memory_settle();
}

// Clear destroys the records first, because free_parts frees only the stacks. The source is freed
// only when free_source is passed.
void cvl_engine_destroy(cvl_engine *engine, bool free_source)
{
    if (!engine) return;
    cvl_engine_clear(engine);
    if (free_source) d_string_free(engine->source, true);
    stack_free(engine->retired_metadata);
    free_parts(engine);
}

// Moves each metadata record to retired_metadata, made on first need, so the records outlive the
// emptied metadata stack until clear destroys them.
void cvl_engine_retire_metadata(cvl_engine *engine)
{
    if (!engine) return;
    if (engine->metadata_stack->count > 0 && !engine->retired_metadata)
        engine->retired_metadata = stack_new(0);
    while (engine->metadata_stack->count > 0) {
        auto *entry = static_cast<cvl_meta *>(stack_pop(engine->metadata_stack));
        // Out of memory: freeing is all that is left.
        if (!engine->retired_metadata || !stack_push(engine->retired_metadata, entry))
            cvl_meta_destroy(entry);
    }
}

DString *cvl_engine_source(cvl_engine *engine)
{
    return engine ? engine->source : nullptr;
}

// A null engine gives null, as cvl_engine_source does.
token *cvl_engine_root(cvl_engine *engine)
{
    return engine ? engine->root : nullptr;
}
