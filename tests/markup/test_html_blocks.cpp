// Block rules of the HTML writer that depend on the format or the
// extensions: the table of contents and raw blocks outside plain HTML,
// header labels and their links.
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/html.h"
#include "markup/writer_state.h"
#include "tests/markup/hand_tree_fixture.hpp"
#include "tests/markup/html_fixture.hpp"
#include "tests/thread_with_stack.hpp"

using namespace corvelle_test;

namespace
{

struct page_case {
    const char *note, *html;
};

template <size_t N> void expect_pages(const page_case (&cases)[N])
{
    for (const page_case &c : cases)
        EXPECT_EQ(render(c.note), c.html) << c.note;
}

TEST(HtmlBlocks, TableOfContentsIsLeftOutOfAnEpub)
{
    const char *note = "# A\n\n{{TOC}}\n\nText\n";
    EXPECT_NE(render(note).find("<div class=\"TOC\">"), std::string::npos);
    std::string epub = render(note, 0, OUT_EPUB);
    EXPECT_EQ(epub.find("TOC"), std::string::npos) << epub;
    EXPECT_NE(epub.find("<h1 id=\"a\">A</h1>\n\n<p>Text</p>"), std::string::npos) << epub;
}

// Raw blocks and raw tails are tested for HTML in every format this writer
// serves.
TEST(HtmlBlocks, RawContentIsTestedForHtmlInEveryFormat)
{
    const char *note = "```{=html}\n<i>h</i>\n```\n\n```{=epub}\n<i>e</i>\n```\n\n"
                       "A `<b>`{=html} and `<c>`{=epub}.\n";
    for (short format : {OUT_HTML, OUT_EPUB, OUT_TEXTBUNDLE, OUT_TEXTPACK}) {
        std::string page = render(note, 0, format);
        EXPECT_NE(page.find("<i>h</i>\n\n<p>A <b> and .</p>"), std::string::npos) << format << page;
        EXPECT_EQ(page.find("<i>e</i>"), std::string::npos) << format;
        EXPECT_EQ(page.find("<c>"), std::string::npos) << format;
    }
}

// Without header ids an entry has nothing to link to: it holds the header's
// text alone, with random labels too.
TEST(HtmlBlocks, TableOfContentsWithoutHeaderIdsHasNoLinks)
{
    const unsigned long without_labels[] = {EXT_NO_LABELS, EXT_NO_LABELS | EXT_RANDOM_LABELS};
    for (unsigned long extensions : without_labels) {
        EXPECT_EQ(render("# Intro\n\n{{TOC}}\n", extensions),
                  "<h1>Intro</h1>\n\n<div class=\"TOC\">\n\n<ul>\n<li>Intro</li>\n</ul>\n</div>");
        EXPECT_EQ(render("{{TOC}}\n\n# A\n\n## B\n\n# C\n", extensions),
                  "<div class=\"TOC\">\n\n<ul>\n<li>A\n<ul>\n<li>B</li>\n</ul>\n</li>\n"
                  "<li>C</li>\n</ul>\n</div>\n\n<h1>A</h1>\n\n<h2>B</h2>\n\n<h1>C</h1>");
    }
}

// Without header ids a header's trailing bracket is written as a bracket,
// whether or not a table of contents lists the header, and its entry shows
// the bracket too.
TEST(HtmlBlocks, TableOfContentsLeavesTheBracketOfAHeaderWithoutId)
{
    struct Case {
        const char *note, *header, *entry;
    } cases[] = {
        {"# Custom [mine]\n", "<h1>Custom [mine]</h1>", "<li>Custom [mine]</li>"},
        {"# See [y]\n\n[y]: http://e.x/y\n", "<h1>See <a href=\"http://e.x/y\">y</a></h1>",
         "<li>See <a href=\"http://e.x/y\">y</a></li>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(render(c.note, EXT_NO_LABELS), c.header) << c.note;
        std::string page = render(std::string("{{TOC}}\n\n") + c.note, EXT_NO_LABELS);
        EXPECT_TRUE(page.ends_with(std::string("</div>\n\n") + c.header)) << page;
        EXPECT_NE(page.find(c.entry), std::string::npos) << page;
    }
}

// A bracket run with nothing before it but blanks and markers is the
// header's title, not its label: it is written, listed and named as text,
// and a bracket naming a link stays that link (its text alone in the table
// of contents, whose entry is a link).
TEST(HtmlBlocks, HeaderOfBracketsAloneKeepsThemAsItsTitle)
{
    const page_case cases[] = {
        {"# [Intro]\n\n### [ref]\n\n{{TOC}}\n\n[ref]: /r\n",
         "<h1 id=\"intro\"><a href=\"#intro\">Intro</a></h1>\n\n"
         "<h3 id=\"ref\"><a href=\"/r\">ref</a></h3>\n\n<div class=\"TOC\">\n\n<ul>\n"
         "<li><a href=\"#intro\">Intro</a>\n<ul>\n"
         "<li><a href=\"#ref\">ref</a></li>\n</ul>\n</li>\n</ul>\n</div>"},
        {"[Setext]\n===\n", "<h1 id=\"setext\"><a href=\"#setext\">Setext</a></h1>"},
        {"  #\t[a] #\n", "<h1 id=\"a\"><a href=\"#a\">a</a></h1>"},
        {"1. ### [Solo] #\n",
         "<ol>\n<li><h3 id=\"solo\"><a href=\"#solo\">Solo</a></h3></li>\n</ol>"},
        {"# [x][y][a]\n\n[a]: /a\n", "<h1 id=\"xya\">[x]<a href=\"/a\">y</a></h1>"},
        // A title before the bracket keeps it a label.
        {"# *T* [a]\n", "<h1 id=\"a\"><em>T</em></h1>"},
        {"Title [a]\n---\n", "<h2 id=\"a\">Title </h2>"},
    };
    expect_pages(cases);
}

// A table of contents stands alone on its line: a mark with words after it
// is written as typed with those words, wherever the line stands; blanks
// after the mark keep the table.
TEST(HtmlBlocks, TableOfContentsMarkBeforeWordsIsText)
{
    const page_case cases[] = {
        {"# A\n\n{{TOC}} see the headers below\n\n## B\n",
         "<h1 id=\"a\">A</h1>\n\n<p>{{TOC}} see the headers below</p>\n\n<h2 id=\"b\">B</h2>"},
        {">{{TOC}}x", "<blockquote>\n<p>{{TOC}}x</p>\n</blockquote>"},
        {"- {{TOC:2}} x\n\n- a", "<ul>\n<li><p>{{TOC:2}} x</p></li>\n<li><p>a</p></li>\n</ul>"},
        {"Text\n{{TOC:1-3}} more", "<p>Text\n{{TOC:1-3}} more</p>"},
        {"# A\n\n{{TOC}} \t\n",
         "<h1 id=\"a\">A</h1>\n\n<div class=\"TOC\">\n\n<ul>\n<li><a href=\"#a\">A</a></li>\n"
         "</ul>\n</div>"},
    };
    expect_pages(cases);
}

// A header in a footnote's or glossary entry's text is written only in the
// note list, and only when the note is used: the table of contents lists
// none of them and no reference names them, while the headers of lists,
// quotes and definitions stay listed.
TEST(HtmlBlocks, HeadersInNotesAreNeitherListedNorLinked)
{
    const char *toc_a = "<div class=\"TOC\">\n\n<ul>\n<li><a href=\"#a\">A</a></li>\n</ul>\n</div>";
    struct Case {
        const char *note;
        std::string html;
    } cases[] = {
        {"{{TOC}}\n\n# A\n\n[^x]: Note.\n\n    # Inner\n",
         std::string(toc_a) + "\n\n<h1 id=\"a\">A</h1>"},
        {"{{TOC}}\n\n# A\n\n[?g]: Gloss.\n\n    ## Inner\n",
         std::string(toc_a) + "\n\n<h1 id=\"a\">A</h1>"},
        {"{{TOC}}\n\n# A\n\n[^x]: Note.\n\n    > ## Quoted\n",
         std::string(toc_a) + "\n\n<h1 id=\"a\">A</h1>"},
        {"See [Inner].\n\n[^x]: Note.\n\n    # Inner\n", "<p>See [Inner].</p>"},
        // A later definition of a taken name is never written.
        {"{{TOC}}\n\n# A\n\n[^x]: One.\n\n[^x]: Two.\n\n    # Inner\n",
         std::string(toc_a) + "\n\n<h1 id=\"a\">A</h1>"},
        // A used note's header keeps its id where the note is written.
        {"{{TOC}}\n\n# A\n\nSee[^x] [Inner].\n\n[^x]: Note.\n\n    # Inner\n",
         std::string(toc_a) +
             "\n\n<h1 id=\"a\">A</h1>\n\n<p>See<a href=\"#fn:1\" id=\"fnref:1\" "
             "title=\"see footnote\" class=\"footnote\"><sup>1</sup></a> [Inner].</p>\n\n"
             "<div class=\"footnotes\">\n<hr />\n<ol>\n\n<li id=\"fn:1\">\n<p>Note. "
             "<a href=\"#fnref:1\" title=\"return to body\" class=\"reversefootnote\">"
             "&#160;&#8617;</a></p>\n\n<h1 id=\"inner\">Inner</h1>\n</li>\n\n</ol>\n</div>"},
        // The headers after a note's stay nested under the one before it.
        {"{{TOC}}\n\n# A\n\n[^x]: Note.\n\n    # Inner\n\n## B\n\nT\n: D\n    ---\n\n"
         "> ## Q\n\n- ### L\n",
         "<div class=\"TOC\">\n\n<ul>\n<li><a href=\"#a\">A</a>\n<ul>\n"
         "<li><a href=\"#b\">B</a></li>\n<li><a href=\"#d\"> D</a></li>\n"
         "<li><a href=\"#q\">Q</a>\n<ul>\n<li><a href=\"#l\">L</a></li>\n</ul>\n</li>\n"
         "</ul>\n</li>\n</ul>\n</div>\n\n<h1 id=\"a\">A</h1>\n\n<h2 id=\"b\">B</h2>\n\n"
         "<dl>\n<dt>T</dt>\n<dd><h2 id=\"d\"> D</h2></dd>\n</dl>\n\n"
         "<blockquote>\n<h2 id=\"q\">Q</h2>\n</blockquote>\n\n"
         "<ul>\n<li><h3 id=\"l\">L</h3></li>\n</ul>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(c.note, EXT_NOTES), c.html) << c.note;
}

// A second export of one parse finds the note definitions processed and
// still leaves their headers unlinked.
TEST(HtmlBlocks, HeadersInNotesStayUnlinkedOnASecondExport)
{
    cvl_engine *engine =
        cvl_engine_from_text("See [Inner].\n\n[^x]: Note.\n\n    # Inner\n", EXT_NOTES);
    cvl_engine_parse_all(engine);
    for (int pass = 0; pass < 2; pass++) {
        DString *out = d_string_new(nullptr);
        cvl_export_tree(out, engine, OUT_HTML);
        EXPECT_EQ(std::string(out->text, out->length), "<p>See [Inner].</p>") << pass;
        d_string_free(out, true);
    }
    cvl_engine_destroy(engine, true);
}

// Ids by the text they label, trailing blanks left out.
std::map<std::string, std::string> ids_by_text(const std::string &page, const std::regex &pattern)
{
    std::map<std::string, std::string> ids;
    for (std::sregex_iterator it(page.begin(), page.end(), pattern), end; it != end; ++it) {
        std::string text = (*it)[2];
        ids[text.substr(0, text.find_last_not_of(" \t") + 1)] = (*it)[1];
    }
    return ids;
}

// With random labels every header keeps one id, also when a table of
// contents stands between headers, a header has a label of its own or a
// header stands in a note written after the body, and the table links each
// entry to its header's id (a header in a note has no entry).
TEST(HtmlBlocks, RandomLabelsAgreeWithTheTableOfContents)
{
    const std::regex header("<h[1-6] id=\"([^\"]+)\">([^<]*)</h");
    const std::regex toc_entry("<li><a href=\"#([^\"]+)\">([^<]*)</a>");
    for (const char *note :
         {"{{TOC}}\n\n# One\n\n## Two\n\n## Three\n", "# One\n\n{{TOC}}\n\n## Two\n\n## Three\n",
          "# One\n\n## Two\n\n## Three\n\n{{TOC}}\n",
          "{{TOC}}\n\n# One [own]\n\n## Two\n\n## Three\n",
          "# One [own]\n\n## Two\n\n{{TOC}}\n\n## Three\n",
          "{{TOC}}\n\n# One\n\nSee[^n].\n\n[^n]: Note.\n\n    ## Two\n\n## Three\n",
          "# One [own]\n\nSee[^n].\n\n[^n]: Note.\n\n    ## Two\n\n## Three\n\n{{TOC}}\n"}) {
        std::string page = render(note, EXT_RANDOM_LABELS | EXT_NOTES);
        std::map<std::string, std::string> ids = ids_by_text(page, header);
        ASSERT_EQ(ids.size(), 3u) << page;
        std::set<std::string> distinct;
        for (const auto &[text, id] : ids)
            distinct.insert(id);
        EXPECT_EQ(distinct.size(), 3u) << page;
        if (std::string(note).find("[^n]:") != std::string::npos) ids.erase("Two");
        EXPECT_EQ(ids_by_text(page, toc_entry), ids) << page;
    }
}

// A type with no rule reports itself and writes nothing; the pair kinds that
// never reach the writer still write their children.
TEST(HtmlBlocks, TypesWithoutARuleAreReported)
{
    const char *source = "x";
    cvl_engine *engine = cvl_engine_from_text(source, 0);
    struct type_case {
        int type;
        const char *html;
        bool reported;
    };
    const type_case cases[] = {
        {1, "", true},
        {19, "", true},
        {22, "", true},
        {49, "", true},
        {55, "", true},
        {59, "", true},
        {61, "", true},
        {104, "", true},
        {120, "", true},
        {128, "", true},
        {160, "", true},
        {163, "", true},
        {213, "", true},
        {215, "", true},
        {221, "", true},
        {124, "x", false},
        {126, "x", false},
        {219, "x", false},
        {3, "", false},
        // Note definitions left unprocessed are written as paragraphs.
        {56, "<p>x</p>", false},
        {57, "<p>x</p>", false},
        {58, "<p>x</p>", false},
    };
    for (const type_case &c : cases) {
        cvl_writer_state *state = cvl_writer_state_create(engine, OUT_HTML);
        token *t = token_create(static_cast<token_type>(c.type), 0, 1);
        if (c.type != TOKEN_TEXT) token_add_child(t, token_create(TOKEN_TEXT, 0, 1));
        DString *out = d_string_new(nullptr);
        testing::internal::CaptureStderr();
        cvl_html_export_token(out, source, t, state);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(out->text, out->length), c.html) << c.type;
        std::string message = "Unknown token type: " + std::to_string(c.type) + " (0:1)\n";
        EXPECT_EQ(err.rfind(message, 0) == 0, c.reported) << c.type << ": " << err;
        d_string_free(out, true);
        token_destroy(t);
        cvl_writer_state_destroy(state);
    }
    cvl_engine_destroy(engine, true);
}

// A loose list inside a tight list's item writes its paragraph tags, and
// the paragraph after it is tight again. The parse never nests them so, hence
// a tree built by hand.
TEST(HtmlBlocks, LooseListInsideATightListRestoresTightness)
{
    hand_document doc("a\nx\nb\n");
    token *outer = token_create(TOKEN_BLOCK_LIST_BULLETED, 0, 6);
    token_add_child(doc.root, outer);
    token *item = token_create(TOKEN_BLOCK_LIST_ITEM_TIGHT, 0, 6);
    token_add_child(outer, item);
    doc.add_block(TOKEN_BLOCK_PARA, "a\n", false, item);
    token *inner = token_create(TOKEN_BLOCK_LIST_BULLETED_LOOSE, 2, 2);
    token_add_child(item, inner);
    token *inner_item = token_create(TOKEN_BLOCK_LIST_ITEM_TIGHT, 2, 2);
    token_add_child(inner, inner_item);
    doc.add_block(TOKEN_BLOCK_PARA, "x\n", false, inner_item);
    doc.add_block(TOKEN_BLOCK_PARA, "b\n", false, item);

    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    DString *out = d_string_new(nullptr);
    cvl_html_export_chain(out, doc.source(), doc.root, state);
    EXPECT_EQ(std::string(out->text, out->length),
              "<ul>\n<li>a\n\n<ul>\n<li><p>x</p></li>\n</ul>\n\nb</li>\n</ul>");
    EXPECT_EQ(state->tight, 0);
    d_string_free(out, true);
    cvl_writer_state_destroy(state);
}

// A definition whose content a blank line separates keeps its paragraph
// tags inside a tight list too, which stays tight after it.
TEST(HtmlBlocks, SeparatedDefinitionInsideATightList)
{
    const page_case cases[] = {
        {"* Term\n    : first\n\n        second\n* next\n",
         "<ul>\n<li><dl>\n<dt>Term</dt>\n<dd><p> first</p>\n\n<p>second</p></dd>\n</dl>\n</li>\n"
         "<li>next</li>\n</ul>"},
    };
    expect_pages(cases);
}

// A list item puts its marker first in its first block; when that block is
// fenced code, the fence line still gives the info word and is not written.
TEST(HtmlBlocks, FencedCodeFirstInAListItem)
{
    const page_case cases[] = {
        {"* ```\n    a < b\n    ```\n", "<ul>\n<li><pre><code>a &lt; b\n</code></pre></li>\n</ul>"},
        {"1. ```py\n    x\n    ```\n\n2. b\n",
         "<ol>\n<li><pre><code class=\"py\">x\n</code></pre></li>\n<li>b</li>\n</ol>"},
        {"- ````\n    x\n", "<ul>\n<li><pre><code>x\n</code></pre></li>\n</ul>"},
        // A raw block copies its source bytes, the item's indentation too.
        {"+ ```{=html}\n    <i>r</i>\n    ```\n", "<ul>\n<li>    <i>r</i>\n</li>\n</ul>"},
    };
    expect_pages(cases);
}

// Indented code inside a quote, a definition or a note keeps the blanks its
// first line holds beyond the code's own indentation, as it does at the top
// level.
TEST(HtmlBlocks, NestedIndentedCodeKeepsItsFirstLineBlanks)
{
    const page_case cases[] = {
        {">\t  x\n>\ty\n", "<blockquote>\n<pre><code>  x\ny\n</code></pre>\n</blockquote>"},
        {">       PID TTY\n>     123 pts/0\n",
         "<blockquote>\n<pre><code>  PID TTY\n123 pts/0\n</code></pre>\n</blockquote>"},
        {"> >\t  x\n", "<blockquote>\n<blockquote>\n<pre><code>  x\n</code></pre>\n</blockquote>\n"
                       "</blockquote>"},
        {"- a\n\n    >\t  x\n",
         "<ul>\n<li>a\n\n<blockquote>\n<pre><code>  x\n</code></pre>\n</blockquote></li>\n"
         "</ul>"},
    };
    expect_pages(cases);
    const std::string definition = render("Term\n: def\n\n\t\t  x\n\t\ty\n");
    EXPECT_NE(definition.find("<pre><code>  x\ny\n</code></pre>"), std::string::npos) << definition;
    const std::string note = render("See[^a].\n\n[^a]: note\n\n\t\t  x\n", EXT_NOTES);
    EXPECT_NE(note.find("<pre><code>  x\n</code></pre>"), std::string::npos) << note;
}

// The level range of a table of contents comes from its mark wherever the
// block stands: first in a list item (after the item's marker), in a quote,
// or after one lead space.
TEST(HtmlBlocks, TableOfContentsRangeInsideContainers)
{
    const char *headers = "\n# H\n\n## I\n";
    for (const char *toc :
         {"{{TOC:2}}\n", "* {{TOC:2}}\n  b\n", "1. {{TOC:2}}\n   b\n", "> {{TOC:2}}\n",
          "- {{TOC:2-2}}\n  b\n", " {{TOC:2}}\n", " {{TOC:2-3}}\n"}) {
        std::string page = render(std::string(toc) + headers);
        EXPECT_NE(
            page.find("<div class=\"TOC\">\n\n<ul>\n<li><a href=\"#i\">I</a></li>\n</ul>\n</div>"),
            std::string::npos)
            << toc << page;
    }
}

// A table that opens a list item is written as it is outside one: its
// separator row still gives the columns and their alignment.
TEST(HtmlBlocks, TableFirstInAListItem)
{
    const std::string table = render("a | b | c\n--|--:|:-:\n1 | 2 | 3\n");
    ASSERT_NE(table.find("<col style=\"text-align:right;\"/>"), std::string::npos) << table;
    for (const char *item : {"* a | b | c\n  --|--:|:-:\n  1 | 2 | 3\n",
                             "1. a | b | c\n   --|--:|:-:\n   1 | 2 | 3\n"})
        EXPECT_NE(render(item).find("<li>" + table + "</li>"), std::string::npos)
            << item << render(item);
}

// Each level of a nested list reads its line again without the outer
// markers. The notes come in pairs whose lines differ only after the
// markers, one after the other: what the first left behind must not answer
// for the second.
TEST(HtmlBlocks, NestedListLinesAreReadAgainAtEveryLevel)
{
    const page_case cases[] = {
        {"+ - - - a\n", "<ul>\n<li><ul>\n<li><ul>\n<li><ul>\n<li>a</li>\n</ul></li>\n</ul></li>\n"
                        "</ul></li>\n</ul>"},
        {"+ - - - -\n", "<ul>\n<li><hr /></li>\n</ul>"},
        {"+ - * * *\n", "<ul>\n<li><ul>\n<li><hr /></li>\n</ul></li>\n</ul>"},
        {"+ - a | b\n  -|-\n", "<ul>\n<li><ul>\n<li><table>\n<colgroup>\n<col />\n<col />\n"
                               "</colgroup>\n\n<thead>\n<tr>\n\t<th>a </th>\n\t<th> b</th>\n</tr>\n"
                               "</thead>\n</table></li>\n</ul></li>\n</ul>"},
        {"+ - a   b\n  -|-\n", "<ul>\n<li><ul>\n<li>a b\n-|-</li>\n</ul></li>\n</ul>"},
        {"+ - - a\n_ _ _ b\n",
         "<ul>\n<li><ul>\n<li><ul>\n<li>a\n_ _ _ b</li>\n</ul></li>\n</ul></li>\n</ul>"},
        {"+ - - -\n_ _ _ b\n", "<ul>\n<li><hr />\n\n_ _ _ b</li>\n</ul>"},
    };
    expect_pages(cases);
}

// A cell spanning 65,536 columns puts the cells after it that far past the
// table's last column: they get no alignment, not that of the first column.
TEST(HtmlBlocks, CellsPastTheLastColumnAreNotAligned)
{
    for (const size_t span : {65535, 65536, 65537}) {
        const std::string html =
            render("| h | i |\n|:-|-|\n| x " + std::string(span, '|') + " y | z |\n");
        EXPECT_NE(html.find("<td style=\"text-align:left;\" colspan="), std::string::npos) << span;
        EXPECT_NE(html.find("<td> y </td>\n\t<td> z </td>"), std::string::npos) << span;
    }
}

// An HTML block or raw block inside a block quote or list item is written
// without the container's markers; indentation stays, as it does outside.
TEST(HtmlBlocks, HtmlBlocksInContainersLeaveTheMarkersOut)
{
    const page_case cases[] = {
        {"<div>\n  <p>x</p>\n\ty\n</div>\n", "<div>\n  <p>x</p>\n\ty\n</div>\n"},
        {"> <div>x</div>\n> y\n", "<blockquote>\n<div>x</div>\ny\n</blockquote>"},
        {"> > <div>\n> > a\n",
         "<blockquote>\n<blockquote>\n<div>\na\n</blockquote>\n</blockquote>"},
        {"* <div>x</div>\n  y\n", "<ul>\n<li><div>x</div>\n  y\n</li>\n</ul>"},
        {"1. <!--\n    c\n    -->\n", "<ol>\n<li><!--\n    c\n    -->\n</li>\n</ol>"},
        {"> ```{=html}\n> <b>x</b>\n> ```\n", "<blockquote>\n<b>x</b>\n</blockquote>"},
        // The indentation after a quote's marker and its space is the block's.
        {"> <pre>\n> a\n>     b\n>\t\xC2\xA0"
         "c\n> </pre>\n",
         "<blockquote>\n<pre>\na\n    b\n\t\xC2\xA0"
         "c\n</pre>\n</blockquote>"},
        {"> > <pre>\n> >   a\n> > </pre>\n",
         "<blockquote>\n<blockquote>\n<pre>\n  a\n</pre>\n</blockquote>\n</blockquote>"},
        {"> - <div>\n>   x\n", "<blockquote>\n<ul>\n<li><div>\n  x\n</li>\n</ul>\n</blockquote>"},
    };
    expect_pages(cases);
}

// The one space after a quote's ">" is the marker's: code in a quote keeps
// the indentation it would have outside it.
TEST(HtmlBlocks, QuoteMarkerSpaceIsNotCodeIndentation)
{
    const page_case cases[] = {
        {"> ```\n> def f():\n>     return 1\n>   pass\n> ```\n",
         "<blockquote>\n<pre><code>def f():\n    return 1\n  pass\n</code></pre>\n</blockquote>"},
        {"> ```\n>  b\n> ```\n", "<blockquote>\n<pre><code> b\n</code></pre>\n</blockquote>"},
        {">     code\n>          more\n",
         "<blockquote>\n<pre><code>code\n     more\n</code></pre>\n</blockquote>"},
        {">    - item\n", "<blockquote>\n<ul>\n<li>item</li>\n</ul>\n</blockquote>"},
        {"> ```\n>   \xc2\xa0x\n",
         "<blockquote>\n<pre><code>  \xc2\xa0x\n</code></pre>\n</blockquote>"},
        {"> ```{=html}\n> <pre>\n>   b\n> c</pre>\n> ```\n",
         "<blockquote>\n<pre>\n  b\nc</pre>\n</blockquote>"},
    };
    expect_pages(cases);
}

// Brackets inside an HTML block in a container are paired as deep as they
// nest; its lines are still copied, on a worker's stack too.
TEST(HtmlBlocks, DeeplyPairedHtmlBlockInAContainer)
{
    const size_t depth = 100000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    for (const char *prefix : {"> <div>\n> ", "* <div>\n  ", "> ```{=html}\n> "}) {
        std::string page;
        test_support::run_with_stack(
            2u << 20, [&] { page = render(std::string(prefix) + nested + "\n", EXT_NOTES); });
        EXPECT_NE(page.find(nested), std::string::npos) << prefix;
    }
}

// HTML blocks and raw blocks copy their lines as they stand: CR LF line ends,
// a last line without a line end, indentation with a no-break space, and an
// unclosed raw block to its end.
TEST(HtmlBlocks, BlockSourceIsCopiedByteForByte)
{
    const page_case cases[] = {
        {"<div>\r\nx\r\n</div>\r\n", "<div>\r\nx\r\n</div>\r\n"},
        {"<div>\n\xC2\xA0 <p>x</p>\n</div>\n", "<div>\n\xC2\xA0 <p>x</p>\n</div>\n"},
        {"<!--\n\xC2\xA0\tx\n-->\n", "<!--\n\xC2\xA0\tx\n-->\n"},
        {"<div>x</div>", "<div>x</div>"},
        {"```{=html}\n<i>a</i>\n<i>b</i>\n", "<i>a</i>\n<i>b</i>\n"},
        // A shorter fence inside a longer one is content, last line or not.
        {"````{=html}\n<a>\n```\n", "<a>\n```\n"},
        {"`````{=html}\n<a>\n````\n", "<a>\n````\n"},
        {"> ````{=html}\n> <a>\n> ```\n", "<blockquote>\n<a>\n```\n\n</blockquote>"},
    };
    expect_pages(cases);
}

// Header text written again in the table of contents keeps the output range
// of that last writing; the header itself keeps its own.
TEST(HtmlBlocks, HeaderTextWrittenTwiceKeepsItsLastRange)
{
    size_t header_start = 0, text_start = 0, text_len = 0;
    rendered page = render_with("# Head\n\n{{TOC}}\n", 0, OUT_HTML, [&](cvl_engine *engine) {
        token *header = engine->root->child;
        header_start = header->emit_start;
        token *text = hand_document::find(header, TOKEN_TEXT);
        ASSERT_NE(text, nullptr);
        text_start = text->emit_start;
        text_len = text->emit_len;
    });
    size_t toc = page.html.find("<div class=\"TOC\">");
    ASSERT_NE(toc, std::string::npos) << page.html;
    EXPECT_EQ(header_start, 0u);
    EXPECT_GT(text_start, toc);
    EXPECT_EQ(page.html.substr(text_start, text_len), "Head");
}

// A reference names a header by its whole text: a setext header's first
// word is no marker to pass over, a quote's markers are no part of it, and
// an ATX header's last character stays when no line end follows it. A key
// that names only the tail links nowhere, and hides no later header's.
TEST(HtmlBlocks, ReferencesNameHeadersByTheirWholeText)
{
    const page_case cases[] = {
        {"Foo\nBar\n===\n\n# Bar\n\n[Bar]\n",
         "<h1 id=\"foobar\">Foo\nBar</h1>\n\n<h1 id=\"bar\">Bar</h1>\n\n"
         "<p><a href=\"#bar\">Bar</a></p>"},
        {"*Foo* Bar\n---\n\n[Bar]\n", "<h2 id=\"foobar\"><em>Foo</em> Bar</h2>\n\n<p>[Bar]</p>"},
        {"*Foo* Bar\n---\n\n[*Foo* Bar]\n", "<h2 id=\"foobar\"><em>Foo</em> Bar</h2>\n\n"
                                            "<p><a href=\"#foobar\"><em>Foo</em> Bar</a></p>"},
        {"Foo Bar\n===\n\n[foo bar]\n",
         "<h1 id=\"foobar\">Foo Bar</h1>\n\n<p><a href=\"#foobar\">foo bar</a></p>"},
        {"> Foo Bar\n> ---\n\n[ar] [Foo Bar]\n",
         "<blockquote>\n<h2 id=\"foobar\">Foo Bar</h2>\n</blockquote>\n\n"
         "<p>[ar] <a href=\"#foobar\">Foo Bar</a></p>"},
        {"> Multi\n> line\n> ===\n\n[ti > line] [multi line]\n",
         "<blockquote>\n<h1 id=\"multiline\">Multi\nline</h1>\n</blockquote>\n\n"
         "<p>[ti &gt; line] <a href=\"#multiline\">multi line</a></p>"},
        {"> # Intro A\n\n[# Intro A] [Intro A]\n",
         "<blockquote>\n<h1 id=\"introa\">Intro A</h1>\n</blockquote>\n\n"
         "<p><a href=\"#introa\"># Intro A</a> <a href=\"#introa\">Intro A</a></p>"},
        {"[Las] [Last]\n\n# Last",
         "<p>[Las] <a href=\"#last\">Last</a></p>\n\n<h1 id=\"last\">Last</h1>"},
    };
    expect_pages(cases);
}

} // namespace

// Definitions without a term form a paragraph that keeps every byte of their
// lines: the colon and the blanks after it, which blank tokens would write as
// one space. The blank line the definition took stays inside the
// paragraph, after its last line end.
TEST(HtmlBlocks, DefinitionWithoutTermKeepsItsColon)
{
    const page_case cases[] = {
        {": one\n", "<p>: one\n</p>"},
        {":  two\n", "<p>:  two\n</p>"},
        {": \xc2\xa0nbsp\n", "<p>: \xc2\xa0nbsp\n</p>"},
        {":\ttab\n", "<p>:\ttab\n</p>"},
        {":    four\n", "<p>:    four\n</p>"},
        {"x\n\n  :   lead\nmore\n", "<p>x</p>\n\n<p>:   lead\nmore\n</p>"},
        {":  a\n: b\n", "<p>:  a\n: b\n</p>"},
    };
    expect_pages(cases);
}

// The lines of a definition without a term are the paragraph's text, those
// after its blank lines too: none of them makes a block, and none is lost.
TEST(HtmlBlocks, DefinitionWithoutTermHoldsNoBlocks)
{
    const page_case cases[] = {
        {": def\n\n    more\n", "<p>: def\nmore\n</p>"},
        {"Para\n\n: def\n\n    * a\n    * b\n", "<p>Para</p>\n\n<p>: def\n* a\n* b\n</p>"},
        {": def\n    ===\n", "<p>: def\n===\n</p>"},
        {": def\n    ---\n", "<p>: def\n---\n</p>"},
        {": a\n    : b\n", "<p>: a\n: b\n</p>"},
        {"> : qdef\n|---|---|\n    * sub\n",
         "<blockquote>\n<p>: qdef\n|---|---|\n* sub</p>\n</blockquote>"},
        {": def\n\n    # Head\n\n[Head]\n", "<p>: def\n# Head\n</p>\n\n<p>[Head]</p>"},
        {": def\n\n    more\n===\n", "<h1 id=\":defmore\">: def\nmore</h1>"},
        // After the blank lines such a paragraph ends in, an underline is a
        // rule, as after any blank line.
        {":) smile\n\n---\n\nnext\n", "<p>:) smile\n</p>\n\n<hr />\n\n<p>next</p>"},
        {": a\n\n\n===\n", "<p>: a\n</p>\n\n<hr />"},
    };
    expect_pages(cases);
}

// A header that a definition's content or a list item makes is named by its
// own text, not by the colon or the item's marker before it, and references
// and the table of contents find it by that name.
TEST(HtmlBlocks, HeaderInADefinitionOrListItemIsNamedByItsText)
{
    const page_case cases[] = {
        {"Term\n: def\n    ===\n\nsee [def]\n",
         "<dl>\n<dt>Term</dt>\n<dd><h1 id=\"def\"> def</h1></dd>\n</dl>\n\n"
         "<p>see <a href=\"#def\">def</a></p>"},
        {"* Term\n    :  Sub Part\n        ---\n",
         "<ul>\n<li><dl>\n<dt>Term</dt>\n<dd><h2 id=\"subpart\">Sub "
         "Part</h2></dd>\n</dl>\n</li>\n</ul>"},
        {"1. # Intro\n\tx\n\nsee [Intro]\n",
         "<ol>\n<li><h1 id=\"intro\">Intro</h1>\n\nx</li>\n</ol>\n\n"
         "<p>see <a href=\"#intro\">Intro</a></p>"},
        {"12. Intro\n\t---\n\n{{TOC}}\n",
         "<ol>\n<li><h2 id=\"intro\">Intro</h2></li>\n</ol>\n\n<div class=\"TOC\">\n\n"
         "<ul>\n<li><a href=\"#intro\">Intro</a></li>\n</ul>\n</div>"},
        {"+ - ### Deep\n\n[Deep]\n",
         "<ul>\n<li><ul>\n<li><h3 id=\"deep\">Deep</h3></li>\n</ul></li>\n</ul>\n\n"
         "<p><a href=\"#deep\">Deep</a></p>"},
        // In a quote the item's marker is the quote's, not the header's.
        {"- > # Intro\n\nsee [Intro]\n",
         "<ul>\n<li><blockquote>\n<h1 id=\"intro\">Intro</h1>\n</blockquote></li>\n</ul>\n\n"
         "<p>see <a href=\"#intro\">Intro</a></p>"},
        // Indentation stripped from the line is no part of the name either.
        {"- a\n\n\xC2\xA0\t# H\n", "<ul>\n<li>a\n\n<h1 id=\"h\">H</h1></li>\n</ul>"},
        // An image of the header's label carries the header's name.
        {"- # Intro\n\n![Intro]\n",
         "<ul>\n<li><h1 id=\"intro\">Intro</h1></li>\n</ul>\n\n<figure>\n"
         "<img src=\"#intro\" alt=\"Intro\" id=\"intro\" />\n"
         "<figcaption>Intro</figcaption>\n</figure>"},
    };
    expect_pages(cases);
}
