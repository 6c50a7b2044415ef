// Smart Return and table Tab, through the replace pipeline as the editor
// types: (text, selection, options, keys) -> (text, selection).
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editing/vx_history.h"
#include "editing/vx_smart_return.h"
#include "markup/scanners.h"
#include "tests/taken_string.hpp"
#include "typing_support.hpp"

namespace
{

using test_support::take;
using typing::type_keys;

struct TypingCase {
    const char *name;
    std::string start;
    uint64_t options;
    std::vector<std::string> keys;
    std::string expected;
};

void PrintTo(const TypingCase &c, std::ostream *out)
{
    *out << c.name;
}

class SmartReturn : public testing::TestWithParam<TypingCase>
{
};

TEST_P(SmartReturn, LeavesTextAndSelection)
{
    const TypingCase &c = GetParam();
    EXPECT_EQ(type_keys(c.start, c.options, c.keys), c.expected);
}

constexpr uint64_t kList = SMART_ENTER | SMART_ENTER_LIST;
constexpr uint64_t kHeader = SMART_ENTER | SMART_ENTER_HEADER;
constexpr uint64_t kTable = SMART_ENTER | SMART_ENTER_TABLE;
constexpr uint64_t kQuote = SMART_ENTER | SMART_ENTER_BLOCKQUOTE;
constexpr uint64_t kIndent = SMART_ENTER | SMART_ENTER_INDENT;
const std::vector<std::string> kReturn = {"\n"};

// clang-format off
const TypingCase kListCases[] = {
    {"bullet", "- item‸", kList, kReturn, "- item\n- ‸"},
    {"enumerator", "1. item‸", kList, kReturn, "1. item\n2. ‸"},
    {"indented_star", "   * item‸", kList, kReturn, "   * item\n   * ‸"},
    {"nine_becomes_ten", "9. item‸", kList, kReturn, "9. item\n10. ‸"},
    {"twelve_digit_number", "999999999999. item‸", kList, kReturn,
     "999999999999. item\n1000000000000. ‸"},
    // A marker with nothing after it, not even a blank, is text to the
    // engine, and a rule is no item: Return goes in as typed.
    {"bare_enumerator_is_text", "x\n1.‸", kList, kReturn, "x\n1.\n‸"},
    {"bare_year_is_text", "The project ended in\n2024.‸", kList, kReturn,
     "The project ended in\n2024.\n‸"},
    {"bare_bullet_is_text", "Shopping\n-‸", kList, kReturn, "Shopping\n-\n‸"},
    {"rule_of_stars", "Intro\n\n* * *‸", kList, kReturn, "Intro\n\n* * *\n‸"},
    {"rule_of_dashes", "- a\n- -\t--‸", kList, kReturn, "- a\n- -\t--\n‸"},
    // In code and HTML a marker is text.
    {"item_in_fence", "```\n- item‸\n```", kList, kReturn, "```\n- item\n‸\n```"},
    {"item_in_html_block", "<div>\n- item‸\n</div>", kList, kReturn,
     "<div>\n- item\n‸\n</div>"},
    // A marker in indented code, or on a line that continues a paragraph,
    // is text; nested items stay items.
    {"item_in_indented_code", "p\n\n    - x‸", kList, kReturn, "p\n\n    - x\n‸"},
    {"item_in_indented_code_keeps_indent", "p\n\n    - x‸", kList | SMART_ENTER_INDENT, kReturn,
     "p\n\n    - x\n    ‸"},
    {"item_continuing_paragraph", "para\n    - x‸", kList, kReturn, "para\n    - x\n‸"},
    {"nested_item", "- a\n  - b‸", kList, kReturn, "- a\n  - b\n  - ‸"},
    {"tab_after_marker", "-\titem‸", kList, kReturn, "-\titem\n-\t‸"},
    {"middle_of_item", "- it‸em", kList, kReturn, "- it\n- ‸em"},
    {"crlf_typed", "- item‸", kList, {"\r\n"}, "- item\r\n- ‸"},
    {"empty_item_ends_list", "- a\n- ‸", kList, kReturn, "- a\n‸"},
    // Between a lone CR and an LF the emptied line keeps a CR of its own.
    {"empty_item_after_lone_cr", "a\r- ‸\nb", kList, kReturn, "a\r‸\r\nb"},
    {"empty_item_spaces_outdent", "- a\n  - ‸", kList, kReturn, "- a\n- ‸"},
    {"empty_item_six_spaces_outdent", "- a\n  - b\n      - ‸", kList, kReturn,
     "- a\n  - b\n  - ‸"},
    {"empty_item_tab_outdent", "- a\n\t- ‸", kList, kReturn, "- a\n- ‸"},
    {"empty_item_judged_to_line_end", "- ‸x", kList, kReturn, "- \n- ‸x"},
    {"double_spaced", "- one‸", kList | SMART_ENTER_LIST_2X, kReturn, "- one\n\n- ‸"},
    {"double_spaced_lone_cr", "- one‸", kList | SMART_ENTER_LIST_2X, {"\r"}, "- one\r\r- ‸"},
    {"same_spacing_loose", "- one\n\n- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "- one\n\n- two\n\n- ‸"},
    {"same_spacing_tight", "- one\n- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "- one\n- two\n- ‸"},
    {"same_spacing_tight_2x", "x\n- two‸", kList | SMART_ENTER_LIST_SAME | SMART_ENTER_LIST_2X,
     kReturn, "x\n- two\n- ‸"},
    {"same_spacing_after_paragraph", "para\n\n- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "para\n\n- two\n- ‸"},
    {"same_spacing_after_paragraph_2x", "para\n\n- two‸",
     kList | SMART_ENTER_LIST_SAME | SMART_ENTER_LIST_2X, kReturn, "para\n\n- two\n\n- ‸"},
    {"same_spacing_over_blank_lines", "- one\n \n\n- two‸", kList | SMART_ENTER_LIST_SAME,
     kReturn, "- one\n \n\n- two\n\n- ‸"},
    {"same_spacing_loose_cr_lf", "- one\r\n\r\n- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "- one\r\n\r\n- two\n\n- ‸"},
    {"same_spacing_loose_lone_cr", "- one\r\r- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "- one\r\r- two\n\n- ‸"},
    {"same_spacing_tight_cr_lf", "- one\r\n- two‸", kList | SMART_ENTER_LIST_SAME, kReturn,
     "- one\r\n- two\n- ‸"},
    // An empty first line above the item, as "\n- two" has.
    {"same_spacing_first_line_empty_cr_lf", "\r\n- two‸",
     kList | SMART_ENTER_LIST_SAME | SMART_ENTER_LIST_2X, kReturn, "\r\n- two\n\n- ‸"},
    {"list_off", "- item‸", SMART_ENTER | SMART_ENTER_BLOCKQUOTE, kReturn, "- item\n‸"},
};

const TypingCase kHeaderCases[] = {
    {"rewritten", "## Title‸", kHeader, kReturn, "## Title\n\n‸"},
    {"trailing_spaces_go", "## Title  \t‸", kHeader, kReturn, "## Title\n\n‸"},
    {"closing_hashes", "## Title‸", kHeader | SMART_ENTER_HEADER_HASH, kReturn,
     "## Title ##\n\n‸"},
    {"closing_hashes_not_doubled", "## Title ##‸", kHeader | SMART_ENTER_HEADER_HASH, kReturn,
     "## Title ##\n\n‸"},
    {"hash_ending_a_word_kept", "## Learn C#‸", kHeader | SMART_ENTER_HEADER_HASH, kReturn,
     "## Learn C# ##\n\n‸"},
    {"seven_hashes_kept", "# Title #######‸", kHeader | SMART_ENTER_HEADER_HASH, kReturn,
     "# Title ####### #\n\n‸"},
    {"empty_header_cleared", "x\n## ‸", kHeader, kReturn, "x\n‸"},
    {"empty_header_after_lone_cr", "x\r# ‸\nb", kHeader, kReturn, "x\r‸\r\nb"},
    {"title_case", "## the lord of the rings‸", kHeader | SMART_ENTER_HEADER_TC, kReturn,
     "## The Lord of the Rings\n\n‸"},
    {"title_case_keeps_brackets", "# see [the docs] and more‸", kHeader | SMART_ENTER_HEADER_TC,
     kReturn, "# See [the docs] and More\n\n‸"},
    {"title_case_unclosed_bracket", "# a [b c‸", kHeader | SMART_ENTER_HEADER_TC, kReturn,
     "# A [B C\n\n‸"},
    // The first word's capital is longer (U+2C6F) or shorter ("I") in UTF-8
    // than its small letter: bracketed text is still restored whole.
    {"title_case_longer_capital", "## \u0250bc [x] y‸", kHeader | SMART_ENTER_HEADER_TC,
     kReturn, "## \u2c6fbc [x] Y\n\n‸"},
    {"title_case_shorter_capital", "## \u0131x [ab] c‸", kHeader | SMART_ENTER_HEADER_TC,
     kReturn, "## Ix [ab] C\n\n‸"},
    // Decomposed accents: a combining mark goes on with the word.
    {"title_case_decomposed", "## cre\u0300me bru\u0302le\u0301e na\u00efve‸",
     kHeader | SMART_ENTER_HEADER_TC, kReturn, "## Cre\u0300me Bru\u0302le\u0301e Na\u00efve\n\n‸"},
    {"middle_of_header", "## Hello‸ world", kHeader, kReturn, "## Hello\n\n‸ world"},
    {"caret_inside_hashes", "#‸# Title", kHeader, kReturn, "#\n‸# Title"},
    {"caret_inside_spacing", "## ‸ Title", kHeader, kReturn, "## \n‸ Title"},
    {"caret_inside_hashes_keeps_hard_break", "a  \n#‸# Title", kHeader | SMART_ENTER_LINEBREAK,
     kReturn, "a  \n#  \n‸# Title"},
    {"caret_right_after_spacing", "## ‸Title", kHeader, kReturn, "## \n\n‸Title"},
    {"indented_header_not_tidied", "  ## Title‸", kHeader, kReturn, "  ## Title\n‸"},
    {"indented_header_keeps_indent", "  ## Title‸", kHeader | SMART_ENTER_INDENT, kReturn,
     "  ## Title\n  ‸"},
    // A shell comment in a fence is no header.
    {"comment_in_fence", "```sh\n# build the docs‸ and publish\n```", kHeader, kReturn,
     "```sh\n# build the docs\n‸ and publish\n```"},
    {"comment_in_fence_not_title_cased", "```sh\n# build the docs‸\n```",
     kHeader | SMART_ENTER_HEADER_TC | SMART_ENTER_HEADER_HASH, kReturn,
     "```sh\n# build the docs\n‸\n```"},
};

const TypingCase kTableQuoteIndentCases[] = {
    {"first_row", "| a | b |‸", kTable, kReturn, "| a | b |\n| -\t| -\t| \n| ‸"},
    {"first_row_ending_in_cr_lf", "| a | b |‸\r\nnext", kTable, kReturn,
     "| a | b |\n| -\t| -\t| \n| ‸\r\nnext"},
    {"first_row_after_blank_line", "x\n\n| a |‸", kTable, kReturn, "x\n\n| a |\n| -\t| \n| ‸"},
    // The separator starts at the row's first pipe: an indented one would
    // not make the row above a header.
    {"first_row_indented", "  | a | b |‸", kTable, kReturn, "  | a | b |\n| -\t| -\t| \n| ‸"},
    {"first_row_indented_once", " | a | b |‸", kTable, kReturn, " | a | b |\n| -\t| -\t| \n| ‸"},
    // A row indented into code is no table row.
    {"row_in_code_indented_by_tab_cr_lf", "x\n\n\t| a |‸\r\n", kTable, kReturn,
     "x\n\n\t| a |\n‸\r\n"},
    {"row_in_code_keeps_indent", "x\n\n    | a | b |‸", kTable | SMART_ENTER_INDENT, kReturn,
     "x\n\n    | a | b |\n    ‸"},
    // A table starts after a header, a rule, a fence or a line of blanks,
    // not only after an empty line.
    {"first_row_under_header", "## Results\n| Name | Score |‸", kTable, kReturn,
     "## Results\n| Name | Score |\n| ----\t| -----\t| \n| ‸"},
    {"first_row_under_no_break_spaces", "x\n\u00a0\u00a0\n| a |‸", kTable, kReturn,
     "x\n\u00a0\u00a0\n| a |\n| -\t| \n| ‸"},
    {"first_row_after_rule", "***\n| a |‸", kTable, kReturn, "***\n| a |\n| -\t| \n| ‸"},
    {"first_row_after_fence", "```\nx\n```\n| a |‸", kTable, kReturn,
     "```\nx\n```\n| a |\n| -\t| \n| ‸"},
    {"row_in_fence", "```\n| a |‸\n```", kTable, kReturn, "```\n| a |\n‸\n```"},
    // A cell too narrow for spacing and a dash gets the dash first.
    {"first_row_of_narrow_cells", "|ID|Name|‸", kTable, kReturn, "|ID|Name|\n|-\t| --\t| \n| ‸"},
    {"first_row_of_one_byte_cells", "|a|b|‸", kTable, kReturn, "|a|b|\n|-|-| \n| ‸"},
    {"first_row_with_an_empty_cell", "| | b |‸", kTable, kReturn, "| | b |\n|-| -\t| \n| ‸"},
    {"later_row", "| a | b |\n| -\t| -\t|\n| c | d |‸", kTable, kReturn,
     "| a | b |\n| -\t| -\t|\n| c | d |\n| ‸"},
    {"lone_pipe_ends_table", "| a |\n|---|\n|‸", kTable, kReturn, "| a |\n|---|\n‸"},
    {"pipe_and_space_ends_table", "| a |\n|---|\n| ‸", kTable, kReturn, "| a |\n|---|\n‸"},
    {"lone_pipe_after_lone_cr", "| a |\r|‸\nb", kTable, kReturn, "| a |\r‸\r\nb"},
    {"quote", "> text‸", kQuote, kReturn, "> text\n> ‸"},
    {"quote_two_levels", "> > text‸", kQuote, kReturn, "> > text\n> > ‸"},
    {"empty_quote_cleared", "> ‸", kQuote, kReturn, "‸"},
    {"empty_quote_two_levels", "> > ‸", kQuote, kReturn, "> ‸"},
    {"empty_quote_tight_markers", ">> ‸", kQuote, kReturn, "> ‸"},
    {"empty_indented_quote", "  > ‸", kQuote, kReturn, "  ‸"},
    {"empty_quote_after_lone_cr", "a\r> ‸\nb", kQuote, kReturn, "a\r‸\r\nb"},
    {"quote_in_fence", "```\n> text‸\n```", kQuote, kReturn, "```\n> text\n‸\n```"},
    // A ">" in indented code or continuing a paragraph is text, but a quote
    // goes on over its own paragraph and around its code.
    {"quote_in_indented_code", "p\n\n    > x‸", kQuote, kReturn, "p\n\n    > x\n‸"},
    {"quote_continuing_paragraph", "para\n    > x‸", kQuote | SMART_ENTER_INDENT, kReturn,
     "para\n    > x\n    ‸"},
    {"quote_second_line", "> a\n> b‸", kQuote, kReturn, "> a\n> b\n> ‸"},
    {"code_in_quote", ">     code‸", kQuote, kReturn, ">     code\n>     ‸"},
    // The markers of a quote that holds the fence are the quote's.
    {"fence_in_quote", "> ```\n> code‸", kQuote, kReturn, "> ```\n> code\n> ‸"},
    {"indent_copied", "    word‸", kIndent, kReturn, "    word\n    ‸"},
    {"indent_only_line_cleared", "    ‸", kIndent, kReturn, "‸"},
    {"indent_two_tabs", "\t\t‸", kIndent, kReturn, "\t‸"},
    {"indent_only_line_after_lone_cr", "a\r\t‸\nb", kIndent, kReturn, "a\r‸\r\nb"},
    {"hard_break_kept", "first  \nsecond‸", SMART_ENTER | SMART_ENTER_LINEBREAK, kReturn,
     "first  \nsecond  \n‸"},
    {"hard_break_kept_before_cr_lf", "first  \r\nsecond‸", SMART_ENTER | SMART_ENTER_LINEBREAK,
     kReturn, "first  \r\nsecond  \n‸"},
    {"hard_break_kept_before_lone_cr", "first  \rsecond‸", SMART_ENTER | SMART_ENTER_LINEBREAK,
     kReturn, "first  \rsecond  \n‸"},
    {"hard_break_needs_text_above", "  \nsecond‸", SMART_ENTER | SMART_ENTER_LINEBREAK, kReturn,
     "  \nsecond\n‸"},
    {"hard_break_with_list", "- a  \n- b‸", kList | SMART_ENTER_LINEBREAK, kReturn,
     "- a  \n- b  \n- ‸"},
    {"no_hard_break_in_fence", "```\na  \nb‸\n```", SMART_ENTER | SMART_ENTER_LINEBREAK, kReturn,
     "```\na  \nb\n‸\n```"},
    {"not_at_line_start", "‸- item", kList, kReturn, "\n‸- item"},
    {"not_over_selection", "- «item»", kList, kReturn, "- \n‸"},
    {"not_for_other_text", "- item‸", kList, {"x"}, "- itemx‸"},
    {"not_for_text_ending_in_lf", "- item‸", kList, {"x\n"}, "- itemx\n‸"},
    {"enter_off", "- item‸", SMART_ENTER_LIST, kReturn, "- item\n‸"},
};

const TypingCase kTableTabCases[] = {
    {"opens_cell", "| a | b‸", SMART_PERIOD, {"\t"}, "| a | b\t| ‸"},
    {"opens_cell_inside_row", "| a‸ | b", SMART_PERIOD, {"\t"}, "| a\t| ‸ | b"},
    {"indents_new_item", "- item‸", SMART_PERIOD | kList, {"\n", "\t"}, "- item\n\t- ‸"},
    {"indents_item_again", "- item‸", SMART_PERIOD | kList, {"\n", "\t", "\t"},
     "- item\n\t\t- ‸"},
    {"indents_item_after_crlf_return", "- a‸\r\n", SMART_PERIOD | kList, {"\r\n", "\t"},
     "- a\r\n\t- ‸\r\n"},
    {"not_after_letter", "- item‸", SMART_PERIOD | kList, {"\n", "x", "\t"},
     "- item\n- x\t‸"},
    {"not_at_line_start", "- it‸em", SMART_PERIOD, {"\n", "\t"}, "- it\n\t‸em"},
    // A tab typed as text is no indenting Tab, even where it made the line
    // read as an item: the next Tab goes in as typed too.
    {"not_after_plain_tab_at_item_end", "- item‸", SMART_PERIOD | kList, {"\t", "\t"},
     "- item\t\t‸"},
    {"not_after_plain_tab_after_marker", "1.‸", SMART_PERIOD | kList, {"\t", "\t"},
     "1.\t\t‸"},
    {"not_after_plain_tab_below_text", "x\n2024.‸", SMART_PERIOD | kList, {"\t", "\t", "\t"},
     "x\n2024.\t\t\t‸"},
    {"indents_item_after_tab_marker", "-\titem‸", SMART_PERIOD | kList, {"\n", "\t", "\t"},
     "-\titem\n\t\t-\t‸"},
    {"no_table", "plain‸", SMART_PERIOD, {"\t"}, "plain\t‸"},
    {"pipe_in_fence", "```sh\nls -l‸ | wc -l\n```", SMART_PERIOD, {"\t"},
     "```sh\nls -l\t‸ | wc -l\n```"},
    {"item_in_fence_not_indented", "```\n- a‸\n```", SMART_PERIOD | kList, {"\t", "\t"},
     "```\n- a\t\t‸\n```"},
    // A row in indented code or a rule is text: tabs go in as typed.
    {"row_in_indented_code", "p\n\n    | a | b |‸", SMART_PERIOD | kTable, {"\t"},
     "p\n\n    | a | b |\t‸"},
    {"rule_not_indented", "Intro\n\n* * *‸", SMART_PERIOD | kList, {"\t", "\t"},
     "Intro\n\n* * *\t\t‸"},
    {"needs_period_option", "| a‸", SMART_PAIRS, {"\t"}, "| a\t‸"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(List, SmartReturn, testing::ValuesIn(kListCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Header, SmartReturn, testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(TableQuoteIndent, SmartReturn, testing::ValuesIn(kTableQuoteIndentCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(TableTab, SmartReturn, testing::ValuesIn(kTableTabCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HeaderTidy, TrimsAndTitleCases)
{
    const std::string typed = "the end ## \t";
    EXPECT_EQ(take(vx_header_tidy(typed.data(), typed.size(), 0)), "the end ##");
    EXPECT_EQ(take(vx_header_tidy(typed.data(), typed.size(), SMART_ENTER_HEADER_HASH)), "the end");
    EXPECT_EQ(take(vx_header_tidy(typed.data(), typed.size(),
                                  SMART_ENTER_HEADER_HASH | SMART_ENTER_HEADER_TC)),
              "The End");
    EXPECT_EQ(take(vx_header_tidy("", 0, SMART_ENTER_HEADER_TC)), "");
    // A closing run stands apart from the title, or is the whole title.
    for (auto [title, tidied] :
         {std::pair{"Learn C#", "Learn C#"}, {"C##  ", "C##"}, {"a\t##", "a"}, {"##", ""}}) {
        EXPECT_EQ(take(vx_header_tidy(title, strlen(title), SMART_ENTER_HEADER_HASH)), tidied)
            << title;
    }
    // Only the given length counts, whatever follows it.
    EXPECT_EQ(take(vx_header_tidy("a tale of", 6, SMART_ENTER_HEADER_TC)), "A Tale");
    EXPECT_EQ(vx_header_tidy(nullptr, 3, 0), nullptr);
}

TEST(HeaderTidy, BracketsKeepTheirCase)
{
    const std::string typed = "notes on [smith 2001] and [[a page]]";
    EXPECT_EQ(take(vx_header_tidy(typed.data(), typed.size(), SMART_ENTER_HEADER_TC)),
              "Notes on [smith 2001] and [[a page]]");
    const std::string empty = "notes [] on [smith 2001]";
    EXPECT_EQ(take(vx_header_tidy(empty.data(), empty.size(), SMART_ENTER_HEADER_TC)),
              "Notes [] on [smith 2001]");
}

TEST(TableSeparatorRow, FollowsTheRowsPipes)
{
    const std::string row = "| a | b |\n";
    EXPECT_EQ(take(vx_table_separator_row(row.data(), row.size())), "| -\t| -\t| ");
    const std::string tight = "a|b||c";
    EXPECT_EQ(take(vx_table_separator_row(tight.data(), tight.size())), "-|-|| ");
    const std::string closed = "|a|"; // nothing follows the last pipe
    EXPECT_EQ(take(vx_table_separator_row(closed.data(), closed.size())), "|-|");
    EXPECT_EQ(vx_table_separator_row(nullptr, 4), nullptr);
}

// The row built under a first row is one the table grammar takes for the
// separator, however narrow the cells.
TEST(TableSeparatorRow, MakesTheRowAboveAHeader)
{
    for (const std::string row : {"|ID|Name|\n", "|a|b|\n", "| | b |\n", "|a|b\n", " |a|\n",
                                  "a|b\n", "| \t| Q1\t| Q2\t|"}) {
        const std::string separator = take(vx_table_separator_row(row.data(), row.size()));
        EXPECT_EQ(cvl_scan_table_separator(separator.c_str()), separator.size() + 1) << row;
    }
}

// Return at the end of a first row: the separator it writes makes the row
// a table's header, with a column for each of the row's cells, a cell that
// spans two as wide as two.
struct FirstRowCase {
    std::string row;
    std::string after_return;
    size_t columns;
};

void PrintTo(const FirstRowCase &c, std::ostream *out)
{
    *out << testing::PrintToString(c.row);
}

class FirstRow : public testing::TestWithParam<FirstRowCase>
{
};

TEST_P(FirstRow, WritesASeparatorTheTableTakes)
{
    const FirstRowCase &c = GetParam();
    EXPECT_EQ(type_keys(c.row + typing::caret_mark, kTable, kReturn),
              c.after_return + typing::caret_mark);
    const std::string page = page_of(c.after_return + "z", 0);
    EXPECT_NE(page.find("<table>"), std::string::npos) << page;
    size_t columns = 0;
    for (size_t at = page.find("<col/>"); at != std::string::npos; at = page.find("<col/>", at + 1))
        columns++;
    EXPECT_EQ(columns, c.columns) << page;
}

// clang-format off
const FirstRowCase kFirstRowCases[] = {
    {"| a | b |", "| a | b |\n| -\t| -\t| \n| ", 2},
    {"| a | b", "| a | b\n| -\t| --\n| ", 2},
    {"| a || b |", "| a || b |\n| -\t|-| -\t| \n| ", 3},
    {"| a | b ||", "| a | b ||\n| -\t| -\t|-| \n| ", 3},
    {"|| a |", "|| a |\n|-| -\t| \n| ", 2},
    {"| a", "| a\n| -\t| \n| ", 1},
    {"| a\t| b\t| ", "| a\t| b\t| \n| -\t| -\t| \n| ", 2},
    {"| a | b |  ", "| a | b |  \n| -\t| -\t| \n| ", 2},
    // An escaped pipe is cell text.
    {"| a \\| b | c |", "| a \\| b | c |\n| ------\t| -\t| \n| ", 2},
    // A row whose escaped pipes leave it only its opening one gets a closing one.
    {"| ls \\| wc", "| ls \\| wc\n| --------\t| \n| ", 1},
    {"|\\|", "|\\|\n| -\t| \n| ", 1},
    {"| a \\|", "| a \\|\n| ----\t| \n| ", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, FirstRow, testing::ValuesIn(kFirstRowCases));

// Return on a row writes a separator where the page then has a table: where
// the engine reads the row as starting a block, not in a paragraph or code.
TEST(FirstRowOnThePage, TableExactlyWhereTheRowStartsABlock)
{
    const std::pair<std::string, bool> cases[] = {
        {"## Results\n| Name | Score |‸", true},
        {"x\n\u00a0\u00a0\n| a | b |‸", true},
        {"x\n| a | b |‸", false},
        {"x\n\n    | a | b |‸", false},
        {"```\n| a |‸\n```", false},
    };
    for (const auto &[marked, table] : cases) {
        std::string typed = type_keys(marked, kTable, kReturn);
        typed.replace(typed.find(typing::caret_mark), typing::caret_mark.size(), "z");
        const std::string page = page_of(typed, 0);
        EXPECT_EQ(page.find("<table>") != std::string::npos, table) << marked << "\n" << page;
    }
}

TEST(LinesAbove, BlankAndList)
{
    const char *text = "- a\n\npara\n\n\nnext";
    EXPECT_TRUE(vx_previous_line_blank(text, 0));
    EXPECT_FALSE(vx_previous_line_blank(text, 4)); // above: "- a"
    EXPECT_TRUE(vx_previous_line_blank(text, 5));  // above: the empty line
    EXPECT_TRUE(vx_previous_line_blank("a\r\n\r\nb", 5));
    EXPECT_FALSE(vx_previous_line_blank("a\r\nb", 3));

    Context ctx = make_context(text);
    EXPECT_FALSE(vx_previous_line_not_list(ctx.get(), 5)); // "- a" over the blank line
    EXPECT_TRUE(vx_previous_line_not_list(ctx.get(), 13)); // "para" over two blank lines
    EXPECT_TRUE(vx_previous_line_not_list(ctx.get(), 1));  // nothing above
    EXPECT_TRUE(vx_previous_line_not_list(ctx.get(), 16)); // the end of the text
    EXPECT_FALSE(vx_previous_line_not_list(nullptr, 0));
}

// A header rewrite is text up to a NUL: a header holding one before the
// caret takes Return as typed, keeping every byte and the undo history.
TEST(ReturnHandlers, HeaderHoldingANulTakesReturnAsTyped)
{
    for (uint64_t tidy : {SMART_ENTER_HEADER_HASH, SMART_ENTER_HEADER_TC}) {
        const std::string start("## ab\0c", 7);
        Vexlo *ctx = vx_new(start.data(), start.size(),
                            SMART_RECORD_HISTORY | SMART_ENTER | SMART_ENTER_HEADER | tidy);
        vx_replace(ctx, 7, 0, "d", 1);
        vx_replace(ctx, 8, 0, "\n", 1);
        EXPECT_EQ(std::string(vx_text(ctx)->text, vx_text(ctx)->length),
                  std::string("## ab\0cd\n", 9));
        ASSERT_TRUE(vx_undo(ctx));
        EXPECT_EQ(std::string(vx_text(ctx)->text, vx_text(ctx)->length),
                  std::string("## ab\0cd", 8));
        vx_free(ctx, 1);
    }
}

TEST(ReturnHandlers, RefuseNullArguments)
{
    Context ctx = make_context("- a");
    range edit = {3, 0};
    DString *text = d_string_new("\n");
    EXPECT_EQ(vx_smart_return(nullptr, &edit, text), no_range);
    EXPECT_EQ(vx_smart_return(ctx.get(), nullptr, text), no_range);
    EXPECT_EQ(vx_table_tab(ctx.get(), &edit, nullptr), no_range);
    range outside = {9, 0};
    EXPECT_EQ(vx_smart_return(ctx.get(), &outside, text), no_range);
    d_string_free(text, true);
}
} // namespace

// Under change tracking, Return reads its line as accepting the changes
// would: typing at a line start opens an addition before the marks, typing
// at its end leaves the caret before the addition's closer, and a header
// tidied beside a change adds only what it changes.
TEST(TrackedReturn, ContinuesWhatAcceptingLeaves)
{
    const uint64_t options =
        SMART_TRACK_CHANGES | kList | kQuote | kHeader | kTable | kIndent | SMART_ENTER_HEADER_HASH;
    const struct {
        const char *text;
        uint64_t caret;
        std::string keys, expected;
    } cases[] = {
        {"Intro\n", 6, "- one\ntwo", "Intro\n{++- one\n- two++}"},
        {"Intro\n", 6, "> q\nr", "Intro\n{++> q\n> r++}"},
        {"Intro\n", 6, "# Title\nbody", "Intro\n{++# Title #\n\nbody++}"},
        {"# Ti", 4, "tle\nbody", "# Ti{++tle #\n\nbody++}"},
        {"# {++x++} alpha beta", 15, "\n", "# {++x++} alpha{++ #\n\n++} beta"},
        {"", 0, "- one\n\n", "{++- one\n++}"},
        {"Intro\n", 6, "- one\n\nNext", "Intro\n{++- one\nNext++}"},
        {"Intro\n", 6, "> q\n\n", "Intro\n{++> q\n++}"},
        {"Intro\n", 6, "  x\n\n", "Intro\n{++  x\n++}"},
        {"Intro\n\n", 7, "| a |\nb", "Intro\n\n{++| a |\n| -\t| \n| b++}"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, options);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        range caret = {c.caret, 0};
        for (const char key : c.keys)
            caret = vx_replace(ctx.get(), caret.location, 0, &key, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.text << " + " << c.keys;
    }
}

// Under change tracking, the separator after a first row typed into from
// inside the row is as wide as the row that accepting the changes leaves:
// the addition's opener, and its closer and stamp when the row goes on after
// them, are no part of it.
TEST(TrackedReturn, SeparatorFollowsTheAcceptedRow)
{
    const struct {
        const char *stamp;
        uint64_t caret;
        std::string keys, expected;
    } cases[] = {
        {nullptr, 5, "bc |d\n", "| a |{++bc |d\n| -\t| -\t| -\n| ++}\n"},
        {nullptr, 1, " bc\n", "|{++ bc\n| ----\t| \n| ++} a |\n"},
        {"S", 1, " bc\n", "|{++ bc\n| ----\t| \n| ++}{>>S<<} a |\n"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("| a |\n", SMART_TRACK_CHANGES | kTable);
        vx_set_critic_stamp_format(ctx.get(), c.stamp);
        range caret = {c.caret, 0};
        for (const char key : c.keys)
            caret = vx_replace(ctx.get(), caret.location, 0, &key, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.caret << " + " << c.keys;
    }
}

// Under change tracking, Tab right after Return indents the new item, which
// ends before the closer of the addition that holds it (and the stamp after
// that closer), as it does untracked.
TEST(TrackedTab, IndentsTheItemReturnMade)
{
    const uint64_t options = SMART_TRACK_CHANGES | SMART_PERIOD | kList;
    const struct {
        const char *stamp;
        std::string keys, expected;
    } cases[] = {
        {nullptr, "- one\n\ttwo", "Intro\n{++- one\n\t- two++}"},
        {"S", "- one\n\t", "Intro\n{++- one\n\t- ++}{>>S<<}"},
        {nullptr, "- one\nx\t", "Intro\n{++- one\n- x\t++}"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("Intro\n", options);
        vx_set_critic_stamp_format(ctx.get(), c.stamp);
        range caret = {6, 0};
        for (const char key : c.keys)
            caret = vx_replace(ctx.get(), caret.location, 0, &key, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.keys;
    }
}

// An earlier selection on a header line keeps its place when a later caret's
// Return tidies the header up to it.
TEST(TrackedReturn, EarlierSelectionKeepsItsPlace)
{
    Context ctx = make_context("### b?\n", SMART_MULTI_SELECTION | SMART_TRACK_CHANGES | kHeader |
                                               SMART_ENTER_HEADER_HASH);
    vx_set_critic_stamp_format(ctx.get(), nullptr);
    const range selections[] = {{4, 1}, {6, 0}};
    vx_set_selected_ranges(ctx.get(), selections, 2);
    vx_replace_selections(ctx.get(), "\n", 1);
    EXPECT_EQ(text_of(ctx.get()), "### {~~b~>\n~~}{>><<}?{++ ###\n\n++}\n");
}
