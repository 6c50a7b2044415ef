// Inline HTML: smart typography by quotes language, code spans with raw
// tails, math, escapes, CriticMarkup under each option, metadata variables.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/token_pair.h"
#include "tests/markup/hand_tree_fixture.hpp"
#include "tests/markup/html_fixture.hpp"

using namespace corvelle_test;

namespace
{

const char *const quoted = "She said \"hi\" and 'yes', don't -- wait --- ok...\n";

struct quotes_case {
    const char *language;
    const char *expected;
};

TEST(HtmlInline, SmartTypographyInEveryQuotesLanguage)
{
    const quotes_case cases[] = {
        {"english", "&#8220;hi&#8221; and &#8216;yes&#8217;"},
        {"dutch", "&#8222;hi&#8221; and &#8216;yes&#8217;"},
        {"french", "&#171;hi&#187; and &#39;yes&#8217;"},
        {"german", "&#8222;hi&#8220; and &#8218;yes&#8216;"},
        {"germanguillemets", "&#187;hi&#171; and &#8250;yes&#8249;"},
        {"spanish", "&#171;hi&#187; and &#8216;yes&#8217;"},
        {"swedish", "&#8221;hi&#8221; and &#8217;yes&#8217;"},
    };
    for (const quotes_case &c : cases) {
        std::string note = std::string("Quotes Language: ") + c.language + "\n\n" + quoted;
        EXPECT_EQ(render(note, EXT_SMART), std::string("<p>She said ") + c.expected +
                                               ", don&#8217;t &#8211; wait &#8212; ok&#8230;</p>")
            << c.language;
    }
}

TEST(HtmlInline, WithoutSmartTypographyMarksStayPlain)
{
    EXPECT_EQ(render(std::string(quoted) + "``x''\n"),
              "<p>She said &quot;hi&quot; and 'yes', don't -- wait --- ok...\n"
              "``x''</p>");
    EXPECT_EQ(render("``x''\n", EXT_SMART), "<p>&#8220;x&#8221;</p>");
}

struct inline_case {
    const char *note;
    unsigned long extensions;
    const char *expected;
};

class HtmlInlineCases : public ::testing::TestWithParam<inline_case>
{
};

TEST_P(HtmlInlineCases, Renders)
{
    const inline_case &c = GetParam();
    testing::internal::CaptureStderr();
    rendered page = render_with(c.note, c.extensions, OUT_HTML, [](cvl_engine *engine) {
        expect_ranges_nested(engine->root, 1u << 30);
    });
    EXPECT_EQ(page.html, c.expected) << c.note;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.note;
}

const inline_case inline_cases[] = {
    // Code spans: edge blanks dropped, metacharacters escaped, entities literal.
    {"A `` code & <b> &amp; &copy; `` end\n", 0,
     "<p>A <code>code &amp; &lt;b&gt; &amp;amp; &amp;copy;</code> end</p>"},
    {"`&AMP; &Amp;` and $&aMp;$\n\n```\n&AMP;\n```\n", 0,
     "<p><code>&amp;AMP; &amp;Amp;</code> and <span class=\"math\">\\(&amp;aMp;\\)</span></p>\n\n"
     "<pre><code>&amp;AMP;\n</code></pre>"},
    // A raw tail copies the span unchanged for HTML and drops it elsewhere.
    {"A ` x `{=html} and `y`{=latex}.\n", 0, "<p>A  x  and .</p>"},
    // Over a quote's lines its markers read as blanks, not as content.
    {"> `<b>a\n> c > d</b>`{=html}\n", 0,
     "<blockquote>\n<p><b>a\n  c > d</b></p>\n</blockquote>"},
    // Indentation of the span's lines stays as written.
    {"`<pre>a\n\tb</pre>`{=html}\n", 0, "<p><pre>a\n\tb</pre></p>"},
    {"> > `<b>a\n> > c</b>`{=html}\n", 0,
     "<blockquote>\n<blockquote>\n<p><b>a\n    c</b></p>\n</blockquote>\n</blockquote>"},
    {"Math $x$ and $$y$$ and \\\\(z\\\\) and a lone $ sign.\n", 0,
     "<p>Math <span class=\"math\">\\(x\\)</span> and <span class=\"math\">\\[y\\]</span> and "
     "<span class=\"math\">\\(z\\)</span> and a lone $ sign.</p>"},
    {"Esc \\* and \\ space and \\<.\n", 0, "<p>Esc * and &nbsp;space and &lt;.</p>"},
    {"Esc \\ space.\n", EXT_COMPATIBILITY, "<p>Esc  space.</p>"},
    {"x^2 y and H~2~O and <!-- c -->\n", 0,
     "<p>x<sup>2</sup> y and H<sub>2</sub>O and <!-- c --></p>"},
    // An enumerator reaching past the word is shortened, not left to end the mark.
    {"x^2. y\n", 0, "<p>x<sup>2</sup>. y</p>"},
    // CriticMarkup with no option, accept, reject and both.
    {"A {++add++} {--del--} {~~old~>new~~} {>>note<<} {==mark==}{>>c<<}.\n", EXT_CRITIC,
     "<p>A <ins>add</ins> <del>del</del> <del>old</del><ins>new</ins> "
     "<span class=\"critic comment\">note</span> <mark>mark</mark>"
     "<span class=\"critic comment\">c</span>.</p>"},
    {"A {++add++} {--del--} {~~old~>new~~} {>>note<<} {==mark==}{>>c<<}.\n",
     EXT_CRITIC | EXT_CRITIC_ACCEPT, "<p>A add  new  mark.</p>"},
    {"A {++add++} {--del--} {~~old~>new~~} {>>note<<} {==mark==}{>>c<<}.\n",
     EXT_CRITIC | EXT_CRITIC_REJECT, "<p>A  del old  mark.</p>"},
    {"A {++add++} {--del--} {~~old~>new~~} {>>note<<} {==mark==}{>>c<<}.\n",
     EXT_CRITIC | EXT_CRITIC_ACCEPT | EXT_CRITIC_REJECT, "<p>A     mark.</p>"},
    // Metadata variables; an undefined one keeps its brackets and key.
    {"Title Level: 2\nAuthor: A & B\n\nBy [%author], [%Title Level] and [%nothing].\n", EXT_SNIPPET,
     "<p>By A &amp; B, 2 and [%nothing].</p>"},
    // A value that keeps a line end breaks the line where it is written.
    {"Title: a\\\n    b\n\nSee [%title].\n", EXT_SNIPPET, "<p>See a<br/>\nb.</p>"},
    // Blanks trimmed from the end of a header leave no range reaching past the header.
    {"# A\t\t\t\t\t\t\n", 0, "<h1 id=\"a\">A</h1>"},
    {"###### A \t\n", 0, "<h6 id=\"a\">A</h6>"},
    // A quote's markers are not its content: a mark right after one decides
    // as at the start of a line.
    {">*a\n>*b c*\n", 0, "<blockquote>\n<p>*a\n<em>b c</em></p>\n</blockquote>"},
    {">'s' x\n", EXT_SMART, "<blockquote>\n<p>&#8216;s&#8217; x</p>\n</blockquote>"},
    {">\"a\n>\"b c\"\n", EXT_SMART,
     "<blockquote>\n<p>&quot;a\n&#8220;b c&#8221;</p>\n</blockquote>"},
    {"> > *a\n>>*b c*\n", 0,
     "<blockquote>\n<blockquote>\n<p>*a\n<em>b c</em></p>\n</blockquote>\n</blockquote>"},
    // Markers that found no partner write themselves back.
    {"a [>b [^c [?d [#e ![f (g h) {{i j}} k & l &amp; m = n\n", 0,
     "<p>a [>b [^c [?d [#e ![f (g h) {{i j}} k &amp; l &amp; m = n</p>"},
    {"a ) b ( c }} d {{\n", EXT_NOTES, "<p>a ) b ( c }} d {{</p>"},
    {"a ` b ^ c ~ d\n", EXT_SMART, "<p>a ` b ^ c ~ d</p>"},
    {"a ++} b {++ c --} d {-- e <<} f {>> g ~> h ~~} i {~~ j ==} k {== l\n", 0,
     "<p>a ++} b {++ c --} d {-- e &lt;&lt;} f {&gt;&gt; g ~&gt; h ~~} i {~~ j ==} k {== l</p>"},
    // Half a substitution is no change: its markers stay in the text.
    {"g ~> h ~~} and {~~a~>b\n", EXT_CRITIC, "<p>g ~&gt; h ~~} and {~~a~&gt;b</p>"},
    {"a --> b <!-- c\n", 0, "<p>a --&gt; b &lt;!-- c</p>"},
    {"a --> b <!-- c\n", EXT_SMART, "<p>a &#8211;&gt; b &lt;!&#8211; c</p>"},
    // Code context: every mark is literal text, metacharacters escaped.
    {"`{>>a<<} x~>y \\\" \\* <!-- c --> $ $$ \\\\(m\\\\) \\\\[n\\\\] a ^ b ~ c`\n", 0,
     "<p><code>{&gt;&gt;a&lt;&lt;} x~&gt;y \\&quot; \\* &lt;!-- c --&gt; $ $$ \\\\(m\\\\) "
     "\\\\[n\\\\] a ^ b ~ c</code></p>"},
    {"`  x  ` and `\tx\t` and `x\n`\n", 0,
     "<p><code>x</code> and <code>x</code> and <code>x</code></p>"},
    // An escaped space before the closing run loses its space with the run.
    {"`a\\ `\n", 0, "<p><code>a\\</code></p>"},
    // Code blocks are not read for open and close, so "~>" stays one mark.
    {"    a ~> b {>> <<} \"q\" \\\\x\n", EXT_CRITIC,
     "<pre><code>a ~&gt; b {&gt;&gt; &lt;&lt;} &quot;q&quot; \\\\x\n</code></pre>"},
    {"```\n-  b\n1.\tc\n```\n", 0, "<pre><code>-  b\n1.\tc\n</code></pre>"},
    // No-break spaces after a marker are blanks the classifier took off too.
    {"```\n- \u00A0x\n1. \u00A0 y\n- \t\u00A0  z\n```\n", 0,
     "<pre><code>- \u00A0x\n1. \u00A0 y\n- \t\u00A0  z\n</code></pre>"},
    {"> ```\n> - \u00A0x\n> ```\n", 0,
     "<blockquote>\n<pre><code>- \u00A0x\n</code></pre>\n</blockquote>"},
    // In math a dollar sign without a partner is itself.
    {"\\\\(a $ b $$ c\\\\)\n", 0, "<p><span class=\"math\">\\(a $ b $$ c\\)</span></p>"},
};

INSTANTIATE_TEST_SUITE_P(Spans, HtmlInlineCases, ::testing::ValuesIn(inline_cases));

// Pairs nested deeper than the writers descend, inside a code span and a
// math span: code context writes every level as typed, and nothing
// overflows the stack.
TEST(HtmlInline, DeepNestingInCodeAndMathIsWrittenWhole)
{
    const auto nested = [](size_t levels, const std::string &open, const std::string &close) {
        std::string text;
        for (size_t i = 0; i < levels; i++)
            text += open;
        text += "x";
        for (size_t i = 0; i < levels; i++)
            text += close;
        return text;
    };
    const std::string contents[] = {nested(998, "(", ")"), nested(5000, "(", ")"),
                                    nested(5000, "^(", ")^"), nested(300000, "[", "]")};
    const struct {
        const char *mark, *before, *after;
    } spans[] = {{"`", "<p><code>", "</code></p>"},
                 {"$", "<p><span class=\"math\">\\(", "\\)</span></p>"}};
    for (const std::string &inner : contents) {
        for (const auto &span : spans) {
            const std::string page = render(span.mark + inner + span.mark + "\n");
            EXPECT_TRUE(page == span.before + inner + span.after)
                << span.mark << " around " << inner.size() << " bytes gave " << page.size();
        }
    }
}

// Emphasis nested far deeper than the writer descends: the pass that makes
// the spans follows every level, and the page stops at the depth limit.
TEST(HtmlInline, DeepEmphasisStopsAtTheDepthLimit)
{
    const size_t levels = 300000;
    std::string text;
    for (size_t i = 0; i < levels; i++)
        text += "*a ";
    text += "x";
    for (size_t i = 0; i < levels; i++)
        text += " a*";
    const std::string page = render(text + "\n");
    size_t opened = 0;
    for (size_t at = page.find("<em>"); at != std::string::npos; at = page.find("<em>", at + 1))
        opened++;
    EXPECT_GT(opened, 900u);
    EXPECT_LT(opened, 1000u);
    std::string expected = "<p>";
    for (size_t i = 0; i < opened; i++)
        expected += "<em>a ";
    for (size_t i = 0; i < opened; i++)
        expected += " a</em>";
    EXPECT_EQ(page, expected + "</p>");
}

// The parse wraps every math pair in a span; delimiters that are paired but
// reach the token writer by themselves open and close the span on their own.
TEST(HtmlInline, PairedMathDelimitersOutsideASpan)
{
    hand_document doc("$a$ \\\\(b\\\\) \\\\[c\\\\] $$d$$ $e");
    token *para = doc.add_block(TOKEN_BLOCK_PARA, doc.source());
    std::vector<token *> marks;
    for (token *t = para->child; t; t = t->next)
        if (t->type >= TOKEN_MARK_MATH_PAREN_OPEN && t->type <= TOKEN_MARK_MATH_DOLLAR_DOUBLE)
            marks.push_back(t);
    ASSERT_EQ(marks.size(), 9u);
    for (size_t i = 0; i + 1 < marks.size(); i += 2)
        token_set_partners(marks[i], marks[i + 1]);
    EXPECT_EQ(doc.html(para->child),
              "<span class=\"math\">\\(a\\)</span> <span class=\"math\">\\(b\\)</span> "
              "<span class=\"math\">\\[c\\]</span> <span class=\"math\">\\[d\\]</span> $e");
}

TEST(HtmlInline, CriticChangesAreListedForTheEngine)
{
    size_t changes = 0;
    render_with("A {++add++} {==mark==} {--del--}\n", EXT_CRITIC, OUT_HTML,
                [&](cvl_engine *engine) { changes = engine->writer_definition_stack->count; });
    EXPECT_EQ(changes, 2u); // highlights are not changes
}

TEST(HtmlInline, DeletionEndingInHyphensKeepsItsCloser)
{
    for (size_t k = 0; k <= 6; k++) {
        const std::string hyphens(k, '-');
        EXPECT_EQ(render("a {--x" + hyphens + "--} b\n", EXT_CRITIC),
                  "<p>a <del>x" + hyphens + "</del> b</p>")
            << k << " hyphens";
    }
    // A tracked deletion of a hyphen, as the editor writes it.
    EXPECT_EQ(render("a well{-----}{>>stamp<<}known b\n", EXT_CRITIC | EXT_SMART),
              "<p>a well<del>-</del><span class=\"critic comment\">stamp</span>known b</p>");
}

} // namespace
