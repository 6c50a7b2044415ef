// Table captions, column alignment letters and header levels.
#include <gtest/gtest.h>

#include <string>

#include "hand_tree_fixture.hpp"
#include "markup/definitions.h"
#include "markup/writer_state.h"

namespace
{

using corvelle_test::hand_document;

// One case of text after a one-column table; name becomes the suffix of the test name.
struct caption_case {
    const char *name;
    const char *after_table; // nullptr: nothing follows the table
    bool caption;
    const char *label; // text of the caption's label token
};

const caption_case caption_cases[] = {
    {"bracket_alone", "[Results]\n", true, "[Results]"},
    {"bracket_with_label", "[Results][res]\n", true, "[res]"},
    {"bracket_at_text_end", "[Results]", true, "[Results]"},
    {"label_after_a_space", "[Results] [res]\n", true, "[res]"},
    {"label_on_the_next_line", "[Results]\n[res]\n", true, "[res]"},
    {"label_after_a_tab", "[Results]\t[res]\n", true, "[res]"},
    // The writers pass over the caption paragraph, so one that holds more
    // than a caption and a label is no caption: its text would be lost.
    {"text_then_line_end", "[Results] more\n", false, nullptr},
    {"text_at_text_end", "[Results] more", false, nullptr},
    {"text_before_label", "[Results] more [res]\n", false, nullptr},
    {"bracket_after_label", "[Results][res][x]\n", false, nullptr},
    {"link_after_bracket", "[Results](/url)\n", false, nullptr},
    {"two_brackets_then_text", "[a] b [c] d\n", false, nullptr},
    {"text_after_spaced_label", "[Results] [res] more\n", false, nullptr},
    {"text_and_more_lines", "[a] b\nc\n", false, nullptr},
    {"no_bracket_first", "Results\n", false, nullptr},
    {"nothing_after", nullptr, false, nullptr},
};

class TableCaption : public testing::TestWithParam<caption_case>
{
};

TEST_P(TableCaption, FollowsTheTable)
{
    const caption_case &c = GetParam();
    // Every case starts from a table with a head row and a separator row, followed by the case
    // text.
    std::string text = std::string("| a |\n|---|\n") + (c.after_table ? c.after_table : "");
    hand_document doc(text);
    token *table = doc.add_table({"| a |\n", "|---|\n"}, {});
    // Without text after the table there is no following block, so no caption can be read.
    if (c.after_table) doc.add_block(TOKEN_BLOCK_PARA, c.after_table);
    EXPECT_EQ(cvl_table_caption(doc.source(), table), c.caption);
    // The label is the bracket that names the caption: the second bracket when there is one,
    // otherwise the caption bracket itself.
    token *label = cvl_table_caption_label(doc.source(), table);
    if (c.label) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(doc.text_of(label), c.label);
    } else {
        EXPECT_EQ(label, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableCaption, testing::ValuesIn(caption_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TableAlignment, LettersFromTheSeparatorRow)
{
    const char *head = "| a | b | c | d | e | f | g |\n";
    // Each column maps to a letter: ":--" gives l, ":-:" c, "--:" r, "---" n, "--+" N, ":-+" L,
    // and "x", which has no dashes, gives n.
    const char *separator = "|:--|:-:|--:|---|--+|:-+|x|\n";
    std::string text = std::string(head) + separator + "| 1 |\n";
    hand_document doc(text);
    token *table = doc.add_table({head, separator}, {"| 1 |\n"});
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    cvl_table_alignment(doc.source(), table, state);
    EXPECT_STREQ(state->column_aligns->text, "lcrnNLn");
    EXPECT_EQ(state->table_columns, 7);
    // Reading the alignments turns the separator row into a consumed token, while the head row
    // stays a table row.
    EXPECT_EQ(table->child->child->next->type, TOKEN_CONSUMED) << "the separator row";
    EXPECT_EQ(table->child->child->type, TOKEN_BLOCK_TABLE_ROW);
    cvl_writer_state_destroy(state);
}

TEST(TableAlignment, WideTablesKeepEveryColumn)
{
    std::string head, separator;
    // Sixty centred columns; every one must get a letter and be counted.
    for (int i = 0; i < 60; i++) {
        head += "| x ";
        separator += "|:-:";
    }
    head += "|\n";
    separator += "|\n";
    hand_document doc(head + separator);
    token *table = doc.add_table({head, separator}, {});
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    cvl_table_alignment(doc.source(), table, state);
    EXPECT_EQ(state->table_columns, 60);
    EXPECT_EQ(std::string(state->column_aligns->text), std::string(60, 'c'));
    cvl_writer_state_destroy(state);
}

TEST(HeaderLevel, ByBlockType)
{
    const std::pair<token_type, int> cases[] = {
        {TOKEN_BLOCK_H1, 1},       {TOKEN_BLOCK_H3, 3},       {TOKEN_BLOCK_H6, 6},
        {TOKEN_BLOCK_SETEXT_1, 1}, {TOKEN_BLOCK_SETEXT_2, 2}, {TOKEN_BLOCK_PARA, 0},
    };
    for (const auto &[type, level] : cases) {
        token *t = token_create(type, 0, 0);
        EXPECT_EQ(cvl_header_level(t), level) << "type " << type;
        token_destroy(t);
    }
    // Blocks that are not headers and a null token both give level 0.
    EXPECT_EQ(cvl_header_level(nullptr), 0);
}

TEST(KeyedText, KeyFromAPairValueCleaned)
{
    hand_document doc("[key]  some   value\n");
    // chain holds the inline tokens of the whole line, and the key is taken from its bracket pair.
    token *chain = doc.inline_chain(0, doc.engine.source->length);
    token *value = token_create(TOKEN_TEXT, 5, 14); // "  some   value"
    cvl_keyed_text *kt = cvl_keyed_text_create(doc.source(), chain, value);
    // The value token is freed right after the record is made, yet the strings are read below, so
    // the record holds its own copies.
    token_destroy(value);
    ASSERT_NE(kt, nullptr);
    EXPECT_STREQ(kt->key, "key");
    EXPECT_EQ(kt->key_len, 3u);
    EXPECT_STREQ(kt->value, "some value");
    EXPECT_EQ(kt->value_len, 10u);
    cvl_keyed_text_destroy(kt);
    // A null chain yields no record.
    EXPECT_EQ(cvl_keyed_text_create(doc.source(), nullptr, chain), nullptr);
    token_chain_destroy(chain);
}

} // namespace
