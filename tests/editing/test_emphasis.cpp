// Emphasis and strong: toggling markers on the selections, per block, over
// a whole-document parse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "vx_test_support.hpp"

namespace
{

constexpr uint64_t commands = SMART_MULTI_SELECTION;

struct toggle_case {
    const char *what;
    std::string text;
    range selection;
    std::string result;
    range selection_after;
};

void run_cases(void (*command)(Vexlo *), const std::vector<toggle_case> &cases,
               uint64_t options = commands)
{
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, options);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selection_after) << c.what;
    }
}

TEST(Emphasis, Strong)
{
    run_cases(
        vx_add_strong,
        {
            {"caret in plain text", "a b", {2, 0}, "a ****b", {4, 0}},
            {"caret between four asterisks", "a ****b", {4, 0}, "a b", {2, 0}},
            {"a word", "a word.", {2, 4}, "a **word**.", {4, 4}},
            {"the word inside strong text", "a **word** b", {4, 4}, "a word b", {2, 4}},
            {"the whole strong span", "a **word** b", {2, 8}, "a word b", {2, 4}},
            {"on emphasis", "*it*", {1, 2}, "***it***", {2, 4}},
            {"inside both", "***both***", {3, 4}, "*both*", {0, 6}},
            {"caret before the closing markers", "**bold** x", {6, 0}, "**bold** x", {8, 0}},
            {"caret in six markers", "a ******", {5, 0}, "a **", {3, 0}},
            {"caret between two markers", "a **", {3, 0}, "a ******", {5, 0}},
            {"strong inside the range", "one **two** three", {0, 17}, "**one two three**", {2, 13}},
        });
}

TEST(Emphasis, Emphasis)
{
    run_cases(
        vx_add_emphasis,
        {
            {"caret in plain text", "a b", {2, 0}, "a **b", {3, 0}},
            {"caret between the pair", "a **b", {3, 0}, "a b", {2, 0}},
            {"a word", "a word", {2, 4}, "a *word*", {3, 4}},
            {"the word inside *it*", "x *it* y", {3, 2}, "x it y", {2, 2}},
            {"the whole of *it*", "x *it* y", {2, 4}, "x it y", {2, 2}},
            {"on strong", "**it**", {2, 2}, "***it***", {1, 6}},
            {"inside both", "***both***", {3, 4}, "**both**", {0, 8}},
            {"caret before the closing marker", "*it* x", {3, 0}, "*it* x", {4, 0}},
            {"caret in six markers", "a ******", {5, 0}, "a ****", {4, 0}},
            {"caret in four markers", "a ****", {4, 0}, "a ******", {5, 0}},
            {"blanks stay outside", "a  word \n", {1, 8}, "a  *word* \n", {4, 4}},
            {"emphasis inside the range", "one *two* three", {0, 15}, "*one two three*", {1, 13}},
        });
}

// A caret touching a marker run from outside it leaves the span those
// markers belong to alone: the new pair goes in where the caret stands.
TEST(Emphasis, CaretBesideAMarkerRun)
{
    run_cases(vx_add_emphasis,
              {
                  {"after a strong word",
                   "this is **very** good",
                   {14, 0},
                   "this is **very**** good",
                   {15, 0}},
                  {"before a strong span", "**bold** text", {0, 0}, "****bold** text", {1, 0}},
                  {"after a strong span", "**ab** x", {6, 0}, "**ab**** x", {7, 0}},
                  {"after underscores", "__ab__", {6, 0}, "__ab__**", {7, 0}},
                  {"after an emphasis span", "*it* x", {4, 0}, "*it*** x", {5, 0}},
              });
    run_cases(vx_add_strong,
              {
                  {"after a strong span", "**ab** x", {6, 0}, "**ab****** x", {8, 0}},
                  {"after an emphasis span", "*it* x", {4, 0}, "*it***** x", {6, 0}},
                  {"before four markers", "x ****", {2, 0}, "x ********", {4, 0}},
              });
}

// Where no block takes text (a fence, a list, quote or heading marker, a
// definition, a table's separator row) a selection gets no markers: they
// would break the block.
TEST(Emphasis, NothingToMarkOutsideText)
{
    for (auto command : {vx_add_emphasis, vx_add_strong})
        run_cases(command,
                  {
                      {"a fenced code block",
                       "x\n\n```\ncode\n```\n\ny",
                       {3, 13},
                       "x\n\n```\ncode\n```\n\ny",
                       no_range},
                      {"a list marker", "- item\n", {0, 1}, "- item\n", no_range},
                      {"a heading marker", "# Title\n", {0, 1}, "# Title\n", no_range},
                      {"a quote marker", "> quote\n", {0, 1}, "> quote\n", no_range},
                      {"a link definition",
                       "x\n\n[r]: http://e.ex\n",
                       {3, 17},
                       "x\n\n[r]: http://e.ex\n",
                       no_range},
                      {"a separator row", "| a |\n|---|\n", {6, 5}, "| a |\n|---|\n", no_range},
                  });
}

// Blanks and line ends stay outside markers, so a selection of only those
// gets none; an empty pair is for a caret alone. Right before a quote, list
// or heading marker, such a pair would turn the marker into text.
TEST(Emphasis, NothingToMarkInBlanks)
{
    for (auto command : {vx_add_emphasis, vx_add_strong})
        run_cases(
            command,
            {
                {"a line end before a quote line", "> a\n> b\n", {3, 1}, "> a\n> b\n", no_range},
                {"a line end before a nested quote",
                 "> a\n> > b\n",
                 {3, 1},
                 "> a\n> > b\n",
                 no_range},
                {"a blank before a quoted list", "> - a\n", {1, 1}, "> - a\n", no_range},
                {"a line end before a list", "a\n- b\n", {1, 1}, "a\n- b\n", no_range},
                {"a line end before a heading", "a\n# b\n", {1, 1}, "a\n# b\n", no_range},
                {"blanks in a paragraph", "a  b", {1, 2}, "a  b", no_range},
            });
}

// Markers never go into the bytes of a character: a range reaching into one
// takes the whole character, a caret inside one moves to its start.
TEST(Emphasis, WholeCharacters)
{
    run_cases(vx_add_emphasis,
              {
                  {"a range starting inside a character",
                   "x \xC3\xA9t\xC3\xA9 y",
                   {3, 4},
                   "x *\xC3\xA9t\xC3\xA9* y",
                   {3, 5}},
                  {"a range ending inside a character",
                   "x \xC3\xA9t\xC3\xA9 y",
                   {2, 4},
                   "x *\xC3\xA9t\xC3\xA9* y",
                   {3, 5}},
                  {"a caret inside a character", "\xC3\xA9", {1, 0}, "**\xC3\xA9", {1, 0}},
              });
    run_cases(
        vx_add_strong,
        {{"a caret inside a character", "a\xE2\x80\x94", {3, 0}, "a****\xE2\x80\x94", {3, 0}}});
}

// A marker written right after a backslash would be escaped and shown as an
// asterisk: a backslash ending the range stays after the closing marker, and
// one just before a part goes after the opening marker.
TEST(Emphasis, NoMarkerAfterAnEscapingBackslash)
{
    run_cases(vx_add_emphasis,
              {
                  {"a range ending in a backslash", "see dir\\", {4, 4}, "see *dir*\\", {5, 3}},
                  {"a range after a backslash", "see C\\Users", {6, 5}, "see C*\\Users*", {6, 6}},
                  {"an escaped backslash stays inside", "see a\\\\", {4, 3}, "see *a\\\\*", {5, 3}},
                  {"each paragraph's part", "x\\\n\ny\\", {0, 6}, "*x*\\\n\n*y*\\", {1, 7}},
                  {"a heading's title", "# T\\ #", {2, 2}, "# *T*\\ #", {3, 1}},
                  // With nothing left to mark, or at a caret after the
                  // backslash, nothing goes in.
                  {"the backslash alone", "x \\ab c** y", {2, 1}, "x \\ab c** y", no_range},
                  {"a caret after the backslash", "a\\b", {2, 0}, "a\\b", no_range},
                  {"a caret after an escaped backslash", "a\\\\b", {3, 0}, "a\\\\**b", {4, 0}},
              });
    run_cases(vx_add_strong, {{"strong", "see dir\\", {4, 4}, "see **dir**\\", {6, 3}}});
}

// Spans the parse finds where the writers copy bytes as they stand (an
// address, a title, a reference label, raw HTML) are no emphasis: their
// markers belong to the text and stay.
TEST(Emphasis, AddressesAndHtmlKeepTheirMarkers)
{
    const struct {
        const char *text, *emphasis;
    } cases[] = {
        {"[r](http://e.ex/a*b*c)", "*[r](http://e.ex/a*b*c)*"},
        {"x ![i](a*b*c.png) y", "*x ![i](a*b*c.png) y*"},
        {"[r](u \"a *b* c\")", "*[r](u \"a *b* c\")*"},
        {"[r][a*b*c] x\n\n[a*b*c]: u", "*[r][a*b*c] x*\n\n[a*b*c]: u"},
        {"x <a href=\"u*b*c\">t</a> y", "*x <a href=\"u*b*c\">t</a> y*"},
        {"see <http://e.ex/*k*> now", "*see <http://e.ex/*k*> now*"},
        {"x <!-- a*2 + b*2 --> y", "*x <!-- a*2 + b*2 --> y*"},
        {"x (a *b* c) y", "*x (a b c) y*"}, // plain parentheses hold emphasis
        {"[a *b* c](u)", "*[a b c](u)*"},   // so does link text
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands);
        vx_set_selected_range(ctx.get(), 0, std::string(c.text).size());
        vx_add_emphasis(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.emphasis) << c.text;
    }
    run_cases(vx_add_strong, {
                                 {"an address in angle brackets",
                                  "see [r](<http://e.ex/__k__>) now",
                                  {0, 32},
                                  "**see [r](<http://e.ex/__k__>) now**",
                                  {2, 32}},
                                 // A range from the link's text takes in its destination,
                                 // whose strong markers are bytes of the address.
                                 {"strong markers in a destination",
                                  "x [a](**u**)",
                                  {0, 4},
                                  "**x [a](**u**)**",
                                  {2, 12}},
                             });
}

// Inside code, maths, a link's destination, an address or a tag the page
// shows the bytes as written: markers there would change what it shows, so
// a selection lying wholly inside one gets none.
TEST(Emphasis, NothingToMarkInsideBytesShownAsWritten)
{
    for (auto command : {vx_add_emphasis, vx_add_strong})
        run_cases(
            command,
            {
                {"a link's destination",
                 "see [r](http://e.ex/path) x",
                 {20, 4},
                 "see [r](http://e.ex/path) x",
                 no_range},
                {"an image's source", "x ![a](pic.png) y", {7, 3}, "x ![a](pic.png) y", no_range},
                {"an address",
                 "x <http://e.ex/path> y",
                 {15, 4},
                 "x <http://e.ex/path> y",
                 no_range},
                {"an attribute",
                 "x <span title=\"hi\">t</span> y",
                 {15, 2},
                 "x <span title=\"hi\">t</span> y",
                 no_range},
                {"code", "run `ls -la` now", {5, 2}, "run `ls -la` now", no_range},
                {"maths", "a $x+y$ b", {3, 1}, "a $x+y$ b", no_range},
            });
}

// A pair of markers pairs only inside one span: one end inside a span the
// other is not in moves out to that span's edge, a link's text keeps its
// target, and inside a span running over a quoted line's end the next
// line's quote marker stays outside. The page then shows the tag over the
// words.
TEST(Emphasis, MarkersStayOutOfOtherSpansEdges)
{
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        range selection;
        std::string result;
        std::string shown; // in the page, white space dropped
    } const cases[] = {
        {"a span's quoted first line",
         vx_add_emphasis,
         "> a (b\n> c) d\n",
         {5, 4},
         "> a (*b*\n> c) d\n",
         "(<em>b</em>c)d"},
        {"a span's quoted later line",
         vx_add_emphasis,
         "> a (b\n> c) d\n",
         {7, 3},
         "> a (b\n> *c*) d\n",
         "(b<em>c</em>)d"},
        {"inside emphasis over a quoted line",
         vx_add_strong,
         "> *a\n> b c*\n",
         {5, 3},
         "> *a\n> **b** c*\n",
         "<em>a<strong>b</strong>c</em>"},
        {"a quoted list item's later line",
         vx_add_emphasis,
         "> - a (b\n>   c) d\n",
         {9, 5},
         "> - a (b\n>   *c*) d\n",
         "(b<em>c</em>)d"},
        {"out of a quotation over a quoted line",
         vx_add_emphasis,
         "> say \"hi\n> there\" ok\n",
         {11, 7},
         "> say *\"hi\n> there\"* ok\n",
         "say<em>&quot;hithere&quot;</em>ok"},
        {"out of parentheses at the start",
         vx_add_emphasis,
         "a (b c) d",
         {5, 4},
         "a *(b c) d*",
         "a<em>(bc)d</em>"},
        {"out of parentheses at the end",
         vx_add_emphasis,
         "a (b c) d",
         {0, 4},
         "*a (b c)* d",
         "<em>a(bc)</em>d"},
        {"out of brackets", vx_add_emphasis, "a [b c] d", {5, 4}, "a *[b c] d*", "a<em>[bc]d</em>"},
        {"out of a quotation",
         vx_add_emphasis,
         "a \"b c\" d",
         {5, 4},
         "a *\"b c\" d*",
         "a<em>&quot;bc&quot;d</em>"},
        {"out of code",
         vx_add_emphasis,
         "a `b c` d",
         {5, 4},
         "a *`b c` d*",
         "a<em><code>bc</code>d</em>"},
        {"out of emphasis",
         vx_add_strong,
         "*a b* c",
         {3, 4},
         "***a b* c**",
         "<strong><em>ab</em>c</strong>"},
        {"a link's text and target",
         vx_add_emphasis,
         "see [r](http://e.ex/path) x",
         {5, 4},
         "see *[r](http://e.ex/path)* x",
         "see<em><ahref=\"http://e.ex/path\">r</a></em>x"},
        {"an image's opening mark",
         vx_add_emphasis,
         "1. ![i](p.png) x",
         {4, 1},
         "1. *![i](p.png)* x",
         "<em><imgsrc=\"p.png\"alt=\"i\"/></em>x"},
        // A range taking only a span's opening or closing run ends inside
        // that span.
        {"over strong's opening run",
         vx_add_emphasis,
         "a **s**",
         {0, 4},
         "*a **s***",
         "<em>a<strong>s</strong></em>"},
        {"over underscored strong's opening run",
         vx_add_emphasis,
         "a __s__",
         {0, 4},
         "*a __s__*",
         "<em>a<strong>s</strong></em>"},
        {"from emphasis's closing run",
         vx_add_strong,
         "*u* b",
         {2, 3},
         "***u* b**",
         "<strong><em>u</em>b</strong>"},
        {"over code and strong's opening run",
         vx_add_emphasis,
         "`c` __s__ d",
         {0, 6},
         "*`c` __s__* d",
         "<em><code>c</code><strong>s</strong></em>d"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_NE(page_of(text_of(ctx.get()), 0).find(c.shown), std::string::npos)
            << c.what << ": " << page_of(text_of(ctx.get()), 0);
        // Tracked, the same edit: accepted it gives the result, rejected the
        // text.
        Context tracked = run_tracked(c.text, commands, {c.selection}, c.command);
        EXPECT_EQ(resolved(text_of(tracked.get()), true), c.result) << c.what;
        EXPECT_EQ(resolved(text_of(tracked.get()), false), c.text) << c.what;
    }
}

// A bracket after link text is a label only when a definition or a header
// answers it; else the writers format it as text, so the spans the parse
// finds there are spans like any other.
TEST(Emphasis, LabelsOfNoLinkLoseTheirMarkers)
{
    run_cases(
        vx_add_strong,
        {
            {"between the markers", "[x][x][x][**x**]aa", {12, 1}, "[x][x][x][x]aa", {10, 1}},
            {"inside the range", "[r][a **b** c] x", {0, 16}, "**[r][a b c] x**", {2, 12}},
            {"after an image's text", "![i][a **b** c] x", {0, 17}, "**![i][a b c] x**", {2, 13}},
            {"a defined link's label",
             "[r][a **b** c] x\n\n[a **b** c]: u",
             {0, 16},
             "**[r][a **b** c] x**\n\n[a **b** c]: u",
             {2, 16}},
            {"a header's label",
             "[r][**Intro**] x\n\n# Intro",
             {0, 16},
             "**[r][**Intro**] x**\n\n# Intro",
             {2, 16}},
        });
}

// Angle brackets that hold neither an address nor a tag are text the
// writers format, so the strong the parse finds in them comes off again.
TEST(Emphasis, AngleBracketsOfTextLoseTheirMarkers)
{
    run_cases(vx_add_strong,
              {
                  {"a word between them", "x <**b**> y", {5, 1}, "x <b> y", {3, 1}},
                  {"inside the range", "x <1 **b** c> y", {0, 15}, "**x <1 b c> y**", {2, 11}},
              });
}

TEST(Emphasis, MarkersPerBlock)
{
    run_cases(
        vx_add_emphasis,
        {
            {"two paragraphs",
             "one two\n\nthree four\n",
             {4, 10},
             "one *two*\n\n*three* four\n",
             {5, 12}},
            {"list items", "- a\n- b\n", {0, 8}, "- *a*\n- *b*\n", {3, 7}},
            {"enumerated items", "1. a\n2. b\n", {0, 10}, "1. *a*\n2. *b*\n", {4, 8}},
            {"heading with a closing run", "## Title ##\n", {0, 12}, "## *Title* ##\n", {4, 5}},
            {"blockquote", "> a b\n", {0, 6}, "> *a b*\n", {3, 3}},
            // The markers that begin a quoted paragraph's later lines too.
            {"quoted paragraph's later line", "> a\n> b\n", {4, 3}, "> a\n> *b*\n", {7, 1}},
            {"quoted paragraph up to a later line's marker",
             "> a\n> b\n",
             {2, 4},
             "> *a*\n> b\n",
             {3, 1}},
            // Nor the marker of a quoted blank line that ends a definition.
            {"quoted definition before a blank line",
             "> a\n> : b\n>\n> c\n",
             {0, 16},
             "> *a*\n> : *b*\n>\n> *c*\n",
             {3, 17}},
            // (a paragraph whose colon is its text)
            {"quoted termless definition",
             "> : b\n>\n> c\n",
             {0, 12},
             "> *: b*\n>\n> *c*\n",
             {3, 11}},
            {"item in a quote, its later line",
             "> - a\n>   b\n",
             {6, 5},
             "> - a\n>   *b*\n",
             {11, 1}},
            // Indentation before the marker keeps the marker outside too.
            {"indented list items", "  - a\n  - b\n", {0, 12}, "  - *a*\n  - *b*\n", {5, 9}},
            {"item indented by one space", " 1. a\n", {0, 6}, " 1. *a*\n", {5, 1}},
            {"indented heading", " # h\n", {0, 5}, " # *h*\n", {4, 1}},
            // A heading that opens an item keeps the item's marker and its
            // own "#" outside.
            {"heading in a list item", "- # h\n", {0, 6}, "- # *h*\n", {5, 1}},
            {"heading in a nested item", "  - # h\n", {0, 8}, "  - # *h*\n", {7, 1}},
            {"heading with a closing run in an enumerated item",
             "1. ## Title ##\n",
             {0, 15},
             "1. ## *Title* ##\n",
             {7, 5}},
            {"heading then a paragraph in one item",
             "- ## h\n\n  text\n",
             {0, 15},
             "- ## *h*\n\n  *text*\n",
             {6, 11}},
            // A "#" that ends the title's word is no closing run.
            {"heading ending in a hash", "# C#\n", {0, 5}, "# *C#*\n", {3, 2}},
            {"heading with a hash word and a closing run",
             "# C# #\n",
             {0, 7},
             "# *C#* #\n",
             {3, 2}},
            // The ":" of a definition stays outside, as a list marker does.
            {"definition list",
             "Term\n: def\n: two\n",
             {0, 17},
             "*Term*\n: *def*\n: *two*\n",
             {1, 20}},
            // The underline of a setext heading stays outside the markers.
            {"setext heading", "ab\n---\n", {0, 7}, "*ab*\n---\n", {1, 2}},
            {"setext heading of two lines",
             "x\n\na b\nc\n===\n",
             {0, 13},
             "*x*\n\n*a b\nc*\n===\n",
             {1, 10}},
            {"emphasis removed in a setext heading", "*ab*\n---\n", {1, 2}, "ab\n---\n", {0, 2}},
            // An item holding nothing but blanks gets no empty pair.
            {"empty list item", "- \n- b\n", {0, 7}, "- \n- *b*\n", {6, 1}},
            {"empty table cell",
             "| a |   | b |\n|---|---|---|\n",
             {0, 13},
             "| *a* |   | *b* |\n|---|---|---|\n",
             {3, 11}},
            {"emphasis inside each block",
             "a *b* c\n\n- d *e*\n- *f* g\n",
             {0, 24},
             "*a b c*\n\n- *d e*\n- *f g*\n",
             {1, 22}},
        });
}

// The selection left is the text between the new markers, also when the
// range begins or ends in something that takes none: indented code, a
// table's bars, a character of several bytes before a code line.
TEST(Emphasis, SelectionBetweenTheNewMarkers)
{
    run_cases(vx_add_emphasis,
              {{"after indented code", "\t\xC3\xA9\n\nab", {0, 7}, "\t\xC3\xA9\n\n*ab*", {6, 2}}});
    run_cases(
        vx_add_strong,
        {
            {"after indented code", "\t\xC3\xA9\n\nab", {0, 7}, "\t\xC3\xA9\n\n**ab**", {7, 2}},
            {"before indented code",
             "\xC3\xA9t\xC3\xA9~x|`\n\n\t\xC3\xA9]\n",
             {3, 12},
             "\xC3\xA9t**\xC3\xA9~x|`**\n\n\t\xC3\xA9]\n",
             {5, 6}},
            {"a table cell and its bar",
             "| a | b |\n|---|---|\n",
             {2, 4},
             "| **a** | b |\n|---|---|\n",
             {4, 1}},
        });
}

// A marker the parse reads as text goes in escaped: left bare it would pair
// with a new marker and cut the span short. The page then shows the whole
// selection in the tag, and the command run again gives back that page.
TEST(Emphasis, LoneMarkersGoInEscaped)
{
    struct {
        const char *what;
        void (*command)(Vexlo *);
        uint64_t options;
        std::string text;
        range selection;
        std::string result;
        range selection_after;
        std::string shown;
    } const cases[] = {
        {"inside a word", vx_add_emphasis, 0, "2*3", {0, 3}, "*2\\*3*", {1, 4}, "<em>2*3</em>"},
        {"strong",
         vx_add_strong,
         0,
         "x 2*3 e\xCC\x81",
         {0, 9},
         "**x 2\\*3 e\xCC\x81**",
         {2, 10},
         "<strong>x2*3e\xCC\x81</strong>"},
        {"a run the range widens over",
         vx_add_strong,
         0,
         "a*b",
         {2, 1},
         "a**\\*b**",
         {3, 3},
         "a<strong>*b</strong>"},
        // Escaped ones, other markers, and code keep their bytes.
        {"only the command's marker",
         vx_add_emphasis,
         0,
         "a_b 2\\*3 `4*5` 6*7",
         {0, 18},
         "*a_b 2\\*3 `4*5` 6\\*7*",
         {1, 19},
         "<em>a_b2*3<code>4*5</code>6*7</em>"},
        {"underscores",
         vx_add_emphasis,
         SMART_CVL_EMPH_UNDER,
         "a_b 2*3",
         {0, 7},
         "_a\\_b 2*3_",
         {1, 8},
         "<em>a_b2*3</em>"},
        {"each block",
         vx_add_emphasis,
         0,
         "a*b\n\nc*d",
         {0, 8},
         "*a\\*b*\n\n*c\\*d*",
         {1, 12},
         "<p><em>a*b</em></p><p><em>c*d</em></p>"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands | c.options);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selection_after) << c.what;
        EXPECT_NE(page_of(text_of(ctx.get()), 0).find(c.shown), std::string::npos)
            << c.what << ": " << page_of(text_of(ctx.get()), 0);
        c.command(ctx.get());
        EXPECT_EQ(page_of(text_of(ctx.get()), 0), page_of(c.text, 0)) << c.what;
    }
}

TEST(Emphasis, UnderscoreSettings)
{
    run_cases(vx_add_emphasis,
              {
                  {"new marker", "a word", {2, 4}, "a _word_", {3, 4}},
                  {"caret", "a b", {2, 0}, "a __b", {3, 0}},
                  {"stars are still recognised", "x *it* y", {3, 2}, "x it y", {2, 2}},
              },
              commands | SMART_CVL_EMPH_UNDER);
    run_cases(vx_add_strong,
              {
                  {"new marker", "a word", {2, 4}, "a __word__", {4, 4}},
                  {"stars are still recognised", "x **it** y", {4, 2}, "x it y", {2, 2}},
              },
              commands | SMART_CVL_STRONG_UNDER);
    // The other command keeps its stars.
    run_cases(vx_add_strong, {{"stars", "a word", {2, 4}, "a **word**", {4, 4}}},
              commands | SMART_CVL_EMPH_UNDER);
}

TEST(Emphasis, EverySelectionAndOneUndoStep)
{
    Context ctx = make_context("one two three", commands | SMART_RECORD_HISTORY);
    const range selections[] = {{0, 3}, {8, 5}};
    vx_set_selected_ranges(ctx.get(), selections, 2);
    vx_add_emphasis(ctx.get());
    EXPECT_EQ(text_of(ctx.get()), "*one* two *three*");
    range *after = nullptr;
    uint64_t count = 0;
    vx_copy_selected_ranges(ctx.get(), &after, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(after[0], vx_range_make(1, 3));
    EXPECT_EQ(after[1], vx_range_make(11, 5));
    free(after);
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(0, 13));
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(0, 17));

    for (auto command : {vx_add_emphasis, vx_add_strong}) {
        Context one = make_context("a word here", commands | SMART_RECORD_HISTORY);
        vx_set_selected_range(one.get(), 2, 4);
        command(one.get());
        EXPECT_NE(text_of(one.get()), "a word here");
        EXPECT_TRUE(vx_undo(one.get()));
        EXPECT_EQ(text_of(one.get()), "a word here");
        EXPECT_FALSE(vx_can_undo(one.get(), 1));
    }
}

// Under change tracking the new text goes in after the old one, inside the
// markup: every selection keeps its place in the new text, where typing goes
// on untracked.
TEST(Emphasis, TrackedSelectionsStayInTheNewText)
{
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        std::string result;
        std::vector<range> selections_after;
    } const cases[] = {
        {"caret", vx_add_emphasis, "word ", {{5, 0}}, "word {++**++}", {{9, 0}}},
        {"a word ending in a character of two bytes",
         vx_add_strong,
         "caf\xC3\xA9",
         {{0, 5}},
         "{~~caf\xC3\xA9~>**caf\xC3\xA9**~~}{>><<}",
         {{12, 5}}},
        {"markers taken off",
         vx_add_strong,
         "a **word** b",
         {{4, 4}},
         "a {~~**word**~>word~~}{>><<} b",
         {{15, 4}}},
        {"two selections",
         vx_add_emphasis,
         "one two",
         {{0, 3}, {4, 3}},
         "{~~one~>*one*~~}{>><<} {~~two~>*two*~~}{>><<}",
         {{9, 3}, {32, 3}}},
    };
    for (const auto &c : cases) {
        Context ctx = run_tracked(c.text, commands, c.selections, c.command);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selections_after.front()) << c.what;
        Context plain = make_context(c.text, commands);
        vx_set_selected_ranges(plain.get(), c.selections.data(), c.selections.size());
        c.command(plain.get());
        EXPECT_EQ(resolved(c.result, true), text_of(plain.get())) << c.what;
        EXPECT_EQ(resolved(c.result, false), c.text) << c.what;
        const range typed_at = c.selections_after.front();
        EXPECT_NE(vx_replace(ctx.get(), typed_at.location, typed_at.length, "Z", 1), no_range)
            << c.what;
    }
}

TEST(Emphasis, NeedsMultiSelection)
{
    Context ctx = make_context("a word");
    vx_set_selected_range(ctx.get(), 2, 4);
    vx_replace(ctx.get(), 0, 0, "", 0);
    vx_add_strong(ctx.get());
    vx_add_emphasis(ctx.get());
    EXPECT_EQ(text_of(ctx.get()), "a word");
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);

    // Other token types, and NULL contexts, do nothing.
    Context other = make_context("a word", commands);
    vx_toggle_markers_at(other.get(), 116, 2, 4);
    EXPECT_EQ(text_of(other.get()), "a word");
    // A location past the text changes nothing; a length past it is cut.
    vx_toggle_markers_at(other.get(), 115, 7, 0);
    EXPECT_EQ(text_of(other.get()), "a word");
    EXPECT_EQ(vx_last_selected_range(other.get()), no_range);
    vx_toggle_markers_at(other.get(), 115, 2, 1000);
    EXPECT_EQ(text_of(other.get()), "a *word*");
    EXPECT_EQ(vx_last_selected_range(other.get()), vx_range_make(3, 4));
    vx_add_strong(nullptr);
    vx_add_emphasis(nullptr);
    vx_toggle_markers_at(nullptr, 115, 0, 0);
}

TEST(Emphasis, TrimToMarkers)
{
    struct {
        std::string text;
        uint64_t location, length;
        uint64_t widened_location, widened_length, lead, trail;
    } const cases[] = {
        {" \tword\n ", 0, 8, 2, 4, 0, 0}, {"a **word** b", 4, 4, 2, 8, 2, 2},
        {"_*x*_", 2, 1, 0, 5, 2, 2},      {"****", 2, 0, 0, 4, 4, 4},
        {"ab**", 1, 1, 1, 3, 0, 2}, // never past the end
        {"  ", 0, 2, 2, 0, 0, 0},
    };
    for (const auto &c : cases) {
        DString *s = d_string_new(c.text.c_str());
        uint64_t location = c.location, length = c.length, lead = 9, trail = 9;
        vx_trim_to_markers(s, &location, &length, &lead, &trail);
        EXPECT_EQ(location, c.widened_location) << c.text;
        EXPECT_EQ(length, c.widened_length) << c.text;
        EXPECT_EQ(lead, c.lead) << c.text;
        EXPECT_EQ(trail, c.trail) << c.text;
        d_string_free(s, true);
    }
}

TEST(Emphasis, RangeIntersection)
{
    uint64_t location = 0, length = 0;
    vx_range_intersection(2, 5, 4, 10, &location, &length);
    EXPECT_EQ(vx_range_make(location, length), vx_range_make(4, 3));
    vx_range_intersection(4, 10, 2, 5, &location, &length);
    EXPECT_EQ(vx_range_make(location, length), vx_range_make(4, 3));
    vx_range_intersection(0, 3, 3, 2, &location, &length); // touching
    EXPECT_EQ(vx_range_make(location, length), vx_range_make(VX_NONE, 0));
    vx_range_intersection(0, 10, 4, 0, &location, &length); // empty
    EXPECT_EQ(vx_range_make(location, length), vx_range_make(VX_NONE, 0));
}

TEST(Emphasis, SegmentsAndNestedMarkers)
{
    cvl_engine *engine = cvl_engine_from_text("# Head #\n\n- one **two**\n\n| a |\n", 0);
    DString *source = cvl_engine_source(engine);
    stack *segments = vx_text_segments_for_range(engine, 0, source->length);
    ASSERT_NE(segments, nullptr);
    std::vector<std::string> parts;
    for (size_t i = 0; i < segments->count; i++) {
        auto *segment = static_cast<token *>(segments->items[i]);
        parts.emplace_back(source->text + segment->start, segment->len);
        EXPECT_EQ(segment->type, segment->child->type);
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"Head", "one **two**", "| a |"}));

    // The strong span lies inside the range: both its markers go.
    auto *item = static_cast<token *>(segments->items[1]);
    DString *copy = d_string_new("one **two**");
    vx_strip_strong_markers(copy, item->child, 12, 11);
    EXPECT_STREQ(copy->text, "one two");
    // Partly outside: nothing is removed.
    d_string_free(copy, true);
    copy = d_string_new("one **tw");
    vx_strip_strong_markers(copy, item->child, 12, 8);
    EXPECT_STREQ(copy->text, "one **tw");
    d_string_free(copy, true);
    vx_text_segments_free(segments);
    vx_text_segments_free(nullptr);
    cvl_engine_destroy(engine, true);
}

} // namespace
