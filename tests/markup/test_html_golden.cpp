// Golden files: a note and the HTML it must become. The expected file holds
// the export followed by one line feed, as the engine's export to data gives
// it.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/markup/html_fixture.hpp"

using namespace corvelle_test;

namespace
{

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct golden_case {
    const char *name;
    unsigned long extensions;
    bool ranges_nest; // false where header text is written again in a table of contents
};

class HtmlGolden : public ::testing::TestWithParam<golden_case>
{
};

TEST_P(HtmlGolden, MatchesExpectedPage)
{
    const golden_case &c = GetParam();
    std::string dir = std::string(JW_TEST_DATA) + "/html/";
    std::string note = read_file(dir + c.name + ".md");
    std::string expected = read_file(dir + c.name + ".html");
    ASSERT_FALSE(note.empty()) << c.name;
    testing::internal::CaptureStderr();
    rendered page = render_with(note, c.extensions, OUT_HTML, [&](cvl_engine *engine) {
        if (c.ranges_nest) expect_ranges_nested(engine->root, 1u << 30);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every token has a rule";
    EXPECT_TRUE(page.written);
    EXPECT_EQ(page.html + "\n", expected);
}

const golden_case cases[] = {
    {"paragraphs", 0, true},
    {"blocks", 0, true},
    {"headers", 0, true},
    {"headers_no_labels", EXT_NO_LABELS, true},
    {"headers_base_level", 0, true},
    {"lists", 0, true},
    {"lists_loose_nested", 0, true},
    {"deflist", 0, true},
    {"code", 0, true},
    {"tables", 0, true},
    {"toc", 0, false},
    {"toc_indented", 0, false},
    {"complete", 0, true},
    {"links", 0, true},
    {"notes", EXT_NOTES, true},
};

INSTANTIATE_TEST_SUITE_P(Pages, HtmlGolden, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<golden_case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
