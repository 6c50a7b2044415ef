// Block trees of small texts, printed and compared with golden files: each
// data/blocks/NAME.md gives data/blocks/NAME.tree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixture.hpp"
#include "fuzz/token_tree_check.hpp"
#include "markup/extensions.h"

namespace
{

// Reads the whole file in binary mode. A missing or unreadable file gives an empty string, which
// the test below turns into a failure naming the path.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct tree_case {
    const char *name;
    // Extension flags passed to the engine; only the definitions case sets one, EXT_NOTES.
    unsigned long extensions;
};

class BlockTree : public testing::TestWithParam<tree_case>
{
};

TEST_P(BlockTree, MatchesGoldenFile)
{
    // JW_TEST_DATA must name the data folder; the case name picks both the input and its golden
    // tree.
    const std::string base = std::string(JW_TEST_DATA) + "/blocks/" + GetParam().name;
    const std::string text = read_file(base + ".md");
    const std::string expected = read_file(base + ".tree");
    ASSERT_FALSE(text.empty()) << base;
    ASSERT_FALSE(expected.empty()) << base;

    corvelle_test::test_engine e(text, GetParam().extensions);
    token *root = e.parse();
    // first_breach returns an empty string when the parsed tree passes every structural check, so
    // any other text is the first problem found.
    EXPECT_EQ(token_tree_check::first_breach(root), "");
    // token_print_tree writes to standard error, so its output is captured and compared byte for
    // byte with the golden file.
    testing::internal::CaptureStderr();
    token_print_tree(root, e.source());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, BlockTree,
    testing::Values(tree_case{"paragraphs", 0}, tree_case{"setext_headers", 0},
                    tree_case{"atx_headers", 0}, tree_case{"fence_four_not_closed_by_three", 0},
                    tree_case{"fence_unclosed", 0}, tree_case{"table", 0},
                    tree_case{"table_without_separator", 0}, tree_case{"list_bulleted_tight", 0},
                    tree_case{"list_bulleted_loose", 0}, tree_case{"list_enumerated_tight", 0},
                    tree_case{"list_enumerated_loose", 0}, tree_case{"blockquote_nested", 0},
                    tree_case{"definition_list", 0}, tree_case{"definitions", EXT_NOTES},
                    tree_case{"metadata", 0}, tree_case{"metadata_rules", 0},
                    tree_case{"definition_without_term", 0}),
    [](const testing::TestParamInfo<tree_case> &info) { return std::string(info.param.name); });

} // namespace
