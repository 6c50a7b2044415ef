/*
 * Checks how the engine sorts each line of a text into a line type and splits the line into child
 * tokens. Each check builds a test_engine over a text and an extension mask, tokenizes it, and
 * compares numbers: the type of every line under the root, or the type of every child of one line.
 * Other tests call cvl_tokenize_range with a start, a length and a stop flag. The rest call the
 * line-chain helpers, which test a chain for blanks or strip indentation or a quote marker from a
 * line in place. The test frees each root it gets from cvl_tokenize_range with token_destroy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "markup/extensions.h"

namespace
{

using corvelle_test::test_engine;

// Follows the next links of the root's lines and returns each line's type in order. The "" row
// shows that an empty text still gives one line.
std::vector<int> line_types(test_engine &e)
{
    std::vector<int> types;
    for (token *line = e.tokenize()->child; line != nullptr; line = line->next)
        types.push_back(line->type);
    return types;
}

// The same walk one level down, giving the types of a line's child tokens. A line with no children
// gives an empty vector.
std::vector<int> child_types(const token *line)
{
    std::vector<int> types;
    for (token *t = line->child; t != nullptr; t = t->next)
        types.push_back(t->type);
    return types;
}

// Reads a token's bytes straight from the engine's source using its start and length. This shows
// exactly what a token covers after any trimming.
std::string text_of(const test_engine &e, const token *t)
{
    return std::string(e.source() + t->start, t->len);
}

// One table row. The expected types hold one entry per line, and a trailing newline adds a line:
// "a\n" expects two types.
struct classify_case {
    const char *text;
    unsigned long extensions;
    std::vector<int> types;
};

// Empty fixture that exists only so TEST_P can take classify_case rows.
class LineClassify : public testing::TestWithParam<classify_case>
{
};

TEST_P(LineClassify, GivesLineTypes)
{
    test_engine e(GetParam().text, GetParam().extensions);
    // The text is streamed after a failed match, so the message names the row that failed.
    EXPECT_EQ(line_types(e), GetParam().types) << '"' << GetParam().text << '"';
}

// Every row that passes this mask expects 6, the type that rows such as "#a" or "~~~" also get.
// With the bit set, the construct that row tests is no longer picked out.
const unsigned long compat = EXT_COMPATIBILITY;

// Many rows come in pairs that differ by one byte or one bit, such as "* a" against "** a", or
// "```" with and without compat. Each pair pins down what decides the type. Position also counts:
// "---" alone gives 4, but after "x\n" it gives 3, and in "---\nTitle: x\n---\n" the closing
// dashes also get 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineClassify,
    testing::Values(
        // Rules, list items and what is neither.
        classify_case{"* * *", 0, {1}}, classify_case{"***", 0, {1}}, classify_case{"___", 0, {1}},
        classify_case{"- - -", 0, {1}}, classify_case{"* a", 0, {20}},
        classify_case{"** a", 0, {6}}, classify_case{"* * * a", 0, {20}},
        classify_case{"-- x", 0, {6}}, classify_case{"--- a", 0, {6}}, classify_case{"_ a", 0, {6}},
        classify_case{"- a", 0, {20}}, classify_case{"+ a", 0, {20}}, classify_case{"+", 0, {6}},
        classify_case{"*\t", 0, {20}}, classify_case{"1. a", 0, {21}}, classify_case{"1.a", 0, {6}},
        classify_case{"x\n1.\n", 0, {6, 6, 38}},
        // Underlines: a first "---" may open metadata.
        classify_case{"x\n---", 0, {6, 3}}, classify_case{"x\n===", 0, {6, 2}},
        classify_case{"x\n= a", 0, {6, 6}},
        // Headers, quotes, indentation, empty lines.
        classify_case{"## Title ##", 0, {14}}, classify_case{"###### a", 0, {18}},
        classify_case{"#a", 0, {6}}, classify_case{"# #", 0, {6}},
        classify_case{"## ##\t\n", 0, {6, 38}}, classify_case{"# # #", 0, {6}},
        classify_case{"> a", 0, {19}}, classify_case{"  > a", 0, {19}},
        classify_case{"\t", 0, {38}}, classify_case{"\ta", 0, {7}}, classify_case{"    a", 0, {8}},
        classify_case{"    \t\n", 0, {38, 38}}, classify_case{"   \n", 0, {38, 38}},
        classify_case{"a\n", 0, {6, 38}}, classify_case{"", 0, {38}},
        // Indentation with blanks or a hard break after it, or text before the line end.
        classify_case{"\t\t", 0, {38}}, classify_case{"\t \t\n", 0, {38, 38}},
        classify_case{"\t\\\n", 0, {38, 38}}, classify_case{"    a  \n", 0, {8, 38}},
        classify_case{"    \ta \n", 0, {8, 38}}, classify_case{"\t\\\na", 0, {38, 6}},
        classify_case{"\ta\t\n", 0, {7, 38}},
        // Metadata from the first line to the first empty line.
        classify_case{"Title: My Note", 0, {29}},
        classify_case{"Title: My Note\nAuthor: Me\n", 0, {29, 29, 38}},
        classify_case{"x\n\nTitle: My Note", 0, {6, 38, 6}},
        classify_case{"Title: x\n\t\nAuthor: y", 0, {29, 38, 6}},
        classify_case{"Title: My Note", compat, {6}},
        classify_case{"Title: x", EXT_SKIP_METADATA, {6}},
        classify_case{"http://example.com: x", 0, {6}}, classify_case{"Title:\nx: y", 0, {6, 6}},
        classify_case{"Title:", 0, {6}}, classify_case{"---", 0, {4}},
        classify_case{"---\nTitle: x\n---\n", 0, {4, 29, 3, 38}},
        classify_case{"a\nTitle: x", 0, {6, 6}},
        // Tables.
        classify_case{"a | b", 0, {9}}, classify_case{"---|---", 0, {10}},
        classify_case{"| a |", 0, {9}}, classify_case{"a | b", compat, {6}},
        // Fences are backtick runs only.
        classify_case{"```", 0, {31}}, classify_case{"````", 0, {32}},
        classify_case{"``````", 0, {33}}, classify_case{"```js", 0, {34}},
        classify_case{"````js", 0, {35}}, classify_case{"`````js", 0, {36}},
        classify_case{"``", 0, {6}}, classify_case{"~~~", 0, {6}},
        classify_case{"```", compat, {6}},
        // HTML and comments.
        classify_case{"<div>", 0, {12}}, classify_case{"<span>", 0, {6}},
        classify_case{"<!--\n-->", 0, {39, 37}}, classify_case{"<!-- a", 0, {6}},
        classify_case{"--> a", 0, {6}},
        // Definitions, link and note definitions, tables of contents.
        classify_case{": a", 0, {28}}, classify_case{": a", compat, {6}},
        classify_case{":", 0, {6}}, classify_case{"[a]: http://x.y", 0, {26}},
        classify_case{"[a]: http://x.y c=d", 0, {26}},
        classify_case{"[a]: http://x.y c=d", compat, {6}},
        classify_case{"[^1]: note", EXT_NOTES, {24}}, classify_case{"[^1]: note", 0, {26}},
        classify_case{"[#c]: cite", EXT_NOTES, {23}}, classify_case{"[?g]: term", EXT_NOTES, {25}},
        classify_case{"[>a]: abbr", EXT_NOTES, {22}}, classify_case{"[^1]:", EXT_NOTES, {6}},
        classify_case{"{{TOC}}", 0, {27}}, classify_case{"{{TOC:2-3}}", 0, {27}},
        classify_case{"{{TOC}}", compat, {6}}, classify_case{"{{TOC}} \t\n", 0, {27, 38}},
        classify_case{"{{TOC}} x", 0, {6}}, classify_case{"{{TOC:2}}x", 0, {6}},
        classify_case{"{{TOC:1-3}} a | b", 0, {9}}));

// The tab after "*" and the two spaces after "1." land in no child of their own. The text token
// starts exactly at "a" and "b", and each line still has three children: marker, text and line
// end.
TEST(LineClassify, ListMarkersLoseTheBlanksAfterThem)
{
    test_engine e("* \ta\n1.  b\n");
    token *bullet = e.tokenize()->child;
    EXPECT_EQ(child_types(bullet), (std::vector<int>{198, 219, 214}));
    EXPECT_EQ(text_of(e, bullet->child->next), "a");
    EXPECT_EQ(child_types(bullet->next), (std::vector<int>{199, 219, 214}));
    EXPECT_EQ(text_of(e, bullet->next->child->next), "b");

    // A text token of blanks only goes entirely, as whitespace tokens do, so
    // the item's own first token is what follows the blanks.
    test_engine header("* # a\n");
    EXPECT_EQ(child_types(header.tokenize()->child), (std::vector<int>{198, 185, 219, 214}));
}

TEST(LineClassify, HeaderMarksOpenAndClose)
{
    test_engine e("## Title ##\n# a #b\n# a # \\\n# a ######\n");
    token *line = e.tokenize()->child;
    // The opening and closing "##" runs get the same child type, with the title text between them
    // and the line end last.
    EXPECT_EQ(child_types(line), (std::vector<int>{193, 219, 193, 214}));
    EXPECT_EQ(line->next->type, 13);
    // A "#" run inside the text is no closing marker.
    EXPECT_EQ(child_types(line->next).front(), 192);
    // In "# a #b" the third child is not the opener's mark type, so "#b" stays part of the title.
    EXPECT_NE(child_types(line->next)[2], 192);
    // The closing run is found behind a hard line break, and may be six long.
    const token *broken = line->next->next;
    // This line ends in a backslash before the newline. The closing "#" is still split off, and
    // the last child is 212 instead of the 214 that the other lines end with.
    EXPECT_EQ(child_types(broken), (std::vector<int>{192, 219, 192, 212}));
    // A six-long closing run after a one-long opener is split off with type 197, not the opener's
    // 192. In "## Title ##", by contrast, both runs share 193.
    EXPECT_EQ(child_types(broken->next), (std::vector<int>{192, 219, 197, 214}));
}

// A closing run stands apart from the title after a blank, a no-break space
// as well as a space or tab.
TEST(LineClassify, HashEndingAWordIsNoClosingMarker)
{
    // For "C#" at the end of a word, 185 follows the text and no closing mark comes. In the next
    // two lines, a blank before the last "#" makes it a closer of type 192, even after a "##"
    // opener that gets 193.
    test_engine e("# Learn C#\n## F#\t#\n# C#\xc2\xa0#\n");
    token *line = e.tokenize()->child;
    EXPECT_EQ(child_types(line), (std::vector<int>{192, 219, 185, 214}));
    EXPECT_EQ(child_types(line->next), (std::vector<int>{193, 219, 185, 192, 214}));
    EXPECT_EQ(child_types(line->next->next), (std::vector<int>{192, 219, 185, 192, 214}));
}

// A NUL inside the text is a byte of its line, not the text's end: a line
// whose scanner match stops at one is read as though that match failed, and
// header marks and blanks before one are no line of marks and blanks alone.
TEST(LineClassify, NulInsideALineEndsNoScannerMatch)
{
    using namespace std::string_literals;
    // The texts use the s suffix so that each std::string keeps its embedded NUL and the bytes
    // after it.
    const struct {
        std::string text;
        unsigned long extensions;
        std::vector<int> types;
    } cases[] = {
        {"a\n---\0x"s, 0, {6, 6}},     {"a\n==\0\n"s, 0, {6, 6, 38}},
        {"````\0 tail"s, 0, {6}},      {"```py\0x"s, 0, {6}},
        {"a|b\n-|-\0x|y"s, 0, {9, 9}}, {"Title: a\0b"s, 0, {6}},
        {"[a]: /u\0x"s, compat, {6}},  {"# #\0abc"s, 0, {13}},
        {"## # \0 Title"s, 0, {14}},   {"# #"s, 0, {6}},
    };
    for (const auto &c : cases) {
        test_engine e(c.text, c.extensions);
        // For example, "a\n---\0x" gives {6, 6} where "x\n---" gave {6, 3}: the dash run stopped
        // by the NUL is not taken as an underline.
        EXPECT_EQ(line_types(e), c.types) << c.text;
    }
}

TEST(LineClassify, QuoteMarker)
{
    test_engine e("  > a");
    // The first child is 184, the type that a single leading space gets in the test below, so the
    // indent before ">" stays a token. There is no line-end child because the text has no newline.
    EXPECT_EQ(child_types(e.tokenize()->child), (std::vector<int>{184, 191, 219}));
}

TEST(LineClassify, EnumeratorThatIsNoItemBecomesText)
{
    test_engine e("1.\n");
    // The "1." becomes a text child with no marker token in front of it.
    EXPECT_EQ(child_types(e.tokenize()->child), (std::vector<int>{219, 214}));
}

TEST(LineTokenize, OneSpaceAfterALineEndStartsTheNextLine)
{
    test_engine e("x\n a");
    token *second = e.tokenize()->child->next;
    ASSERT_NE(second, nullptr);
    // Offset 2 is the space just after "\n". The space opens the second line as a one-byte token
    // instead of trailing the first line's end.
    EXPECT_EQ(second->start, 2u);
    EXPECT_EQ(child_types(second), (std::vector<int>{184, 219}));
    EXPECT_EQ(second->child->start, 2u);
    EXPECT_EQ(second->child->len, 1u);
    // The first line's children are text and line end, and that line end is the single "\n" byte.
    EXPECT_EQ(e.root->child->child->next->type, 214); // the line end lost its space
    EXPECT_EQ(e.root->child->child->next->len, 1u);
}

// Each child of each line must start where the previous one ended. The final sum must equal the
// source length, so the "\r\n", the empty line and the trailing spaces all belong to some token.
TEST(LineTokenize, LinesCoverEveryByteOfTheRange)
{
    test_engine e("# a *b*\r\n> c\n\n  x  \ny");
    size_t at = 0;
    for (token *line = e.tokenize()->child; line != nullptr; line = line->next) {
        EXPECT_EQ(line->start, at);
        for (token *t = line->child; t != nullptr; t = t->next) {
            EXPECT_EQ(t->start, at);
            at += t->len;
        }
    }
    EXPECT_EQ(at, e.engine.source->length);
}

TEST(LineTokenize, RangeInsideTheText)
{
    test_engine e("a\nb c\nd");
    // Start 2 and length 4 cover "b c\n". That gives one line and then the line after its newline.
    token *root = cvl_tokenize_range(&e.engine, 2, 4, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->start, 2u);
    EXPECT_EQ(root->len, 4u);
    EXPECT_EQ(root->child->type, 6);
    EXPECT_EQ(root->child->next->type, 38);
    token_destroy(root);
    // A range past the end is clipped to the text.
    root = cvl_tokenize_range(&e.engine, 6, 100, false);
    EXPECT_EQ(root->len, 1u);
    token_destroy(root);
}

TEST(LineTokenize, StopAtBlankEndsAfterTheFirstEmptyLine)
{
    test_engine e("Title: x\n\nmore\n");
    // With the last argument true, tokenizing stops after the empty line. Only the "Title: x" line
    // and that empty line come back, although "more" lies inside the range.
    token *root = cvl_tokenize_range(&e.engine, 0, e.engine.source->length, true);
    std::vector<int> types;
    for (token *line = root->child; line != nullptr; line = line->next)
        types.push_back(line->type);
    EXPECT_EQ(types, (std::vector<int>{29, 38}));
    token_destroy(root);
}

TEST(LineChain, BlankAndStrip)
{
    test_engine e("\t  \n\tx\n> y\n");
    token *line = e.tokenize()->child;
    // A chain of only tabs and spaces counts as blank, and so does no chain at all.
    EXPECT_TRUE(cvl_line_chain_is_blank(line->child));
    EXPECT_FALSE(cvl_line_chain_is_blank(line->next->child));
    EXPECT_TRUE(cvl_line_chain_is_blank(nullptr));

    // Stripping works in place on the line's child list: the tab goes, and the text and line end
    // remain.
    cvl_line_strip_indent(line->next);
    EXPECT_EQ(child_types(line->next), (std::vector<int>{219, 214}));

    token *quote = line->next->next;
    // Quote stripping also takes the source. Afterwards the first child reads "y", so the space
    // after ">" went along with the marker.
    cvl_line_strip_quote_marker(quote, e.source());
    EXPECT_EQ(child_types(quote), (std::vector<int>{219, 214}));
    EXPECT_EQ(text_of(e, quote->child), "y");
}

} // namespace
