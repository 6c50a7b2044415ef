// The clean-up commands: lists, reflow, metadata, tables, typography and
// entities, each checked as (text, selection) -> (text, selection), as one
// undo step, and inert without SMART_MULTI_SELECTION.
#include "editing/vx_cleanup.h"
#include "editing/vx_critic.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "markup/api.h"
#include "range_command_case.hpp"
#include "vx_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::string_literals;

const RangeCommandCase cases[] = {
    {"enumerated list renumbered",
     vx_cleanup_lists,
     0,
     "3. a\n3. b\n7. c\n",
     {8, 1},
     "1. a\n2. b\n3. c\n",
     {8, 1}},
    {"shorter markers move the selection",
     vx_cleanup_lists,
     0,
     "10. a\n10. b\n",
     {9, 1},
     "1. a\n2. b\n",
     {7, 1}},
    {"a nested list starts again at 1",
     vx_cleanup_lists,
     0,
     "1. a\n\t5. b\n\t5. c\n2. d\n",
     {0, 0},
     "1. a\n\t1. b\n\t2. c\n2. d\n",
     {0, 0}},
    {"bullets take the first item's",
     vx_cleanup_lists,
     0,
     "- a\n+ b\n* c\n",
     {0, 11},
     "- a\n- b\n- c\n",
     {0, 11}},
    {"items indented by one space",
     vx_cleanup_lists,
     0,
     " 3. a\n 3. b\n",
     {0, 0},
     " 1. a\n 2. b\n",
     {0, 0}},
    {"bullets indented by one space",
     vx_cleanup_lists,
     0,
     " - a\n + b\n",
     {0, 0},
     " - a\n - b\n",
     {0, 0}},
    // The item's marker comes first inside the nested list it starts with.
    {"an item that starts with a nested list",
     vx_cleanup_lists,
     0,
     "1. a\n5. 5. b\n",
     {0, 0},
     "1. a\n2. 1. b\n",
     {0, 0}},
    {"an empty nested item keeps the item's marker",
     vx_cleanup_lists,
     0,
     "10. \n10. 10. \n",
     {0, 0},
     "1. \n2. 1. \n",
     {0, 0}},
    // Each level's block starts at the line, before the markers changed.
    {"three levels on one line",
     vx_cleanup_lists,
     0,
     "10. 10. 10. a\n",
     {0, 0},
     "1. 1. 1. a\n",
     {0, 0}},
    // Likewise inside the block quote or fenced code block an item starts with.
    {"an item that starts with a block quote",
     vx_cleanup_lists,
     0,
     "3. b\n\n3.\t>\n",
     {0, 0},
     "1. b\n\n2.\t>\n",
     {0, 0}},
    {"an item that starts with a fenced code block",
     vx_cleanup_lists,
     0,
     "1. x\n3. ```\nx\n",
     {0, 0},
     "1. x\n2. ```\nx\n",
     {0, 0}},
    {"bullet of an item that starts with a fenced code block",
     vx_cleanup_lists,
     0,
     "- a\n+ ```\nx\n",
     {0, 0},
     "- a\n- ```\nx\n",
     {0, 0}},
    {"bullet of an item that starts with a nested list",
     vx_cleanup_lists,
     0,
     "- a\n+ * b\n",
     {0, 0},
     "- a\n- * b\n",
     {0, 0}},
    {"toggle bullets to numbers",
     vx_toggle_list_type,
     0,
     "* a\n* b\n* c\n",
     {0, 12},
     "1. a\n2. b\n3. c\n",
     {0, 15}},
    {"toggle numbers to the configured bullet",
     vx_toggle_list_type,
     SMART_CVL_MINUS_BULLET,
     "1. a\n2. b\n3. c\n",
     {4, 0},
     "- a\n- b\n- c\n",
     {3, 0}},
    // Toggling prefers "+" when both bullet options are set, unlike the
    // paste and convert commands.
    {"toggle numbers with both bullet options",
     vx_toggle_list_type,
     SMART_CVL_MINUS_BULLET | SMART_CVL_PLUS_BULLET,
     "1. a\n2. b\n",
     {0, 0},
     "+ a\n+ b\n",
     {0, 0}},
    {"toggle a loose numbered list",
     vx_toggle_list_type,
     0,
     "1. a\n\n2. b\n",
     {0, 0},
     "* a\n\n* b\n",
     {0, 0}},
    {"one space after markers",
     vx_list_indent_to_spaces,
     0,
     "*   a\n*\tb\n",
     {0, 0},
     "* a\n* b\n",
     {0, 0}},
    // A selection that starts in the blanks after a marker gains no text.
    {"selection starting in the changed blanks",
     vx_list_indent_to_spaces,
     0,
     "3. \tab\n",
     {3, 2},
     "1. ab\n",
     {3, 1}},
    {"selection ending in the changed blanks",
     vx_list_indent_to_spaces,
     0,
     "1.  \tab\n",
     {0, 4},
     "1. ab\n",
     {0, 3}},
    {"one tab after markers",
     vx_list_indent_to_tabs,
     0,
     "* a\n*    b\n",
     {0, 0},
     "*\ta\n*\tb\n",
     {0, 0}},
    {"paragraph of three lines becomes one",
     vx_cleanup_paragraphs,
     0,
     "one\ntwo\nthree\n",
     {0, 0},
     "one two three\n",
     {0, 0}},
    {"hard breaks and sentence spacing kept",
     vx_cleanup_paragraphs,
     0,
     "one  \ntwo\\\nthree.  four\nfive\n",
     {0, 0},
     "one  \ntwo\\\nthree.  four five\n",
     {0, 0}},
    // The paragraph's last line end stays the end of its final hard break.
    {"a final hard break kept",
     vx_cleanup_paragraphs,
     0,
     "a\nb  \n\nc  \n",
     {0, 0},
     "a b  \n\nc  \n",
     {0, 0}},
    {"a final hard break kept with CR LF",
     vx_cleanup_paragraphs,
     0,
     "a\nb  \r\n",
     {0, 0},
     "a b  \r\n",
     {0, 0}},
    {"a final escaped break kept", vx_cleanup_paragraphs, 0, "a\nb\\\n", {0, 0}, "a b\\\n", {0, 0}},
    {"a final hard break in a definition kept",
     vx_cleanup_paragraphs,
     0,
     ": def\nx  \n",
     {0, 0},
     ": def x  \n",
     {0, 0}},
    {"a final hard break kept by the full clean-up",
     vx_cleanup_full,
     0,
     "a\nb  \n",
     {0, 0},
     "a b  \n",
     {0, 0}},
    {"three spaces end as two", vx_cleanup_paragraphs, 0, "a   b\nc\n", {0, 0}, "a  b c\n", {0, 0}},
    {"two, four and five spaces end as one",
     vx_cleanup_paragraphs,
     0,
     "a  b    c     d\n",
     {0, 0},
     "a b c d\n",
     {0, 0}},
    {"CRLF kept", vx_cleanup_paragraphs, 0, "one\r\ntwo\r\n", {0, 0}, "one two\r\n", {0, 0}},
    // Each CR LF joined into a space before a selection end moves it back by
    // one: the selection keeps the text it has in LF text.
    {"CRLF selection keeps its text",
     vx_cleanup_paragraphs,
     0,
     "a\r\nb\r\nc\r\nd",
     {6, 4},
     "a b c d",
     {4, 3}},
    {"CRLF selection keeps its line end",
     vx_cleanup_paragraphs,
     0,
     "a\r\nb\r\n\r\nc",
     {0, 6},
     "a b\r\n\r\nc",
     {0, 5}},
    // Blanks the reflow collapses and markers it drops move an end inside
    // the paragraph back with them.
    {"selection kept over collapsed blanks",
     vx_cleanup_paragraphs,
     0,
     "aaa \nbbb ccc\n",
     {9, 3},
     "aaa bbb ccc\n",
     {8, 3}},
    {"caret kept before the paragraph's end",
     vx_cleanup_paragraphs,
     0,
     "aaa \nbbb\n\nnext\n",
     {8, 0},
     "aaa bbb\n\nnext\n",
     {7, 0}},
    {"selection kept over dropped quote markers",
     vx_cleanup_paragraphs,
     0,
     "> aaa\n> bbb\n",
     {8, 3},
     "> aaa bbb\n",
     {6, 3}},
    {"CRLF selection kept by the full clean-up",
     vx_cleanup_full,
     0,
     "- x\r\n\r\na\r\nb\r\nc\r\nd",
     {13, 4},
     "- x\r\n\r\na b c d",
     {11, 3}},
    // A paragraph's own indentation places it in its list: the last nested
    // item stays nested, a continuation paragraph stays in its item.
    {"indentation of a nested last item kept",
     vx_cleanup_paragraphs,
     0,
     "- a\n    - b\n    - c\n",
     {0, 0},
     "- a\n    - b\n    - c\n",
     {0, 0}},
    {"indentation of a continuation paragraph kept",
     vx_cleanup_paragraphs,
     0,
     "- a\n\n    para\n    more\n",
     {0, 0},
     "- a\n\n    para more\n",
     {0, 0}},
    // After a kept break the next line's indentation keeps it in the
    // paragraph: collapsed, "- b" would start a list.
    {"indentation after a hard break kept",
     vx_cleanup_paragraphs,
     0,
     "a  \n    - b\nc\n",
     {0, 0},
     "a  \n    - b c\n",
     {0, 0}},
    {"indentation after an escaped break kept",
     vx_cleanup_paragraphs,
     0,
     "a\\\n    # b\n",
     {0, 0},
     "a\\\n    # b\n",
     {0, 0}},
    // Joined, the text's first paragraph would read as a metadata block and
    // leave the page: its first line keeps its line end.
    {"first paragraph kept from turning into metadata",
     vx_cleanup_paragraphs,
     0,
     "Meeting notes\nAttendees: Ann, Bob\nand Cy\n\nWe met.\n",
     {0, 0},
     "Meeting notes\nAttendees: Ann, Bob and Cy\n\nWe met.\n",
     {0, 0}},
    // A definition without a term holds the blank line after it, which
    // parts it from the next paragraph.
    {"blank line a paragraph holds kept",
     vx_cleanup_paragraphs,
     0,
     ": y\nw\n\nz\n",
     {0, 0},
     ": y w\n\nz\n",
     {0, 0}},
    {"the marker's letters are the user's text",
     vx_cleanup_paragraphs,
     0,
     "CVL-MARKER and CVL-SENTENCE-MARKER\nnext CVL-ESCAPE-MARKER\n",
     {0, 0},
     "CVL-MARKER and CVL-SENTENCE-MARKER next CVL-ESCAPE-MARKER\n",
     {0, 0}},
    {"control bytes in the paragraph survive",
     vx_cleanup_paragraphs,
     0,
     "a\x01H\x01 b\nc\x02S\x02\n",
     {0, 0},
     "a\x01H\x01 b c\x02S\x02\n",
     {0, 0}},
    // "-\t|" would start a list item and end the table.
    {"a first cell of a lone list marker keeps its pipe",
     vx_cleanup_tables,
     0,
     "a|b\n-|-\n*|x\n",
     {0, 0},
     "a\t| b  \n-| -  \n*| x  \n",
     {0, 0}},
    {"metadata aligned",
     vx_cleanup_metadata,
     0,
     "Title  :   My Note\nAuthor: Me\n\nBody\n",
     {0, 0},
     "Title:\tMy Note  \nAuthor:\tMe  \n\nBody\n",
     {0, 0}},
    {"a backslash keeps its line break in metadata",
     vx_cleanup_metadata,
     0,
     "Title: a\\\n  more\n\nBody\n",
     {0, 0},
     "Title:\ta\\\n\tmore  \n\nBody\n",
     {0, 0}},
    {"a continuation line with a colon is no key line",
     vx_cleanup_metadata,
     0,
     "Title: x\n  more: y\n\nBody\n",
     {0, 0},
     "Title:\tx  \n\tmore: y  \n\nBody\n",
     {0, 0}},
    {"an address is no key line",
     vx_cleanup_metadata,
     0,
     "Source: the article at\nhttps://example.com/a\n\nBody\n",
     {0, 0},
     "Source:\tthe article at  \n\thttps://example.com/a  \n\nBody\n",
     {0, 0}},
    {"metadata with CR LF line ends keeps them whole",
     vx_cleanup_metadata,
     0,
     "Title  :   My Note\r\nAuthor: Me \r\n\r\nBody\r\n",
     {0, 0},
     "Title:\tMy Note  \r\nAuthor:\tMe  \r\n\r\nBody\r\n",
     {0, 0}},
    {"metadata with lone CR line ends",
     vx_cleanup_metadata,
     0,
     "Title:  a\rAuthor  :   b\r\rBody\r",
     {0, 0},
     "Title:\ta\rAuthor:\tb\r\rBody\r",
     {0, 0}},
    {"metadata fences with lone CR line ends",
     vx_cleanup_metadata,
     0,
     "---\rTitle:  a\r---\r\rBody\r",
     {0, 0},
     "---\rTitle:\ta\r---\r\rBody\r",
     {0, 0}},
    {"metadata that ends the text",
     vx_cleanup_metadata,
     0,
     "Title :  x\n",
     {0, 0},
     "Title:\tx  \n",
     {0, 0}},
    {"metadata fences stay fences",
     vx_cleanup_metadata,
     0,
     "---\nTitle :  x\n  more\n---\n\nBody\n",
     {0, 0},
     "---\nTitle:\tx  \n\tmore  \n---\n\nBody\n",
     {0, 0}},
    {"two-dash fences stay fences",
     vx_cleanup_metadata,
     0,
     "--\nTitle :  x\n\nBody\n",
     {0, 0},
     "--\nTitle:\tx  \n\nBody\n",
     {0, 0}},
    {"a two-dash closing fence stays one",
     vx_cleanup_metadata,
     0,
     "---\nTitle: a\n--\nBody text\n",
     {0, 0},
     "---\nTitle:\ta  \n--\nBody text\n",
     {0, 0}},
    {"paragraphs inside quotes and list items",
     vx_cleanup_paragraphs,
     0,
     "> a\n> b\n\n* c\nd\n",
     {0, 16},
     "> a b\n\n* c d\n",
     {0, 13}},
    // Every marker of a nested quote goes from the joined lines, however
    // it is spaced, so the words stay in the quote at its depth.
    {"a nested quote written with spaces",
     vx_cleanup_paragraphs,
     0,
     "> > a\n> > b\n",
     {0, 0},
     "> > a b\n",
     {0, 0}},
    {"three quote levels",
     vx_cleanup_paragraphs,
     0,
     "> > > a\n> > > b\n",
     {0, 0},
     "> > > a b\n",
     {0, 0}},
    {"quote markers two spaces apart",
     vx_cleanup_paragraphs,
     0,
     ">  > a\n>  > b\n",
     {0, 0},
     ">  > a b\n",
     {0, 0}},
    // A paragraph keeps the markers and indentation that place it in its
    // containers, before its first line and in the blank lines after it.
    {"a later paragraph of an item in a quote",
     vx_cleanup_paragraphs,
     0,
     "> 1. a\n>\n>     b\n>\n> 2. c\n",
     {0, 0},
     "> 1. a\n>\n>     b\n>\n> 2. c\n",
     {0, 0}},
    {"a nested item in a quote",
     vx_cleanup_paragraphs,
     0,
     "> - a\n>     - b\n>\n> c\n",
     {0, 0},
     "> - a\n>     - b\n>\n> c\n",
     {0, 0}},
    {"a quoted blank line after a paragraph",
     vx_cleanup_paragraphs,
     0,
     "> : b\n>\n> c\n",
     {0, 0},
     "> : b\n>\n> c\n",
     {0, 0}},
    // The markers of a quote in a list item go from its joined lines.
    {"a quote in a list item",
     vx_cleanup_paragraphs,
     0,
     "1. > a\n    > b\n",
     {0, 0},
     "1. > a b\n",
     {0, 0}},
    {"table with escaped and spanning pipes",
     vx_cleanup_tables,
     0,
     "| a|b |\n|--|--|\n| c\\|d||\n",
     {0, 0},
     "| a\t| b\t|  \n| --\t| --\t|  \n| c\\|d\t\t||  \n",
     {0, 0}},
    {"table with CR LF line ends keeps them whole",
     vx_cleanup_tables,
     0,
     "| a|b |\r\n|--|--|\r\n",
     {0, 0},
     "| a\t| b\t|  \r\n| --\t| --\t|  \r\n",
     {0, 0}},
    {"typography to ASCII",
     vx_cleanup_smart_typography,
     0,
     "\xE2\x80\x9Cword\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99 wait\xE2\x80\xA6 a\xE2\x80\x94"
     "b c\xE2\x80\x93"
     "d\n",
     {0, 0},
     "\"word\" 'x' wait... a---b c--d\n",
     {0, 0}},
    // The selection keeps its offsets; where they now fall inside a
    // character it takes the whole character.
    {"selection widened to whole characters",
     vx_cleanup_smart_typography,
     0,
     "a \xE2\x80\x93 b \xC3\xA9\xC3\xA9\n",
     {10, 2},
     "a -- b \xC3\xA9\xC3\xA9\n",
     {9, 3}},
    {"typography only on the lines of the range",
     vx_cleanup_smart_typography,
     0,
     "\xE2\x80\xA6\n\xE2\x80\xA6\n",
     {0, 1},
     "...\n\xE2\x80\xA6\n",
     {0, 1}},
    {"numeric entities to ASCII",
     vx_cleanup_html_entities,
     0,
     "&#8220;hi&#8221; &#8216;x&#8217; &#8230; &#8212; &#8211; &#169;\n",
     {0, 0},
     "\"hi\" 'x' ... --- -- &#169;\n",
     {0, 0}},
    {"all steps in turn",
     vx_cleanup_full,
     0,
     "1. a\n1. b\n\nsome\ntext &#8230;\n",
     {0, 28},
     "1. a\n2. b\n\nsome text ...\n",
     {0, 25}},
};

INSTANTIATE_TEST_SUITE_P(Cleanup, RangeCommand, testing::ValuesIn(cases));

TEST(Cleanup, ToggleRoundTrips)
{
    Context ctx = make_context("* a\n* b\n* c\n", kCommands);
    vx_toggle_list_type(ctx.get(), 0, 0);
    EXPECT_EQ(text_of(ctx.get()), "1. a\n2. b\n3. c\n");
    vx_toggle_list_type(ctx.get(), 0, 0);
    EXPECT_EQ(text_of(ctx.get()), "* a\n* b\n* c\n");
}

TEST(Cleanup, ToggleIndentedItems)
{
    Context ctx = make_context(" * a\n * b\n", kCommands);
    vx_toggle_list_type(ctx.get(), 0, 0);
    EXPECT_EQ(text_of(ctx.get()), " 1. a\n 2. b\n");
}

TEST(Cleanup, ToggleActsOnTheInnermostList)
{
    Context ctx = make_context("* a\n\t* b\n\t* c\n* d\n", kCommands | SMART_CVL_PLUS_BULLET);
    vx_toggle_list_type(ctx.get(), 7, 0);
    EXPECT_EQ(text_of(ctx.get()), "* a\n\t1. b\n\t2. c\n* d\n");
}

TEST(Cleanup, CommandsThatFindNothingLeaveTheText)
{
    struct Nothing {
        Command command;
        std::string text;
        uint64_t location;
    } nothing[] = {
        {vx_cleanup_metadata, "Body\n\nTitle: x\n", 0}, // the first block is no metadata
        {vx_toggle_list_type, "a paragraph\n", 0},      // no list under the range
        {vx_cleanup_lists, "abc\n", 9},                 // past the text
    };
    for (const Nothing &n : nothing) {
        Context ctx = make_context(n.text, kCommands);
        n.command(ctx.get(), n.location, 0);
        EXPECT_EQ(text_of(ctx.get()), n.text);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    }
}

// vx_replace inserts the bytes up to a NUL: a command whose stretch holds
// one leaves the text, as it could write it back neither whole nor undoably,
// and keeps no selection to restore.
TEST(Cleanup, CommandsLeaveAStretchThatHoldsANul)
{
    const struct {
        Command command;
        std::string text;
    } rows[] = {
        {vx_cleanup_lists, "3. a\0b\n3. c\n"s},
        {vx_cleanup_full, "3. a\0b\n3. c\n"s},
        {vx_toggle_list_type, "* a\0b\n* c\n"s},
        {vx_cleanup_paragraphs, "a\0b\nc\n"s},
        {vx_cleanup_smart_typography, "\u201ca\0b\u201d\n"s},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.text, kCommands);
        r.command(ctx.get(), 0, r.text.size());
        EXPECT_EQ(text_of(ctx.get()), r.text);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
        EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    }
    // A NUL after the blocks under the range is no part of the stretch.
    const std::string text = "3. a\n3. c\n\nx\0y\n"s;
    Context ctx = make_context(text, kCommands);
    vx_cleanup_lists(ctx.get(), 0, 0);
    EXPECT_EQ(text_of(ctx.get()), "1. a\n2. c\n\nx\0y\n"s);
}

// Under change tracking the cleaned lines go in after the old ones, inside
// the markup: the kept selection holds the same text there, where typing
// goes on untracked, as it does in the untracked result.
TEST(Cleanup, TrackedSelectionStaysInTheNewText)
{
    const struct {
        Command command;
        std::string text;
        range selection;
        std::string result;
        range selection_after;
    } rows[] = {
        {vx_cleanup_paragraphs, "one\ntwo\n", {4, 3}, "{~~one\ntwo\n~>one two\n~~}{>><<}", {17, 3}},
        {vx_toggle_list_type,
         "- a\n- b\n",
         {6, 1},
         "{~~- a\n- b\n~>1. a\n2. b\n~~}{>><<}",
         {21, 1}},
        {vx_cleanup_lists,
         "3. a\n3. b\n",
         {8, 1},
         "{~~3. a\n3. b\n~>1. a\n2. b\n~~}{>><<}",
         {23, 1}},
        // Widened to whole characters, and cut to the end of the new text.
        {vx_cleanup_smart_typography,
         "a \xE2\x80\x93 b \xC3\xA9\xC3\xA9\n",
         {10, 2},
         "{~~a \xE2\x80\x93 b \xC3\xA9\xC3\xA9\n~>a -- b \xC3\xA9\xC3\xA9\n~~}{>><<}",
         {27, 3}},
        {vx_cleanup_html_entities,
         "a &#8212; b\n",
         {10, 1},
         "{~~a &#8212; b\n~>a --- b\n~~}{>><<}",
         {25, 0}},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.text, kCommands | SMART_TRACK_CHANGES);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        r.command(ctx.get(), r.selection.location, r.selection.length);
        EXPECT_EQ(text_of(ctx.get()), r.result) << r.text;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), r.selection_after) << r.text;
        Context plain = make_context(r.text, kCommands);
        r.command(plain.get(), r.selection.location, r.selection.length);
        EXPECT_EQ(resolved(r.result, true), text_of(plain.get())) << r.text;
        EXPECT_EQ(resolved(r.result, false), r.text) << r.text;
        const range plain_selection = vx_last_selected_range(plain.get());
        EXPECT_EQ(r.result.substr(r.selection_after.location, r.selection_after.length),
                  text_of(plain.get()).substr(plain_selection.location, plain_selection.length))
            << r.text;
        EXPECT_NE(vx_replace(ctx.get(), r.selection_after.location, 0, "Z", 1), no_range) << r.text;
    }
}

TEST(Cleanup, OnlyTheBlocksUnderTheRangeChange)
{
    Context ctx = make_context("1. a\n1. b\n\nx\n\n3. c\n3. d\n", kCommands);
    vx_cleanup_lists(ctx.get(), 17, 0);
    EXPECT_EQ(text_of(ctx.get()), "1. a\n1. b\n\nx\n\n1. c\n2. d\n");
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()).location, 14u);
}

TEST(Cleanup, BulletCharacterPrecedence)
{
    EXPECT_EQ(vx_list_bullet_char(0), '*');
    EXPECT_EQ(vx_list_bullet_char(SMART_CVL_PLUS_BULLET), '+');
    EXPECT_EQ(vx_list_bullet_char(SMART_CVL_MINUS_BULLET | SMART_CVL_PLUS_BULLET), '-');
}

TEST(Cleanup, TableTextAlignment)
{
    const struct {
        std::string in, out;
    } rows[] = {
        {"a|b\n", "a\t| b  \n"},
        {"| x\t\ty |\n", "| x y\t|  \n"},
        {"|| a |\n", "|| a\t|  \n"},
        {"a|b|", "a\t| b\t|"}, // no space after the last pipe
        {"a CVL-ESCAPED-PIPE b|c\n", "a CVL-ESCAPED-PIPE b\t| c  \n"},
    };
    for (const auto &r : rows) {
        DString *s = d_string_new(r.in.c_str());
        vx_align_table_text(s);
        EXPECT_EQ(std::string(s->text, s->length), r.out) << r.in;
        d_string_free(s, true);
    }
}

// Alignment changes only white space: every row stays a row of the same
// table, so the page is the same up to the blanks in its cells.
TEST(Cleanup, TableAlignmentKeepsEveryRowInTheTable)
{
    const struct {
        std::string in, out;
    } rows[] = {
        // A tab after a lone list marker or hashes would start a list item
        // or header; seven hashes start none.
        {"a|b|c\n-|-|-\n-||x\n", "a\t| b\t| c  \n-| -\t| -  \n-|| x  \n"},
        {"a|b|c\n-|-|-\n1.||x\n", "a\t| b\t| c  \n-| -\t| -  \n1.|| x  \n"},
        {"a|b|c\n-|-|-\n+||x\n", "a\t| b\t| c  \n-| -\t| -  \n+|| x  \n"},
        {"a|b\n-|-\n -|x\n", "a\t| b  \n-| -  \n -| x  \n"},
        {"a|b\n-|-\n  1.|x\n", "a\t| b  \n-| -  \n 1.| x  \n"},
        {"a|b\n-|-\n#|x\n", "a\t| b  \n-| -  \n#| x  \n"},
        {"a|b\n-|-\n######|x\n", "a\t| b  \n-| -  \n######| x  \n"},
        {"a|b\n-|-\n#######|x\n", "a\t| b  \n-| -  \n#######\t| x  \n"},
        {"#|b\n-|-\n", "#| b  \n-| -  \n"},
        // Tabs at the start of a row would indent it into code; its blanks
        // stay, or the indented second row would become the separator.
        {"a|b\n-|-\n   |x\n", "a\t| b  \n-| -  \n  | x  \n"},
        {"   |a|b\n|-|-\n|x|y\n", "  | a\t| b  \n| -\t| -  \n| x\t| y  \n"},
        {" |a|b\n|-|-\n|x|y\n", " | a\t| b  \n| -\t| -  \n| x\t| y  \n"},
        {"a|b|c\n-|-|-\n ||x\n", "a\t| b\t| c  \n-| -\t| -  \n || x  \n"},
        {"|||a\n-|-|-\n|||x\n", "||| a  \n-| -\t| -  \n||| x  \n"},
        {"a|b\n  |-|-\n-|-\n", "a\t| b  \n | -\t| -  \n-| -  \n"},
        // An escaped space is a no-break space; a backslash and a tab are text.
        {"a|b\n-|-\na\\ |b\n", "a\t| b  \n-| -  \na\\ \t| b  \n"},
        {"a|b\n-|-\na\\\t|b\n", "a\t| b  \n-| -  \na\\\t| b  \n"},
        // Spaces after a backslash that ends a row would make it an escaped
        // space; after an escaped backslash they are only blanks.
        {"| a | b |\n|---|---|\n| 1 | 2\\\n", "| a\t| b\t|  \n| ---\t| ---\t|  \n| 1\t| 2\\\n"},
        {"a|b\n-|-\nx|y\\\\\\\n", "a\t| b  \n-| -  \nx\t| y\\\\\\\n"},
        {"a|b\n-|-\nx|y\\\\\n", "a\t| b  \n-| -  \nx\t| y\\\\  \n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        vx_cleanup_tables(ctx.get(), 0, r.in.size());
        const std::string aligned = text_of(ctx.get());
        EXPECT_EQ(aligned, r.out) << r.in;
        EXPECT_EQ(page_of(aligned, ctx->cvl_extensions), page_of(r.in, ctx->cvl_extensions))
            << r.in;
    }
}

// Clean Up Paragraphs gives each row's out, and it and Clean All keep the
// page.
struct ReflowRow {
    std::string in, out;
};

template <size_t N> void expect_reflows(const ReflowRow (&rows)[N])
{
    for (const auto &r : rows) {
        for (const Command command : {vx_cleanup_paragraphs, vx_cleanup_full}) {
            Context ctx = make_context(r.in, kCommands);
            ctx->cvl_extensions = EXT_NOTES | EXT_SMART | EXT_CRITIC;
            command(ctx.get(), 0, r.in.size());
            const std::string reflowed = text_of(ctx.get());
            if (command == vx_cleanup_paragraphs) {
                EXPECT_EQ(reflowed, r.out) << r.in;
            }
            EXPECT_EQ(page_of(reflowed, ctx->cvl_extensions), page_of(r.in, ctx->cvl_extensions))
                << r.in;
        }
    }
}

// Reflow only joins a paragraph's lines and tidies their spaces: nothing
// leaves the page and no block appears or goes, also in the full clean-up.
TEST(Cleanup, ReflowKeepsThePage)
{
    const ReflowRow rows[] = {
        // A definition without a term is a paragraph of its lines: its
        // indented lines join as any paragraph's do, and the lines after the
        // blank lines it took stay as they are.
        {": a\n\t- x\n\t- y\n", ": a \t- x \t- y\n"},
        {": a\n\t> q\n", ": a \t> q\n"},
        {": a\n\t# h\n", ": a \t# h\n"},
        {"# Glossary\n\n: a definition\n    with a second line\n\n    And a second paragraph.\n",
         "# Glossary\n\n: a definition with a second line\n\n    And a second paragraph.\n"},
        {": a\nb\n\n    c\n    d\n", ": a b\n\n    c\n    d\n"},
        {":  \n\t```\n", ":  \n\t```\n"},
        // Joined, the lines would read as a link or footnote definition:
        // the first line keeps its line end, or the paragraph stays. A
        // footnote's own lines still join.
        {"[Note\nto self]: call Bob\n", "[Note\nto self]: call Bob\n"},
        {"> [Note\n> to self]: call Bob\n", "> [Note\n> to self]: call Bob\n"},
        {"- [Note\n  to self]: call Bob\n", "- [Note\n  to self]: call Bob\n"},
        {"x [^n]\n\n[^n\n]: text here\n", "x [^n]\n\n[^n\n]: text here\n"},
        {"[Note\nto self]: call\nBob\n", "[Note\nto self]: call Bob\n"},
        {"[^1]: note\n    more\n", "[^1]: note more\n"},
        // After a kept line end the next line keeps its indentation.
        {"Meeting\n    - Attendees: Ann\n", "Meeting\n    - Attendees: Ann\n"},
        {"Notes for\n    1. today: Ann\n", "Notes for\n    1. today: Ann\n"},
        {"Word\n    : d\n", "Word\n    : d\n"},
        {"Plan\n        2. step: one\n", "Plan\n        2. step: one\n"},
        {"*    > Title: v\n            ---\n", "*    > Title: v  ---\n"},
        // After a kept break a line keeps its quote markers.
        {"> - a  \n>   <div> b\n", "> - a  \n>   <div> b\n"},
        {"> * a\\\n>   <p>b\n", "> * a\\\n>   <p>b\n"},
        {"> * a  \n>   <table>b\n", "> * a  \n>   <table>b\n"},
        {"> * a  \n>   <pre>b\n", "> * a  \n>   <pre>b\n"},
        {"> a  \n> b\n> c\n", "> a  \n> b c\n"},
        // A hard break before a lone CR, amid LF line ends.
        {"one  \rtwo\n", "one  \rtwo\n"},
        {"one\rtwo  \rthree\nfour\n", "one\rtwo  \rthree four\n"},
        // A lone CR joins nothing: the next line keeps its indentation and
        // quote markers, or it would start a list item, header or quote.
        {"# h\r  <div>\r    2. y\r", "# h\r  <div>\r    2. y\r"},
        {"1. a\r\t1. b\r\t\t    2. c\r", "1. a\r\t1. b\r\t\t    2. c\r"},
        {"* Shopping\r\t* fruit\r\t\t    # apples\r", "* Shopping\r\t* fruit\r\t\t    # apples\r"},
        {"  <div>\ra\r    >= 4", "  <div>\ra\r    >= 4"},
        // Once the quote's markers are off a joined line, a ">" left at its
        // start is text.
        {"> Rating\n>     >= 4 stars\n", "> Rating >= 4 stars\n"},
        {"> Rating\n>\t>= 4 stars\n", "> Rating >= 4 stars\n"},
        {"> > a\n> >     > b\n", "> > a > b\n"},
        // An item of one line reads a list or quote marker at its start as
        // text, unless it is the last outside a quote: such an item's lines
        // stay apart. The last item's lines join.
        {"1. - milk\n   eggs\n2. - bread\n", "1. - milk\n   eggs\n2. - bread\n"},
        {"1. > a\n    b\n2. > c\n", "1. > a\n    b\n2. > c\n"},
        {"* - milk\n  eggs\n* - bread\n", "* - milk\n  eggs\n* - bread\n"},
        {"1. a\n\t- - milk\n\t  eggs\n\t- bread\n", "1. a\n\t- - milk\n\t  eggs\n\t- bread\n"},
        {"> 1. - milk\n>    eggs\n> 2. - bread\n", "> 1. - milk\n>    eggs\n> 2. - bread\n"},
        {"> - - x\n>     k\n", "> - - x\n>     k\n"},
        {"1. - milk\n   eggs\n2. - bread\n   jam\n", "1. - milk\n   eggs\n2. - bread jam\n"},
    };
    expect_reflows(rows);
}

// A paragraph right under a block, no blank line between, reads with it:
// joined lines that would become a row of the table above or close the
// comment a line above opens keep their line ends. After a blank line the
// lines join as ever.
TEST(Cleanup, ReflowKeepsTheBlockAbove)
{
    const ReflowRow rows[] = {
        {"| a |\n|---|\nx\ny | z\n", "| a |\n|---|\nx\ny | z\n"},
        {"| Item | Cost |\n|------|------|\n| Tea | 3 |\nPrices in euro, see the\nbudget sheet | "
         "2024 tab\n",
         "| Item | Cost |\n|------|------|\n| Tea | 3 |\nPrices in euro, see the\nbudget sheet | "
         "2024 tab\n"},
        {"> | a |\n> |---|\n> x\n> y | z\n", "> | a |\n> |---|\n> x\n> y | z\n"},
        {"<!-- TODO\n* item\n-->\n\nAfter the list.\n",
         "<!-- TODO\n* item\n-->\n\nAfter the list.\n"},
        {"| a |\n|---|\n\nx\ny | z\n", "| a |\n|---|\n\nx y | z\n"},
        {"| a |\n|---|\nx\ny\n", "| a |\n|---|\nx y\n"},
        // In a list item or definition the table and the lines read without
        // the indentation that places them in it.
        {"* item\n\n    |a|\n    |-|\n    x\n    y|z\n",
         "* item\n\n    |a|\n    |-|\n    x\n    y|z\n"},
        {"1. item\n\n    |a|\n    |-|\n    x\n    y|z\n",
         "1. item\n\n    |a|\n    |-|\n    x\n    y|z\n"},
        {"* item\n\n\t|a|\n\t|-|\n\tx\n\ty|z\n", "* item\n\n\t|a|\n\t|-|\n\tx\n\ty|z\n"},
        {"Term\n: def\n\n    | a |\n    |---|\n    foo\n    bar | x\n",
         "Term\n: def\n\n    | a |\n    |---|\n    foo\n    bar | x\n"},
        {"* a\n\n    * b\n\n        | a |\n        |---|\n        x\n        y | z\n",
         "* a\n\n    * b\n\n        | a |\n        |---|\n        x\n        y | z\n"},
        {"x [^1]\n\n[^1]: note\n\n    | a |\n    |---|\n    x\n    y | z\n",
         "x [^1]\n\n[^1]: note\n\n    | a |\n    |---|\n    x\n    y | z\n"},
        {"* item\n\n    |a|\n    |-|\n    x\n    y\n", "* item\n\n    |a|\n    |-|\n    x y\n"},
        // The item's marker on the table's line places the lines after it
        // in the item: read with their indentation, "<div> b" over "b | c |"
        // would join into a row of the table.
        {"- |-|\n  <div> b\n  b | c |\n", "- |-|\n  <div> b\n  b | c |\n"},
    };
    expect_reflows(rows);
}

// The full clean-up turns typographic characters to ASCII after reflow: a
// first paragraph whose joined lines would then read as a key line keeps
// its line end, so it stays on the page.
TEST(Cleanup, FullCleanUpKeepsTheFirstParagraphOffMetadata)
{
    const struct {
        std::string in, out;
    } rows[] = {
        {"a\u2026\nb: c\n", "a...\nb: c\n"},
        {"a&#8230;\nb: c\n", "a...\nb: c\n"},
        {"Meeting notes\n\u2013 Attendees: Ann, Bob\n", "Meeting notes\n-- Attendees: Ann, Bob\n"},
        {"Plan \u2013 week 1\r\nGoal: ship\r\n", "Plan -- week 1\r\nGoal: ship\r\n"},
        {"Plan \u2013 week 1\nmore text\n", "Plan -- week 1 more text\n"},
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands);
        vx_cleanup_full(ctx.get(), 0, r.in.size());
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.in;
        EXPECT_FALSE(cvl_text_has_metadata(out.c_str(), nullptr)) << r.in;
    }
}

// A list command never turns an item into a rule ("* **", "- --", stars or
// hyphens with blanks): such an item keeps its own bullet or gets "+", and
// the page keeps its lists, numbered or not.
TEST(Cleanup, ListCommandsNeverMakeAnItemARule)
{
    const struct {
        Command command;
        uint64_t options;
        std::string in, out;
    } rows[] = {
        {vx_cleanup_lists, 0, "- Mon: gym\n+ --\n+ Wed: run\n", "- Mon: gym\n+ --\n- Wed: run\n"},
        {vx_cleanup_lists, 0, "* a\n- **\n- c\n", "* a\n- **\n* c\n"},
        {vx_cleanup_lists, 0, "* a\n-\t**\n- c\n", "* a\n-\t**\n* c\n"},
        {vx_cleanup_lists, 0, "1. x\n\t* a\n\t- * *\n", "1. x\n\t* a\n\t- * *\n"},
        {vx_cleanup_lists, 0, "> * a\n> + **\n", "> * a\n> + **\n"},
        // A hyphen run of three is no rule after a bullet: the item takes "-".
        {vx_cleanup_lists, 0, "- a\n* ---\n", "- a\n- ---\n"},
        {vx_cleanup_full, 0, "- a\n+ - -\n", "- a\n+ - -\n"},
        {vx_toggle_list_type, SMART_CVL_MINUS_BULLET, "1. Mon: gym\n2. --\n3. Wed: run\n",
         "- Mon: gym\n+ --\n- Wed: run\n"},
        {vx_toggle_list_type, 0, "1. a\n2. **\n3. c\n", "* a\n+ **\n* c\n"},
        {vx_toggle_list_type, 0, "1. a\n2.\t**\n", "* a\n+\t**\n"},
        {vx_list_indent_to_spaces, 0, "* a\n-\t**\n", "* a\n- **\n"},
        {vx_list_indent_to_tabs, 0, "* a\n- **\n", "*\ta\n-\t**\n"},
    };
    const auto lists = [](std::string page) { // numbered or not
        for (size_t at; (at = page.find("ol>")) != std::string::npos;)
            page[at] = 'u';
        return page;
    };
    for (const auto &r : rows) {
        Context ctx = make_context(r.in, kCommands | r.options);
        r.command(ctx.get(), 0, r.in.size());
        const std::string out = text_of(ctx.get());
        EXPECT_EQ(out, r.out) << r.in;
        EXPECT_EQ(lists(page_of(out, ctx->cvl_extensions)),
                  lists(page_of(r.in, ctx->cvl_extensions)))
            << r.in;
    }
}

} // namespace

namespace
{

TEST(Cleanup, ReflowWithoutAFreeMarkerByteLeavesTheParagraph)
{
    // Every byte value occurs, so no marker could be told from the text.
    std::string text = "x";
    for (int c = 1; c < 256; c++)
        text.push_back(static_cast<char>(c));
    text += "\ny\n";
    DString *s = d_string_new("");
    d_string_append_bytes(s, text.data(), text.size());
    vx_reflow_text(s);
    EXPECT_EQ(std::string(s->text, s->length), text);
    d_string_free(s, true);
}

} // namespace
