// Transclusion of "{{path}}" markers over fixture files in a temporary
// folder, the transclusion manifest, and the header and footer texts.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "markup/api.h"
#include "markup/transclude.h"
#include "tests/temp_folder.hpp"

using test_support::temp_folder;

namespace
{

class Transclusion : public ::testing::Test
{
  protected:
    temp_folder dir;

    // The text transcluded as if it were the file main.md of the folder.
    std::string transclude(const std::string &text, short format = OUT_HTML,
                           const char *search = nullptr)
    {
        DString *source = d_string_new(nullptr);
        d_string_append_bytes(source, text.data(), text.size());
        std::string main = dir / "main.md";
        cvl_transclude(source, search ? search : dir.path().c_str(), main.c_str(), format, nullptr,
                       nullptr);
        std::string result(source->text, source->length);
        d_string_free(source, true);
        return result;
    }
};

TEST_F(Transclusion, ReplacesMarkersAnywhereAndLeavesTheRest)
{
    dir.write("a.md", "alpha");
    EXPECT_EQ(transclude("x {{a.md}} y {{a.md}}{{a.md}}"), "x alpha y alphaalpha");
    // Also inside code spans and code blocks.
    EXPECT_EQ(transclude("`{{a.md}}`\n\n    {{a.md}}\n"), "`alpha`\n\n    alpha\n");
    EXPECT_EQ(transclude("{{TOC}} and {{missing.md}}"), "{{TOC}} and {{missing.md}}");
    EXPECT_EQ(transclude("{{a.md}} then {{ no end"), "alpha then {{ no end");
    EXPECT_EQ(transclude("{{" + dir / "a.md" + "}}", OUT_HTML, "/nonexistent"), "alpha");
}

// Every "{{" takes the first "}}" after it, also when an earlier "{{" took
// the same one; once a file's text is inserted, closers are looked for again.
TEST_F(Transclusion, OpenersShareTheFirstCloserAfterThem)
{
    dir.write("a.md", "alpha");
    dir.write("long-name.md", "ab");
    std::string unclosed;
    for (int i = 0; i < 3000; i++)
        unclosed += "{{ ";
    const struct {
        std::string text, expected;
    } cases[] = {
        {"{{x {{a.md}} {{a.md}}", "{{x alpha alpha"},
        {unclosed + "{{a.md}}", unclosed + "alpha"},
        {"{{long-name.md}}{{ x", "ab{{ x"},
        {"{{long-name.md}}{{ {{a.md}}", "ab{{ alpha"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(transclude(c.text), c.expected) << c.text.substr(0, 40);
}

// A NUL byte neither cuts an included file short nor hides the markers
// after it; a marker holding one names no file.
TEST_F(Transclusion, NulBytesAreTextLikeAnyOther)
{
    using namespace std::string_literals;
    dir.write("a.md", "alpha");
    dir.write("u16.txt", "\xFF\xFEh\0i\0"s);
    dir.write("nul.bin", "ab\0cd"s);
    dir.write("inner.md", "n\0{{a.md}}"s);
    const struct {
        std::string text, expected;
    } cases[] = {
        {"{{u16.txt}}", "h\0i\0"s},
        {"x{{nul.bin}}y", "xab\0cdy"s},
        {"a\0b {{a.md}}"s, "a\0b alpha"s},
        {"{{inner.md}}", "n\0alpha"s},
        {"{{a.md\0}} {{a.md}}"s, "{{a.md\0}} alpha"s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(transclude(c.text), c.expected) << c.text;

    // The listing of a DString sees the markers after a NUL byte too.
    const std::string text = "x\0 {{a.md}}"s;
    DString *source = d_string_new(nullptr);
    d_string_append_bytes(source, text.data(), text.size());
    stack *listed =
        cvl_dstring_transclusion_list(source, dir.path().c_str(), (dir / "main.md").c_str());
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->count, 1u);
    EXPECT_EQ(static_cast<char *>(listed->items[0]), dir / "a.md");
    free(listed->items[0]);
    stack_free(listed);
    d_string_free(source, true);
}

TEST_F(Transclusion, NothingWithoutABaseFolder)
{
    dir.write("a.md", "alpha");
    DString *source = d_string_new("{{a.md}}");
    cvl_transclude(source, nullptr, (dir / "main.md").c_str(), OUT_HTML, nullptr, nullptr);
    EXPECT_STREQ(source->text, "{{a.md}}");
    d_string_free(source, true);
}

TEST_F(Transclusion, InnerTextOf997BytesIsTriedAnd998IsNot)
{
    // Relative paths of exactly 997 and 998 bytes, both readable.
    std::string folder = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                         std::string(200, 'f') + "/" + std::string(200, 'g') + "/";
    std::string name997 = folder + std::string(997 - folder.size(), 'n');
    std::string name998 = folder + std::string(998 - folder.size(), 'n');
    ASSERT_EQ(name997.size(), 997u);
    dir.write(name997, "short enough");
    dir.write(name998, "too long");
    EXPECT_EQ(transclude("{{" + name997 + "}}"), "short enough");
    EXPECT_EQ(transclude("{{" + name998 + "}}"), "{{" + name998 + "}}");
}

TEST_F(Transclusion, WildcardExtensionFollowsTheFormat)
{
    for (const char *ext : {"html", "tex", "fodt", "txt", "*"})
        dir.write(std::string("chapter.") + ext, ext);
    struct {
        short format;
        const char *expected;
    } cases[] = {
        {OUT_HTML, "html"},  {OUT_EPUB, "html"}, {OUT_LATEX, "tex"}, {OUT_BEAMER, "tex"},
        {OUT_MEMOIR, "tex"}, {OUT_FODT, "fodt"}, {OUT_ODT, "fodt"},  {OUT_TEXTBUNDLE, "txt"},
        {OUT_OPML, "txt"},   {OUT_ITMZ, "txt"},  {OUT_CVL, "*"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(transclude("{{chapter.*}}", c.format), c.expected) << c.format;
}

TEST_F(Transclusion, CycleStopsAfterOneRound)
{
    dir.write("A.md", "A[{{B.md}}]");
    dir.write("B.md", "B[{{A.md}}]");
    DString *source = d_string_new("A[{{B.md}}]");
    cvl_transclude(source, dir.path().c_str(), (dir / "A.md").c_str(), OUT_HTML, nullptr, nullptr);
    EXPECT_STREQ(source->text, "A[B[A[{{B.md}}]]]");
    d_string_free(source, true);

    // A cycle that closes below the first file of the chain.
    dir.write("a.md", "a[{{b.md}}]");
    dir.write("b.md", "b[{{c.md}}]");
    dir.write("c.md", "c[{{b.md}}]");
    EXPECT_EQ(transclude("{{a.md}}"), "a[b[c[{{b.md}}]]]");
}

// One call's work is bounded: past a nesting depth, a count of files read or
// a total of bytes read, markers stay as written.
TEST_F(Transclusion, MarkersPastTheLimitsStay)
{
    // A chain of distinct files, each including the next: 100 levels deep.
    std::string nested;
    for (int i = 1; i <= 101; i++) {
        dir.write("d" + std::to_string(i) + ".md",
                  std::to_string(i) + " {{d" + std::to_string(i + 1) + ".md}}");
        if (i <= 100) nested += std::to_string(i) + " ";
    }
    EXPECT_EQ(transclude("{{d1.md}}"), nested + "{{d101.md}}");

    // Each "{{mid.md}}" reads 100 files; the 10,000 files read are spent
    // before the last.
    std::string mid, markers;
    for (int i = 0; i < 99; i++)
        mid += "{{x.md}}";
    for (int i = 0; i < 101; i++)
        markers += "{{mid.md}}";
    dir.write("x.md", "x");
    dir.write("mid.md", mid);
    const std::string fanned = transclude(markers);
    EXPECT_EQ(fanned.find_first_not_of('x'), 100u * 99);
    EXPECT_EQ(fanned.substr(100 * 99), "{{mid.md}}");

    // 64 files of 1 MiB fill the 64 MiB read; no byte more fits.
    dir.write("big.md", std::string(size_t{1} << 20, 'b'));
    markers.clear();
    for (int i = 0; i < 65; i++)
        markers += "{{big.md}}";
    const std::string result = transclude(markers + "{{x.md}}");
    EXPECT_EQ(result.size(), (size_t{64} << 20) + strlen("{{big.md}}{{x.md}}"));
    EXPECT_TRUE(result.ends_with("b{{big.md}}{{x.md}}"));
}

// The same file under another spelling is still the same file.
TEST_F(Transclusion, CycleDetectionSeesThroughSpellingsAndLinks)
{
    dir.write("self.md", "S({{./self.md}})");
    EXPECT_EQ(transclude("{{self.md}}"), "S({{./self.md}})");

    dir.write("sub/loop.md", "L({{sub/../sub/link.md}})");
    ASSERT_EQ(symlink((dir / "sub/loop.md").c_str(), (dir / "sub/link.md").c_str()), 0);
    EXPECT_EQ(transclude("{{sub/loop.md}}"), "L({{sub/../sub/link.md}})");
}

TEST_F(Transclusion, CallersChainIsRespectedAndRestored)
{
    dir.write("a.md", "alpha");
    std::string a = dir / "a.md";
    stack *chain = stack_new(0);
    stack_push(chain, a.data());
    DString *source = d_string_new("{{a.md}}");
    cvl_transclude(source, dir.path().c_str(), (dir / "main.md").c_str(), OUT_HTML, chain, nullptr);
    EXPECT_STREQ(source->text, "{{a.md}}");
    EXPECT_EQ(chain->count, 1u);
    d_string_free(source, true);
    stack_free(chain);
}

TEST_F(Transclusion, MetadataOfIncludedFilesIsDroppedAndOwnBlockIsNotSearched)
{
    dir.write("part.md", "Title: Part\nAuthor: Someone\n\nPart body");
    EXPECT_EQ(transclude("Title: Main\nNote: {{part.md}}\n\n{{part.md}}"),
              "Title: Main\nNote: {{part.md}}\n\n\nPart body");
}

TEST_F(Transclusion, BaseFolderIsHandedDownUnlessMetadataResetsIt)
{
    dir.write("x.md", "top x");
    dir.write("sub/x.md", "sub x");
    dir.write("sub/inner.md", "inner {{x.md}}");
    EXPECT_EQ(transclude("{{sub/inner.md}}"), "inner top x");

    // "transclude base" is taken relative to the file that sets it.
    dir.write("sub/based.md", "transclude base: .\n\nbased {{x.md}}");
    EXPECT_EQ(transclude("{{sub/based.md}}"), "\nbased sub x");
    EXPECT_EQ(transclude("transclude base: sub\n\n{{x.md}}"), "transclude base: sub\n\nsub x");
    std::string absolute = "transclude base: " + dir / "sub" + "\n\n{{x.md}}";
    EXPECT_EQ(transclude(absolute, OUT_HTML, "/nonexistent"),
              "transclude base: " + dir / "sub" + "\n\nsub x");
}

// A device or a FIFO must neither grow the text for ever nor block.
TEST_F(Transclusion, DevicesAndFifosKeepTheirMarkers)
{
    std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(transclude("{{/dev/zero}} {{pipe}} {{sub}}"), "{{/dev/zero}} {{pipe}} {{sub}}");
}

std::vector<std::string> drain(stack *manifest)
{
    std::vector<std::string> paths;
    for (size_t i = 0; manifest && i < manifest->count; i++) {
        paths.emplace_back(static_cast<char *>(manifest->items[i]));
        free(manifest->items[i]);
    }
    stack_free(manifest);
    return paths;
}

TEST_F(Transclusion, ManifestListsEveryTriedPathOnce)
{
    dir.write("a.md", "alpha {{b.md}}");
    dir.write("b.md", "beta");
    const char *text = "{{a.md}} {{a.md}} {{gone.md}} {{TOC}}";
    std::string main = dir / "main.md";
    std::vector<std::string> expected = {dir / "a.md", dir / "b.md", dir / "gone.md"};
    EXPECT_EQ(drain(cvl_text_transclusion_list(text, dir.path().c_str(), main.c_str())), expected);

    cvl_engine *engine = cvl_engine_from_text(text, 0);
    EXPECT_EQ(drain(cvl_engine_transclusion_list(engine, dir.path().c_str(), main.c_str())),
              expected);
    EXPECT_STREQ(engine->source->text, text); // a copy was transcluded
    cvl_engine_destroy(engine, true);
    EXPECT_EQ(cvl_engine_transclusion_list(nullptr, "/", "/x"), nullptr);

    // Paths the caller's manifest holds already are not added again.
    stack *manifest = stack_new(0);
    stack_push(manifest, strdup((dir / "b.md").c_str()));
    DString *source = d_string_new(text);
    cvl_transclude(source, dir.path().c_str(), main.c_str(), OUT_HTML, nullptr, manifest);
    d_string_free(source, true);
    EXPECT_EQ(drain(manifest),
              (std::vector<std::string>{dir / "b.md", dir / "a.md", dir / "gone.md"}));
}

std::string prepared(const char *text, void (*step)(DString *))
{
    DString *source = d_string_new(text);
    step(source);
    std::string result = source->text;
    d_string_free(source, true);
    return result;
}

TEST(HeaderFooter, InsertsTheMetadataTexts)
{
    EXPECT_EQ(prepared("cvlheader: Top\nTitle: T\n\nBody", cvl_insert_header_file),
              "cvlheader: Top\nTitle: T\n\n\nTop\nBody");
    EXPECT_EQ(prepared("Body only", cvl_insert_header_file), "Body only");
    EXPECT_EQ(prepared("Title: T\n\nBody", cvl_insert_header_file), "Title: T\n\nBody");
    EXPECT_EQ(prepared("cvlfooter: {{end.md}}\n\nBody", cvl_append_footer_file),
              "cvlfooter: {{end.md}}\n\nBody\n\n{{end.md}}");
    EXPECT_EQ(prepared("Title: T\n\nBody", cvl_append_footer_file), "Title: T\n\nBody");
    cvl_insert_header_file(nullptr);
    cvl_append_footer_file(nullptr);
}

// The header value has no line end of its own: a line right after the block
// starts a line of its own after it, and the page keeps that line's block.
TEST(HeaderFooter, HeaderEndsBeforeTheLineAfterTheBlock)
{
    const struct {
        const char *text, *prepared, *html;
    } cases[] = {
        {"Title: x\nCVL Header: H\n# Heading\n\nText\n",
         "Title: x\nCVL Header: H\n\n\nH\n# Heading\n\nText\n",
         "<p>H</p>\n\n<h1 id=\"heading\">Heading</h1>\n\n<p>Text</p>\n"},
        {"Title: x\ncvlheader: H\n- a\n", "Title: x\ncvlheader: H\n\n\nH\n- a\n",
         "<p>H</p>\n\n<ul>\n<li>a</li>\n</ul>\n"},
        {"---\ntitle: Plan\ncvlheader: Draft\n---\n# Plan\n",
         "---\ntitle: Plan\ncvlheader: Draft\n---\n\n\nDraft\n# Plan\n",
         "<p>Draft</p>\n\n<h1 id=\"plan\">Plan</h1>\n"},
        {"cvlheader: H\r\n# Heading", "cvlheader: H\r\n\n\nH\n# Heading",
         "<p>H</p>\n\n<h1 id=\"heading\">Heading</h1>\n"},
        // A blank line after the block, or none at all, needs no line end.
        {"cvlheader: H\n\nBody", "cvlheader: H\n\n\nH\nBody", "<p>H\nBody</p>\n"},
        {"cvlheader: H\n", "cvlheader: H\n\n\nH", "<p>H</p>\n"},
    };
    for (const auto &c : cases) {
        std::string text = prepared(c.text, cvl_insert_header_file);
        EXPECT_EQ(text, c.prepared) << c.text;
        char *html = cvl_text_convert(text.c_str(), EXT_SNIPPET, OUT_HTML, 0);
        EXPECT_STREQ(html, c.html) << c.text;
        free(html);
    }
}

} // namespace
