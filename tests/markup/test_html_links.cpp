// Links, images, autolinks and note references in HTML.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/export.h"
#include "markup/random.h"
#include "markup/trie.h"
#include "tests/markup/hand_tree_fixture.hpp"
#include "tests/markup/html_fixture.hpp"
#include "tests/scoped_locale.hpp"
#include "tests/thread_with_stack.hpp"

using namespace corvelle_test;

namespace
{

std::string obfuscated(const std::string &text)
{
    std::string out;
    for (char c : text) {
        char reference[16];
        snprintf(reference, sizeof reference, (cvl_rng_next() & 1) ? "&#x%x;" : "&#%d;", c);
        out += reference;
    }
    return out;
}

TEST(HtmlLinks, EmailAutolinkIsObfuscatedWebAddressIsNot)
{
    cvl_rng_seed(314159);
    std::string page = render("Write <me@ex.io> or <http://a.b/c?d=1&e=2>.\n");
    cvl_rng_seed(314159);
    std::string href = obfuscated("mailto:");
    href += obfuscated("me@ex.io");
    std::string text = obfuscated("me@ex.io");
    EXPECT_EQ(page, "<p>Write <a href=\"" + href + "\">" + text +
                        "</a> or <a href=\"http://a.b/c?d=1&amp;e=2\">http://a.b/c?d=1&amp;e=2"
                        "</a>.</p>");
}

// The address scanner takes "mailto:" in any case; such an address gets no
// second prefix.
// In every locale: in a Turkish one, "I" is no upper-case "i".
TEST(HtmlLinks, EmailAutolinkWithItsOwnPrefixInAnyCase)
{
    for (const char *locale_name : {"C", "tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
        const test_support::scoped_locale locale(locale_name);
        if (!locale.active()) continue;
        for (const char *address : {"mailto:me@ex.io", "MAILTO:me@ex.io", "Mailto:me@ex.io"}) {
            cvl_rng_seed(2718);
            std::string page = render(std::string("<") + address + ">\n");
            cvl_rng_seed(2718);
            std::string href = obfuscated(address);
            std::string text = obfuscated(address);
            EXPECT_EQ(page, "<p><a href=\"" + href + "\">" + text + "</a></p>")
                << address << " in " << locale_name;
        }
    }
}

// Whether angle brackets hold an address shows at their start: a scheme and
// "://", or a mailbox (every character it may hold) and "@".
TEST(HtmlLinks, AddressesByTheirStart)
{
    struct address_case {
        const char *note;
        bool address;
    };
    const address_case cases[] = {
        {"<<http://a.b>>\n", true},   {"<a.b-c_d~e+f!g$h%i@ex.io>\n", true},
        {"<mailto:x@ex.io>\n", true}, {"<ab:/x>\n", false},
        {"<ab://>\n", false},         {"<1a://b>\n", false},
        {"<mailto:>\n", false},       {"<a,b@ex.io>\n", false},
    };
    for (const address_case &c : cases) {
        std::string page = render(c.note, EXT_NOTES);
        EXPECT_EQ(page.find("<a href=\"") != std::string::npos, c.address) << c.note << page;
    }
}

TEST(HtmlLinks, AngleBracketsThatAreNoAddress)
{
    EXPECT_EQ(render("A <b>tag</b> and <3 and 4>.\n"), "<p>A <b>tag</b> and &lt;3 and 4&gt;.</p>");
    // An address followed by more text in the same brackets is no address,
    // and none of the text is lost.
    EXPECT_EQ(render("See <http://a.b c> and <me@ex.io x>.\n"),
              "<p>See &lt;http://a.b c&gt; and &lt;me@ex.io x&gt;.</p>");
}

// Angle brackets pair at the first ">", also one inside a quoted value: the
// tag is then longer than the brackets, and is written as text rather than
// cut off inside its attribute.
TEST(HtmlLinks, TagWithAnAngleBracketInAQuotedValueIsText)
{
    EXPECT_EQ(render("a <img alt=\"1 > 0\" src=\"x.png\"> b\n"),
              "<p>a &lt;img alt=&quot;1 &gt; 0&quot; src=&quot;x.png&quot;&gt; b</p>");
    EXPECT_EQ(render("a <a title=\"x>y\">z</a>\n"),
              "<p>a &lt;a title=&quot;x&gt;y&quot;&gt;z</a></p>");
    EXPECT_EQ(render("a <img alt=\"1 0\" src=\"x.png\"> b\n"),
              "<p>a <img alt=\"1 0\" src=\"x.png\"> b</p>");
}

// Forty numbered words, long enough a key to be read from the index.
std::string words(const std::string &word, const std::string &gap)
{
    std::string text;
    for (int i = 0; i < 40; i++)
        text += (i ? gap : "") + word + std::to_string(i);
    return text;
}

// A long key is looked up by its label alone once its cleaned form is longer
// than any defined; a tag over a block quote's lines loses the markers, one
// on a single line is copied as written.
TEST(HtmlLinks, LongKeysAndTagsReadAsWritten)
{
    std::string spaced, marked;
    for (int i = 0; i < 40; i++) {
        spaced += (i ? " Word" : "Word") + std::to_string(i);
        marked += "word" + std::to_string(i) + "!!";
    }
    const std::string o = "w\xC3\xB6rd";
    const struct {
        std::string note, wanted;
    } cases[] = {
        {"[" + spaced + "]: /u\n\n[x][" + marked + "]\n", "<a href=\"/u\">x</a>"},
        {"[" + spaced + "]: /u\n\n[" + marked + "][]\n", "<a href=\"/u\">word0!!"},
        {spaced + ": v\n\n[%" + marked + "]\n", "<p>v</p>"},
        {"> a <b\n> c=\"d\">e</b> <!-- f --> <i\n> x\n",
         "<p>a <b\n  c=\"d\">e</b> <!-- f --> &lt;i\nx</p>"},
        // The cleaned form comes before the label that both keys share,
        // whatever blanks, line ends or markers the key holds; a label alone
        // finds its link.
        {"[" + words("word", "") + "]: /one\n[" + words("word", " ") + "]: /two\n\n[x][  " +
             words("word", "   ") + " ]\n",
         "<a href=\"/two\">x</a>"},
        {"[" + words(o, "") + "]: /one\n[" + words(o, " ") + "]: /two\n\n[x][ " + words(o, " \n ") +
             "]\n",
         "<a href=\"/two\">x</a>"},
        {"[" + words("word", "") + "]: /one\n[" + words("word", " > ") + "]: /two\n\n[x][" +
             words("word", " >\t ") + "]\n",
         "<a href=\"/two\">x</a>"},
        {"[" + words(o, "") + "]: /one\n\n[x][" + words(o, " ") + "]\n", "<a href=\"/one\">x</a>"},
    };
    for (const auto &c : cases) {
        const std::string page = render(c.note.c_str(), EXT_NOTES);
        EXPECT_NE(page.find(c.wanted), std::string::npos) << c.note << page;
    }
}

// A caret or tilde with no partner in its word is a mark of its own; the
// text that holds it (a raw tag, a term, a locator, a destination) is
// still the text as written.
TEST(HtmlLinks, LoneCaretOrTildeStaysInTheTextThatHoldsIt)
{
    const rendered_case cases[] = {
        {"a <a title=\"x^y\">z</a>\n", 0, "<p>a <a title=\"x^y\">z</a></p>"},
        {"<a href=\"/~u/\">x</a> y\n", 0, "<p><a href=\"/~u/\">x</a> y</p>"},
        {"> x <a\n> title=\"q^r\">z</a>\n", 0,
         "<blockquote>\n<p>x <a\n  title=\"q^r\">z</a></p>\n</blockquote>"},
        {"[a](\n~u)\n", 0, "<p><a href=\"~u\">a</a></p>"},
        {"a [>(X^Y) the x^2 way] b\n", EXT_NOTES,
         "<p>a the x^2 way (<abbr title=\"the x^2 way\">X^Y</abbr>) b</p>"},
        {"a [>H^T] b\n\n[>H^T]: hyper\n", EXT_NOTES,
         "<p>a hyper (<abbr title=\"hyper\">H<sup>T</sup></abbr>) b</p>"},
    };
    expect_rendered(cases);
    EXPECT_NE(render("See [p. x^2][#c].\n\n[#c]: Smith.\n", EXT_NOTES).find("(p. x^2, 1)"),
              std::string::npos);
}

TEST(HtmlLinks, ValuesFromTheNoteAreEscapedInAttributes)
{
    EXPECT_EQ(render("```a\"b\nx\n```\n"), "<pre><code class=\"a&quot;b\">x\n</code></pre>");
    EXPECT_EQ(render("A ![x\"y](p\"q.png \"t&u\") and [l](u data-x=\"1&2\").\n"),
              "<p>A <img src=\"p&quot;q.png\" alt=\"x&quot;y\" title=\"t&amp;u\" /> and "
              "<a href=\"u\" data-x=\"1&amp;2\">l</a>.</p>");
    std::string cited = render("See [p\"4][#k].\n\n[#k]: K.\n", EXT_NOTES);
    EXPECT_NE(cited.find("class=\"citation\">(p&quot;4, 1)</a>"), std::string::npos) << cited;
    std::string page = render("Language: x\" onload=\"y\n\nz\n", EXT_COMPLETE);
    EXPECT_NE(page.find(" lang=\"x&quot; onload=&quot;y\">"), std::string::npos) << page;
    page = render("Author: A \"B\"\n\nz\n", EXT_COMPLETE);
    EXPECT_NE(page.find("\t<meta name=\"author\" content=\"A &quot;B&quot;\"/>\n"),
              std::string::npos)
        << page;
}

// Entities written in an image's text read in its alt text as they do in
// the page; everything else there is escaped.
TEST(HtmlLinks, AltTextKeepsItsEntities)
{
    EXPECT_EQ(render("![caf&eacute; &amp; *co* &#x41; & \"q\"](i.png) x\n"),
              "<p><img src=\"i.png\" alt=\"caf&eacute; &amp; co &#x41; &amp; &quot;q&quot;\" /> "
              "x</p>");
}

// The alt text is the source of the image's text without its emphasis
// markers, however deep the emphasis nests: on a worker's stack too.
TEST(HtmlLinks, AltTextOfDeeplyNestedEmphasis)
{
    const size_t depth = 100000;
    for (const std::string marker : {"*", "**", "_"}) {
        std::string open, close, alt_open, alt_close;
        for (size_t i = 0; i < depth; i++) {
            open += marker + "a ";
            close += " b" + marker;
            alt_open += "a ";
            alt_close += " b";
        }
        const std::string note = "A ![" + open + "x" + close + "](u) z\n";
        std::string page;
        test_support::run_with_stack(2u << 20, [&] { page = render(note); });
        const std::string alt = " alt=\"" + alt_open + "x" + alt_close + "\"";
        EXPECT_NE(page.find(alt), std::string::npos) << marker;
    }
}

// Attribute names run up to and past the length the writer formats on the
// stack; every one is written whole.
TEST(HtmlLinks, LongAttributeNamesAreWrittenWhole)
{
    for (size_t length : {1u, 252u, 253u, 254u, 255u, 256u, 600u}) {
        std::string key = "d" + std::string(length - 1, 'x');
        EXPECT_EQ(render("[l](u " + key + "=\"1\").\n"),
                  "<p><a href=\"u\" " + key + "=\"1\">l</a>.</p>")
            << length;
    }
}

TEST(HtmlLinks, ImageSizes)
{
    struct size_case {
        const char *attributes;
        const char *expected;
    };
    const size_case cases[] = {
        {"width=300px", " width=\"300\" />"},
        {"width=\"50%\"", " style=\"width:50%;\" />"},
        {"width=300 height=10em", " width=\"300\" style=\"height:10em;\" />"},
        {"width=\"1em\" width=20", " width=\"20\" />"},
        {"class=big width=300", " class=\"big\" width=\"300\" />"},
        {"width=90px height=9", " width=\"90\" height=\"9\" />"},
    };
    for (const size_case &c : cases) {
        std::string page = render(std::string("A ![i](p.png ") + c.attributes + ") b\n");
        EXPECT_EQ(page, std::string("<p>A <img src=\"p.png\" alt=\"i\"") + c.expected + " b</p>")
            << c.attributes;
    }
}

// An image is alone when nothing but its destination or reference, a line
// end and a closing hard line break follow it and nothing precedes it.
TEST(HtmlLinks, LoneImageBecomesAFigureOnlyAfterAParagraphTag)
{
    const rendered_case cases[] = {
        {"![Cap](p.png)\n", 0,
         "<figure>\n<img src=\"p.png\" alt=\"Cap\" />\n<figcaption>Cap</figcaption>\n</figure>"},
        {"![Logo][l]\n\n[l]: logo.png\n", 0,
         "<figure>\n<img src=\"logo.png\" alt=\"Logo\" id=\"l\" />\n"
         "<figcaption>Logo</figcaption>\n</figure>"},
        {"![Cap](p.png)\n", EXT_COMPATIBILITY, "<p><img src=\"p.png\" alt=\"Cap\" /></p>"},
        {"A ![Cap](p.png)\n", 0, "<p>A <img src=\"p.png\" alt=\"Cap\" /></p>"},
        // A comment dropped on acceptance still stands before it.
        {"{>>c<<}![Cap](p.png)\n", EXT_CRITIC | EXT_CRITIC_ACCEPT,
         "<p><img src=\"p.png\" alt=\"Cap\" /></p>"},
        {"![Cap](p.png) x", 0, "<p><img src=\"p.png\" alt=\"Cap\" /> x</p>"},
        {"![Logo] x\n\n[Logo]: logo.png\n", 0,
         "<p><img src=\"logo.png\" alt=\"Logo\" id=\"logo\" /> x</p>"},
        // In a tight list item or a single-paragraph definition no "<p>"
        // precedes it, so nothing is removed.
        {"* ![a](a.png)\n* b\n", 0,
         "<ul>\n<li><img src=\"a.png\" alt=\"a\" /></li>\n<li>b</li>\n</ul>"},
        {"Term\n:   ![a](a.png)\n", 0,
         "<dl>\n<dt>Term</dt>\n<dd><img src=\"a.png\" alt=\"a\" /></dd>\n</dl>\n"},
    };
    expect_rendered(cases);
}

// A link record without a destination still makes an element.
TEST(HtmlLinks, RecordWithoutDestination)
{
    cvl_engine *engine = cvl_engine_from_text("x", 0);
    cvl_writer_state *state = cvl_writer_state_create(engine, OUT_HTML);
    cvl_link link{};
    DString *out = d_string_new(nullptr);
    cvl_html_export_image(out, "x", nullptr, &link, state, false);
    cvl_html_export_link(out, "x", nullptr, &link, state);
    EXPECT_EQ(std::string(out->text, out->length), "<img src=\"\" /><a href=\"\"></a>");
    d_string_free(out, true);
    cvl_writer_state_destroy(state);
    cvl_engine_destroy(engine, true);
}

TEST(HtmlLinks, ReferenceImageIdUnlessCompatible)
{
    const char *note = "A ![Logo] b\n\n[Logo]: logo.png\n";
    EXPECT_EQ(render(note), "<p>A <img src=\"logo.png\" alt=\"Logo\" id=\"logo\" /> b</p>");
    EXPECT_EQ(render(note, EXT_COMPATIBILITY), "<p>A <img src=\"logo.png\" alt=\"Logo\" /> b</p>");
}

// The id of footnote 1: the generator seeded with 1 plus the state's
// footnote seed, one draw, mod 32000 plus 1. The seed itself is the first
// draw after the generator is seeded, mod 32000. Under 62748 the seed is
// 8022, whose own draw equals footnote 1's; under 23656 it is 0, which the
// generator takes as 1.
TEST(HtmlLinks, RandomFootnoteIdsAgree)
{
    for (unsigned start : {41u, 62748u, 23656u}) {
        srand(start);
        unsigned footnote_seed = static_cast<unsigned>(rand() % 32000);
        srand(1 + footnote_seed);
        std::string id = std::to_string(rand() % 32000 + 1);
        srand(start);
        std::string page = render("A[^x] and B[^x].\n\n[^x]: Note.\n", EXT_NOTES | EXT_RANDOM_FOOT);
        EXPECT_NE(page.find("<a href=\"#fn:" + id + "\""), std::string::npos)
            << start << " " << id << page;
        EXPECT_NE(page.find("id=\"fnref:" + id + "\""), std::string::npos) << start;
        EXPECT_NE(page.find("<li id=\"fn:" + id + "\">"), std::string::npos) << start;
        EXPECT_NE(page.find("<a href=\"#fnref:" + id + "\" title=\"return to body\""),
                  std::string::npos)
            << start;
        EXPECT_NE(page.find("<sup>1</sup>"), std::string::npos);
    }
}

TEST(HtmlLinks, FootnoteInsideABlockQuoteCountsItsParagraphs)
{
    std::string page = render("A[^n].\n\n[^n]: One.\n\n    > Two.\n\n    Three.\n", EXT_NOTES);
    std::string back = " <a href=\"#fnref:1\"";
    size_t at = page.find(back);
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_EQ(page.find(back, at + 1), std::string::npos);
    EXPECT_LT(page.find("Two."), at);
    EXPECT_GT(page.find("Three."), at);
}

// A caption is written inside its table, so a note ending in a captioned
// table takes its back-reference in the paragraph before.
TEST(HtmlLinks, FootnoteEndingInACaptionedTableLinksBack)
{
    std::string page = render("x[^a]\n\n[^a]: Text.\n\n    | a | b |\n    |---|---|\n"
                              "    | 1 | 2 |\n    [Cap]\n",
                              EXT_NOTES);
    EXPECT_NE(page.find("<p>Text. <a href=\"#fnref:1\""), std::string::npos) << page;
}

// Random identifiers fall in 1-32000, so among a few hundred two draws
// would likely meet: no two headers or footnotes share one, and each
// reference still names its own note's item.
TEST(HtmlLinks, RandomIdsAreNeverHandedOutTwice)
{
    std::string note;
    for (int i = 0; i < 300; i++)
        note += "# H" + std::to_string(i) + "\n\np" + std::to_string(i) + "[^n" +
                std::to_string(i) + "]\n\n[^n" + std::to_string(i) + "]: note " +
                std::to_string(i) + "\n\n";
    srand(4); // a seed under which plain draws meet
    const std::string page = render(note.c_str(), EXT_NOTES | EXT_RANDOM_FOOT | EXT_RANDOM_LABELS);
    std::set<std::string> headers, items;
    const std::regex header("<h1 id=\"([0-9]+)\">"),
        item("<li id=\"fn:([0-9]+)\">\n<p>note ([0-9]+)");
    for (auto m = std::sregex_iterator(page.begin(), page.end(), header);
         m != std::sregex_iterator(); ++m)
        headers.insert((*m)[1]);
    std::map<std::string, std::string> item_of_note;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), item); m != std::sregex_iterator();
         ++m) {
        items.insert((*m)[1]);
        item_of_note[(*m)[2]] = (*m)[1];
    }
    EXPECT_EQ(headers.size(), 300u);
    EXPECT_EQ(items.size(), 300u);
    const std::regex reference("<p>p([0-9]+)<a href=\"#fn:([0-9]+)\"");
    int references = 0;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), reference);
         m != std::sregex_iterator(); ++m, ++references)
        EXPECT_EQ(item_of_note[(*m)[1]], (*m)[2]) << (*m)[1];
    EXPECT_EQ(references, 300);
}

// With random labels a header is written with a drawn id, and every link
// to it, from the text or from a table of contents, names that id: each
// href in order reaches the header of the given place (a header's own
// label is no drawn id and is reached as it stands).
TEST(HtmlLinks, RandomLabelsLinkToTheIdTheHeaderCarries)
{
    struct link_case {
        const char *note;
        std::vector<size_t> headers; // reached by each href, in order
    };
    const link_case cases[] = {
        {"# Intro\n\nSee [Intro].\n", {0}},
        {"# Intro\n\n# Intro\n\nSee [Intro].\n", {0}},
        {"# One\n\n## Two\n\nSee [Two], [One] and [Two] again.\n", {1, 0, 1}},
        {"{{TOC}}\n\n# One\n\n# Two\n\nSee [Two].\n", {0, 1, 1}},
        {"- item\n\n    # Inside\n\n# After\n\nSee [Inside] and [After].\n", {0, 1}},
        {"# Own [own]\n\n# Two\n\nSee [own] and [Two].\n", {0, 1}},
    };
    const std::regex header("<h[1-6] id=\"([^\"]+)\">"), href("href=\"#([^\"]+)\"");
    for (const link_case &c : cases) {
        const std::string page = render(c.note, EXT_NOTES | EXT_RANDOM_LABELS);
        std::vector<std::string> ids, expected, reached;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), header);
             m != std::sregex_iterator(); ++m)
            ids.push_back((*m)[1]);
        for (size_t i : c.headers)
            expected.push_back(i < ids.size() ? ids[i] : "");
        for (auto m = std::sregex_iterator(page.begin(), page.end(), href);
             m != std::sregex_iterator(); ++m)
            reached.push_back((*m)[1]);
        EXPECT_EQ(reached, expected) << page;
    }
}

TEST(HtmlLinks, NotesDefinedInTheReference)
{
    std::string page =
        render("Use [>(ABC) Always Be Coding] and [^an inline note] and [?(Wug) a made-up word].\n",
               EXT_NOTES);
    EXPECT_EQ(page.substr(0, page.find("\n")),
              "<p>Use Always Be Coding (<abbr title=\"Always Be Coding\">ABC</abbr>) and "
              "<a href=\"#fn:1\" id=\"fnref:1\" title=\"see footnote\" class=\"footnote\">"
              "<sup>1</sup></a> and <a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
              "class=\"glossary\">Wug</a>.</p>");
    EXPECT_NE(page.find("<li id=\"fn:1\">\n<p>an inline note <a href=\"#fnref:1\""),
              std::string::npos);
    EXPECT_NE(page.find("<li id=\"gn:1\">\nWug: <p>a made-up word <a href=\"#gnref:1\""),
              std::string::npos);
}

// Words in an inline link's parentheses that are no part of it are text,
// and an inline glossary term or abbreviation must open its reference:
// otherwise the reference is written as it stands. No word is lost.
TEST(HtmlLinks, WordsNoLinkOrNoteTakesStayText)
{
    const rendered_case cases[] = {
        {"see [the page](http://x.y and more words) here\n", 0,
         "<p>see [the page](http://x.y and more words) here</p>"},
        {"see [the page](http://x.y and more words) here\n", EXT_COMPATIBILITY,
         "<p>see [the page](http://x.y and more words) here</p>"},
        {"[p](http://x.y \"t\" -- note, here)\n", EXT_NOTES,
         "<p>[p](http://x.y &quot;t&quot; -- note, here)</p>"},
        {"[w2](<http://u v> \"t\") w3\n", 0, "<p>[w2](&lt;http://u v&gt; &quot;t&quot;) w3</p>"},
        {"a [?big (bang) theory] b\n", EXT_NOTES, "<p>a [?big (bang) theory] b</p>"},
        {"a [>the (HTML) HyperText Markup] b\n", EXT_NOTES,
         "<p>a [>the (HTML) HyperText Markup] b</p>"},
        {"w0 [?w1 [w2](http://u) w3] w4\n", EXT_NOTES,
         "<p>w0 [?w1 <a href=\"http://u\">w2</a> w3] w4</p>"},
        {"w0 [>w1 [^w2] (w3) w4] w5\n", EXT_NOTES,
         "<p>w0 [>w1 <a href=\"#fn:1\" id=\"fnref:1\" title=\"see footnote\" "
         "class=\"footnote\"><sup>1</sup></a> (w3) w4] w5</p>"},
        // Blanks and a line end before the term are no words.
        {"a [? (bang)\ntheory] b\n", EXT_NOTES,
         "<p>a <a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
         "class=\"glossary\">bang</a> b</p>"},
        {"a [>\n(HTML) Markup] b\n", EXT_NOTES,
         "<p>a Markup (<abbr title=\"Markup\">HTML</abbr>) b</p>"},
    };
    for (const rendered_case &c : cases) {
        const std::string page = render(c.note, c.extensions);
        EXPECT_EQ(page.substr(0, page.find("\n", page.find("</p>"))), c.html) << c.note;
    }
}

// Numbers run past the range of a short: the last of 32,770 notes of a kind
// is written with its own number, anchor and text, and its list item links
// back to it.
TEST(HtmlLinks, NotesPastThirtyTwoThousandKeepTheirNumber)
{
    struct many_case {
        std::string (*reference)(const std::string &n);
        const char *last_reference;
        const char *last_item; // none for abbreviations, which have no list
    };
    const many_case cases[] = {
        {[](const std::string &n) { return "w[^n" + n + "] "; },
         "<a href=\"#fn:32770\" id=\"fnref:32770\" title=\"see footnote\" "
         "class=\"footnote\"><sup>32770</sup></a>",
         "<li id=\"fn:32770\">\n<p>n32769 <a href=\"#fnref:32770\""},
        {[](const std::string &n) { return "w[?(T" + n + ") d] "; },
         "<a href=\"#gn:32770\" id=\"gnref:32770\" title=\"see glossary\" "
         "class=\"glossary\">T32769</a>",
         "<li id=\"gn:32770\">\nT32769: <p>d <a href=\"#gnref:32770\""},
        {[](const std::string &n) { return "w[#c" + n + "] "; },
         "<a href=\"#cn:32770\" id=\"cnref:32770\" title=\"see citation\" "
         "class=\"citation\">(32770)</a>",
         "<li id=\"cn:32770\">\n<p>c32769 <a href=\"#cnref:32770\""},
        {[](const std::string &n) { return "w[>(A" + n + ") exp" + n + "] "; },
         "exp32769 (<abbr title=\"exp32769\">A32769</abbr>)", nullptr},
    };
    for (const many_case &c : cases) {
        std::string text;
        for (int i = 0; i < 32770; i++)
            text += c.reference(std::to_string(i));
        const std::string page = render(text, EXT_NOTES);
        EXPECT_NE(page.find(c.last_reference), std::string::npos) << c.last_reference;
        if (c.last_item) {
            EXPECT_NE(page.find(c.last_item), std::string::npos) << c.last_item;
        }
    }
}

// A note referenced inside an inline note's text joins the list after it,
// whether or not notes of its kind are defined.
TEST(HtmlLinks, NoteNestedInAnInlineNote)
{
    struct nested_case {
        const char *note;
        const char *outer_item;
        const char *inner_item;
    };
    const nested_case cases[] = {
        {"A [^outer [^inner] text].\n", "<li id=\"fn:1\">\n<p>outer <a href=\"#fn:2\"",
         "<li id=\"fn:2\">\n<p>inner <a href=\"#fnref:2\""},
        {"A [^outer [^b] text].\n\n[^b]: Defined.\n",
         "<li id=\"fn:1\">\n<p>outer <a href=\"#fn:2\"",
         "<li id=\"fn:2\">\n<p>Defined. <a href=\"#fnref:2\""},
        {"A [?(T) term [?(U) inner]].\n", "<li id=\"gn:1\">\nT: <p>term <a href=\"#gn:2\"",
         "<li id=\"gn:2\">\nU: <p>inner <a href=\"#gnref:2\""},
        {"A [?(T) term [?U]].\n\n[?U]: Defined.\n",
         "<li id=\"gn:1\">\nT: <p>term <a href=\"#gn:2\"",
         "<li id=\"gn:2\">\nU: <p>Defined. <a href=\"#gnref:2\""},
    };
    for (const nested_case &c : cases) {
        std::string page = render(c.note, EXT_NOTES);
        EXPECT_NE(page.find(c.outer_item), std::string::npos) << c.note << page;
        EXPECT_NE(page.find(c.inner_item), std::string::npos) << c.note << page;
    }
}

// An escaped line end in a glossary term breaks the line where the term is
// written: in the reference and before the entry in the list.
TEST(HtmlLinks, GlossaryTermKeepsItsLineBreak)
{
    std::string page = render("A [?(Wug\\\nTwo) a made-up word].\n", EXT_NOTES);
    EXPECT_NE(page.find("class=\"glossary\">Wug<br/>\nTwo</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<li id=\"gn:1\">\nWug<br/>\nTwo: <p>"), std::string::npos) << page;
}

// A reference that resolves to no note keeps its text as written, once, and
// puts nothing into a list: a glossary term or abbreviation without a
// definition, and a citation key missing from a named bibliography (with or
// without a locator).
TEST(HtmlLinks, UnresolvedReferencesKeepTheirText)
{
    struct unresolved_case {
        const char *note;
        const char *expected;
    };
    const unresolved_case cases[] = {
        {"Use [?nope] here.\n", "<p>Use [?nope] here.</p>"},
        {"Use [>ab] here.\n", "<p>Use [>ab] here.</p>"},
        {"Bibtex: refs.bib\n\nSee [#zz].\n", "<p>See [#zz].</p>"},
        {"Bibtex: refs.bib\n\nSee [p. 4][#zz].\n", "<p>See [p. 4][#zz].</p>"},
        {"Bibtex: refs.bib\n\nSee [p. 4][#zz] and [#zz].\n", "<p>See [p. 4][#zz] and [#zz].</p>"},
    };
    for (const unresolved_case &c : cases)
        EXPECT_EQ(render(c.note, EXT_NOTES | EXT_SNIPPET), c.expected) << c.note;
}

// Reference links and images written from the definition lines they use;
// the definitions themselves write nothing.
TEST(HtmlLinks, ReferencesWriteTheirDefinition)
{
    struct definition_case {
        const char *note;
        unsigned long extensions;
        const char *expected;
    };
    const definition_case cases[] = {
        // One lead space, like two or three, still makes a definition.
        {" [foo]: /u\n\n[foo]\n", 0, "<p><a href=\"/u\">foo</a></p>"},
        {" [foo]: /u\n\n[foo]\n", EXT_COMPATIBILITY, "<p><a href=\"/u\">foo</a></p>"},
        {"   [foo]: /u\n\n[foo]\n", 0, "<p><a href=\"/u\">foo</a></p>"},
        // A no-break space separates the parts as a space does.
        {"[a]:\xC2\xA0/u \"t\"\n\n[a]\n", 0, "<p><a href=\"/u\" title=\"t\">a</a></p>"},
        {"[a]: </u>\xC2\xA0\"t\"\n\n[a]\n", 0, "<p><a href=\"/u\" title=\"t\">a</a></p>"},
        {"[a]:\xC2\xA0/u\n\n[a]\n", EXT_COMPATIBILITY, "<p><a href=\"/u\">a</a></p>"},
        // The destination may begin the line after the colon.
        {"[a]:\n/u \"t\"\n\n[a]\n", EXT_COMPATIBILITY, "<p><a href=\"/u\" title=\"t\">a</a></p>"},
        {"[a]: \n  /u\n\n[a]\n", 0, "<p><a href=\"/u\">a</a></p>"},
        {"[a]: \n\"t\"\n\n[a]\n", 0, "<p><a href=\"\" title=\"t\">a</a></p>"},
        // A list item's marker does not hide the definition that opens it.
        {"* [foo]: /u\n\n[foo]\n", 0, "<ul>\n<li></li>\n</ul>\n\n<p><a href=\"/u\">foo</a></p>"},
        // Blanks after the title are no attributes, not even in plain Markdown.
        {"[a]: /u 't'\t\n\n[a]\n", EXT_COMPATIBILITY, "<p><a href=\"/u\" title=\"t\">a</a></p>"},
        {"[a]: /u\n\"t\" \t\n\n[a]\n", EXT_COMPATIBILITY,
         "<p><a href=\"/u\" title=\"t\">a</a></p>"},
        // An image writes a width of 300px as 300; the definition keeps it.
        {"![a] [a]\n\n[a]: p.png width=300px\n", 0,
         "<p><img src=\"p.png\" alt=\"a\" id=\"a\" width=\"300\" /> "
         "<a href=\"p.png\" width=\"300px\">a</a></p>"},
    };
    for (const definition_case &c : cases)
        EXPECT_EQ(render(c.note, c.extensions), c.expected) << c.note;
}

// The lines that follow a link definition, and what a title on the next
// line leaves there, are a paragraph of their own, read as any paragraph;
// the definition still writes nothing and serves its references.
TEST(HtmlLinks, TextAfterADefinitionIsAParagraph)
{
    const rendered_case cases[] = {
        {"[k]: http://k.com\nThese words stay.\n\n[a][k]\n", EXT_NOTES | EXT_SMART,
         "<p>These words stay.</p>\n\n<p><a href=\"http://k.com\">a</a></p>"},
        {"[k]: http://k.com\nThese words stay.\n", EXT_COMPATIBILITY, "<p>These words stay.</p>"},
        {"[k]: /u\n\"T\" and more words\n\n[a][k]\n", 0,
         "<p>and more words</p>\n\n<p><a href=\"/u\" title=\"T\">a</a></p>"},
        {"> [k]: /u\n> quoted words\n", 0, "<blockquote>\n<p>quoted words</p>\n</blockquote>"},
        {"- [k]: /u\n  item words\n", 0, "<ul>\n<li>item words</li>\n</ul>"},
        {"[k]: /u\nIt's 5 * 3, x^2 and snake_case *em*.\n", EXT_SMART,
         "<p>It&#8217;s 5 * 3, x<sup>2</sup> and snake_case <em>em</em>.</p>"},
        // A span opened after the destination and closed below stays no span.
        {"[a]: /u *x\ny* tail\n", 0, "<p>y* tail</p>"},
        {"[a]: /u `x\ny` tail\n", 0, "<p>y` tail</p>"},
        {"> [a]: /u {++x\n> y++} tail\n", EXT_NOTES | EXT_CRITIC,
         "<blockquote>\n<p>y++} tail</p>\n</blockquote>"},
        // So may a destination in angle brackets or parentheses.
        {"[Foo]: <p\nq>\n\n[Foo]\n", 0, "<p><a href=\"p q\">Foo</a></p>"},
        {"[Foo]: (p\nq) \"T\"\n\n[Foo]\n", 0, "<p><a href=\"p q\" title=\"T\">Foo</a></p>"},
        // A title in quotes may still run over lines.
        {"[a]: /u \"t\nx\"\n\n[b][a]\n", 0, "<p><a href=\"/u\" title=\"t\nx\">b</a></p>"},
        // An abbreviation's expansion runs on over the lines that follow.
        {"[>HTML]: Hyper Text\nMarkup Language\n\nHTML\n", EXT_NOTES,
         "<p>Hyper Text Markup Language (<abbr title=\"Hyper Text Markup "
         "Language\">HTML</abbr>)</p>"},
    };
    expect_rendered(cases);
}

// A line taken for a definition whose label a bracket pair inside it splits
// defines nothing: its block is written as the paragraph its lines make.
TEST(HtmlLinks, UnreadableDefinitionKeepsItsText)
{
    const rendered_case cases[] = {
        {"[see [1]: the note\n", 0, "<p>[see [1]: the note</p>"},
        {"Intro.\n\n[Draft [v2]: check figures] The results below\nshow a clear rise in every\n"
         "region we measured.\n\nEnd.\n",
         0,
         "<p>Intro.</p>\n\n<p>[Draft [v2]: check figures] The results below\nshow a clear rise "
         "in every\nregion we measured.</p>\n\n<p>End.</p>"},
        // Its lead space and its spans across lines, as in any paragraph.
        {" [see [1]: *the\n note* more\n", 0, "<p> [see [1]: <em>the\nnote</em> more</p>"},
        {"[^see [1]: the note\n", EXT_NOTES, "<p>[^see [1]: the note</p>"},
        {"[>see [1]: the note\n", EXT_NOTES, "<p>[>see [1]: the note</p>"},
        {"- [#see [1]: the note\n  more\n", EXT_NOTES,
         "<ul>\n<li>[#see [1]: the note\nmore</li>\n</ul>"},
        // A glossary entry's text was parsed into blocks: no paragraph in a paragraph.
        {"> [?see [1]: the note\n> more\n", EXT_NOTES,
         "<blockquote>\n<p>[?see [1]: the note\nmore</p>\n</blockquote>"},
        // The label is an inline footnote with the text it holds.
        {"[^a [b]: c] The results below\nshow a rise.\n", EXT_NOTES,
         "<p><a href=\"#fn:1\" id=\"fnref:1\" title=\"see footnote\" class=\"footnote\">"
         "<sup>1</sup></a> The results below\nshow a rise.</p>\n\n<div class=\"footnotes\">\n"
         "<hr />\n<ol>\n\n<li id=\"fn:1\">\n<p>a [b]: c <a href=\"#fnref:1\" title=\"return to "
         "body\" class=\"reversefootnote\">&#160;&#8617;</a></p>\n</li>\n\n</ol>\n</div>"},
        {"[a{++]: x++} y\n", EXT_CRITIC, "<p>[a<ins>]: x</ins> y</p>"},
    };
    expect_rendered(cases);
}

// An inline link continued on the next line of a block quote reads its
// parts after the quote's markers, as it does outside a quote.
TEST(HtmlLinks, InlineLinkPartsAcrossQuotedLines)
{
    const struct {
        const char *note, *html;
    } cases[] = {
        {"> [a](\n> /u)\n", "<blockquote>\n<p><a href=\"/u\">a</a></p>\n</blockquote>"},
        {"> [a](/u\n> \"t1\")\n",
         "<blockquote>\n<p><a href=\"/u\" title=\"t1\">a</a></p>\n</blockquote>"},
        {"> > [a](/u \"t\"\n> > id=x1)\n",
         "<blockquote>\n<blockquote>\n<p><a href=\"/u\" title=\"t\" id=\"x1\">a</a></p>\n"
         "</blockquote>\n</blockquote>"},
        // Blanks the quote leaves on the next line, and attributes there.
        {"> [a](\n>     /u)\n", "<blockquote>\n<p><a href=\"/u\">a</a></p>\n</blockquote>"},
        {"> [a](/u class=c\n> id=d)\n",
         "<blockquote>\n<p><a href=\"/u\" class=\"c\" id=\"d\">a</a></p>\n</blockquote>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(c.note), c.html) << c.note;
}

// A note and a part its page must hold.
struct page_part {
    const char *note, *part;
};

void expect_parts(unsigned long extensions, const std::vector<page_part> &cases)
{
    for (const page_part &c : cases) {
        const std::string page = render(c.note, extensions);
        EXPECT_NE(page.find(c.part), std::string::npos) << c.note << page;
    }
}

// A reference, an inline note, a definition's title or an HTML tag
// continued on the next line of a block quote is read without the quote's
// markers.
TEST(HtmlLinks, ContinuedOnQuotedLines)
{
    expect_parts(
        EXT_NOTES,
        {
            {"> [?(Big\n> Term) its text]\n", "class=\"glossary\">Big Term</a>"},
            {"> x[>(AB\n> C) exp]\n", "<abbr title=\"exp\">AB C</abbr>"},
            {"[>HT ML]: hyper\n\n> see [>HT\n> ML] now\n", "hyper (<abbr title=\"hyper\">HT"},
            {"> [a]: /u \"w1\n> w2\"\n\n[a]\n", "<a href=\"/u\" title=\"w1\n  w2\">a</a>"},
            {"> x <a\n> href=\"/u\">w4</a>\n", "<p>x <a\n  href=\"/u\">w4</a></p>"},
            {"> 1. x [a](/u\n>     \"t\")\n", "<a href=\"/u\" title=\"t\">a</a>"},
            {"> [a][L]\n>\n> [L]: /u class=c\n> id=d\n",
             "<a href=\"/u\" class=\"c\" id=\"d\">a</a>"},
            // A key across quoted lines is the key written without markers.
            {"> see [foo\n> bar]\n\n[foo > bar]: /x\n[foo bar]: /y\n", "<a href=\"/y\">foo"},
            {"> [p. 2\n> ff][#k]\n\n[#k]: Book.\n", "(p. 2\n  ff, 1)"},
        });
}

// A note's first line holds its label: an indented line of its first
// paragraph that would make a setext header or a definition list of it
// continues the paragraph, so the note resolves and keeps its text.
TEST(HtmlLinks, NoteWhoseLaterLineLooksLikeAHeaderUnderline)
{
    expect_parts(
        EXT_NOTES | EXT_SMART,
        {
            {"See [^n].\n\n[^n]: Alpha\n    : Beta\n", "<p>Alpha\n: Beta <a href=\"#fnref:1\""},
            {"See [^n].\n\n[^n]: Alpha\n    ===\n", "<p>Alpha\n=== <a href=\"#fnref:1\""},
            {"See [?g].\n\n[?g]: Alpha\n    ---\n", "g: <p>Alpha\n&#8212; <a href=\"#gnref:1\""},
            {"> See [^n].\n>\n> [^n]: a\n>     ===\n", "<p>a\n=== <a href=\"#fnref:1\""},
            {"See [^n].\n\n[^n]: Alpha\n    Beta\n    ===\n",
             "<p>Alpha\nBeta\n=== <a href=\"#fnref:1\""},
            {"See [^n].\n\n[^n]: Alpha\n    : b\n    : c\n",
             "<p>Alpha\n: b\n: c <a href=\"#fnref:1\""},
            {"See [^n].\n\n[^n]: \n    Alpha\n    ===\n", "<p>\nAlpha\n=== <a href=\"#fnref:1\""},
            {"See [?g].\n\n[?g]: Alpha\n    Word\n    : meaning\n",
             "g: <p>Alpha\nWord\n: meaning <a href=\"#gnref:1\""},
            {"1. See [^n].\n\n   [^n]: a\n       b\n       ===\n",
             "<p>a\nb\n=== <a href=\"#fnref:1\""},
        });
}

// Blanks after a note's colon are no part of its text; the blanks between
// the words after them stay.
TEST(HtmlLinks, BlanksAfterANotesColon)
{
    expect_parts(EXT_NOTES,
                 {
                     {"X[^1].\n\n[^1]:  First one.  Second one.\n",
                      "<p>First one. Second one. <a href=\"#fnref:1\""},
                     {"X[^1].\n\n[^1]:\tfoo\tbar\n", "<p>foo\tbar <a href=\"#fnref:1\""},
                     {"X[?g].\n\n[?g]:    foo    bar\n", "g: <p>foo bar <a href=\"#gnref:1\""},
                     {"X[#c].\n\n[#c]:\tfoo bar\tbaz\n", "<p>foo bar\tbaz <a href=\"#cnref:1\""},
                     {"X[^1].\n\n[^1]:\t*foo*\tbar\n", "<p><em>foo</em>\tbar <a href=\"#fnref:1\""},
                 });
}

// Blank lines after a citation end it whatever blanks they hold: two or more
// spaces make a blank line a hard break of its own, which the citation, not
// parsed again, would write after its text. A hard break inside the text
// stays; footnotes and glossary entries end alike.
TEST(HtmlLinks, CitationEndsBeforeItsBlankLines)
{
    const char *smith = "<p>Smith 2001. <a href=\"#cnref:1\"";
    expect_parts(EXT_NOTES, {
                                {"See [#c].\n\n[#c]: Smith 2001.\n    \n    \nNext para.\n", smith},
                                {"See [#c].\n\n[#c]: Smith 2001.\n\t  \n\n  \n", smith},
                                {"> See [#c].\n>\n> [#c]: Smith 2001.\n>     \n>   \n", smith},
                                {"See [#c].\n\n[#c]: Smith 2001.  \n    \n", smith},
                                {"See [#c].\n\n[#c]: Smith  \n2001.\n    \n",
                                 "<p>Smith<br />\n2001. <a href=\"#cnref:1\""},
                                {"See [^c].\n\n[^c]: Smith 2001.\n    \n    \nNext.\n",
                                 "<p>Smith 2001. <a href=\"#fnref:1\""},
                                {"See [?g].\n\n[?g]: Smith 2001.\n    \n    \nNext.\n",
                                 "g: <p>Smith 2001. <a href=\"#gnref:1\""},
                            });
}

// A note's text and a table's head cells decide which marks may open and
// close as the body does: a price or an underscore inside a word stays
// text, a lone hyphen no dash, a lone caret marks one word, and changes are
// accepted or rejected. Each holder writes what the body paragraph of the
// same text writes, between its own tags; the labels still resolve.
TEST(HtmlLinks, NotesAndTableHeadsDecideMarksAsTheBodyDoes)
{
    const unsigned long notes = EXT_NOTES, critic = EXT_NOTES | EXT_CRITIC;
    struct held_case {
        const char *note;
        unsigned long extensions;
        const char *text, *before, *after;
    } cases[] = {
        {"a[^1]\n\n[^1]: costs $5 and $6, snake_case_name\n", notes,
         "costs $5 and $6, snake_case_name", "<p>", " <a href=\"#fnref:1\""},
        {"a[^1]\n\n[^1]: First line.\n\n    costs $5 and $6 snake_case_name\n", notes,
         "costs $5 and $6 snake_case_name", "<p>", " <a href=\"#fnref:1\""},
        {"a[^n_1_]\n\n[^n_1_]: First.\n\n    > costs $5 and $6\n", notes, "costs $5 and $6",
         "<blockquote>\n<p>", "</p>\n</blockquote>"},
        {"a[#a~b]\n\n[#a~b]: x^2 y and snake_case_name\n", notes, "x^2 y and snake_case_name",
         "<p>", " <a href=\"#cnref:1\""},
        {"[?x^y]\n\n[?x^y]: plain-text word\n", notes | EXT_SMART, "plain-text word", "x^y: <p>",
         " <a href=\"#gnref:1\""},
        {"a[^1]\n\n[^1]: x {~~a~>b~~} y\n", critic | EXT_CRITIC_ACCEPT, "x {~~a~>b~~} y", "<p>",
         " <a href=\"#fnref:1\""},
        {"a[^1]\n\n[^1]: x {~~a~>b~~} y\n", critic | EXT_CRITIC_REJECT, "x {~~a~>b~~} y", "<p>",
         " <a href=\"#fnref:1\""},
        {"| costs $5 and $6 | snake_case_name |\n|---|---|\n| c | d |\n", 0, "costs $5 and $6",
         "<th> ", " </th>"},
        {"| costs $5 and $6 | snake_case_name |\n|---|---|\n| c | d |\n", 0, "snake_case_name",
         "<th> ", " </th>"},
        {"| x^2 y | H~2 O |\n|---|---|\n", 0, "H~2 O", "<th> ", " </th>"},
    };
    for (const held_case &c : cases) {
        const std::string body = render(c.text, c.extensions);
        ASSERT_TRUE(body.starts_with("<p>") && body.ends_with("</p>")) << body;
        const std::string part = c.before + body.substr(3, body.size() - 7) + c.after;
        const std::string page = render(c.note, c.extensions);
        EXPECT_NE(page.find(part), std::string::npos) << c.note << "\nwants: " << part << "\n"
                                                      << page;
    }
}

// Every definition line of a list item or block quote makes its record and
// writes nothing, as at the top level: an item of its first line alone too.
// The records are those of the top level.
TEST(HtmlLinks, DefinitionsInItemsAndQuotesWriteNothing)
{
    const std::string links = "<p><a href=\"/u\">a</a> <a href=\"/v\">b</a></p>";
    const std::string footnotes =
        "<p>x<a href=\"#fn:1\" id=\"fnref:1\" title=\"see footnote\" class=\"footnote\">"
        "<sup>1</sup></a> y<a href=\"#fn:2\" id=\"fnref:2\" title=\"see footnote\" "
        "class=\"footnote\"><sup>2</sup></a></p>\n\n"
        "<div class=\"footnotes\">\n<hr />\n<ol>\n\n"
        "<li id=\"fn:1\">\n<p>note <a href=\"#fnref:1\" title=\"return to body\" "
        "class=\"reversefootnote\">&#160;&#8617;</a></p>\n</li>\n\n"
        "<li id=\"fn:2\">\n<p>other <a href=\"#fnref:2\" title=\"return to body\" "
        "class=\"reversefootnote\">&#160;&#8617;</a></p>\n</li>\n\n</ol>\n</div>";
    const std::string mixed =
        "<p>Hyper Text (<abbr title=\"Hyper Text\">HTML</abbr>) "
        "<a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" class=\"glossary\">Term</a> "
        "<a href=\"#cn:1\" id=\"cnref:1\" title=\"see citation\" class=\"citation\">(1)</a></p>\n\n"
        "<div class=\"glossary\">\n<hr />\n<ol>\n\n"
        "<li id=\"gn:1\">\nTerm: <p>a gloss <a href=\"#gnref:1\" title=\"return to body\" "
        "class=\"reverseglossary\">&#160;&#8617;</a></p>\n</li>\n\n</ol>\n</div>\n\n"
        "<div class=\"citations\">\n<hr />\n<ol>\n\n"
        "<li id=\"cn:1\">\n<p>a cite <a href=\"#cnref:1\" title=\"return to body\" "
        "class=\"reversecitation\">&#160;&#8617;</a></p>\n</li>\n\n</ol>\n</div>";
    const std::string quote = "<blockquote>\n</blockquote>\n\n";
    struct nested_case {
        const char *note;
        unsigned long extensions;
        std::string expected;
    };
    const nested_case cases[] = {
        {"1. [a]: /u\n   [b]: /v\n\n[a] [b]\n", 0, "<ol>\n<li></li>\n</ol>\n\n" + links},
        {"* [a]: /u\n* [b]: /v\n\n[a] [b]\n", 0, "<ul>\n<li></li>\n<li></li>\n</ul>\n\n" + links},
        {"> [a]: /u\n> [b]: /v\n\n[a] [b]\n", 0, quote + links},
        {"- [^a]: note\n  [^b]: other\n\nx[^a] y[^b]\n", EXT_NOTES,
         "<ul>\n<li></li>\n</ul>\n\n" + footnotes},
        {"* [^a]: note\n\n[^b]: other\n\nx[^a] y[^b]\n", EXT_NOTES,
         "<ul>\n<li></li>\n</ul>\n\n" + footnotes},
        {"> [^a]: note\n> [^b]: other\n\nx[^a] y[^b]\n", EXT_NOTES, quote + footnotes},
        {"1. [>HTML]: Hyper Text\n2. [?Term]: a gloss\n3. [#c]: a cite\n\nHTML [?Term] [#c]\n",
         EXT_NOTES, "<ol>\n<li></li>\n<li></li>\n<li></li>\n</ol>\n\n" + mixed},
        {"> [>HTML]: Hyper Text\n> [?Term]: a gloss\n> [#c]: a cite\n\nHTML [?Term] [#c]\n",
         EXT_NOTES, quote + mixed},
        // A lead space is no part of an abbreviation's expansion.
        {" [>HTML]: Hyper Text\n [?Term]: a gloss\n [#c]: a cite\n\nHTML [?Term] [#c]\n", EXT_NOTES,
         mixed},
    };
    for (const nested_case &c : cases)
        EXPECT_EQ(render(c.note, c.extensions), c.expected) << c.note;
}

// With notes off the two-byte openers are plain link brackets, and the
// opener's second character is link text whatever follows it.
// The parse makes note references only with the notes syntax on; a tree
// that holds them without it writes them as their text.
TEST(HtmlLinks, NoteReferencesWithoutTheNotesSyntax)
{
    hand_document doc("[^a] [?b] [>c] [#d]", 0);
    token *para = doc.add_block(TOKEN_BLOCK_PARA, doc.source());
    for (token_type type : {TOKEN_SPAN_BRACKET_FOOTNOTE, TOKEN_SPAN_BRACKET_GLOSSARY,
                            TOKEN_SPAN_BRACKET_ABBREVIATION, TOKEN_SPAN_BRACKET_CITATION})
        ASSERT_NE(hand_document::find(para, type), nullptr) << type;
    EXPECT_EQ(doc.html(para->child), "[^a] [?b] [>c] [#d]");
}

// Terms tagged in plain text that no definition explains keep their word
// inside the reference's markers.
TEST(HtmlLinks, TaggedTermsWithoutADefinition)
{
    hand_document doc("An ABC and a term.", EXT_NOTES);
    token *para = doc.add_block(TOKEN_BLOCK_PARA, doc.source());
    trie *terms = trie_create(0);
    trie_insert(terms, "ABC", TOKEN_SPAN_BRACKET_ABBREVIATION);
    trie_insert(terms, "term", TOKEN_SPAN_BRACKET_GLOSSARY);
    trie_prepare(terms);
    cvl_autolink_token(&doc.engine, para->child, terms);
    trie_destroy(terms);
    token *abbreviation = hand_document::find(para, TOKEN_SPAN_BRACKET_ABBREVIATION);
    token *glossary = hand_document::find(para, TOKEN_SPAN_BRACKET_GLOSSARY);
    ASSERT_NE(abbreviation, nullptr);
    ASSERT_NE(glossary, nullptr);
    EXPECT_EQ(doc.text_of(abbreviation), "ABC");
    EXPECT_EQ(abbreviation->child, nullptr);
    EXPECT_EQ(doc.text_of(glossary), "term");
    EXPECT_EQ(doc.html(para->child), "An [>ABC] and a [?term].");
}

// Terms in a link's text are text at every depth of nested links, in an
// unresolved bracket and a table cell too; after the link they are linked.
// A link holds no other link, so the nested ones are their text alone.
TEST(HtmlLinks, TermsInNestedLinksAreText)
{
    struct nested_case {
        const char *note;
        const char *expected;
    };
    const nested_case cases[] = {
        {"[x term [y term](u) [z term]](v) term\n\n[?term]: g\n",
         "<p><a href=\"v\">x term y term [z term]</a> <a href=\"#gn:1\" "
         "id=\"gnref:1\" title=\"see glossary\" class=\"glossary\">term</a></p>"},
        {"[a [b [c term][r] term](u) term](v)\n\n[r]: /r\n[?term]: g\n",
         "<p><a href=\"v\">a b c term term term</a></p>"},
        {"| [term [term](u)](v) |\n|---|\n\n[?term]: g\n",
         "<th> <a href=\"v\">term term</a> </th>"},
        // An inline note's text is written in its list, outside the link.
        {"[see[^ a term note] x](u)\n\n[?term]: g\n",
         "<p> a <a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
         "class=\"glossary\">term</a> note</p>"},
    };
    for (const nested_case &c : cases) {
        const std::string page = render(c.note, EXT_NOTES);
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.note << page;
    }
}

// A link holds no other link: in a link's text and in a table of contents
// entry, links, autolinks and note references are their text alone, and the
// entry gives no id, which the header's own text has. A note's back-reference
// goes to the first reference written as a link, or nowhere without one: a
// reference written after the note's item claims no id.
TEST(HtmlLinks, LinksInsideLinksAreTheirText)
{
    const rendered_case cases[] = {
        {"{{TOC}}\n\n# Use [Foo](http://f.io) ![L]\n\n[L]: l.png id=p\n", 0,
         "<li><a href=\"#usefoohttp:f.iol\">Use Foo <img src=\"l.png\" alt=\"L\" /></a></li>"},
        {"{{TOC}}\n\n# H[^n] [#k] [?T] <http://z.io>\n\nNext[^n].\n\n[^n]: N.\n[#k]: K.\n[?T]: "
         "t.\n",
         EXT_NOTES,
         "<li><a href=\"#hnkthttp:z.io\">H<sup>1</sup> (1) T "
         "http://z.io</a></li>\n</ul>\n</div>\n\n"
         "<h1 id=\"hnkthttp:z.io\">H<a href=\"#fn:1\" id=\"fnref:1\""},
        {"{{TOC}}\n\n# H[^n]\n\n[^n]: N.\n", EXT_NOTES | EXT_NO_LABELS,
         "<li>H<a href=\"#fn:1\" title=\"see footnote\" class=\"footnote\"><sup>1</sup></a></li>"},
        {"[a [^n] <http://z> [#k] [?T] [x](y)](u) b[^n].\n\n[^n]: N.\n[#k]: K.\n[?T]: t.\n",
         EXT_NOTES,
         "<p><a href=\"u\">a <sup>1</sup> http://z (1) T x</a> b<a href=\"#fn:1\" id=\"fnref:1\""},
        {"[x [^a]](http://x.com) [#c]\n\n[#c]: Work [^a]\n\n[^a]: Note\n", EXT_NOTES,
         "Work <a href=\"#fn:1\" title=\"see footnote\" class=\"footnote\"><sup>1</sup></a>"},
    };
    const std::regex id(" id=\"([^\"]*)\""), back("href=\"#([fgc]nref:[0-9]+)\"");
    for (const rendered_case &c : cases) {
        const std::string page = render(c.note, c.extensions);
        EXPECT_NE(page.find(c.html), std::string::npos) << c.note << page;
        EXPECT_FALSE(std::regex_search(page, std::regex("<a [^>]*>((?!</a>).)*<a "))) << page;
        std::set<std::string> ids;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), id);
             m != std::sregex_iterator(); ++m)
            EXPECT_TRUE(ids.insert((*m)[1]).second) << (*m)[1] << "\n" << page;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), back);
             m != std::sregex_iterator(); ++m)
            EXPECT_TRUE(ids.contains((*m)[1])) << (*m)[1] << "\n" << page;
        for (const std::string &reference : ids) {
            if (!std::regex_match(reference, std::regex("[fgc]nref:[0-9]+"))) continue;
            EXPECT_NE(page.find("href=\"#" + reference + "\""), std::string::npos)
                << reference << "\n"
                << page;
        }
    }
}

// The outermost link written turns the terms of its whole text into text,
// so a link inside it does not walk its own text again: links nested n deep
// would walk it n times over.
TEST(HtmlLinks, LinkInsideAWrittenLinkLeavesItsTextToIt)
{
    hand_document doc("[x [a term](u)](v)", EXT_NOTES);
    token *para = doc.add_block(TOKEN_BLOCK_PARA, doc.source());
    token *outer = hand_document::find(para, TOKEN_SPAN_BRACKET);
    token *inner = hand_document::find(outer, TOKEN_SPAN_BRACKET);
    ASSERT_NE(inner, nullptr);
    trie *terms = trie_create(0);
    trie_insert(terms, "term", TOKEN_SPAN_BRACKET_GLOSSARY);
    trie_prepare(terms);
    cvl_autolink_token(&doc.engine, inner->child->next, terms);
    trie_destroy(terms);
    token *term = hand_document::find(inner, TOKEN_SPAN_BRACKET_GLOSSARY);
    ASSERT_NE(term, nullptr);

    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    char url[] = "u";
    cvl_link link{};
    link.url = url;
    DString *out = d_string_new(nullptr);
    state->untagged_link = outer;
    cvl_html_export_link(out, doc.source(), inner, &link, state);
    EXPECT_EQ(term->type, TOKEN_SPAN_BRACKET_GLOSSARY);
    EXPECT_EQ(state->untagged_link, outer);
    state->untagged_link = nullptr;
    cvl_html_export_link(out, doc.source(), inner, &link, state);
    EXPECT_EQ(term->type, TOKEN_TEXT);
    EXPECT_EQ(state->untagged_link, nullptr);
    d_string_free(out, true);
    cvl_writer_state_destroy(state);
}

TEST(HtmlLinks, TwoByteOpenerKeepsItsSecondCharacter)
{
    struct opener_case {
        const char *note;
        const char *expected;
    };
    const opener_case cases[] = {
        {"[^a](u)\n", "<p><a href=\"u\">^a</a></p>"},
        {"[^](u)\n", "<p><a href=\"u\">^</a></p>"},
        {"[>  a](u)\n", "<p><a href=\"u\">> a</a></p>"},
        {"[#*b*](u)\n", "<p><a href=\"u\">#<em>b</em></a></p>"},
    };
    for (const opener_case &c : cases)
        EXPECT_EQ(render(c.note, EXT_SNIPPET), c.expected) << c.note;
}

// A note first used inside a note joins its list, whether that list is
// still being written, still to come or already written.
TEST(HtmlLinks, NotesFirstUsedInsideNotes)
{
    std::string page = render("A[^a] [?G].\n\n[^a]: See[^b] and [#c].\n\n[^b]: Inner.\n\n"
                              "[#c]: Cited.\n\n[?G]: Term[^z].\n\n[^z]: Late.\n",
                              EXT_NOTES);
    const char *in_order[] = {
        "<li id=\"fn:1\">\n<p>See<a href=\"#fn:2\" id=\"fnref:2\"",
        "<li id=\"fn:2\">\n<p>Inner. <a href=\"#fnref:2\"",
        "<li id=\"fn:3\">\n<p>Late. <a href=\"#fnref:3\"",
        "</li>\n\n</ol>\n</div>\n\n<div class=\"glossary\">",
        "<li id=\"gn:1\">\nG: <p>Term<a href=\"#fn:3\" id=\"fnref:3\"",
        "<div class=\"citations\">\n<hr />\n<ol>\n\n<li id=\"cn:1\">\n<p>Cited. ",
    };
    size_t at = 0;
    for (const char *part : in_order) {
        size_t found = page.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << page;
        at = found;
    }
}

// A note first used in a list written after its own still gets its item, in
// its list, and each note's text records where the page shows it.
TEST(HtmlLinks, NoteFirstUsedInALaterListIsListed)
{
    struct late_case {
        const char *note;
        std::vector<std::string> items; // every list item, in page order
    };
    const late_case cases[] = {
        {"See [?T].\n\n[?T]: Term, see [^n].\n[^n]: Footnote text.\n",
         {"<li id=\"fn:1\">\n<p>Footnote text. ", "<li id=\"gn:1\">\nT: <p>Term, see "}},
        {"See [#k].\n\n[#k]: Work, see [?T].\n[?T]: Term text.\n",
         {"<li id=\"gn:1\">\nT: <p>Term text. ", "<li id=\"cn:1\">\n<p>Work, see "}},
        {"See [^n].\n\n[^n]: Note, see [#k].\n[#k]: Work text.\n",
         {"<li id=\"fn:1\">\n<p>Note, see ", "<li id=\"cn:1\">\n<p>Work text. "}},
        {"A[^a] and [#k].\n\n[^a]: First.\n[#k]: Work, see [?T].\n[?T]: Term, see [^n].\n"
         "[^n]: Note, see [#m].\n[#m]: Last.\n",
         {"<li id=\"fn:1\">\n<p>First. ", "<li id=\"fn:2\">\n<p>Note, see ",
          "<li id=\"gn:1\">\nT: <p>Term, see ", "<li id=\"cn:1\">\n<p>Work, see ",
          "<li id=\"cn:2\">\n<p>Last. "}},
    };
    const std::regex item("<li id=\"[fgc]n:"), href("href=\"#([fgc]n(ref)?:[0-9]+)\"");
    for (const late_case &c : cases) {
        std::set<size_t> texts; // where each note's text is written
        const auto find_texts = [&](cvl_engine *engine) {
            for (stack *notes :
                 {engine->footnote_stack, engine->glossary_stack, engine->citation_stack})
                for (size_t i = 0; notes && i < notes->count; i++)
                    texts.insert(static_cast<cvl_note *>(notes->items[i])->content->emit_start);
        };
        const std::string page = render_with(c.note, EXT_NOTES, OUT_HTML, find_texts).html;
        size_t at = 0;
        for (const std::string &part : c.items) {
            size_t found = page.find(part, at);
            ASSERT_NE(found, std::string::npos) << part << "\n" << page;
            EXPECT_TRUE(texts.contains(found + part.find("<p>"))) << part << "\n" << page;
            at = found;
        }
        EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), item),
                                std::sregex_iterator()),
                  static_cast<long>(c.items.size()))
            << page;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), href);
             m != std::sregex_iterator(); ++m)
            EXPECT_NE(page.find("id=\"" + (*m)[1].str() + "\""), std::string::npos)
                << (*m)[1] << "\n"
                << page;
    }
}

// A list opened late stands before one written earlier, set apart from it by
// a blank line as lists always are, whatever ended the body.
TEST(HtmlLinks, LateListIsSetApartFromTheListAfterIt)
{
    const char *const notes[] = {
        "[?T]\n\n<hr>\n\n[?T]: [^n]\n\n[^n]: y\n",
        "Apple\n:\tSee [?T].\n\n[?T]: Term, see [^n].\n[^n]: Footnote text.\n",
        "x [#k]\n\n<hr>\n\n[#k]: [?T]\n\n[?T]: y\n",
    };
    for (const char *note : notes) {
        const std::string page = render(note, EXT_NOTES);
        EXPECT_EQ(page.find("</div>\n<div class="), std::string::npos) << note << page;
        EXPECT_NE(page.find("</div>\n\n<div class="), std::string::npos) << note << page;
    }
}

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// A header's text is written again in a table of contents: an inline note in
// it stays one note, listed once, its reference anchor given once, and only
// the header links to it (an entry is a link already).
TEST(HtmlLinks, InlineNoteInAHeaderWrittenTwiceIsOneNote)
{
    struct twice_case {
        const char *note;
        const char *kind;
    };
    const twice_case cases[] = {
        {"# A[^an inline note] b\n\n{{TOC}}\n", "fn"},
        {"{{TOC}}\n\n# A[^an inline note] b\n\n{{TOC}}\n", "fn"},
        {"# A[#Key] b\n\n{{TOC}}\n", "cn"},
        {"# G [?(Wug) a word] c\n\n{{TOC}}\n", "gn"},
    };
    for (const twice_case &c : cases) {
        std::string page = render(c.note, EXT_NOTES);
        std::string kind = c.kind;
        EXPECT_EQ(occurrences(page, "<li id=\"" + kind + ":"), 1u) << c.note << page;
        EXPECT_EQ(occurrences(page, "id=\"" + kind + "ref:"), 1u) << c.note << page;
        EXPECT_EQ(occurrences(page, "href=\"#" + kind + ":1\""), occurrences(c.note, "# "))
            << c.note << page;
    }
}

// A link whose opener is two bytes long takes the opener's second character
// into its text; written again in a table of contents it keeps that text and
// never reaches before its opener (the first case starts the source). Each
// header here is written three times, the link's text alone in both entries;
// a last bracket is its manual label.
TEST(HtmlLinks, TwoByteOpenerLinkInAHeaderWrittenAgainKeepsItsText)
{
    struct opener_case {
        const char *note;
        const char *entry;
    };
    const opener_case cases[] = {
        {"[#c1] end\n---\n\n{{TOC}}\n\n{{TOC}}\n\n[#c1]: /u\n", "\">#c1 end</a></li>"},
        {"# See [#c1] here\n\n{{TOC}}\n\n{{TOC:1}}\n\n[#c1]: /u\n", "\">See #c1 here</a></li>"},
        {"[#c1] [#c1]\n---\n\n{{TOC}}\n\n{{TOC:2}}\n\n[#c1]: /u\n", "\">#c1 </a></li>"},
    };
    for (const opener_case &c : cases) {
        std::string page = render(c.note);
        EXPECT_EQ(occurrences(page, "<a href=\"/u\">#c1</a>"), 1u) << c.note << page;
        EXPECT_EQ(occurrences(page, c.entry), 2u) << c.note << page;
        EXPECT_EQ(page.find("[#"), std::string::npos) << c.note << page;
    }
}

TEST(HtmlLinks, WideTableAlignsEveryColumn)
{
    std::string note = "|", rule = "|", row = "|";
    for (int i = 0; i < 50; i++) {
        note += " h |";
        rule += ":-:|";
        row += " x |";
    }
    std::string page = render(note + "\n" + rule + "\n" + row + "\n");
    auto count = [&](const std::string &what) {
        size_t n = 0;
        for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("<col style=\"text-align:center;\"/>"), 50u);
    EXPECT_EQ(count("<td style=\"text-align:center;\">"), 50u);
}

// Cells are matched for pairs like paragraphs: emphasis and links inside.
TEST(HtmlLinks, PairsInsideTableCells)
{
    EXPECT_EQ(render("| *a* | [b](c) |\n| --- | --- |\n| `x` | y |\n"),
              "<table>\n<colgroup>\n<col />\n<col />\n</colgroup>\n\n<thead>\n<tr>\n"
              "\t<th> <em>a</em> </th>\n"
              "\t<th> <a href=\"c\">b</a> </th>\n"
              "</tr>\n</thead>\n\n<tbody>\n<tr>\n"
              "\t<td> <code>x</code> </td>\n"
              "\t<td> y </td>\n"
              "</tr>\n</tbody>\n</table>");
    // Outside a substitution "~>" is written as typed, in the head as in the body.
    std::string page = render("| a ~> b |\n|---|\n| c ~> d |\n");
    EXPECT_NE(page.find("\t<th> a ~&gt; b </th>\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\t<td> c ~&gt; d </td>\n"), std::string::npos) << page;
}

// A "+" after a column's marks makes it extended: its col element carries a
// class, and its cells align as without the "+".
TEST(HtmlLinks, ExtendedColumns)
{
    EXPECT_EQ(render("| a | b | c | d |\n| ---+ | :---+ | ---:+ | :---:+ |\n| 1 | 2 | 3 | 4 |\n"),
              "<table>\n<colgroup>\n"
              "<col style=\"text-align:left;\" class=\"extended\"/>\n"
              "<col style=\"text-align:left;\" class=\"extended\"/>\n"
              "<col style=\"text-align:right;\" class=\"extended\"/>\n"
              "<col style=\"text-align:center;\" class=\"extended\"/>\n"
              "</colgroup>\n\n<thead>\n<tr>\n"
              "\t<th> a </th>\n"
              "\t<th style=\"text-align:left;\"> b </th>\n"
              "\t<th style=\"text-align:right;\"> c </th>\n"
              "\t<th style=\"text-align:center;\"> d </th>\n"
              "</tr>\n</thead>\n\n<tbody>\n<tr>\n"
              "\t<td> 1 </td>\n"
              "\t<td style=\"text-align:left;\"> 2 </td>\n"
              "\t<td style=\"text-align:right;\"> 3 </td>\n"
              "\t<td style=\"text-align:center;\"> 4 </td>\n"
              "</tr>\n</tbody>\n</table>");
}

} // namespace
