// The export entry: formats, raw filters, automatic linking of defined
// terms and the asset table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/markup/html_fixture.hpp"

using namespace corvelle_test;

namespace
{

TEST(RawFilter, AcceptsByFormat)
{
    struct row {
        const char *filter;
        const char *accepted; // one letter per format 0-11: y or n
    };
    const row rows[] = {
        {"*", "yyyyyyyyyyyy"},        {"{=*}", "yyyyyyyyyyyy"},     {"html", "ynnnnnnnnnnn"},
        {"{=xhtml}", "ynnnnnnnnnnn"}, {"epub", "nynnnnnnnnnn"},     {"latex", "nnyyynnnnnnn"},
        {"{=odt}", "nnnnnyynnnnn"},   {"markdown", "nnnnnnnnnnnn"},
    };
    for (const row &r : rows)
        for (short format = 0; format < 12; format++)
            EXPECT_EQ(cvl_raw_filter_accepts(r.filter, format), r.accepted[format] == 'y')
                << r.filter << " for format " << format;
    EXPECT_FALSE(cvl_raw_filter_accepts(nullptr, OUT_HTML));
}

TEST(RawFilter, TokenMustBeARawAttribute)
{
    const char *source = "{=html}";
    token *raw = token_create(TOKEN_SPAN_RAW_FILTER, 0, 7);
    token *open = token_create(TOKEN_MARK_RAW_FILTER_LEFT, 0, 2);
    token *close = token_create(TOKEN_MARK_BRACE_RIGHT, 6, 1);
    token_add_child(raw, open);
    token_add_child(raw, token_create(TOKEN_TEXT, 2, 4));
    token_add_child(raw, close);
    token_set_partners(open, close);
    EXPECT_TRUE(cvl_raw_token_accepts(raw, source, OUT_HTML));
    EXPECT_FALSE(cvl_raw_token_accepts(raw, source, OUT_LATEX));
    raw->type = TOKEN_SPAN_BRACE;
    EXPECT_FALSE(cvl_raw_token_accepts(raw, source, OUT_HTML));
    token_destroy(raw);
}

TEST(Export, FragmentOrCompleteByFormat)
{
    std::string fragment = render("Hello\n");
    EXPECT_EQ(fragment, "<p>Hello</p>");
    std::string epub = render("Hello\n", 0, OUT_EPUB);
    EXPECT_EQ(epub.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(epub.find("<p>Hello</p>"), std::string::npos);
    EXPECT_EQ(render("Hello\n", EXT_COMPLETE), render("Hello\n", 0, OUT_TEXTPACK));
}

TEST(Export, FormatsWithoutAWriterWriteNothingAndSaySo)
{
    for (short format :
         {OUT_LATEX, OUT_BEAMER, OUT_MEMOIR, OUT_FODT, OUT_ODT, OUT_OPML, OUT_ITMZ}) {
        ::testing::internal::CaptureStderr();
        rendered page = render_with("Hello\n", 0, format, [](cvl_engine *) {});
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(page.written) << format;
        EXPECT_EQ(page.html, "");
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// OUT_CVL and formats outside the table have nothing to write: no failure,
// no message.
TEST(Export, FormatsWithNothingToWriteWriteNothingQuietly)
{
    for (short format : {short(OUT_CVL), short(42), short(-1)}) {
        ::testing::internal::CaptureStderr();
        rendered page = render_with("Hello\n", 0, format, [](cvl_engine *) {});
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << format;
        EXPECT_TRUE(page.written) << format;
        EXPECT_EQ(page.html, "") << format;
    }
}

// Every captioned table can be referred to by its caption, not only the
// first one.
TEST(Export, LaterCaptionsAreLinkTargets)
{
    std::string page = render("| a |\n|-|\n[One]\n\n| b |\n|-|\n[Two]\n\nSee [Two].\n");
    EXPECT_NE(page.find("<p>See <a href=\"#two\">Two</a>.</p>"), std::string::npos) << page;
}

TEST(Export, LanguageMetadataWritesItsValue)
{
    // Each language code, the last one included, has its lang value and the
    // footnote title of its own language.
    const char *const by_code[][2] = {
        {"en", "see footnote"},  {"es", "Ver nota a pie de página"},
        {"de", "Siehe Fußnote"}, {"fr", "Voir note de bas de page"},
        {"nl", "Zie vootnot"},   {"sv", "Se fotnot"},
        {"he", "ראה/י הערה"},
    };
    for (short code = 0; code < 7; code++) {
        std::string page = render("A[^n].\n\n[^n]: B.\n", EXT_COMPLETE | EXT_NOTES, OUT_HTML, code);
        EXPECT_NE(page.find(std::string(" lang=\"") + by_code[code][0] + "\">"), std::string::npos)
            << code;
        EXPECT_NE(page.find(std::string("title=\"") + by_code[code][1] + "\" class=\"footnote\""),
                  std::string::npos)
            << code;
    }
    std::string page = render("Language: pt\n\nOla\n", EXT_COMPLETE);
    EXPECT_NE(page.find(" lang=\"pt\">"), std::string::npos);
    EXPECT_EQ(page.find("name=\"language\""), std::string::npos);
}

// A value that keeps a line end (an escaped one) breaks the line in the
// title but not inside an attribute.
TEST(Export, LineEndsInTheHead)
{
    std::string page = render("Title: a\\\n    b\nAuthor: x\\\n    y\n\nz\n", EXT_COMPLETE);
    EXPECT_NE(page.find("\t<title>a<br/>\nb</title>\n\t<meta name=\"author\" content=\"x\ny\"/>\n"),
              std::string::npos)
        << page;
}

// Raw header values go into the head unescaped, each with a line feed.
TEST(Export, HeaderMetadataIsRawHtml)
{
    std::string page = render("HTML Header: <script src=\"a.js\"></script>\n"
                              "XHTML Header: <base href=\"/\"/>\n\nz\n",
                              EXT_COMPLETE);
    EXPECT_NE(page.find("\n<script src=\"a.js\"></script>\n<base href=\"/\"/>\n</head>"),
              std::string::npos)
        << page;
}

// Types of the tokens directly inside the blocks of the root.
std::vector<std::vector<int>> child_types(token *root)
{
    std::vector<std::vector<int>> blocks;
    for (token *block = root->child; block; block = block->next) {
        blocks.emplace_back();
        for (token *t = block->child; t; t = t->next)
            blocks.back().push_back(t->type);
    }
    return blocks;
}

bool has_type(const std::vector<int> &types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

TEST(Autolink, TagsAbbreviationsInParagraphsNotHeaders)
{
    const char *note = "# AI in MAIN\n\nAI and MAIN and AIs.\n\n[>AI]: Artificial Intelligence\n";
    std::vector<std::vector<int>> blocks;
    rendered page = render_with(note, EXT_NOTES, OUT_HTML,
                                [&](cvl_engine *engine) { blocks = child_types(engine->root); });
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_FALSE(has_type(blocks[0], TOKEN_SPAN_BRACKET_ABBREVIATION));
    EXPECT_EQ(std::count(blocks[2].begin(), blocks[2].end(), TOKEN_SPAN_BRACKET_ABBREVIATION), 1);
    EXPECT_EQ(page.html, "<h1 id=\"aiinmain\">AI in MAIN</h1>\n\n"
                         "<p>Artificial Intelligence (<abbr title=\"Artificial Intelligence\">AI"
                         "</abbr>) and MAIN and AIs.</p>");
}

// The quote markers before an expansion's later lines are no part of it,
// for a definition and for an abbreviation written in place.
TEST(Autolink, ExpansionOverSeveralLinesReadsTheSameInAQuote)
{
    const char *const texts[] = {
        "W3C here.\n\n[>W3C]: World Wide\nWeb Consortium\n",
        "W3C here.\n\n> [>W3C]: World Wide\n> Web Consortium\n",
        "W3C here.\n\n>[>W3C]: World Wide\n>Web Consortium\n",
        "W3C here.\n\n> > [>W3C]: World Wide\n> > Web Consortium\n",
        "x [>(W3C) World Wide\nWeb Consortium] here.\n",
        "> x [>(W3C) World Wide\n> Web Consortium] here.\n",
        ">x [>(W3C) World Wide\n>Web Consortium] here.\n",
    };
    for (const char *text : texts) {
        rendered page = render_with(text, EXT_NOTES, OUT_HTML, [](cvl_engine *) {});
        EXPECT_NE(page.html.find("World Wide Web Consortium (<abbr title=\"World Wide Web "
                                 "Consortium\">W3C</abbr>) here."),
                  std::string::npos)
            << text << page.html;
    }
}

// Non-ASCII punctuation and spaces end a word as ASCII ones do; non-ASCII
// letters continue it.
TEST(Autolink, WordBoundariesBeyondAscii)
{
    struct row {
        const char *text;
        int tagged;
    };
    const row rows[] = {
        {"\u201cAI\u201d here.", 1},                // curly double quotes
        {"\u00abAI\u00bb here.", 1},                // guillemets
        {"x\u2014AI\u2014y.", 1},                   // em dashes
        {"\u00a0AI\u00a0here.", 1},                 // no-break spaces
        {"AI\u2019s", 1},                           // typographic apostrophe
        {"AI\u00e9 and \u00e9AI and \u03b1AI.", 0}, // letters: e acute, alpha
        {"AI\u0301 and I\u0301AI.", 0},             // combining acute accents
        {"AI\u306e AI\u3002 \u65e5AI", 3},          // CJK characters: no spaces to find
        // marks at the first and last code point of each combining block
        {"AI\u0300 AI\u036f AI\u1ab0 AI\u1aff AI\u1dc0 AI\u1dff AI\u20d0 AI\u20ff AI\ufe20 "
         "AI\ufe2f.",
         0},
        {"AI\xe9 and \xe9"
         "AI.",
         0}, // Latin-1 letters, no valid UTF-8: a doubtful boundary
    };
    for (const row &r : rows) {
        std::vector<std::vector<int>> blocks;
        render_with(std::string(r.text) + "\n\n[>AI]: Artificial Intelligence\n", EXT_NOTES,
                    OUT_HTML, [&](cvl_engine *engine) { blocks = child_types(engine->root); });
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(std::count(blocks[0].begin(), blocks[0].end(), TOKEN_SPAN_BRACKET_ABBREVIATION),
                  r.tagged)
            << r.text;
    }
}

TEST(Autolink, ManyTermsOnOneLineAreEachTagged)
{
    // The line's text is split once per term; the pieces must not send each
    // split on a walk over all the earlier ones (a long line took minutes).
    std::string line;
    for (int i = 0; i < 100000; i++)
        line += "AI ";
    line += "AI";
    std::vector<std::vector<int>> blocks;
    // Last in the note, so the text is the last token of its line.
    render_with("[>AI]: Artificial Intelligence\n\n" + line, EXT_NOTES, OUT_HTML,
                [&](cvl_engine *engine) { blocks = child_types(engine->root); });
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(
        std::count(blocks.back().begin(), blocks.back().end(), TOKEN_SPAN_BRACKET_ABBREVIATION),
        100001);
}

// A defined term that loses to an overlapping one never takes a term that
// overlaps only it out of the page.
TEST(Autolink, TermAfterALosingOverlapIsTagged)
{
    std::string page = render("[?New York]: a state\n[?City]: a town\n[?York City Hall]: a "
                              "building\n\nNew York City Hall\n",
                              EXT_NOTES);
    EXPECT_NE(page.find("class=\"glossary\">New York</a> <a href=\"#gn:2\""), std::string::npos)
        << page;
    EXPECT_NE(page.find("class=\"glossary\">City</a> Hall"), std::string::npos) << page;
}

// Each term tagged in the paragraph that opens the note, in brackets.
std::string tagged_words(const std::string &note)
{
    std::string words;
    render_with(note, EXT_NOTES, OUT_HTML, [&](cvl_engine *engine) {
        for (token *t = engine->root->child->child; t; t = t->next)
            if (t->type == TOKEN_SPAN_BRACKET_ABBREVIATION ||
                t->type == TOKEN_SPAN_BRACKET_GLOSSARY)
                words += "[" + std::string(engine->source->text + t->start, t->len) + "]";
    });
    return words;
}

// Among overlapping terms the one that starts first wins, the longest of
// those; a longer term that never completes holds back none found inside it.
TEST(Autolink, OverlappingTermsKeepTheFirstLongest)
{
    const struct {
        const char *text, *terms, *tagged;
    } rows[] = {
        {"a a a a a a a", "[>a]: x\n[>a a]: x\n[>a a a]: x", "[a a a][a a a][a]"},
        {"a b c a b a", "[>a]: x\n[>a b]: x\n[>a b c]: x", "[a b c][a b][a]"},
        {"a b c d", "[>a b]: x\n[?b c d]: x\n[>c d]: x", "[a b][c d]"},
        {"foo barn", "[>foo]: x\n[>foo bar]: x", "[foo]"},
        {"x y q", "[>x y z]: x\n[>y]: x", "[y]"},
        {"a b c e", "[>a]: x\n[>b]: x\n[>a b c d]: x", "[a][b]"},
        {"a b c d b", "[>a]: x\n[>b]: x\n[>a b c d]: x", "[a b c d][b]"},
        {"a b c x", "[>b c]: x\n[>a b c d]: x\n[>c]: x", "[b c]"},
        {"a b a b c", "[>a b]: x\n[>b a b c]: x\n[>c]: x", "[a b][a b][c]"},
        {"xab c", "[>b c]: x\n[>ab c]: x\n[>c]: x", "[c]"},
        {"a.b d", "[>a]: x\n[>.b]: x\n[>a.b c]: x", "[a][.b]"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(tagged_words(std::string(r.text) + "\n\n" + r.terms + "\n"), r.tagged) << r.text;
}

// Emphasis and strong are walked like the paragraph around them: the first
// use inside emphasis is the one expanded.
TEST(Autolink, TermsInsideEmphasisAndStrong)
{
    EXPECT_NE(render("*HTML* and **HTML**\n\n[>HTML]: Hyper Text\n", EXT_NOTES)
                  .find("<p><em>Hyper Text (<abbr title=\"Hyper Text\">HTML</abbr>)</em> and "
                        "<strong><abbr title=\"Hyper Text\">HTML</abbr></strong></p>"),
              std::string::npos);
    EXPECT_NE(render("**Term** here\n\n[?Term]: a word\n", EXT_NOTES)
                  .find("<strong><a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
                        "class=\"glossary\">Term</a></strong>"),
              std::string::npos);
}

// An "_" of emphasis or strong beside a term is markup, not a letter of the
// word; inside a word it still is one.
TEST(Autolink, TermsBesideUnderscoreEmphasis)
{
    const char *abbr = "<abbr title=\"Hyper Text\">HTML</abbr>";
    const std::string expanded = std::string("Hyper Text (") + abbr + ")";
    const struct {
        std::string text, html;
    } cases[] = {
        {"_HTML_ and *HTML*", "<p><em>" + expanded + "</em> and <em>" + abbr + "</em></p>"},
        {"__HTML__", "<p><strong>" + expanded + "</strong></p>"},
        {"_use HTML_", "<p><em>use " + expanded + "</em></p>"},
        {"_HTML pages_", "<p><em>" + expanded + " pages</em></p>"},
        {"snake_HTML_case", "<p>snake_HTML_case</p>"},
    };
    for (const auto &c : cases) {
        const std::string page = render("[>HTML]: Hyper Text\n\n" + c.text + "\n", EXT_NOTES);
        EXPECT_NE(page.find(c.html), std::string::npos) << c.text << "\n" << page;
    }
    EXPECT_NE(render("[?Term]: a word\n\n__Term__ here\n", EXT_NOTES)
                  .find("<strong><a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
                        "class=\"glossary\">Term</a></strong> here"),
              std::string::npos);
}

// The number of terms tagged in the paragraph that opens the note.
long tagged_terms(const std::string &note)
{
    std::vector<std::vector<int>> blocks;
    render_with(note, EXT_NOTES, OUT_HTML,
                [&](cvl_engine *engine) { blocks = child_types(engine->root); });
    if (blocks.empty()) return -1;
    return std::count(blocks[0].begin(), blocks[0].end(), TOKEN_SPAN_BRACKET_ABBREVIATION) +
           std::count(blocks[0].begin(), blocks[0].end(), TOKEN_SPAN_BRACKET_GLOSSARY);
}

// Every combining mark (vowel signs, viramas, tanween, voicing marks) belongs
// to the character before it: a match that ends before one or starts on one
// splits a character.
TEST(Autolink, CombiningMarksOfAnyScriptContinueAWord)
{
    const struct {
        const char *text, *definition;
        long tagged;
    } rows[] = {
        {"\u0930\u093e\u092e\u093e\u092f\u0923 and \u0930\u093e\u092e.",
         "[>\u0930\u093e\u092e]: Rama", 1}, // vowel sign aa (Mc) after the term
        {"\u092d\u093e\u0930\u0924\u0940\u092f", "[>\u092d\u093e\u0930\u0924]: India", 0},
        {"\u0643\u062a\u0627\u0628\u064c", "[?\u0643\u062a\u0627\u0628]: book", 0}, // tanween
        {"HTML\u094dx", "[>HTML]: Hyper Text", 0},                                  // virama
        {"\u0e01\u0e34\u0e19", "[?\u0e01]: ko kai", 0},   // Thai vowel sign on the term's letter
        {"\u304b\u3099 and \u304b.", "[>\u304b]: ka", 1}, // kana with a decomposed dakuten
        {"\u0930\u093e\u092e\u093e\u092f\u0923", "[>\u093e\u092f\u0923]: x", 0}, // starts on one
    };
    for (const auto &r : rows)
        EXPECT_EQ(tagged_terms(std::string(r.text) + "\n\n" + r.definition + "\n"), r.tagged)
            << r.text;
}

// Thai, Lao, Myanmar and Khmer write no spaces between words, like CJK: their
// letters end a word beside a term, across the marks they carry.
TEST(Autolink, LettersOfScriptsWithoutSpacesEndAWord)
{
    const struct {
        const char *text, *definition;
        long tagged;
    } rows[] = {
        {"NASA\u0e02\u0e2d\u0e07 and NASA\u306e", "[>NASA]: Space", 2},
        {"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22", "[?\u0e20\u0e32\u0e29\u0e32]: language", 1},
        {"\u0e9e\u0eb2\u0eaa\u0eb2\u0ea5\u0eb2\u0ea7", "[?\u0e9e\u0eb2\u0eaa\u0eb2]: language",
         1},                                                               // Lao
        {"NASA\u1019\u103c\u1014\u103a\u1019\u102c", "[>NASA]: Space", 1}, // Myanmar
        {"\u1781\u17d2\u1798\u17c2\u179aNASA", "[>NASA]: Space", 1},       // Khmer
        {"\u0e44\u0e21\u0e48NASA", "[>NASA]: Space", 1}, // a Thai word that ends in a tone mark
    };
    for (const auto &r : rows)
        EXPECT_EQ(tagged_terms(std::string(r.text) + "\n\n" + r.definition + "\n"), r.tagged)
            << r.text;
}

// A term tagged in a bracket's text is no reference of the author's: the
// bracket still links to the header, definition or image it names.
TEST(Autolink, TaggedTermsLeaveImplicitLinksWhole)
{
    const char *abbreviation = "[>HTML]: Hyper Text\n";
    const struct {
        const char *note, *html;
    } cases[] = {
        {"# Writing HTML\n\nSee [Writing HTML].\n",
         "<p>See <a href=\"#writinghtml\">Writing Hyper Text (<abbr title=\"Hyper Text\">HTML"
         "</abbr>)</a>.</p>"},
        {"[intro html]: /u\n\n[Intro HTML]\n",
         "<p><a href=\"/u\">Intro Hyper Text (<abbr title=\"Hyper Text\">HTML</abbr>)</a></p>"},
        {"[logo html]: /x.png\n\nSee ![Logo HTML].\n",
         "<p>See <img src=\"/x.png\" alt=\"Logo HTML\" id=\"logohtml\" />.</p>"},
    };
    for (const auto &c : cases) {
        const std::string page = render(std::string(abbreviation) + c.note, EXT_NOTES);
        EXPECT_NE(page.find(c.html), std::string::npos) << c.note << page;
    }
    // The author's own reference in a bracket still makes it no link.
    EXPECT_NE(render("[>HTML]: Hyper\n[x [>HTML]]: /u\n\n[x [>HTML]]\n", EXT_NOTES).find("<p>[x "),
              std::string::npos);
}

TEST(Autolink, NothingUnderCompatibility)
{
    std::vector<std::vector<int>> blocks;
    render_with("AI here.\n\n[>AI]: Artificial Intelligence\n", EXT_NOTES | EXT_COMPATIBILITY,
                OUT_HTML, [&](cvl_engine *engine) { blocks = child_types(engine->root); });
    ASSERT_FALSE(blocks.empty());
    EXPECT_FALSE(has_type(blocks[0], TOKEN_SPAN_BRACKET_ABBREVIATION));
}

TEST(Autolink, GlossaryTermsBecomeReferences)
{
    std::string page = render("The term and a terminal.\n\n[?term]: A word.\n", EXT_NOTES);
    EXPECT_NE(page.find("The <a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
                        "class=\"glossary\">term</a> and a terminal."),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<li id=\"gn:1\">\nterm: <p>A word."), std::string::npos) << page;
}

// A link holds no other link: a glossary term found in a link's text stays
// plain text there, while an abbreviation keeps its abbr element. A bracket
// that links nowhere still shows the term as a reference.
TEST(Autolink, GlossaryTermsInLinkTextStayText)
{
    const char *definitions = "[?ML]: m\n[>AI]: ai\n[r]: /x\n[intro to ml]: /y\n\n";
    const struct {
        const char *note, *html;
    } cases[] = {
        {"[ML](#u) and [ML stuff][r]\n",
         "<p><a href=\"#u\">ML</a> and <a href=\"/x\">ML stuff</a></p>"},
        {"See [Intro to ML].\n", "<p>See <a href=\"/y\">Intro to ML</a>.</p>"},
        {"*[_ML_ and AI](#u)*\n",
         "<p><em><a href=\"#u\"><em>ML</em> and ai (<abbr title=\"ai\">AI</abbr>)</a></em></p>"},
        {"[ML] here\n", "<p>[<a href=\"#gn:1\" id=\"gnref:1\" title=\"see glossary\" "
                        "class=\"glossary\">ML</a>] here</p>"},
    };
    for (const auto &c : cases) {
        const std::string page = render(std::string(definitions) + c.note, EXT_NOTES);
        EXPECT_NE(page.find(c.html), std::string::npos) << c.note << page;
    }
}

// A term found in the text is written as it stands there, though its key may
// find an entry written otherwise; a reference the author wrote shows the
// entry's term. Blanks after the "?" of a definition are no part of the term.
TEST(Autolink, GlossaryTermsKeepTheirWords)
{
    const std::string glossary = "title=\"see glossary\" class=\"glossary\">";
    const std::string first = "<a href=\"#gn:1\" id=\"gnref:1\" " + glossary;
    const std::string again = "<a href=\"#gn:1\" " + glossary;
    const struct {
        std::string note, html;
    } cases[] = {
        {"[?Go]: the language\n[?go]: the board game\n\nI play go, not [?go].\n",
         "<p>I play " + first + "go</a>, not " + again + "Go</a>.</p>"},
        {"[?b a]: one\n[?ba]: two\n\nx ba y\n", "<p>x " + first + "ba</a> y</p>"},
        {"[? ML]: d\n\nML is here. I like ML.\n",
         "<p>" + first + "ML</a> is here. I like " + again + "ML</a>.</p>"},
    };
    for (const auto &c : cases) {
        const std::string page = render(c.note, EXT_NOTES);
        EXPECT_NE(page.find(c.html), std::string::npos) << c.note << page;
    }
}

TEST(Assets, RepeatedUrlIsStoredOnce)
{
    size_t stored = 0;
    std::string name;
    rendered page = render_with("![a](p.png) and ![b](p.png) and ![c](q.png)\n", 0, OUT_EPUB,
                                [&](cvl_engine *engine) {
                                    stored = cvl_asset_table_count(engine->assets);
                                    name = cvl_asset_table_at(engine->assets, 0)->stored_name;
                                });
    EXPECT_EQ(stored, 2u);
    EXPECT_EQ(name.size(), 36u);
    std::string src = "<img src=\"assets/" + name + "\"";
    size_t first = page.html.find(src);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(page.html.find(src, first + 1), std::string::npos);
    EXPECT_EQ(page.html.find("p.png"), std::string::npos);
}

// Random footnote ids reseed the generator the names come from at every use
// of a note: the names still differ, or one image would replace the other.
TEST(Assets, DifferentUrlsKeepDifferentNamesWithRandomFootnoteIds)
{
    std::string first, second;
    render_with("Text[^1] ![x](x.png) and[^1] ![y](y.png)\n\n[^1]: Note\n",
                EXT_NOTES | EXT_RANDOM_FOOT, OUT_EPUB, [&](cvl_engine *engine) {
                    ASSERT_EQ(cvl_asset_table_count(engine->assets), 2u);
                    first = cvl_asset_table_at(engine->assets, 0)->stored_name;
                    second = cvl_asset_table_at(engine->assets, 1)->stored_name;
                });
    EXPECT_NE(first, second);
}

TEST(Export, EngineKeepsTheLastExportsAssetsAndLabelSeed)
{
    cvl_engine *engine = cvl_engine_from_text("![a](p.png)\n\n# Head\n", EXT_RANDOM_LABELS);
    DString *out = d_string_new(nullptr);
    srand(7);
    const unsigned seed = static_cast<unsigned>(rand() % 32000);
    srand(7);
    cvl_engine_parse_all(engine);
    EXPECT_TRUE(cvl_export_tree(out, engine, OUT_EPUB));
    EXPECT_EQ(engine->label_seed, seed) << "the seed the random labels were made from";
    ASSERT_EQ(cvl_asset_table_count(engine->assets), 1u);
    EXPECT_STREQ(cvl_asset_table_at(engine->assets, 0)->url, "p.png");

    cvl_engine_parse_all(engine);
    EXPECT_TRUE(cvl_export_tree(out, engine, OUT_HTML));
    EXPECT_EQ(engine->assets, nullptr) << "an export that stores nothing leaves no table";
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
}

TEST(Assets, StylesheetOfAPackageIsAnAsset)
{
    size_t stored = 0;
    rendered page =
        render_with("CSS: style.css\n\nx\n", 0, OUT_TEXTBUNDLE,
                    [&](cvl_engine *engine) { stored = cvl_asset_table_count(engine->assets); });
    EXPECT_EQ(stored, 1u);
    EXPECT_NE(page.html.find("rel=\"stylesheet\" href=\"assets/"), std::string::npos);
    EXPECT_EQ(render("CSS: style.css\n\nx\n").find("assets/"), std::string::npos);
}

} // namespace
