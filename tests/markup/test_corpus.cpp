// End to end: realistic notes rendered to complete HTML pages through the
// programming interface, prepared as the jotwell-render driver prepares them
// (header and footer texts, transclusion from the note's folder), compared
// with the expected pages.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/api.h"
#include "markup/files.h"
#include "markup/transclude.h"

namespace
{

// The same extension set the driver uses, so the pages match its output.
constexpr unsigned long driver_extensions =
    EXT_COMPLETE | EXT_NOTES | EXT_SMART | EXT_CRITIC | EXT_TRANSCLUDE;

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Follows the driver's steps in order: header and footer texts are added, transclusions are
// resolved against the note's own folder, and then the text is exported to HTML. A failure returns
// a marker string, so the comparison fails and shows it.
std::string render_note(const std::filesystem::path &path)
{
    DString *note = cvl_file_read(path.c_str());
    if (!note) return "<unreadable>";
    std::string folder = path.parent_path().string() + "/";
    cvl_insert_header_file(note);
    cvl_append_footer_file(note);
    cvl_transclude(note, folder.c_str(), path.c_str(), OUT_HTML, nullptr, nullptr);
    DString *html =
        cvl_dstring_convert_to_data(note, driver_extensions, OUT_HTML, 0, folder.c_str());
    // The note is freed along with its text, and the page is copied out of html before html is
    // freed too.
    d_string_free(note, true);
    if (!html) return "<no export>";
    std::string page(html->text, html->length);
    d_string_free(html, true);
    return page;
}

std::vector<std::string> corpus_notes()
{
    std::vector<std::string> names;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(JW_TEST_DATA) + "/corpus"))
        if (entry.path().extension() == ".md") names.push_back(entry.path().stem().string());
    // Directory order is unspecified, so the names are sorted to give a stable test list; each
    // stem becomes a test name.
    std::sort(names.begin(), names.end());
    return names;
}

class Corpus : public ::testing::TestWithParam<std::string>
{
};

TEST_P(Corpus, RendersTheExpectedPage)
{
    std::filesystem::path dir = std::filesystem::path(JW_TEST_DATA) / "corpus";
    std::string expected = read_file(dir / (GetParam() + ".html"));
    // A note without an .html page fails here rather than being compared with an empty string.
    ASSERT_FALSE(expected.empty()) << "no expected page for " << GetParam();
    testing::internal::CaptureStderr();
    EXPECT_EQ(render_note(dir / (GetParam() + ".md")), expected);
    // Anything written to standard error while rendering fails the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every token has a rule";
}

INSTANTIATE_TEST_SUITE_P(Notes, Corpus, ::testing::ValuesIn(corpus_notes()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

} // namespace
