/*
 * Checks that vexlo::copy_edits, built over a DString and fed a series of replace calls, leaves
 * the string as plain splices would. Each edit's start and length are read in the text as the
 * earlier edits left it, so a later edit may reach back before an earlier one. A start past the
 * end appends, and a length running past the end is cut there. The DString is read only after the
 * copy_edits object has left its scope, while text_at and length read the edited text during
 * editing.
 */
#include "editing/vx_copy_edits.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace std::string_literals;

// One replace call: where it starts and how many bytes it covers in the text as already edited,
// the bytes to put there, and whether they go in verbatim.
struct Edit {
    uint64_t start, length;
    std::string bytes;
    bool verbatim;
};

struct EditsCase {
    const char *name;
    std::string text;
    std::vector<Edit> edits;
    std::string expected;
};

void PrintTo(const EditsCase &c, std::ostream *os)
{
    *os << c.name;
}

class CopyEdits : public ::testing::TestWithParam<EditsCase>
{
};

// The copy ends as the edits made one by one with an erase and an insertion
// would leave it, whether they come in order, reach back or fall outside it.
TEST_P(CopyEdits, LeaveTheCopyAsSingleSplices)
{
    const EditsCase &c = GetParam();
    DString *copy = d_string_new("");
    d_string_append_bytes(copy, c.text.data(), c.text.size());
    {
        vexlo::copy_edits edits(copy);
        for (const Edit &e : c.edits)
            edits.replace(e.start, e.length, e.bytes, e.verbatim);
    }
    EXPECT_EQ(std::string(copy->text, copy->length), c.expected);
    d_string_free(copy, true);
}

// Without verbatim, the inserted x, NUL, y lands as x and two NULs; with verbatim it lands as
// given.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyEdits,
    ::testing::Values(
        EditsCase{"in_order",
                  "* a\n* b\n* c\n",
                  {{0, 1, "1.", false}, {5, 1, "2.", false}, {10, 1, "3.", false}},
                  "1. a\n2. b\n3. c\n"},
        EditsCase{"shorter_and_longer",
                  "10. a\n11. b\n",
                  {{0, 3, "*", false}, {4, 3, "-  ", false}},
                  "* a\n-   b\n"},
        EditsCase{"deleting_at_the_start", "abcd", {{0, 2, "", false}}, "cd"},
        EditsCase{"reaching_back", "abcdef", {{4, 1, "XY", false}, {1, 2, "", false}}, "adXYf"},
        EditsCase{"past_the_end", "abc", {{1, 1, "B", false}, {9, 0, "z", false}}, "aBcz"},
        EditsCase{
            "running_over_the_end", "abcdef", {{1, 1, "B", false}, {4, 9, "!", false}}, "aBcd!"},
        EditsCase{"nul_inserted", "abcd", {{1, 2, "x\0y"s, false}}, "ax\0\0d"s},
        EditsCase{"nul_verbatim", "abcd", {{1, 3, "x\0y"s, true}}, "ax\0y"s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CopyEditsReads, SeeTheEditedText)
{
    DString *copy = d_string_new("* a\n* b\n* c\n");
    {
        vexlo::copy_edits edits(copy);
        edits.replace(0, 1, "1.", false);
        edits.replace(5, 1, "22.", false);
        // 15 = the original 12 bytes, plus one for "1." over "*", plus two for "22." over "*".
        EXPECT_EQ(edits.length(), 15u);
        // After the last edit, then reaching back before it.
        EXPECT_EQ(std::string_view(edits.text_at(8), 6), " b\n* c");
        EXPECT_EQ(std::string_view(edits.text_at(0), 8), "1. a\n22.");
        edits.replace(11, 1, "3.", false);
        EXPECT_EQ(std::string_view(edits.text_at(0), edits.length()), "1. a\n22. b\n3. c\n");
    }
    EXPECT_STREQ(copy->text, "1. a\n22. b\n3. c\n");
    d_string_free(copy, true);
}

} // namespace
