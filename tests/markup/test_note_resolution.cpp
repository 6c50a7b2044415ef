// Note references numbered in order of first use, defined and inline.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hand_tree_fixture.hpp"
#include "markup/api.h"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/labels.h"
#include "markup/writer_state.h"

namespace
{

using corvelle_test::hand_document;

// The paragraph's references of one type, in order.
std::vector<token *> references(token *para, token_type type)
{
    // Only the paragraph's direct children are scanned. References nested inside other spans are
    // not returned.
    std::vector<token *> found;
    for (token *t = para->child; t; t = t->next)
        if (t->type == type) found.push_back(t);
    return found;
}

// The fixture builds a hand-made document: definition blocks first, then one paragraph.
// Definitions are processed before the HTML writer state is created, so every resolve call in
// these tests sees the definitions already gathered.
class NoteResolution : public testing::Test
{
  protected:
    void build(const std::string &text, const std::vector<std::pair<token_type, std::string>> &defs,
               const std::string &paragraph)
    {
        doc = std::make_unique<hand_document>(text, EXT_NOTES);
        for (const auto &[type, line] : defs)
            doc->add_block(type, line, true);
        para = doc->add_block(TOKEN_BLOCK_PARA, paragraph);
        cvl_process_definitions(&doc->engine);
        state = cvl_writer_state_create(&doc->engine, OUT_HTML);
        ASSERT_NE(state, nullptr);
    }
    // If build failed before creating the state, state is still nullptr when this runs.
    void TearDown() override { cvl_writer_state_destroy(state); }

    // Copies the source text covered by a note's content children into a std::string, freeing the
    // temporary DString. It is used to check what an inline note was built from.
    std::string content_text(const cvl_note *note)
    {
        DString *out = d_string_new(nullptr);
        cvl_chain_write_source(out, doc->source(), note->content->child);
        std::string text = out->text;
        d_string_free(out, true);
        return text;
    }

    std::unique_ptr<hand_document> doc;
    token *para = nullptr;
    cvl_writer_state *state = nullptr;
};

TEST_F(NoteResolution, FootnotesNumberByFirstUse)
{
    // The reference [^B] resolves to the b definition regardless of case, so b is used first and
    // gets 1. Then a gets 2, and the second b reuses 1. The two identical [^some text] references
    // do not share a note: they get 3 and 4.
    build("[^a]: First.\n[^b]: Second.\n\n[^B] [^a] [^b] [^some text] [^some text]\n",
          {{TOKEN_BLOCK_DEF_FOOTNOTE, "[^a]: First.\n"},
           {TOKEN_BLOCK_DEF_FOOTNOTE, "[^b]: Second.\n"}},
          "[^B] [^a] [^b] [^some text] [^some text]\n");
    std::vector<short> numbers;
    for (token *ref : references(para, TOKEN_SPAN_BRACKET_FOOTNOTE)) {
        short n = 0;
        cvl_resolve_footnote(doc->source(), state, ref, &n);
        numbers.push_back(n);
    }
    EXPECT_EQ(numbers, (std::vector<short>{1, 2, 1, 3, 4}))
        << "b before a gives 1 and 2; each undefined reference is its own inline note";
    // The used list is in number order: b, a, then the two inline notes. That is why items[2] is
    // the first inline note, which has no label.
    ASSERT_EQ(state->footnotes_used->count, 4u);
    cvl_note *b = static_cast<cvl_note *>(state->footnotes_used->items[0]);
    EXPECT_STREQ(b->clean_form, "^b");
    cvl_note *inline_note = static_cast<cvl_note *>(state->footnotes_used->items[2]);
    EXPECT_EQ(inline_note->label, nullptr);
    EXPECT_EQ(content_text(inline_note), "some text") << "the reference's inner text";
    EXPECT_EQ(state->footnotes_inline->count, 2u);
    // The number lookup takes the cleaned form including the caret marker, "^b", and gives -1 for
    // a form no used note has.
    EXPECT_EQ(cvl_footnote_number(state, "^b"), 1);
    EXPECT_EQ(cvl_footnote_number(state, "^missing"), -1);
}

TEST_F(NoteResolution, CitationsInlineUnlessABibliographyIsNamed)
{
    build("[#Smith]: Smith, 2001.\n\n[#smith] [#Jones] [#Jones]\n",
          {{TOKEN_BLOCK_DEF_CITATION, "[#Smith]: Smith, 2001.\n"}}, "[#smith] [#Jones] [#Jones]\n");
    auto refs = references(para, TOKEN_SPAN_BRACKET_CITATION);
    short n = 0;
    // The lowercase "[#smith]" finds the "[#Smith]" definition and is the first citation used, so
    // it gets 1.
    cvl_resolve_citation(doc->source(), state, refs[0], &n);
    EXPECT_EQ(n, 1) << "citation keys are lowered";
    // Jones has no definition, so this reference becomes an inline citation numbered 2.
    cvl_resolve_citation(doc->source(), state, refs[1], &n);
    EXPECT_EQ(n, 2);
    cvl_note *inline_cite = static_cast<cvl_note *>(state->citations_used->items[1]);
    EXPECT_EQ(inline_cite->label, refs[1]) << "an inline citation is labelled by its reference";
    EXPECT_EQ(inline_cite->clean_form, nullptr) << "no table holds it, so it has no keys";

    // Setting bibliography directly, as applying a BibTeX metadata key does, changes how an
    // undefined citation is handled. It gets no number and no new used entry, and its inner child
    // is consumed instead.
    state->bibliography = strdup("refs.bib");
    cvl_resolve_citation(doc->source(), state, refs[2], &n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(refs[2]->child->type, TOKEN_CONSUMED) << "the writer cites by key";
    EXPECT_EQ(state->citations_used->count, 2u);
}

TEST_F(NoteResolution, GlossaryByTermTaggedTermAndInlineEntry)
{
    build("[?Term]: The meaning.\n\n[?Term] Term [?(API) interface] [?nothing]\n",
          {{TOKEN_BLOCK_DEF_GLOSSARY, "[?Term]: The meaning.\n"}},
          "[?Term] Term [?(API) interface] [?nothing]\n");
    auto refs = references(para, TOKEN_SPAN_BRACKET_GLOSSARY);
    short n = 0;
    cvl_resolve_glossary(doc->source(), state, refs[0], &n);
    EXPECT_EQ(n, 1);

    // A term tagged by automatic linking: a childless token over "Term".
    size_t at = std::string(doc->source()).find(" Term ") + 1;
    token *tagged = token_create(TOKEN_SPAN_BRACKET_GLOSSARY, at, 4);
    // A childless token is resolved from the text it covers. It finds the same definition and
    // reuses number 1 rather than adding an entry.
    cvl_resolve_glossary(doc->source(), state, tagged, &n);
    EXPECT_EQ(n, 1);
    token_destroy(tagged);

    // "[?(API) interface]" builds an inline entry. The parenthesised word becomes its clean form,
    // the rest its content, and it is numbered 2.
    cvl_resolve_glossary(doc->source(), state, refs[1], &n);
    EXPECT_EQ(n, 2);
    cvl_note *entry = static_cast<cvl_note *>(state->glossary_used->items[1]);
    EXPECT_STREQ(entry->clean_form, "API");
    EXPECT_EQ(content_text(entry), "interface");

    cvl_resolve_glossary(doc->source(), state, refs[2], &n);
    EXPECT_EQ(n, -1) << "no parenthesised term, no entry";
}

TEST_F(NoteResolution, AbbreviationsKeyedAsWritten)
{
    build("[>HTML]: Hyper Text Markup Language\n[>css]: Cascading Style Sheets\n\n"
          "[>html] [>HTML] [>CSS] [>(XML) Extensible Markup Language]\n",
          {{TOKEN_BLOCK_DEF_ABBREVIATION, "[>HTML]: Hyper Text Markup Language\n"},
           {TOKEN_BLOCK_DEF_ABBREVIATION, "[>css]: Cascading Style Sheets\n"}},
          "[>html] [>HTML] [>CSS] [>(XML) Extensible Markup Language]\n");
    auto refs = references(para, TOKEN_SPAN_BRACKET_ABBREVIATION);
    short n = 0;
    // The cleaned key keeps case here, so "[>html]" does not match the HTML definition and gives
    // -1.
    cvl_resolve_abbreviation(doc->source(), state, refs[0], &n);
    EXPECT_EQ(n, -1) << "HTML is not found by html";
    cvl_resolve_abbreviation(doc->source(), state, refs[1], &n);
    EXPECT_EQ(n, 1);
    cvl_resolve_abbreviation(doc->source(), state, refs[2], &n);
    EXPECT_EQ(n, 2) << "css is found by CSS through the label key";
    // "[>(XML) Extensible Markup Language]" creates an inline abbreviation. Its label form is the
    // parenthesised text and its clean form is the expansion.
    cvl_resolve_abbreviation(doc->source(), state, refs[3], &n);
    EXPECT_EQ(n, 3);
    cvl_note *xml = static_cast<cvl_note *>(state->abbreviations_used->items[2]);
    EXPECT_STREQ(xml->label_form, "XML");
    EXPECT_STREQ(xml->clean_form, "Extensible Markup Language");
}

// The cleaned key is tried before the label key: of two definitions that
// share a label key, the reference finds the one its cleaned text names.
TEST(NoteNumbers, CleanedKeyBeforeLabelKey)
{
    struct key_case {
        token_type block;
        const char *first, *second, *reference;
        void (*resolve)(const char *, cvl_writer_state *, token *, short *);
        // A pointer to member picks which engine stack holds this kind's definitions, so one loop
        // checks three note kinds.
        stack *cvl_engine::*defined;
    };
    const key_case cases[] = {
        {TOKEN_BLOCK_DEF_FOOTNOTE, "[^ab]: A.\n", "[^a b]: B.\n", "[^A B]\n", cvl_resolve_footnote,
         &cvl_engine::footnote_stack},
        {TOKEN_BLOCK_DEF_CITATION, "[#ab]: A.\n", "[#a b]: B.\n", "[#A B]\n", cvl_resolve_citation,
         &cvl_engine::citation_stack},
        {TOKEN_BLOCK_DEF_GLOSSARY, "[?term]: A.\n", "[?Term]: B.\n", "[?Term]\n",
         cvl_resolve_glossary, &cvl_engine::glossary_stack},
    };
    for (const key_case &c : cases) {
        // The source is both definitions, a blank line, then the reference. The two definitions
        // share a label key but differ in cleaned text.
        hand_document doc(std::string(c.first) + c.second + "\n" + c.reference, EXT_NOTES);
        doc.add_block(c.block, c.first, true);
        doc.add_block(c.block, c.second, true);
        token *para = doc.add_block(TOKEN_BLOCK_PARA, c.reference);
        cvl_process_definitions(&doc.engine);
        cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
        short n = 0;
        // The paragraph holds only the reference, so its first child is the reference token.
        c.resolve(doc.source(), state, para->child, &n);
        EXPECT_EQ(n, 1) << c.reference;
        // Definitions sit on the stack in document order, so index 1 is the second one. Its number
        // being 1 shows that the cleaned text chose it over the first.
        auto *second = static_cast<cvl_note *>(stack_item_at(doc.engine.*c.defined, 1));
        EXPECT_EQ(second->number, 1u) << c.reference << " names the second definition";
        cvl_writer_state_destroy(state);
    }
}

// Marking a note used numbers it by its place in the kind's used list, once.
TEST(NoteNumbers, MarkingUsedNumbersANoteOnce)
{
    hand_document doc("x", EXT_NOTES);
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    struct kind {
        void (*mark)(cvl_writer_state *, cvl_note *);
        stack *used;
    };
    // The used stacks are read from the state after it is created. Each kind marks into its own
    // list.
    const kind kinds[] = {{cvl_footnote_mark_used, state->footnotes_used},
                          {cvl_citation_mark_used, state->citations_used},
                          {cvl_glossary_mark_used, state->glossary_used},
                          {cvl_abbreviation_mark_used, state->abbreviations_used}};
    for (const kind &k : kinds) {
        cvl_note *first = cvl_note_create("x", nullptr, nullptr, false);
        cvl_note *second = cvl_note_create("x", nullptr, nullptr, false);
        // Marking first, second, then first again gives numbers 1 and 2. The repeated mark leaves
        // first where it is and appends nothing.
        k.mark(state, first);
        k.mark(state, second);
        k.mark(state, first);
        EXPECT_EQ(first->number, 1u);
        EXPECT_EQ(second->number, 2u);
        ASSERT_EQ(k.used->count, 2u);
        EXPECT_EQ(k.used->items[0], first);
        EXPECT_EQ(k.used->items[1], second);
        // A null state or a null note is ignored, and the count stays at 2.
        k.mark(nullptr, first);
        k.mark(state, nullptr);
        EXPECT_EQ(k.used->count, 2u);
        // Both notes are popped off the used list before they are destroyed here. This way the
        // list holds no pointer to a freed note when the state is destroyed.
        stack_pop(k.used), stack_pop(k.used);
        cvl_note_destroy(first);
        cvl_note_destroy(second);
    }
    cvl_writer_state_destroy(state);
}

TEST(NoteNumbers, MissingArgumentsGiveMinusOne)
{
    // n starts at 7 so the test can see it overwritten with -1 when the state and reference are
    // null.
    short n = 7;
    cvl_resolve_footnote("x", nullptr, nullptr, &n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(cvl_glossary_number(nullptr, "x"), -1);
    cvl_abbreviation_mark_used(nullptr, nullptr);
}

} // namespace

// A long reference is answered from an index of the source instead of its
// whole text: nested inside an inline note, it still finds the definition
// its label names (brackets and markers are no part of a label), and a
// colon, which the index leaves to the text, changes nothing.
TEST(NoteNumbers, LongNestedReferencesFindTheirDefinitions)
{
    struct nested_case {
        const char *open, *word, *definition, *item, *text;
    };
    const nested_case cases[] = {
        {"[^", "a", "[^a]: Defined.", "<li id=\"fn:", "Defined."},
        {"[#", "A.b-c_d", "[#a.b-c_d]: Cited.", "<li id=\"cn:", "Cited."},
        {"[?", "Term", "[?term]: Meant.", "<li id=\"gn:", "Meant."},
        {"[^", "a:b", "[^a:b]: Colon.", "<li id=\"fn:", "Colon."},
    };
    for (const nested_case &c : cases) {
        // The source starts with an outer inline note, then 150 more opening markers with the word
        // innermost. With the outer one that makes 151 openers, closed by 151 brackets, and the
        // definition follows a blank line.
        std::string text = std::string(c.open) + "(b) outer ";
        for (int i = 0; i < 150; i++)
            text += c.open;
        text += c.word + std::string(151, ']') + "\n\n" + c.definition + "\n";
        // The whole pipeline runs with notes enabled: parsing, definitions, resolution and HTML
        // writing.
        DString *out = cvl_text_convert_to_data(text.c_str(), EXT_NOTES, OUT_HTML, 0, nullptr);
        const std::string html(out->text, out->length);
        d_string_free(out, true);
        size_t items = 0;
        // Counts every occurrence of the item prefix, searching again one byte past each match.
        for (size_t at = html.find(c.item); at != std::string::npos; at = html.find(c.item, at + 1))
            items++;
        EXPECT_EQ(items, 2u) << c.definition << ": the outer inline note, then the definition";
        EXPECT_NE(html.find(c.text), std::string::npos) << c.definition;
    }
}
