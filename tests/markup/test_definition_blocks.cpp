// Definition blocks into records, and the links of headers and captions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hand_tree_fixture.hpp"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/writer_state.h"

namespace
{

using corvelle_test::hand_document;

// Reads item i of one of the engine's note stacks as a note record. Every call here comes after an
// assertion on that stack's count, and the stack passed is one that cvl_process_definitions fills
// with notes.
cvl_note *note_at(stack *s, size_t i)
{
    return static_cast<cvl_note *>(stack_item_at(s, i));
}

// Reads item i of the engine's link stack as a link record. As with note_at, each call follows an
// assertion that the stack holds enough entries.
cvl_link *link_at(stack *s, size_t i)
{
    return static_cast<cvl_link *>(stack_item_at(s, i));
}

// One row of the note table: the source line, the block type the hand-built tree gives it, and the
// two strings the resulting record must hold. A nullptr clean_form is checked with EXPECT_EQ, so
// the record's clean form must be null and not merely empty.
struct note_case {
    const char *name;
    token_type block;
    const char *line;
    const char *label_form;
    const char *clean_form; // nullptr: none
};

// The rows show each kind's own key rules. An abbreviation keeps its case, drops the blank after
// '>' and squeezes the double space in its expansion. A glossary label is lowered while its clean
// form keeps 'Term', and blanks and tabs after '?' are dropped. A citation key is lowered and its
// clean form gets a '#'. A footnote's label form loses the space while its clean form keeps it
// behind a '^'. An abbreviation line with no line end gives a null clean form.
const note_case note_cases[] = {
    {"abbreviation", TOKEN_BLOCK_DEF_ABBREVIATION, "[> HTML]: Hyper Text  Markup Language\n",
     "HTML", "Hyper Text Markup Language"},
    {"abbreviation_without_expansion", TOKEN_BLOCK_DEF_ABBREVIATION, "[>HTML]:\n", "HTML", ""},
    {"abbreviation_alone", TOKEN_BLOCK_DEF_ABBREVIATION, "[>HTML]:", "HTML", nullptr},
    {"glossary", TOKEN_BLOCK_DEF_GLOSSARY, "[?Term]: A word with a meaning.\n", "term", "Term"},
    {"glossary_after_blanks", TOKEN_BLOCK_DEF_GLOSSARY, "[? \tTerm]: A word.\n", "term", "Term"},
    {"citation", TOKEN_BLOCK_DEF_CITATION, "[#Smith2001]: Smith, a book.\n", "smith2001",
     "#smith2001"},
    {"footnote", TOKEN_BLOCK_DEF_FOOTNOTE, "[^Note 1]: The text.\n", "note1", "^note 1"},
};

// Parameterised over note_cases; the fixture adds no state, and each case builds its own
// hand_document.
class NoteDefinition : public testing::TestWithParam<note_case>
{
};

TEST_P(NoteDefinition, BecomesARecordAndConsumesItsLabel)
{
    const note_case &c = GetParam();
    // The notes extension is on for every row, because the note stacks are what the case checks.
    hand_document doc(c.line, EXT_NOTES);
    token *block = doc.add_block(c.block, c.line, true);
    // The block holds a paragraph whose first inline token is the bracketed label, followed by the
    // colon. Both pointers are taken before processing because processing retypes these same
    // tokens, and the checks below read their new types through them.
    token *label = block->child->child;
    token *colon = label->next;
    // Files each definition block on the stack of its kind; the block and its inline tokens are
    // changed in place.
    cvl_process_definitions(&doc.engine);

    // Chooses the stack matching the row's block type. Any type that is not abbreviation, glossary
    // or citation is taken to be a footnote, which is the one remaining kind in note_cases.
    stack *target = c.block == TOKEN_BLOCK_DEF_ABBREVIATION ? doc.engine.abbreviation_stack
                    : c.block == TOKEN_BLOCK_DEF_GLOSSARY   ? doc.engine.glossary_stack
                    : c.block == TOKEN_BLOCK_DEF_CITATION   ? doc.engine.citation_stack
                                                            : doc.engine.footnote_stack;
    ASSERT_EQ(target->count, 1u);
    cvl_note *note = note_at(target, 0);
    EXPECT_STREQ(note->label_form, c.label_form);
    if (c.clean_form)
        EXPECT_STREQ(note->clean_form, c.clean_form);
    else
        EXPECT_EQ(note->clean_form, nullptr);
    // The record points at the block's own paragraph rather than at a copy, so owns_content is
    // false and the tree keeps the content. The link-block notes in
    // FootnoteLabelIsALinkWithoutNotes own theirs instead.
    EXPECT_EQ(note->content, block->child) << "the content is the paragraph itself";
    EXPECT_FALSE(note->owns_content);
    // The block, label and colon are retyped in place; the pointers saved before processing now
    // carry TOKEN_PROCESSED_DEFINITION and TOKEN_CONSUMED.
    EXPECT_EQ(block->type, TOKEN_PROCESSED_DEFINITION);
    EXPECT_EQ(label->type, TOKEN_CONSUMED);
    EXPECT_EQ(colon->type, TOKEN_CONSUMED);
    // Runs only when a text token follows the colon. Its first source byte must not be a space,
    // which shows the blank after ':' was moved out of the text token.
    if (token *text = colon->next; text && text->type == TOKEN_TEXT) {
        EXPECT_NE(doc.source()[text->start], ' ') << "the text after the colon loses its blanks";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoteDefinition, testing::ValuesIn(note_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// One row per link-definition line. A nullptr url means the line must leave the link stack empty,
// a nullptr title means the link has no title, and a nullptr attribute_key means it has no
// attribute list.
struct link_case {
    const char *name;
    const char *text;
    unsigned long extensions;
    const char *url;   // nullptr: no link made
    const char *title; // nullptr: none
    const char *attribute_key;
    const char *attribute_value;
};

// The rows cover destinations in angle brackets (brackets dropped, case kept) and bare, titles in
// double or single quotes or on the next indented line, and key=value attributes after the
// destination or the title. In compatibility mode an attribute costs the whole link, while a
// parenthesised title or text after a next-line title only drops what is not read.
const link_case link_cases[] = {
    {"angle_destination_and_title", "[foo]: <page.html> \"The Title\"\n", 0, "page.html",
     "The Title", nullptr, nullptr},
    {"grouped_destination_keeps_case", "[foo]: <Page.HTML>\n", 0, "Page.HTML", nullptr, nullptr,
     nullptr},
    {"single_quoted_title", "[foo]: page.html 'T'\n", 0, "page.html", "T", nullptr, nullptr},
    {"title_on_next_line", "[foo]: http://example.com/a\n    \"Next\"\n", 0, "http://example.com/a",
     "Next", nullptr, nullptr},
    {"no_title", "[foo]: /only\n", 0, "/only", nullptr, nullptr, nullptr},
    {"attributes", "[foo]: page.html class=big\n", 0, "page.html", nullptr, "class", "big"},
    {"title_and_attributes", "[foo]: page.html \"T\" id=\"x y\"\n", 0, "page.html", "T", "id",
     "x y"},
    {"attributes_in_compatibility_mode", "[foo]: page.html class=big\n", EXT_COMPATIBILITY, nullptr,
     nullptr, nullptr, nullptr},
    {"plain_in_compatibility_mode", "[foo]: page.html\n", EXT_COMPATIBILITY, "page.html", nullptr,
     nullptr, nullptr},
    // Other text after the destination costs no link in either mode.
    {"parenthesised_title_in_compatibility_mode", "[foo]: /u (T)\n", EXT_COMPATIBILITY, "/u",
     nullptr, nullptr, nullptr},
    {"text_after_next_line_title_in_compatibility_mode", "[foo]: /u\n\"Q\" text\n",
     EXT_COMPATIBILITY, "/u", "Q", nullptr, nullptr},
};

class LinkDefinition : public testing::TestWithParam<link_case>
{
};

TEST_P(LinkDefinition, BecomesALink)
{
    const link_case &c = GetParam();
    hand_document doc(c.text, c.extensions);
    token *block = doc.add_block(TOKEN_BLOCK_DEF_LINK, c.text);
    cvl_process_definitions(&doc.engine);
    // The block is retyped whether or not a link came of it; the compatibility row with attributes
    // checks this on the path that makes no link.
    EXPECT_EQ(block->type, TOKEN_PROCESSED_DEFINITION);
    if (!c.url) {
        EXPECT_EQ(doc.engine.link_stack->count, 0u);
        return;
    }
    ASSERT_EQ(doc.engine.link_stack->count, 1u);
    cvl_link *link = link_at(doc.engine.link_stack, 0);
    // Each link from these lines is a reference link, and its clean form is the lowered label
    // 'foo'.
    EXPECT_EQ(link->kind, CVL_LINK_REFERENCE);
    EXPECT_STREQ(link->clean_form, "foo");
    EXPECT_STREQ(link->url, c.url);
    if (c.title)
        EXPECT_STREQ(link->title, c.title);
    else
        EXPECT_EQ(link->title, nullptr);
    // Only the first attribute is checked, since each row has at most one pair. A quoted value
    // such as "x y" keeps its inner space and loses its quotes.
    if (c.attribute_key) {
        ASSERT_NE(link->attributes, nullptr);
        EXPECT_STREQ(link->attributes->key, c.attribute_key);
        EXPECT_STREQ(link->attributes->value, c.attribute_value);
    } else {
        EXPECT_EQ(link->attributes, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, LinkDefinition, testing::ValuesIn(link_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DefinitionBlocks, FootnoteLabelIsALinkWithoutNotes)
{
    const char *text = "[^a]: /target\n";
    // Without EXT_NOTES the caret has no meaning of its own: the line becomes a plain link whose
    // clean form keeps '^a' while its label form is just 'a', and the footnote stack stays empty.
    hand_document plain(text);
    plain.add_block(TOKEN_BLOCK_DEF_LINK, text);
    cvl_process_definitions(&plain.engine);
    ASSERT_EQ(plain.engine.link_stack->count, 1u);
    cvl_link *link = link_at(plain.engine.link_stack, 0);
    EXPECT_STREQ(link->clean_form, "^a");
    EXPECT_STREQ(link->label_form, "a");
    EXPECT_STREQ(link->url, "/target");
    EXPECT_EQ(plain.engine.footnote_stack->count, 0u);

    // With the notes syntax each kind of reference label makes its note,
    // the keys lowered except a glossary term's, nothing cut from them.
    const struct {
        const char *text;
        // A pointer to member names the engine stack each line must land on, so one loop can check
        // all three kinds.
        stack *cvl_engine::*notes;
        const char *clean_form;
    } kinds[] = {{text, &cvl_engine::footnote_stack, "^a"},
                 {"[?Term]: A word.\n", &cvl_engine::glossary_stack, "?Term"},
                 {"[#Key]: A work.\n", &cvl_engine::citation_stack, "#key"}};
    // Unlike the NoteDefinition rows, these notes come from link-definition blocks. No link is
    // made for them, and each note owns its content.
    for (const auto &kind : kinds) {
        hand_document notes(kind.text, EXT_NOTES);
        notes.add_block(TOKEN_BLOCK_DEF_LINK, kind.text);
        cvl_process_definitions(&notes.engine);
        EXPECT_EQ(notes.engine.link_stack->count, 0u) << kind.text;
        ASSERT_EQ((notes.engine.*kind.notes)->count, 1u) << kind.text;
        cvl_note *note = note_at(notes.engine.*kind.notes, 0);
        EXPECT_STREQ(note->clean_form, kind.clean_form);
        EXPECT_TRUE(note->owns_content) << kind.text;
    }
}

TEST(DefinitionBlocks, MalformedAndUnknownBlocks)
{
    const char *text = "[foo] /no-colon\n[%var]: x\nplain\n";
    hand_document doc(text);
    token *no_colon = doc.add_block(TOKEN_BLOCK_DEF_LINK, "[foo] /no-colon\n");
    token *variable = doc.add_block(TOKEN_BLOCK_DEF_LINK, "[%var]: x\n");
    token *odd = doc.add_block(TOKEN_BLOCK_PARA, "plain\n");
    // A plain paragraph is pushed onto the definition-block stack by hand, which gives the
    // processor a block type it has no case for.
    stack_push(doc.engine.definition_block_stack, odd);

    // Messages go to stderr. The variable label prints a 'Process variable' line and the unknown
    // block prints a message of its own; both are captured and searched for.
    testing::internal::CaptureStderr();
    cvl_process_definitions(&doc.engine);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Process variable:\n"), std::string::npos);
    EXPECT_NE(messages.find("process 77\n"), std::string::npos);
    EXPECT_EQ(doc.engine.link_stack->count, 0u);
    // All three blocks end as TOKEN_PROCESSED_DEFINITION, including the two that defined nothing,
    // and no link is made from any of them.
    for (token *block : {no_colon, variable, odd})
        EXPECT_EQ(block->type, TOKEN_PROCESSED_DEFINITION);
    // The line without its colon defines nothing and stays text, in a
    // paragraph after the block.
    EXPECT_EQ(no_colon->child, nullptr);
    ASSERT_EQ(no_colon->next->type, TOKEN_BLOCK_PARA);
    // The new paragraph spans exactly the rejected line: from offset 0, over the 16 bytes of
    // "[foo] /no-colon\n".
    EXPECT_EQ(no_colon->next->start, 0u);
    EXPECT_EQ(no_colon->next->len, strlen("[foo] /no-colon\n"));

    token *cursor = nullptr;
    // A null cursor has no label to read, and the call answers false.
    EXPECT_FALSE(cvl_process_link_definition(&doc.engine, &cursor));
    // Only brackets, note references and variables label a definition.
    hand_document image("![a]: x\n");
    // The chain covers the 7 bytes "![a]: x". Its first token is an image bracket, which is not a
    // label: the call declines, moves the cursor one token on, and adds no link.
    token *label = image.inline_chain(0, 7);
    ASSERT_EQ(label->type, TOKEN_SPAN_BRACKET_IMAGE);
    cursor = label;
    EXPECT_FALSE(cvl_process_link_definition(&image.engine, &cursor));
    EXPECT_EQ(cursor, label->next);
    EXPECT_EQ(image.engine.link_stack->count, 0u);
    // This chain was built outside the document tree, so the test frees it itself.
    token_chain_destroy(label);
    // Called with a null engine and a block, the function must return without touching either.
    cvl_process_definition_block(nullptr, odd);
}

// The answer tells whether the line was taken: a label needs its colon.
TEST(DefinitionBlocks, LinkDefinitionLineIsTakenWithItsColon)
{
    const struct {
        const char *text;
        unsigned long extensions;
        bool taken;
    } lines[] = {{"[foo]: /x\n", 0, true},
                 {"[foo] /x\n", 0, false},
                 {"[^a]: x\n", EXT_NOTES, true},
                 {"[^a] x\n", EXT_NOTES, false}};
    // Each line is paired with its colon-less twin, once without and once with notes. A taken line
    // is read right through its end, which leaves the cursor null.
    for (const auto &line : lines) {
        hand_document doc(line.text, line.extensions);
        token *block = doc.add_block(TOKEN_BLOCK_DEF_LINK, line.text);
        // In a link-definition block the label is the block's first child, so the cursor starts on
        // it.
        token *cursor = block->child;
        EXPECT_EQ(cvl_process_link_definition(&doc.engine, &cursor), line.taken) << line.text;
        if (line.taken) {
            EXPECT_EQ(cursor, nullptr) << line.text << " is read past its line end";
        }
    }
}

TEST(DefinitionBlocks, DestinationFromTextTokensSplitsTheRest)
{
    hand_document doc("[x]: /a b c\n");
    token *block = doc.add_block(TOKEN_BLOCK_DEF_LINK, doc.source());
    token *cursor = block->child->next->next; // after the label and the colon
    // With validation off, the destination is the first text token's word '/a'. The cursor is left
    // on 'b', and the rest of the text is split into separate tokens 'b' and 'c', ready to be read
    // as a title or attributes.
    char *url = cvl_link_destination_tokens(doc.source(), &cursor, false);
    EXPECT_STREQ(url, "/a");
    // The returned destination is heap memory owned by the caller.
    free(url);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(doc.text_of(cursor), "b");
    EXPECT_EQ(doc.text_of(cursor->next), "c");

    hand_document quoted("\"T\"\n");
    // The 4 bytes cover the double-quoted pair and the line end. A title cannot start a
    // destination, so the call gives null and leaves the cursor where it was.
    token *pair = quoted.inline_chain(0, 4);
    token *at = pair;
    EXPECT_EQ(cvl_link_destination_tokens(quoted.source(), &at, false), nullptr);
    EXPECT_EQ(at, pair) << "a title is not taken as destination";
    token_chain_destroy(pair);

    // A destination in parentheses or angle brackets is taken whole; with
    // validation only when it is an address.
    hand_document grouped("'T' (a b) <x y> (http://a.b/c)\n");
    struct group_case {
        size_t start, end;
        bool validate;
        const char *expected;
    };
    const group_case groups[] = {{0, 3, false, nullptr},
                                 {4, 9, false, "a b"},
                                 {4, 9, true, nullptr},
                                 {10, 15, true, nullptr},
                                 {16, 30, true, "http://a.b/c"}};
    for (const group_case &g : groups) {
        token *group = grouped.inline_chain(g.start, g.end);
        token *cursor = group;
        char *url = cvl_link_destination_tokens(grouped.source(), &cursor, g.validate);
        EXPECT_STREQ(url, g.expected) << g.start << (g.validate ? " validated" : "");
        // Each group is a chain of its own. Reading a group moves the cursor past it to null, even
        // when validation rejects it, while the single quote is never taken and keeps the cursor.
        EXPECT_EQ(cursor, group->type == TOKEN_SPAN_QUOTE_SINGLE ? group : nullptr) << g.start;
        free(url);
        token_chain_destroy(group);
    }
}

TEST(DefinitionBlocks, ConsumeLabelSkipsIndentation)
{
    // Two blanks follow the colon. Every token from the label up to the first text token must be
    // consumed, and that text must begin at 'Text' itself.
    hand_document doc("[^a]:  Text\n", EXT_NOTES);
    token *block = doc.add_block(TOKEN_BLOCK_DEF_FOOTNOTE, doc.source(), true);
    cvl_process_definitions(&doc.engine);
    token *label = block->child->child;
    for (token *t = label; t && t->type != TOKEN_TEXT; t = t->next)
        EXPECT_EQ(t->type, TOKEN_CONSUMED) << "label, colon and indentation are consumed";
    token *text = label;
    while (text && text->type != TOKEN_TEXT)
        text = text->next;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(doc.text_of(text), "Text");
}

class AnchorLinks : public testing::Test
{
  protected:
    // The text defines [intro] before two '# Intro' headers, gives one header the manual label
    // [custom], and ends with a table whose caption paragraph is '[Results][res]'.
    static constexpr const char *text = "[intro]: /elsewhere\n\n# Intro\n\n## Setup [custom]\n\n"
                                        "# Intro\n\n| a |\n|:-|\n| 1 |\n[Results][res]\n";
    // Builds a fresh document for the given extensions and runs the three passes, so each test
    // starts from empty stacks.
    void build(unsigned long extensions)
    {
        doc = std::make_unique<hand_document>(text, extensions);
        doc->add_block(TOKEN_BLOCK_DEF_LINK, "[intro]: /elsewhere\n");
        // Kept so the test can check that the 'Intro' header link points at the first of the two
        // headers of that name.
        first_intro = doc->add_block(TOKEN_BLOCK_H1, "# Intro\n");
        doc->add_block(TOKEN_BLOCK_H2, "## Setup [custom]\n");
        doc->add_block(TOKEN_BLOCK_H1, "# Intro\n");
        doc->add_table({"| a |\n", "|:-|\n"}, {"| 1 |\n"});
        doc->add_block(TOKEN_BLOCK_PARA, "[Results][res]\n");
        // The order the export runs them in.
        cvl_process_definitions(&doc->engine);
        cvl_header_label_links(&doc->engine);
        cvl_table_caption_links(&doc->engine);
    }
    std::unique_ptr<hand_document> doc;
    token *first_intro = nullptr;
};

TEST_F(AnchorLinks, HeadersAndCaptionsResolveLikeDefinitions)
{
    build(0);
    stack *links = doc->engine.link_stack;
    // Five links: the definition at 0, then the header links, with the caption last at 4. Index 1
    // is the first Intro header, 2 is the manual label, and the entry at 3 is not checked.
    ASSERT_EQ(links->count, 5u);
    EXPECT_STREQ(link_at(links, 1)->url, "#intro");
    EXPECT_EQ(link_at(links, 1)->kind, CVL_LINK_HEADER_OR_CAPTION);
    EXPECT_EQ(link_at(links, 1)->label, first_intro);
    EXPECT_STREQ(link_at(links, 2)->url, "#custom");
    EXPECT_EQ(link_at(links, 2)->label->type, TOKEN_SPAN_MANUAL_LABEL);
    EXPECT_STREQ(link_at(links, 4)->url, "#res");

    // Lookups go through a writer state built over the engine. 'Intro' typed with a capital still
    // reaches the lowered key that the definition and the header link share.
    cvl_writer_state *state = cvl_writer_state_create(&doc->engine, OUT_HTML);
    EXPECT_STREQ(cvl_link_lookup(state, "Intro")->url, "/elsewhere")
        << "a definition precedes the header links and wins the key";
    EXPECT_STREQ(cvl_link_lookup(state, "custom")->url, "#custom");
    EXPECT_STREQ(cvl_link_lookup(state, "res")->url, "#res");
    cvl_writer_state_destroy(state);
}

TEST_F(AnchorLinks, NoHeaderLinksWithoutLabels)
{
    build(EXT_NO_LABELS);
    // EXT_NO_LABELS removes the three header links, so 5 falls to 2.
    EXPECT_EQ(doc->engine.link_stack->count, 2u) << "the definition and the caption only";
}

// Two tables, each followed by a bracketed caption paragraph. Each caption gives its own lowered
// anchor, in document order: [One] gives #one and [Two] gives #two.
TEST(DefinitionBlocks, EveryCaptionedTableHasItsLink)
{
    hand_document doc("| a |\n|-|\n[One]\n\n| b |\n|-|\n[Two]\n");
    doc.add_table({"| a |\n", "|-|\n"}, {});
    doc.add_block(TOKEN_BLOCK_PARA, "[One]\n");
    doc.add_table({"| b |\n", "|-|\n"}, {});
    doc.add_block(TOKEN_BLOCK_PARA, "[Two]\n");
    cvl_table_caption_links(&doc.engine);
    stack *links = doc.engine.link_stack;
    ASSERT_EQ(links->count, 2u);
    EXPECT_STREQ(link_at(links, 0)->url, "#one");
    EXPECT_STREQ(link_at(links, 1)->url, "#two");
}

} // namespace

namespace
{

// The whole way from a parsed text: definitions into records, the header
// link, then references resolved through a writer state.
TEST(ParsedDocument, DefinitionsAndReferencesEndToEnd)
{
    // The text holds a header, three link definitions (angle brackets with a title, attributes, a
    // title on the next line), an abbreviation, a footnote, and a paragraph of references.
    // [^inline] has no definition line.
    const char *text = "# Intro\n\n"
                       "[foo]: <page.html> \"Title\"\n"
                       "[bar]: page.html class=big\n"
                       "[baz]: http://x.y/z\n    \"Next\"\n\n"
                       "[>HTML]: Hyper Text\n"
                       "[^a]: Note a.\n\n"
                       "See [Foo], [Intro], [bar][], [^a] and [^inline].\n";
    // Parsed from text, so the definition blocks come from the block parser rather than a
    // hand-built tree; the passes then run in the export's order.
    cvl_engine *engine = cvl_engine_from_text(text, EXT_NOTES);
    ASSERT_NE(engine, nullptr);
    cvl_engine_parse_all(engine);
    cvl_process_definitions(engine);
    cvl_header_label_links(engine);
    cvl_table_caption_links(engine);

    stack *links = engine->link_stack;
    // Four links: the three definitions in source order, then the header's '#intro'. The
    // abbreviation and the footnote go to their own stacks and not to this one.
    ASSERT_EQ(links->count, 4u);
    const char *urls[] = {"page.html", "page.html", "http://x.y/z", "#intro"};
    const char *titles[] = {"Title", nullptr, "Next", nullptr};
    for (size_t i = 0; i < 4; i++) {
        cvl_link *link = link_at(links, i);
        EXPECT_STREQ(link->url, urls[i]) << i;
        EXPECT_STREQ(link->title ? link->title : "(none)", titles[i] ? titles[i] : "(none)") << i;
    }
    ASSERT_NE(link_at(links, 1)->attributes, nullptr);
    EXPECT_STREQ(link_at(links, 1)->attributes->key, "class");
    EXPECT_STREQ(link_at(links, 1)->attributes->value, "big");
    ASSERT_EQ(engine->abbreviation_stack->count, 1u);
    cvl_note *abbreviation = note_at(engine->abbreviation_stack, 0);
    EXPECT_STREQ(abbreviation->label_form, "HTML");
    // For an abbreviation, the expansion after the colon is kept as the clean form.
    EXPECT_STREQ(abbreviation->clean_form, "Hyper Text");
    ASSERT_EQ(engine->footnote_stack->count, 1u);

    cvl_writer_state *state = cvl_writer_state_create(engine, OUT_HTML);
    ASSERT_NE(state, nullptr);
    // The references sit in the last paragraph: go to the last top-level block, then walk back to
    // the nearest paragraph.
    token *para = engine->root->child;
    while (para->next)
        para = para->next;
    while (para && para->type != TOKEN_BLOCK_PARA)
        para = para->prev;
    ASSERT_NE(para, nullptr);
    std::vector<std::string> resolved;
    for (token *t = para->child; t; t = t->next) {
        if (t->type == TOKEN_SPAN_BRACKET) {
            cvl_link *link = nullptr;
            uint16_t consumed = 0;
            bool is_inline = false;
            // cvl_resolve_link reports how many following tokens the reference used, as in the
            // empty second bracket of [bar][]. The loop steps past them so they are not resolved a
            // second time.
            cvl_resolve_link(engine->source->text, state, t, &link, &consumed, &is_inline);
            resolved.push_back(link ? link->url : "-");
            for (; consumed > 0 && t->next; consumed--)
                t = t->next;
        } else if (t->type == TOKEN_SPAN_BRACKET_FOOTNOTE) {
            short n = 0;
            // A footnote reference gets the number of its first use: [^a] gets 1, and [^inline],
            // which has no entry on the footnote stack, still gets 2.
            cvl_resolve_footnote(engine->source->text, state, t, &n);
            resolved.push_back("^" + std::to_string(n));
        }
    }
    // [Foo] finds the lowered key 'foo', [Intro] the header link, and [bar][] the label 'bar'.
    EXPECT_EQ(resolved, (std::vector<std::string>{"page.html", "#intro", "page.html", "^1", "^2"}));
    cvl_writer_state_destroy(state);
    // true also frees the source string the engine made from the text; compare the false passed in
    // test_engine's OverACallersString.
    cvl_engine_destroy(engine, true);
}

} // namespace
