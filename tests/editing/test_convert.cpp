// Paste, convert and header commands, as (text, selection) -> (text,
// selection); each is one undo step, and the convert and header commands
// need SMART_MULTI_SELECTION.
#include "editing/vx_convert.h"
#include "editing/vx_history.h"
#include "range_command_case.hpp"
#include "vx_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

const RangeCommandCase convert_cases[] = {
    {"bullets removed", vx_convert_to_plain_text, 0, "* a\n* b\n", {0, 8}, "a\nb\n", {4, 0}},
    {"an emphasised word and a negative number keep their first byte",
     vx_convert_to_plain_text,
     0,
     "*word* here\n-5 degrees\n- item\n-\n",
     {0, 32},
     "*word* here\n-5 degrees\nitem\n\n",
     {29, 0}},
    {"enumerators removed, not a lone number line",
     vx_convert_to_plain_text,
     0,
     "1. a\n12.\tb\n3.\n",
     {0, 0},
     "a\n12.\tb\n3.\n",
     {2, 0}},
    {"quote markers removed with the space after them",
     vx_convert_to_plain_text,
     0,
     "> a\n> > b\n> - c\n",
     {0, 16},
     "a\nb\n- c\n",
     {8, 0}},
    // The content keeps the indentation it had in the quote: a paragraph.
    {"quoted paragraph to bullets",
     vx_convert_to_bulleted_list,
     0,
     ">    x\n",
     {0, 0},
     "   * x\n",
     {7, 0}},
    {"quoted paragraph to ATX", vx_convert_to_atx, 0, ">    x\n", {0, 0}, "   # x\n", {7, 0}},
    {"bullets to numbers",
     vx_convert_to_enumerated_list,
     0,
     "* a\n* b\n* c\n",
     {2, 7},
     "1. a\n2. b\n3. c\n",
     {15, 0}},
    // Indented lines alone parse as a code block; the numbering looks past
    // the indentation they share.
    {"a tab-indented sub-list to numbers",
     vx_convert_to_enumerated_list,
     0,
     "- a\n\t- b\n\t- c\n",
     {4, 8},
     "- a\n\t1. b\n\t2. c\n",
     {16, 0}},
    {"four-space lines to numbers, a deeper line nested",
     vx_convert_to_enumerated_list,
     0,
     "    a\n        b\n\n    c\n",
     {0, 23},
     "    1. a\n        1. b\n\n    2. c\n",
     {32, 0}},
    {"blanks past the shared tab stop stay",
     vx_convert_to_enumerated_list,
     0,
     "\t  a\n\t  b\n",
     {0, 10},
     "\t  1. a\n\t  2. b\n",
     {16, 0}},
    {"lines to bullets, empty line stays",
     vx_convert_to_bulleted_list,
     SMART_CVL_PLUS_BULLET,
     "a\n\nb\n",
     {0, 5},
     "+ a\n\n+ b\n",
     {9, 0}},
    {"lines to a quote", vx_convert_to_blockquote, 0, "a\n\nb\n", {0, 5}, "> a\n\n> b\n", {9, 0}},
    {"fenced block",
     vx_convert_to_fenced_block,
     0,
     "x\na\nb",
     {2, 3},
     "x\n```\na\nb\n```\n\n",
     {15, 0}},
    {"ATX with the closing hash",
     vx_convert_to_atx,
     SMART_ENTER_HEADER_HASH,
     "Title\n\nNext\n",
     {0, 12},
     "# Title #\n\n# Next #\n",
     {20, 0}},
    {"ATX without it", vx_convert_to_atx, 0, "Title\n", {0, 0}, "# Title\n", {8, 0}},
    {"level 6 stays 6", vx_increase_atx_level, 0, "###### six\n", {0, 0}, "###### six\n", {0, 11}},
    {"level 1 stays 1", vx_decrease_atx_level, 0, "# one\n", {0, 0}, "# one\n", {0, 6}},
    {"closing run follows up",
     vx_increase_atx_level,
     0,
     "a\n## two ##\n",
     {3, 0},
     "a\n### two ###\n",
     {2, 12}},
    {"closing run follows down",
     vx_decrease_atx_level,
     0,
     "## two ##  \n# one #\n",
     {0, 20},
     "# two #  \n# one #\n",
     {0, 18}},
    {"a title ending in # has no closing run",
     vx_increase_atx_level,
     0,
     "# C#\n",
     {0, 0},
     "## C#\n",
     {0, 6}},
    {"seven hashes are title text",
     vx_increase_atx_level,
     0,
     "# T #######\n",
     {0, 0},
     "## T #######\n",
     {0, 13}},
    {"only ATX lines change",
     vx_increase_atx_level,
     0,
     "# a\nb\n#c\n",
     {0, 9},
     "## a\nb\n#c\n",
     {0, 10}},
};

INSTANTIATE_TEST_SUITE_P(Convert, RangeCommand, testing::ValuesIn(convert_cases));

using Paste = void (*)(Vexlo *, uint64_t, uint64_t, const DString *);

struct PasteCase {
    const char *what;
    Paste paste;
    uint64_t options;
    std::string pasted;
    std::string expected;
};

void PrintTo(const PasteCase &c, std::ostream *out)
{
    *out << c.what;
}

const PasteCase paste_cases[] = {
    {"bulleted list", vx_paste_as_bulleted_list, 0, "one\ntwo\n\nthree", "* one\n* two\n\n* three"},
    {"bulleted list with the minus bullet", vx_paste_as_bulleted_list, SMART_CVL_MINUS_BULLET,
     "one\ntwo\n", "- one\n- two\n"},
    {"enumerated list", vx_paste_as_enumerated_list, 0, "one\ntwo\nthree\n",
     "1. one\n2. two\n3. three\n"},
    {"four-space lines numbered", vx_paste_as_enumerated_list, 0, "    a\n    b",
     "    1. a\n    2. b"},
    {"tab-indented lines numbered by level", vx_paste_as_enumerated_list, 0,
     "\ta\n\t\tb\n\t\tc\n\td\n", "\t1. a\n\t\t1. b\n\t\t2. c\n\t2. d\n"},
    {"numbered lines get a number in front", vx_paste_as_bulleted_list, 0, "1. a\n- b\n",
     "* 1. a\n* b\n"},
    {"block quote", vx_paste_as_blockquote, 0, "a\n\nb\n", "> a\n\n> b\n"},
    {"indented code quoted whole", vx_paste_as_blockquote, 0, "a\n\n    b\n", "> a\n\n>     b\n"},
    {"table from CSV gets a separator row and a final line end", vx_paste_as_table, 0,
     "h1,h2\r\nd1,d2", "| h1\t| h2\t|  \n| --\t| --\t|  \n| d1\t| d2\t|  \n"},
    {"an empty header cell still gets a dash", vx_paste_as_table, 0, ",Q1,Q2\nSales,1,2\n",
     "| \t| Q1\t| Q2\t|  \n|-\t| --\t| --\t|  \n| Sales\t| 1\t| 2\t|  \n"},
    {"an empty middle cell still gets a dash", vx_paste_as_table, 0, "a,,b\n",
     "| a\t| \t| b\t|  \n| -\t|-\t| -\t|  \n"},
    {"table rows keep commas when the text holds tabs", vx_paste_as_table_rows, 0, "a,b\tc\n",
     "| a,b\t| c\t|  \n"},
};

class PasteCommand : public testing::TestWithParam<PasteCase>
{
};

TEST_P(PasteCommand, ReplacesTheRangeAsOneUndoStep)
{
    const PasteCase &c = GetParam();
    // The paste commands do not need SMART_MULTI_SELECTION.
    Context ctx = make_context("[sel]", SMART_RECORD_HISTORY | c.options);
    DString *pasted = d_string_new(c.pasted.c_str());
    c.paste(ctx.get(), 1, 3, pasted);
    EXPECT_EQ(std::string(pasted->text, pasted->length), c.pasted); // not changed
    d_string_free(pasted, true);
    EXPECT_EQ(text_of(ctx.get()), "[" + c.expected + "]");
    EXPECT_EQ(vx_last_selected_range(ctx.get()), (range{1 + c.expected.size(), 0}));
    ASSERT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "[sel]");
}

INSTANTIATE_TEST_SUITE_P(Commands, PasteCommand, testing::ValuesIn(paste_cases));

TEST(Paste, PastLocationClearsTheLastRanges)
{
    Context ctx = make_context("abc", kCommands);
    DString *pasted = d_string_new("x");
    vx_paste_as_blockquote(ctx.get(), 4, 0, pasted);
    d_string_free(pasted, true);
    EXPECT_EQ(text_of(ctx.get()), "abc");
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
}

TEST(Convert, TypingHandlersDoNotRewriteACommand)
{
    // Smart Return would continue the list if it saw the quote's line end.
    Context ctx = make_context("- a\n", kCommands | SMART_ENTER | SMART_ENTER_LIST | SMART_PAIRS);
    DString *pasted = d_string_new("\n");
    vx_paste_as_blockquote(ctx.get(), 3, 0, pasted);
    d_string_free(pasted, true);
    EXPECT_EQ(text_of(ctx.get()), "- a\n\n");
    EXPECT_EQ(vx_get_options(ctx.get()) & SMART_ENTER, SMART_ENTER);
}

// A bullet put before a line never makes it a rule ("* **"): the line gets
// "+" and stays an item of the one list.
TEST(Convert, BulletsNeverMakeALineARule)
{
    const struct {
        bool paste;
        uint64_t options;
        std::string in, out;
    } rows[] = {
        {false, 0, "Ratings\n**\n", "* Ratings\n+ **\n"},
        {false, 0, "**\nb\n", "+ **\n+ b\n"}, // the first item's bullet is the list's
        {false, SMART_CVL_MINUS_BULLET, "Mon\n- --\n", "- Mon\n+ --\n"},
        {true, 0, "Ratings\n**\n", "* Ratings\n+ **\n"},
        {true, SMART_CVL_MINUS_BULLET, "a\n-- -\n", "- a\n+ -- -\n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.paste ? "" : r.in, kCommands | r.options);
        if (r.paste) {
            DString *pasted = d_string_new(r.in.c_str());
            vx_paste_as_bulleted_list(ctx.get(), 0, 0, pasted);
            d_string_free(pasted, true);
        } else {
            vx_convert_to_bulleted_list(ctx.get(), 0, r.in.size());
        }
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.in;
        // One list with an item for every line.
        const std::string page = page_of(out, ctx->cvl_extensions);
        EXPECT_EQ(page.find("<ul>"), page.rfind("<ul>")) << page;
        size_t items = 0;
        for (size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1))
            items++;
        EXPECT_EQ(items, static_cast<size_t>(std::count(out.begin(), out.end(), '\n'))) << page;
    }
}

// Cells come only from tabs and commas: a "|" of the pasted text is cell
// text, escaped once (an escaped one stays as it is), and the separator row
// has a cell for every header cell.
TEST(Paste, PipesInTheTextStayInTheirCells)
{
    const struct {
        std::string pasted, out, page;
    } rows[] = {
        {"cmd,what\nls | wc,count lines\n",
         "| cmd\t| what\t|  \n| ---\t| ----\t|  \n| ls \\| wc\t| count lines\t|  \n",
         "<table><colgroup><col/><col/></colgroup><thead><tr><th>cmd</th><th>what</th></tr>"
         "</thead><tbody><tr><td>ls|wc</td><td>countlines</td></tr></tbody></table>"},
        {"a|b,c\nd,e\n", "| a\\|b\t| c\t|  \n| ----\t| -\t|  \n| d\t| e\t|  \n",
         "<table><colgroup><col/><col/></colgroup><thead><tr><th>a|b</th><th>c</th></tr>"
         "</thead><tbody><tr><td>d</td><td>e</td></tr></tbody></table>"},
        {"a\\|b\t\\\\|c\n|\te|\n",
         "| a\\|b\t| \\\\\\|c\t|  \n| ----\t| -----\t|  \n| \\|\t| e\\|\t|  \n",
         "<table><colgroup><col/><col/></colgroup><thead><tr><th>a|b</th><th>\\|c</th></tr>"
         "</thead><tbody><tr><td>|</td><td>e|</td></tr></tbody></table>"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context("", kCommands);
        DString *pasted = d_string_new(r.pasted.c_str());
        vx_paste_as_table(ctx.get(), 0, 0, pasted);
        d_string_free(pasted, true);
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.pasted;
        EXPECT_EQ(page_of(out, ctx->cvl_extensions), r.page) << r.pasted;
    }
}

// A line's own trailing "#" would read as the header's closing run and
// leave the page: the header gets a closing run of its own to keep them. A
// line of marks alone would make no header: its first mark is escaped.
TEST(Convert, AtxKeepsTheHashesALineEndsIn)
{
    const struct {
        uint64_t options;
        std::string in, out, page;
    } rows[] = {
        {0, "Tickets #\n#\n", "# Tickets # #\n# \\#\n",
         "<h1id=\"tickets\">Tickets#</h1><h1id=\"\">#</h1>"},
        {0, "a ##  \n  ##\n", "# a ##   #\n  # \\##\n", "<h1id=\"a\">a##</h1><h1id=\"\">##</h1>"},
        {SMART_ENTER_HEADER_HASH, "# #\n", "# \\# # #\n", "<h1id=\"\">##</h1>"},
        {0, "# #\n", "# \\# # #\n", "<h1id=\"\">##</h1>"},
        {0, "# # #\n", "# \\# # # #\n", "<h1id=\"\">###</h1>"},
        {0, "#\t#\n", "# \\#\t# #\n", "<h1id=\"\">##</h1>"},
        // a no-break space is a blank before a closing run and after one
        {0, "a\xC2\xA0#\n", "# a\xC2\xA0# #\n", "<h1id=\"a\xC2\xA0\">a\xC2\xA0#</h1>"},
        {0, "#\xC2\xA0#\n", "# \\#\xC2\xA0# #\n", "<h1id=\"\xC2\xA0\">#\xC2\xA0#</h1>"},
        {0, "a #\xC2\xA0\n", "# a #\xC2\xA0 #\n", "<h1id=\"a\xC2\xA0\">a#\xC2\xA0</h1>"},
        {SMART_ENTER_HEADER_HASH, "Tickets #\n", "# Tickets # #\n",
         "<h1id=\"tickets\">Tickets#</h1>"},
        // no closing run to lose: a word's "#", seven of them, an escaped one
        {0, "Learn C#\n", "# Learn C#\n", "<h1id=\"learnc\">LearnC#</h1>"},
        {0, "x #######\n", "# x #######\n", "<h1id=\"x\">x#######</h1>"},
        {0, "a \\#\n", "# a \\#\n", "<h1id=\"a\">a#</h1>"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands | r.options);
        vx_convert_to_atx(ctx.get(), 0, static_cast<uint64_t>(-1));
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.in;
        EXPECT_EQ(page_of(out, ctx->cvl_extensions), r.page) << r.in;
    }
}

// The lines may hold a backquote fence of their own (an unquoted code
// block): the block's fences are longer, so the lines stay code on the page.
// Backquotes that make no fence line leave the fences at three.
TEST(Convert, FencedBlockFencesOutrunTheFencesInside)
{
    const struct {
        std::string in, out;
    } rows[] = {
        {"```\n# x *y*\n```\n", "````\n```\n# x *y*\n```\n````\n\n"},
        {"> ```\n> # x\n> ```\n", "````\n```\n# x\n```\n````\n\n"},
        {"````js\n```\n# x\n````", "`````\n````js\n```\n# x\n````\n`````\n\n"},
        {"  ```\r\n# x", "````\n  ```\r\n# x\n````\n\n"},
        {"a ```b``` c\n```a`\n~~~~\n    ````\n",
         "```\na ```b``` c\n```a`\n~~~~\n    ````\n```\n\n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        vx_convert_to_fenced_block(ctx.get(), 0, static_cast<uint64_t>(-1));
        EXPECT_EQ(text_of(ctx.get()), r.out) << r.in;
        const std::string page = page_of(r.out, ctx->cvl_extensions);
        EXPECT_EQ(page.find("<pre"), page.rfind("<pre")) << page; // one code block
        EXPECT_EQ(page.find("<h1"), std::string::npos) << page;
    }
}

// The HTML of a text without the white space between its tags, and without
// its quote tags unless asked for.
std::string blocks_of(const std::string &text, bool quotes)
{
    char *html = cvl_text_convert(text.c_str(), EXT_SNIPPET, OUT_HTML, 0);
    std::string out;
    for (const char *c = html; *c; c++) {
        const char *next = c;
        while (isspace(static_cast<unsigned char>(*next)))
            next++;
        if (next > c && (out.empty() || out.back() == '>') && (*next == '<' || *next == '\0'))
            c = next - 1;
        else
            out.push_back(*c);
    }
    free(html);
    if (!quotes)
        for (const std::string tag : {"<blockquote>", "</blockquote>"})
            for (size_t at; (at = out.find(tag)) != std::string::npos;)
                out.erase(at, tag.size());
    return out;
}

// The marker's space after the last ">", like the spaces before its first,
// is the quote's, not its content's: unquoted lines read as the quote's
// content did, and quoted lines become a quote of what they read as.
TEST(Convert, QuoteMarkersTakeTheirSpace)
{
    const struct {
        Command command;
        std::string in, out;
    } rows[] = {
        {vx_convert_to_plain_text, ">    x\n", "   x\n"},
        {vx_convert_to_plain_text, ">     code\n", "    code\n"},
        {vx_convert_to_plain_text, "> > x\n> >     y\n", "x\n    y\n"},
        {vx_convert_to_plain_text, "  >   x\n", "  x\n"},
        {vx_convert_to_plain_text, " >    x\n", "   x\n"},
        {vx_convert_to_plain_text, "   >   x\n", "  x\n"},
        // a tab or a no-break space after the marker is the content's
        {vx_convert_to_plain_text, ">\tcode\n", "\tcode\n"},
        {vx_convert_to_plain_text, ">\xC2\xA0   x\n", "\xC2\xA0   x\n"},
        {vx_convert_to_blockquote, "    code\n", ">     code\n"},
        {vx_convert_to_blockquote, "a\n    b\n", "> a\n>     b\n"},
        {vx_convert_to_blockquote, ">     code\n", ">     code\n"},
        {vx_convert_to_blockquote, "\tcode\n", "> \tcode\n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        r.command(ctx.get(), 0, r.in.size());
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.in;
        const bool quote = r.command == vx_convert_to_blockquote;
        const std::string content = blocks_of(r.in, false);
        EXPECT_EQ(blocks_of(out, quote),
                  quote ? "<blockquote>" + content + "</blockquote>" : content)
            << r.in;
    }
}

// A marker taken off can leave a line empty between a lone CR and an LF,
// which would pair into one line end: the line stays, with a CR of its own,
// also when that CR is the one just before the range's lines.
TEST(Convert, LineLeftEmptyAfterALoneCrStays)
{
    const struct {
        int kind;
        std::string in;
        range selection;
        std::string out;
    } rows[] = {
        {VX_CONVERT_PLAIN, "> a\r>\n> b\n", {0, 10}, "a\r\r\nb\n"},
        {VX_CONVERT_PLAIN, "a\r-\nb", {0, 5}, "a\r\r\nb"},
        {VX_CONVERT_BLOCKQUOTE, "a\r-\nb", {0, 5}, "> a\r\r\n> b"},
        {VX_CONVERT_BULLETED, "a\r-\nb", {0, 5}, "* a\r\r\n* b"},
        {VX_CONVERT_ENUMERATED, "a\r-\nb", {0, 5}, "1. a\r\r\n2. b"},
        {VX_CONVERT_FENCED, "a\r-\nb", {0, 5}, "```\na\r\r\nb\n```\n\n"},
        {VX_CONVERT_ATX, "a\r-\nb", {0, 5}, "# a\r\r\n# b"},
        {VX_CONVERT_BULLETED, "- a\r- \n- b", {0, 11}, "* a\r\r\n* b"},
        // the caret on the middle line: the lone CR is outside the range
        {VX_CONVERT_PLAIN, "a\r-\nb", {2, 0}, "a\r\r\nb"},
        {VX_CONVERT_BULLETED, "a\r-\nb", {3, 0}, "a\r\r\nb"},
        {VX_CONVERT_ATX, "a\r-\nb", {2, 0}, "a\r\r\nb"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        vx_convert_range(ctx.get(), r.selection.location, r.selection.length, r.kind);
        EXPECT_EQ(text_of(ctx.get()), r.out) << r.kind << " " << r.in;
    }
}

TEST(Convert, StringTransforms)
{
    const struct {
        void (*transform)(DString *);
        std::string in, out;
    } cases[] = {
        {vx_normalize_line_ends, "a\r\nb\rc\n", "a\nb\nc\n"},
        {vx_strip_list_markers, "  - a\n\t3.  b\n> - c\n", "  a\n\tb\n> - c\n"},
        // A number before a line feed is no enumerator; before the end it is.
        {vx_strip_list_markers, "1.\n2.", "1.\n"},
        {vx_strip_quote_markers, "   > a\n >> b\n>\t>c\n", "a\nb\n\t>c\n"},
        // A ">" after four spaces or more is text, not a marker.
        {vx_strip_quote_markers, "> a\n    > x\n      > y", "a\n    > x\n      > y"},
        {vx_strip_block_markers, "- > a\n", "a\n"},
    };
    for (const auto &c : cases) {
        DString *s = d_string_new(c.in.c_str());
        c.transform(s);
        EXPECT_EQ(std::string(s->text, s->length), c.out) << c.in;
        d_string_free(s, true);
    }
}

TEST(Convert, LineTransformsNeedAContextAndAText)
{
    Context ctx = make_context("", 0);
    for (auto transform :
         {vx_lines_to_bullets, vx_lines_to_numbers, vx_quote_lines, vx_lines_to_atx}) {
        DString *s = d_string_new("a\n");
        transform(nullptr, s);
        EXPECT_STREQ(s->text, "a\n");
        transform(ctx.get(), nullptr);
        d_string_free(s, true);
    }
}

// Under change tracking the selection is what the replace put in: nothing
// when the gate refuses the lines, the whole tracked change when it is made.
TEST(Convert, HeaderLevelSelectionUnderChangeTracking)
{
    const uint64_t tracking = kCommands | SMART_TRACK_CHANGES;
    for (Command change : {vx_increase_atx_level, vx_decrease_atx_level}) {
        Context refused = make_context("{--x\n## a--}", tracking); // the header is struck out
        change(refused.get(), 5, 0);
        EXPECT_EQ(text_of(refused.get()), "{--x\n## a--}");
        EXPECT_EQ(vx_last_selected_range(refused.get()), no_range);
    }
    // nothing to change: nothing is marked as changed
    Context level_one = make_context("# Head\nbody\n", tracking);
    vx_decrease_atx_level(level_one.get(), 0, 0);
    EXPECT_EQ(text_of(level_one.get()), "# Head\nbody\n");
    Context tracked = make_context("## \xC3\xA9\n", tracking);
    vx_increase_atx_level(tracked.get(), 0, 0);
    const std::string text = text_of(tracked.get());
    ASSERT_EQ(text.rfind("{~~## \xC3\xA9\n~>### \xC3\xA9\n~~}", 0), 0u) << text;
    EXPECT_EQ(vx_last_selected_range(tracked.get()), (range{0, text.size()}));
}

// A "#" line inside fenced or indented code or an HTML block is a comment or
// markup, not a header: the header commands leave it, also when the range
// starts inside the block; the string changes read the string the same way.
TEST(Convert, HeaderLevelsLeaveCodeAndHtml)
{
    const struct {
        Command change;
        std::string in;
        range selection;
        std::string out;
    } rows[] = {
        {vx_decrease_atx_level,
         "## Install\n\n```bash\n## build and test\nmake check\n```\n",
         {0, 53},
         "# Install\n\n```bash\n## build and test\nmake check\n```\n"},
        {vx_increase_atx_level,
         "```sh\n# install deps\n```\n# Title\n",
         {0, 33},
         "```sh\n# install deps\n```\n## Title\n"},
        {vx_increase_atx_level,
         "<div>\n# not a header\n</div>\n\n# Head\n",
         {0, 36},
         "<div>\n# not a header\n</div>\n\n## Head\n"},
        {vx_increase_atx_level, "<!--\n# x\n-->\n# y\n", {0, 17}, "<!--\n# x\n-->\n## y\n"},
        {vx_increase_atx_level, "````\n```\n# x\n````\n# y", {0, 21}, "````\n```\n# x\n````\n## y"},
        {vx_increase_atx_level, "```\n# x\n", {0, 8}, "```\n# x\n"}, // open to the end
        {vx_increase_atx_level, "- a\n\n      code\n# x\n", {0, 20}, "- a\n\n      code\n## x\n"},
        // from inside the fence: its lines stay, the header after it changes
        {vx_increase_atx_level, "```\n# a\n# b\n```\n# c\n", {8, 10}, "```\n# a\n# b\n```\n## c\n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        r.change(ctx.get(), r.selection.location, r.selection.length);
        EXPECT_EQ(text_of(ctx.get()), r.out) << r.in;
        if (r.selection.location != 0 || r.selection.length != r.in.size()) continue;
        DString *s = d_string_new(r.in.c_str());
        (r.change == vx_increase_atx_level ? vx_increase_atx_in_string
                                           : vx_decrease_atx_in_string)(ctx.get(), s);
        EXPECT_EQ(std::string(s->text, s->length), r.out) << r.in;
        d_string_free(s, true);
    }
}

// The header level change on a whole string: every ATX line outside code
// and HTML blocks, whatever the options, with its closing run kept as long
// as the opening one.
TEST(Convert, HeaderLevelsInAString)
{
    const struct {
        void (*change)(const Vexlo *, DString *);
        std::string in, out;
    } cases[] = {
        {vx_increase_atx_in_string, "# a\nb\n##### five #\n###### six ######\n#c\n",
         "## a\nb\n###### five ######\n###### six ######\n#c\n"},
        {vx_increase_atx_in_string, "## C# ##\t\r\n# x", "### C# ###\t\r\n## x"},
        {vx_decrease_atx_in_string, "###### T ########\n# #######\n",
         "##### T ########\n# #######\n"},
        {vx_decrease_atx_in_string, "# one #\n### three ###  \nplain #\n",
         "# one #\n## three ##  \nplain #\n"},
        {vx_decrease_atx_in_string, "", ""},
    };
    Context ctx = make_context("", 0);
    for (const auto &c : cases) {
        DString *s = d_string_new(c.in.c_str());
        c.change(ctx.get(), s);
        EXPECT_EQ(std::string(s->text, s->length), c.out) << c.in;
        d_string_free(s, true);
    }
    vx_increase_atx_in_string(ctx.get(), nullptr);
}

} // namespace
