// The writer state: creation from the engine's records, the first-wins
// tables, the line-end top-up, and a clean destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hand_tree_fixture.hpp"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/random.h"
#include "markup/writer_state.h"

namespace
{

using corvelle_test::hand_document;

// The state copies the extensions, format and languages from the engine. headers and
// critic_changes are compared by pointer, so they are the engine's own stacks rather than copies.
// Every list stack starts empty and both seeds start at zero.
TEST(WriterState, StartsWithTheDocumentedValues)
{
    hand_document doc("");
    doc.engine.language = CVL_LANG_DUTCH;
    doc.engine.quotes_language = CVL_QUOTES_DUTCH;
    doc.engine.extensions = EXT_NOTES | EXT_SMART;
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_OPML);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->extensions, EXT_NOTES | EXT_SMART);
    EXPECT_EQ(state->format, OUT_OPML);
    EXPECT_EQ(state->newline_run, 2);
    EXPECT_EQ(state->tight, 0);
    EXPECT_EQ(state->end_para, 1);
    EXPECT_EQ(state->skip_count, 0);
    EXPECT_EQ(state->note_paras_left, -1);
    EXPECT_EQ(state->language, CVL_LANG_DUTCH);
    EXPECT_EQ(state->quotes_language, CVL_QUOTES_DUTCH);
    EXPECT_EQ(state->base_header_level, 1);
    EXPECT_EQ(state->outline_tag_closed, 1);
    EXPECT_EQ(state->odf_paragraph_style, 77);
    EXPECT_EQ(state->headers, doc.engine.header_stack);
    EXPECT_EQ(state->critic_changes, doc.engine.writer_definition_stack);
    EXPECT_EQ(state->assets, nullptr);
    EXPECT_EQ(state->bibliography, nullptr);
    EXPECT_STREQ(state->column_aligns->text, "");
    for (stack *s : {state->footnotes_used, state->footnotes_inline, state->citations_used,
                     state->glossary_used, state->abbreviations_inline, state->outline}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->count, 0u);
    }
    EXPECT_EQ(state->footnote_seed, 0u);
    EXPECT_EQ(state->label_seed, 0u);
    cvl_writer_state_destroy(state);
    // A null engine gives no state, and destroying null does nothing.
    EXPECT_EQ(cvl_writer_state_create(nullptr, OUT_HTML), nullptr);
    cvl_writer_state_destroy(nullptr);
}

TEST(WriterState, DrawsSeedsOnlyWhenAsked)
{
    hand_document doc("");
    // Reseeding with the same value and comparing the next rand() shows whether creating the state
    // drew any numbers.
    srand(41);
    int expected_next = rand();
    srand(41);
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    EXPECT_EQ(rand(), expected_next) << "nothing drawn without the random bits";
    cvl_writer_state_destroy(state);

    srand(41);
    // With both bits set, the footnote seed takes the first draw modulo 32000 and the label seed
    // the second. With only the label bit, the label seed takes the first draw and the footnote
    // seed stays 0.
    int first = rand() % 32000;
    int second = rand() % 32000;
    doc.engine.extensions = EXT_RANDOM_FOOT | EXT_RANDOM_LABELS;
    srand(41);
    state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    EXPECT_EQ(state->footnote_seed, static_cast<uint32_t>(first));
    EXPECT_EQ(state->label_seed, static_cast<uint32_t>(second));
    cvl_writer_state_destroy(state);

    doc.engine.extensions = EXT_RANDOM_LABELS;
    srand(41);
    state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    EXPECT_EQ(state->footnote_seed, 0u);
    EXPECT_EQ(state->label_seed, static_cast<uint32_t>(first));
    cvl_writer_state_destroy(state);
}

// The seeds are drawn from the shared generator under the engine's lock, so
// they never fall between another thread's reseed and its draw.
TEST(WriterState, SeedDrawsLeaveConcurrentReseedsReproducible)
{
    hand_document doc("", EXT_RANDOM_FOOT | EXT_RANDOM_LABELS);
    // The value one reseed with 77 and one draw gives. The reseeding thread compares each of its
    // own draws with it.
    const int expected = cvl_rand_reseed_draw(77);
    int mismatches = 0;
    // Three threads keep creating states that draw both seeds while this thread keeps reseeding
    // and drawing. A seed draw that fell between this thread's reseed and its draw would change
    // the value it gets and count as a mismatch. Only this thread writes mismatches, and it is
    // read only after the joins.
    std::thread reseeding([&] {
        for (int i = 0; i < 20000; i++)
            if (cvl_rand_reseed_draw(77) != expected) mismatches++;
    });
    std::vector<std::thread> exports;
    for (int t = 0; t < 3; t++)
        exports.emplace_back([&] {
            for (int i = 0; i < 20000; i++)
                cvl_writer_state_destroy(cvl_writer_state_create(&doc.engine, OUT_HTML));
        });
    reseeding.join();
    for (std::thread &th : exports)
        th.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(WriterState, PadTopsUpLineEnds)
{
    hand_document doc("");
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    DString *out = d_string_new(nullptr);
    // A new state has newline_run 2, so asking for two line ends adds nothing.
    cvl_writer_pad(out, 2, state);
    EXPECT_STREQ(out->text, "") << "a new state counts as two line ends";
    d_string_append(out, "text");
    state->newline_run = 0;
    // Padding appends only the line ends that newline_run is short of: from 0, a request for 2
    // adds "\n\n", and later requests for 1 or 2 add nothing.
    cvl_writer_pad(out, 2, state);
    EXPECT_STREQ(out->text, "text\n\n");
    cvl_writer_pad(out, 1, state);
    cvl_writer_pad(out, 2, state);
    EXPECT_STREQ(out->text, "text\n\n") << "repeated requests never double line ends";
    state->newline_run = 0;
    cvl_writer_pad(out, 1, state);
    EXPECT_STREQ(out->text, "text\n\n\n");
    EXPECT_EQ(state->newline_run, 1);
    // A negative count, a null output or a null state leaves the text as it was.
    cvl_writer_pad(out, -1, state);
    cvl_writer_pad(nullptr, 2, state);
    cvl_writer_pad(out, 2, nullptr);
    EXPECT_STREQ(out->text, "text\n\n\n");
    d_string_free(out, true);
    cvl_writer_state_destroy(state);
}

TEST(WriterState, EarliestDefinitionWinsAKey)
{
    // "Foo Bar" and "foo  bar" give the same key "foo bar", and all three give the spaceless key
    // "foobar". The first definition claims both keys, so the later two add nothing and the table
    // holds two entries.
    const char *text = "[Foo Bar]: /first\n[foo  bar]: /second\n[foobar]: /third\n";
    hand_document doc(text);
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[Foo Bar]: /first\n");
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[foo  bar]: /second\n");
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[foobar]: /third\n");
    cvl_process_definitions(&doc.engine);
    ASSERT_EQ(doc.engine.link_stack->count, 3u);

    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    EXPECT_STREQ(cvl_link_table_find(state->links, "foo bar")->url, "/first");
    EXPECT_STREQ(cvl_link_table_find(state->links, "foobar")->url, "/first");
    EXPECT_EQ(cvl_link_table_count(state->links), 2u)
        << "the later definitions share both keys with the first";
    cvl_link *entry = cvl_link_table_at(state->links, 0);
    cvl_link *defined = static_cast<cvl_link *>(doc.engine.link_stack->items[0]);
    // The table entry is a separate record, but its url is the same pointer as the definition's
    // url.
    EXPECT_NE(entry, defined) << "entries are separate records";
    EXPECT_EQ(entry->url, defined->url) << "sharing the definition's texts";
    EXPECT_EQ(entry->kind, 0);
    cvl_writer_state_destroy(state);
}

// A note table holds the engine's notes themselves, each under its keys in
// the order of definition.
TEST(WriterState, NoteTablesListTheEnginesNotesInOrder)
{
    const char *text = "[^b]: Second.\n[^a]: First.\n[^a!]: Again.\n";
    hand_document doc(text, EXT_NOTES);
    // Each note goes in under its form with the caret and its form without it, unless an earlier
    // note already holds that key.
    doc.add_block(TOKEN_BLOCK_DEF_FOOTNOTE, "[^b]: Second.\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_FOOTNOTE, "[^a]: First.\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_FOOTNOTE, "[^a!]: Again.\n", true);
    cvl_process_definitions(&doc.engine);
    ASSERT_EQ(doc.engine.footnote_stack->count, 3u);
    // The engine's note stack is read as an array of notes, so the table entries can be compared
    // with them by pointer.
    cvl_note **defined = reinterpret_cast<cvl_note **>(doc.engine.footnote_stack->items);

    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    std::vector<cvl_note *> listed;
    for (size_t i = 0; i < cvl_note_table_count(state->footnotes_by_key); i++)
        listed.push_back(cvl_note_table_at(state->footnotes_by_key, i));
    // "^b" and "b", "^a" and "a", then only "^a!" for the third: its label
    // form "a" is taken.
    EXPECT_EQ(listed, (std::vector<cvl_note *>{defined[0], defined[0], defined[1], defined[1],
                                               defined[2]}));
    EXPECT_EQ(cvl_note_table_count(state->citations_by_key), 0u);
    EXPECT_EQ(cvl_note_table_count(nullptr), 0u);
    EXPECT_EQ(cvl_note_table_at(nullptr, 0), nullptr);
    cvl_writer_state_destroy(state);
}

TEST(WriterState, DestructionLeavesTheEnginesRecordsIntact)
{
    // Every kind of definition appears once. The paragraph refers to the note and the citation,
    // and adds an inline note, an inline glossary entry and an inline abbreviation. [#d] names a
    // citation that is not defined.
    const char *text = "[^a]: Note.\n[>HTML]: Markup\n[?Term]: Meaning.\n[#c]: Book.\n"
                       "[x]: /x\n\n[^a] [^inline] [?(G) g] [>(A) b] [#d]\n";
    hand_document doc(text, EXT_NOTES);
    doc.add_block(TOKEN_BLOCK_DEF_FOOTNOTE, "[^a]: Note.\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_ABBREVIATION, "[>HTML]: Markup\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_GLOSSARY, "[?Term]: Meaning.\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_CITATION, "[#c]: Book.\n", true);
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[x]: /x\n");
    token *para = doc.add_block(TOKEN_BLOCK_PARA, "[^a] [^inline] [?(G) g] [>(A) b] [#d]\n");
    cvl_meta *meta = cvl_meta_create("Title", 0, 5);
    cvl_meta_set_value(meta, "Doc");
    stack_push(doc.engine.metadata_stack, meta);
    cvl_process_definitions(&doc.engine);
    doc.engine.assets = cvl_asset_table_create();
    cvl_asset_table_add(doc.engine.assets, cvl_asset_create("img.png"));

    // A second pass works on the same engine records, so it would fail if the first destruction
    // had freed or changed any of them.
    for (int pass = 0; pass < 2; pass++) {
        cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
        // The state gets the engine's asset table, and the test destroys that table itself at the
        // end.
        state->assets = doc.engine.assets; // handed back before destruction
        state->bibliography = strdup("refs.bib");
        short n = 0;
        for (token *t = para->child; t; t = t->next) {
            if (t->type == TOKEN_SPAN_BRACKET_FOOTNOTE)
                cvl_resolve_footnote(doc.source(), state, t, &n);
            if (t->type == TOKEN_SPAN_BRACKET_GLOSSARY)
                cvl_resolve_glossary(doc.source(), state, t, &n);
            if (t->type == TOKEN_SPAN_BRACKET_ABBREVIATION)
                cvl_resolve_abbreviation(doc.source(), state, t, &n);
            if (t->type == TOKEN_SPAN_BRACKET_CITATION)
                cvl_resolve_citation(doc.source(), state, t, &n);
        }
        // Each resolution of an inline form adds one entry to the state's inline stack of its
        // kind, and these are checked on the first pass.
        if (pass == 0) {
            EXPECT_EQ(state->footnotes_inline->count, 1u);
            EXPECT_EQ(state->glossary_inline->count, 1u);
            EXPECT_EQ(state->abbreviations_inline->count, 1u);
        }
        cvl_writer_state_destroy(state);
    }

    // Inline notes stay in the state's stacks: each of the engine's stacks still holds only its
    // one definition after both passes.
    for (stack *s :
         {doc.engine.footnote_stack, doc.engine.abbreviation_stack, doc.engine.glossary_stack,
          doc.engine.citation_stack, doc.engine.link_stack, doc.engine.metadata_stack})
        EXPECT_EQ(s->count, 1u);
    EXPECT_STREQ(static_cast<cvl_note *>(doc.engine.footnote_stack->items[0])->clean_form, "^a");
    EXPECT_STREQ(static_cast<cvl_link *>(doc.engine.link_stack->items[0])->url, "/x");
    EXPECT_STREQ(meta->value, "Doc");
    EXPECT_NE(cvl_asset_table_find(doc.engine.assets, "img.png"), nullptr);
    cvl_asset_table_destroy(doc.engine.assets);
}

} // namespace
