// The engine's programming interface: export forms, metadata queries and
// edits, version.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "markup/api.h"
#include "tests/temp_folder.hpp"

using test_support::temp_folder;

namespace
{

std::string take(DString *text)
{
    if (!text) return "<null>";
    std::string result(text->text, text->length);
    d_string_free(text, true);
    return result;
}

std::string take(char *text)
{
    if (!text) return "<null>";
    std::string result = text;
    free(text);
    return result;
}

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char *note = "# Title\n\nSome *text*.";
const char *note_html = "<h1 id=\"title\">Title</h1>\n\n<p>Some <em>text</em>.</p>\n";

TEST(ApiExport, CvlReturnsTheSourceUnchanged)
{
    EXPECT_EQ(take(cvl_text_convert_to_data(note, 0, OUT_CVL, 0, nullptr)), note);
    cvl_engine *engine = cvl_engine_from_text("no *parse*", 0);
    EXPECT_EQ(take(cvl_engine_export_data(engine, OUT_CVL, nullptr)), "no *parse*");
    EXPECT_EQ(cvl_engine_root(engine), nullptr);
    cvl_engine_destroy(engine, true);
}

// The source is returned byte for byte, also past a NUL byte inside it.
TEST(ApiExport, CvlKeepsEveryByteOfTheSource)
{
    const std::string bytes("a\0b", 3);
    DString *mine = d_string_new(nullptr);
    d_string_append_bytes(mine, bytes.data(), bytes.size());
    EXPECT_EQ(take(cvl_dstring_convert_to_data(mine, 0, OUT_CVL, 0, nullptr)), bytes);
    temp_folder dir;
    std::string path = dir / "out.md";
    cvl_dstring_convert_to_file(mine, 0, OUT_CVL, 0, nullptr, path.c_str());
    EXPECT_EQ(file_text(path), bytes + "\n");
    d_string_free(mine, true);
}

// A page holds no NUL from the source: the whole page reaches a caller
// that reads it as a C string.
TEST(ApiExport, HtmlLeavesOutNulBytesOfTheSource)
{
    const char written[] = "a\0b\n\n    co\0de\n\n<div>\nx\0y\n</div>\n\n`c\0d` `r\0w`{=html}\n";
    const std::string bytes(written, sizeof written - 1);
    const std::string page = "<p>ab</p>\n\n<pre><code>code\n</code></pre>\n\n<div>\nxy\n</"
                             "div>\n\n<p><code>cd</code> rw</p>\n";
    DString *mine = d_string_new(nullptr);
    d_string_append_bytes(mine, bytes.data(), bytes.size());
    EXPECT_EQ(take(cvl_dstring_convert(mine, 0, OUT_HTML, 0)), page);
    EXPECT_EQ(take(cvl_dstring_convert_to_data(mine, 0, OUT_HTML, 0, nullptr)), page);
    d_string_free(mine, true);
}

// A NUL inside an underline, fence, table separator or header is no line end
// there: the words after it stay on the page.
TEST(ApiExport, HtmlKeepsTheWordsAfterANulInsideABlockLine)
{
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"a\n---\0x\n"s, "<p>a\n---x</p>\n"},
        {"```py\0x\ncode\n"s, "<p>```pyx\ncode</p>\n"},
        {"a|b\n-|-\0x|y\n"s, "<p>a|b\n-|-x|y</p>\n"},
        {"# #\0abc\n"s, "<h1 id=\"abc\">#abc</h1>\n"},
        {"## # \0 Title\n"s, "<h2 id=\"title\">#  Title</h2>\n"},
        {"# #\n"s, "<p># #</p>\n"},
    };
    for (const auto &[bytes, page] : cases) {
        DString *mine = d_string_new(nullptr);
        d_string_append_bytes(mine, bytes.data(), bytes.size());
        EXPECT_EQ(take(cvl_dstring_convert(mine, 0, OUT_HTML, 0)), page);
        d_string_free(mine, true);
    }
}

// A key line holding a NUL before its end is no key line, whatever else
// the line holds: a "|" does not make it one.
TEST(ApiMetadata, KeyLineWithANulStartsNoEntry)
{
    for (const char *second : {"Author: xy", "Author: x|y"}) {
        std::string bytes = std::string("Title: t\n") + second;
        bytes += std::string("\0z\n\nbody\n", 9);
        DString *mine = d_string_new(nullptr);
        d_string_append_bytes(mine, bytes.data(), bytes.size());
        EXPECT_EQ(take(cvl_dstring_metadata_keys(mine)), "title\n") << second;
        d_string_free(mine, true);
    }
}

TEST(ApiExport, HtmlToDataEndsWithOneAddedLineFeed)
{
    EXPECT_EQ(take(cvl_text_convert_to_data(note, 0, OUT_HTML, 0, nullptr)), note_html);
    EXPECT_EQ(take(cvl_text_convert(note, 0, OUT_HTML, 0)), note_html);
    DString *mine = d_string_new(note);
    EXPECT_EQ(take(cvl_dstring_convert_to_data(mine, 0, OUT_HTML, 0, nullptr)), note_html);
    EXPECT_EQ(take(cvl_dstring_convert(mine, 0, OUT_HTML, 0)), note_html);
    EXPECT_STREQ(mine->text, note); // the caller's string stays the caller's
    d_string_free(mine, true);
}

// Each export parses afresh: the writers change the tree they write.
TEST(ApiExport, RepeatedExportsOfOneEngineAgree)
{
    cvl_engine *engine = cvl_engine_from_text(note, 0);
    std::string first = take(cvl_engine_export_data(engine, OUT_HTML, nullptr));
    EXPECT_EQ(take(cvl_engine_export_data(engine, OUT_HTML, nullptr)), first);
    EXPECT_EQ(take(cvl_engine_convert(engine, OUT_HTML)), first);
    EXPECT_NE(cvl_engine_root(engine), nullptr);
    cvl_engine_destroy(engine, true);
}

// The tree written in a format with nothing to write is empty: the line
// feed alone.
TEST(ApiExport, NothingWrittenStillEndsWithALineFeed)
{
    EXPECT_EQ(take(cvl_text_convert(note, 0, OUT_CVL, 0)), "\n");
    EXPECT_EQ(take(cvl_text_convert(note, 0, 42, 0)), "\n");
    EXPECT_EQ(take(cvl_text_convert_to_data(note, 0, 42, 0, nullptr)), "\n");
    temp_folder dir;
    std::string path = dir / "out.txt";
    cvl_text_convert_to_file(note, 0, 42, 0, nullptr, path.c_str());
    EXPECT_EQ(file_text(path), "\n");
}

TEST(ApiExport, FileFormsWriteTheTextAndALineFeed)
{
    temp_folder dir;
    std::string path = dir / "out.html";
    std::string cvl = dir / "out.md";
    testing::internal::CaptureStderr();
    cvl_text_convert_to_file(note, 0, OUT_HTML, 0, nullptr, path.c_str());
    cvl_text_convert_to_file(note, 0, OUT_CVL, 0, nullptr, cvl.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a write that succeeds says nothing
    EXPECT_EQ(file_text(path), note_html);
    EXPECT_EQ(file_text(cvl), std::string(note) + "\n");

    std::string bundle = dir / "out.textbundle";
    cvl_text_convert_to_file(note, 0, OUT_TEXTBUNDLE, 0, nullptr, bundle.c_str());
    EXPECT_FALSE(std::filesystem::exists(bundle));
}

TEST(ApiExport, UnwritablePathIsReportedAndNothingWritten)
{
    temp_folder dir;
    std::string path = dir / "no/such/folder/out.html";
    testing::internal::CaptureStderr();
    cvl_text_convert_to_file(note, 0, OUT_HTML, 0, nullptr, path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, path + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(path));

    testing::internal::CaptureStderr();
    cvl_text_convert_to_file(note, 0, OUT_HTML, 0, nullptr, "/dev/full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: No space left on device\n");
}

// Formats whose writers or packagers come with another part of the system
// give nothing and one line on standard error.
TEST(ApiExport, FormatsWithoutAWriterGiveNothing)
{
    for (short format : {OUT_EPUB, OUT_LATEX, OUT_BEAMER, OUT_MEMOIR, OUT_FODT, OUT_ODT,
                         OUT_TEXTBUNDLE, OUT_TEXTPACK, OUT_OPML, OUT_ITMZ}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(take(cvl_text_convert_to_data(note, 0, format, 0, nullptr)), "<null>");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << format << ": " << err;
    }
}

// The file forms of the packaged formats write no file without their packager.
TEST(ApiExport, PackagesWriteNoFileWithoutAPackager)
{
    temp_folder dir;
    for (short format : {OUT_EPUB, OUT_TEXTPACK}) {
        std::string path = dir / ("out" + std::to_string(format));
        testing::internal::CaptureStderr();
        cvl_text_convert_to_file(note, 0, format, 0, nullptr, path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(std::filesystem::exists(path)) << format;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << format << ": " << err;
    }
}

// The source of an outline or mind map would be converted first; this build
// has no importer, so such a source gives nothing and says so once.
TEST(ApiExport, ImportedSourcesGiveNothingWithoutAnImporter)
{
    for (unsigned long source : {EXT_OPML_SOURCE, EXT_ITMZ_SOURCE}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(take(cvl_text_convert_to_data("<opml/>", source, OUT_CVL, 0, nullptr)), "<null>");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << source << ": " << err;
    }
}

TEST(ApiExport, NullsAreHarmless)
{
    EXPECT_EQ(cvl_engine_export_data(nullptr, OUT_HTML, nullptr), nullptr);
    EXPECT_EQ(cvl_engine_convert(nullptr, OUT_HTML), nullptr);
    EXPECT_EQ(cvl_text_convert(nullptr, 0, OUT_HTML, 0), nullptr);
    EXPECT_EQ(cvl_dstring_convert_to_data(nullptr, 0, OUT_HTML, 0, nullptr), nullptr);
    cvl_engine_export_file(nullptr, OUT_HTML, nullptr, "/tmp/never");
    EXPECT_FALSE(cvl_engine_has_metadata(nullptr, nullptr));
    EXPECT_EQ(cvl_engine_metadata_value(nullptr, "title"), nullptr);
    EXPECT_EQ(cvl_engine_metadata_keys(nullptr), nullptr);
    cvl_engine_set_metadata_value(nullptr, "k", "v");
    EXPECT_EQ(cvl_text_set_metadata_value(nullptr, "k", "v"), nullptr);
}

TEST(ApiVersion, IsSixFourZero)
{
    EXPECT_EQ(take(cvl_version_string()), "6.4.0");
}

TEST(ApiMetadata, QueriesReadTheBlock)
{
    const char *text = "Title: My Note\nBase Header Level: 2\nAuthor: Me\n  and you\n\nBody: no";
    size_t end = 99;
    EXPECT_TRUE(cvl_text_has_metadata(text, &end));
    EXPECT_EQ(end, 57u);
    EXPECT_EQ(take(cvl_text_metadata_value(text, "title")), "My Note");
    EXPECT_EQ(take(cvl_text_metadata_value(text, "base header level")), "2");
    EXPECT_EQ(take(cvl_text_metadata_value(text, "BaseHeaderLevel")), "2");
    EXPECT_EQ(take(cvl_text_metadata_value(text, "body")), "<null>");
    EXPECT_EQ(take(cvl_text_metadata_keys(text)), "title\nbaseheaderlevel\nauthor\n");
    DString *mine = d_string_new(text);
    EXPECT_EQ(take(cvl_dstring_metadata_keys(mine)), "title\nbaseheaderlevel\nauthor\n");
    EXPECT_STREQ(mine->text, text);
    d_string_free(mine, true);

    EXPECT_FALSE(cvl_text_has_metadata("# Header\n\nTitle: x", &end));
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(take(cvl_text_metadata_value("Plain text", "title")), "<null>");
    EXPECT_EQ(take(cvl_text_metadata_keys("Plain text")), "<null>");
    EXPECT_EQ(take(cvl_text_metadata_value("Title: Note", "title")), "Note");
    // Any "-" rule may open the block, as it does in a parse.
    EXPECT_TRUE(cvl_text_has_metadata("--\nTitle: x\n\nBody", &end));
    EXPECT_EQ(end, 12u);
    EXPECT_EQ(take(cvl_text_metadata_value("  --\r\nTitle: x", "title")), "x");

    // Keys equal in label form: the first entry wins, and each is listed.
    const char *twice = "Title: a\ntitle: b\nTI TLE: c\n\nBody";
    EXPECT_EQ(take(cvl_text_metadata_value(twice, "TITLE")), "a");
    EXPECT_EQ(take(cvl_text_metadata_keys(twice)), "title\ntitle\ntitle\n");
}

// Only a line that starts with a key starts an entry: an address holding
// "|", a table separator line and a dash line after a no-break space continue
// the value before them, whatever the line after them holds, and the queries
// agree with the parse without a word on standard error.
TEST(ApiMetadata, OnlyKeyLinesStartEntries)
{
    const struct {
        const char *text, *keys, *title;
    } cases[] = {
        {"Title: a\nhttps://x.io/css?f=A|B\n", "title\n", "a https://x.io/css?f=A|B"},
        {"Title: a\n\xC2\xA0---\nk: v\n\nbody\n", "title\nk\n", "a \xC2\xA0---"},
        {"Title: a\n\xC2\xA0---\nmore\n\nbody\n", "title\n", "a \xC2\xA0--- more"},
        {"Title: a\n|--|--|\nx\n\nbody\n", "title\n", "a |--|--| x"},
        {"Title: a\n-|-\n  |:-:|\nk: v\n\nbody\n", "title\nk\n", "a -|- |:-:|"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(take(cvl_text_metadata_keys(c.text)), c.keys) << c.text;
        EXPECT_EQ(take(cvl_text_metadata_value(c.text, "title")), c.title) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
    }
    const char *dash_lines = "---\n\xC2\xA0---\nk: v\n\nbody\n";
    cvl_engine *engine = cvl_engine_from_text(dash_lines, 0);
    size_t end = 99;
    EXPECT_FALSE(cvl_engine_has_metadata(engine, &end));
    cvl_engine_parse_all(engine);
    ASSERT_NE(engine->root->child, nullptr);
    EXPECT_NE(engine->root->child->type, TOKEN_BLOCK_META);
    cvl_engine_destroy(engine, true);
}

// A key line below a rule and a line that is no metadata (it starts with an
// address) makes a metadata block further down, which is not the text's:
// asking twice gives the same answer.
TEST(ApiMetadata, BlockBelowTheFirstIsNotTheTextsMetadata)
{
    cvl_engine *engine =
        cvl_engine_from_text("---\nhttp://example.org: y\nAuthor: Ann\n\nBody\n", 0);
    size_t end = 99;
    EXPECT_FALSE(cvl_engine_has_metadata(engine, &end));
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(take(cvl_engine_metadata_keys(engine)), "<null>");
    EXPECT_EQ(cvl_engine_metadata_value(engine, "author"), nullptr);
    EXPECT_EQ(cvl_engine_metadata_value(engine, "author"), nullptr);
    cvl_engine_destroy(engine, true);
}

// Metadata is the text's opening block: a key line below a rule, a header
// or a closed block is body text on the page and no entry, while key lines
// and the lines that continue their values keep the block going.
TEST(ApiMetadata, KeyLinesBelowTheOpeningBlockStayOnThePage)
{
    const struct {
        const char *text, *keys;
        std::vector<std::string> shown;
    } cases[] = {
        {"---\nA\nB: c\n", "<null>", {"<p>A\nB: c</p>"}},
        {"---\n# h\nB: c\n", "<null>", {"<p>B: c</p>"}},
        {"---\ntitle: Plan\n---\n# Meeting\nAttendees: Ann, Bob\nWe agreed on the budget.\n",
         "title\n",
         {"<title>Plan</title>", "<p>Attendees: Ann, Bob\nWe agreed on the budget.</p>"}},
        {"---\ntitle: t\n---\nB: c", "title\n", {"<title>t</title>", "<p>B: c</p>"}},
        {"Title: t\n# h\nB: c\n", "title\n", {"<p>B: c</p>"}},
        {"Title: A\n# h\nTitle: B\n", "title\n", {"<title>A</title>", "<p>Title: B</p>"}},
        {"Title: t\n  more\nKey: v\n\nBody",
         "title\nkey\n",
         {"<title>t more</title>", "<meta name=\"key\" content=\"v\"/>", "<p>Body</p>"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(take(cvl_text_metadata_keys(c.text)), c.keys) << c.text;
        const std::string page = take(cvl_text_convert(c.text, 0, OUT_HTML, 0));
        for (const std::string &part : c.shown)
            EXPECT_NE(page.find(part), std::string::npos) << c.text << "\n" << page;
    }
}

TEST(ApiMetadata, ValueAfterAParseComesFromTheParse)
{
    cvl_engine *engine = cvl_engine_from_text("Title: Parsed\n\nText", 0);
    cvl_engine_parse_all(engine);
    EXPECT_STREQ(cvl_engine_metadata_value(engine, "Title"), "Parsed");
    cvl_engine_destroy(engine, true);
}

// A value is borrowed from the engine until its next clear, also when a
// later call reads or edits the metadata again.
TEST(ApiMetadata, ValueStaysValidUntilTheNextClear)
{
    struct {
        const char *name;
        void (*call)(cvl_engine *);
    } calls[] = {
        {"read", [](cvl_engine *e) { cvl_engine_has_metadata(e, nullptr); }},
        {"edit", [](cvl_engine *e) { cvl_engine_set_metadata_value(e, "title", "New"); }},
        {"other edit", [](cvl_engine *e) { cvl_engine_set_metadata_value(e, "date", "Now"); }},
    };
    for (const auto &c : calls) {
        cvl_engine *engine = cvl_engine_from_text("Title: Old\n\nBody", 0);
        const char *value = cvl_engine_metadata_value(engine, "title");
        c.call(engine);
        free(cvl_engine_metadata_keys(engine)); // reads the entries anew
        EXPECT_STREQ(value, "Old") << c.name;
        cvl_engine_destroy(engine, true);
    }
}

TEST(ApiMetadata, SetValueTable)
{
    struct {
        const char *text, *key, *value, *expected;
    } cases[] = {
        // Keys compare in label form; the line's own key text stays.
        {"title: Old\nAuthor: Me\n\nBody", "Title", "New", "title: New\nAuthor: Me\n\nBody"},
        {"Author: Me\ntitle: Old\n\nBody", "Title", "New", "Author: Me\ntitle: New\n\nBody"},
        {"Title: a\ntitle: b\n\nBody", "TITLE", "N", "Title: N\ntitle: b\n\nBody"},
        {"title:   Old\n  more\nAuthor: Me\n\nB", "Title", "New", "title:   New\nAuthor: Me\n\nB"},
        {"Title: Old\n\nBody", "title", nullptr, "---\nTitle: \n\nBody"},
        // A new key goes to the end of the block.
        {"Title: T\n\nBody", "Date", "Today", "Title: T\nDate:\tToday\n\nBody"},
        // No block: a new one at the top, with a blank line.
        {"Body", "Title", "New", "Title:\tNew\n\nBody"},
        {"", "Title", "New", "Title:\tNew\n\n"},
        {"Key:", "Title", "New", "Title:\tNew\n\nKey:"},
        // A closing rule stays where it is.
        {"---\ntitle: Old\n---\n\nBody", "title", "New", "---\ntitle: New\n---\n\nBody"},
        {"---\ntitle: Old\n---\n\nBody", "Date", "D", "---\ntitle: Old\nDate:\tD\n---\n\nBody"},
        // A block that ends the text without a line end.
        {"Title: x", "Date", "y", "Title: x\nDate:\ty\n"},
        // Any "-" rule closes a block, also "--" and one after spaces.
        {"Title: x\n--\n\nBody", "Date", "D", "Title: x\nDate:\tD\n--\n\nBody"},
        {"Title: x\n  ---\n\nBody", "Title", "N", "Title: N\n  ---\n\nBody"},
        {"--\nTitle: x\n\nBody", "Date", "D", "--\nTitle: x\nDate:\tD\n\nBody"},
        {"Title: x\n---", "Date", "D", "Title: x\nDate:\tD\n---"},
        {"---\r\ntitle: Old\r\n---\r\nBody", "Date", "D",
         "---\r\ntitle: Old\r\nDate:\tD\n---\r\nBody"},
        {"Date: d\n     ", "b", "V", "Date: d\nb:\tV\n     "},
        // "..." closes nothing, nor does a plain line that starts with "-":
        // each continues the value before it.
        {"Title: x\n...\n\nBody", "Date", "D", "Title: x\n...\nDate:\tD\n\nBody"},
        {"Title: x\n...\n\nBody", "Title", "N", "Title: N\n\nBody"},
        {"Title: x\n-more\n\nBody", "Date", "D", "Title: x\n-more\nDate:\tD\n\nBody"},
        // Nor dashes after a no-break space, which is text.
        {"Title: a\n\xC2\xA0---\n\nBody", "Date", "X", "Title: a\n\xC2\xA0---\nDate:\tX\n\nBody"},
        {"Title: a\n\xC2\xA0---\n\nBody", "Title", "X", "Title: X\n\nBody"},
        // Key lines right after a closed block are not its entries: the key
        // is added to the block, and nothing after it is touched.
        {"---\nTitle: x\n---\nNote: b\nmore\n\nBody", "note", "V",
         "---\nTitle: x\nnote:\tV\n---\nNote: b\nmore\n\nBody"},
        {"Title: x\n---\nA: b\n\nBody", "Title", "V", "Title: V\n---\nA: b\n\nBody"},
        // A key no metadata line can hold is not added: its line would
        // continue the value before it.
        {"Title: T\n\nBody", "Date (UTC)", "V", "Title: T\n\nBody"},
        {"Title: T\n\nBody", "caf\xC3\xA9", "V", "Title: T\n\nBody"},
        {"Body", "#tag", "V", "Body"},
        {"Title: T\n\nBody", "", "V", "Title: T\n\nBody"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(take(cvl_text_set_metadata_value(c.text, c.key, c.value)), c.expected) << c.text;
        DString *mine = d_string_new(c.text);
        cvl_dstring_set_metadata_value(mine, c.key, c.value);
        EXPECT_EQ(take(mine), c.expected) << c.text;
    }
}

// A key with nothing after it on the text's first line would read as plain
// text and take every entry of the block with it: a "---" line before it
// keeps the block, and the page shows neither.
TEST(ApiMetadata, BlankValueOnTheFirstLineKeepsTheBlock)
{
    const struct {
        const char *text, *key, *value, *expected, *keys, *read;
    } cases[] = {
        {"Tags: work\nTitle: Plan\n\nBody\n", "tags", "", "---\nTags: \nTitle: Plan\n\nBody\n",
         "tags\ntitle\n", ""},
        {"Tags: work\nTitle: Plan\n\nBody\n", "tags", nullptr, "---\nTags: \nTitle: Plan\n\nBody\n",
         "tags\ntitle\n", ""},
        {"Tags: work\nTitle: Plan\n\nBody\n", "tags", " \t",
         "---\nTags:  \t\nTitle: Plan\n\nBody\n", "tags\ntitle\n", ""},
        {"Tags: work\n---\n\nBody\n", "tags", "", "---\nTags: \n---\n\nBody\n", "tags\n", ""},
        // A new block at the top of a text without one.
        {"Body\n", "Tags", "", "---\nTags:\t\n\nBody\n", "tags\n", ""},
        {"Body\n", "Tags", "\xC2\xA0", "---\nTags:\t\xC2\xA0\n\nBody\n", "tags\n", "\xC2\xA0"},
        // The block opens with a rule already, or the entry is not the first.
        {"---\nTags: work\n\nBody\n", "tags", "", "---\nTags: \n\nBody\n", "tags\n", ""},
        {"Title: Plan\nTags: work\n\nBody\n", "tags", "", "Title: Plan\nTags: \n\nBody\n",
         "title\ntags\n", ""},
    };
    for (const auto &c : cases) {
        std::string edited = take(cvl_text_set_metadata_value(c.text, c.key, c.value));
        EXPECT_EQ(edited, c.expected) << c.text;
        DString *mine = d_string_new(c.text);
        cvl_dstring_set_metadata_value(mine, c.key, c.value);
        EXPECT_EQ(take(mine), c.expected) << c.text;
        EXPECT_EQ(take(cvl_text_metadata_keys(edited.c_str())), c.keys) << c.text;
        EXPECT_EQ(take(cvl_text_metadata_value(edited.c_str(), c.key)), c.read) << c.text;
        EXPECT_EQ(take(cvl_text_convert(edited.c_str(), EXT_SNIPPET, OUT_HTML, 0)), "<p>Body</p>\n")
            << c.text;
    }
}

// Entries left from an earlier parse or edit describe an older text.
TEST(ApiMetadata, SuccessiveEditsMatchFreshEngines)
{
    const char *text = "Title: a\nAuthor: Me\n\nBody";
    cvl_engine *engine = cvl_engine_from_text(text, 0);
    cvl_engine_parse_all(engine); // entries with the offsets of the first text
    cvl_engine_set_metadata_value(engine, "title", "a much longer title");
    cvl_engine_set_metadata_value(engine, "author", "You");
    cvl_engine_set_metadata_value(engine, "title", "b");

    char *step1 = cvl_text_set_metadata_value(text, "title", "a much longer title");
    char *step2 = cvl_text_set_metadata_value(step1, "author", "You");
    char *step3 = cvl_text_set_metadata_value(step2, "title", "b");
    EXPECT_STREQ(engine->source->text, step3);
    EXPECT_STREQ(engine->source->text, "Title: b\nAuthor: You\n\nBody");
    EXPECT_STREQ(cvl_engine_metadata_value(engine, "author"), "You");
    size_t end = 0;
    EXPECT_TRUE(cvl_engine_has_metadata(engine, &end));
    EXPECT_EQ(end, 21u);
    free(step1);
    free(step2);
    free(step3);
    cvl_engine_destroy(engine, true);
}

} // namespace
