// The sixteen line scanners, one table.
#include <gtest/gtest.h>

#include <string>

#include "editing/vx_scan.h"

namespace
{

struct ScanCase {
    const char *scanner;
    size_t (*scan)(const char *);
    std::string text; // the NUL after it is the text's terminating NUL
    size_t expected;
};

#define S(fn) #fn, fn

const ScanCase cases[] = {
    // Header level: the run of "#", at most 6; nothing after it matters.
    {S(vx_scan_atx_level), "####### a", 6},
    {S(vx_scan_atx_level), "## \xFF", 2},
    {S(vx_scan_atx_level), "a#", 0},
    // Header line.
    {S(vx_scan_atx_line), "####### a", 0},
    {S(vx_scan_atx_line), "# a", 4},
    {S(vx_scan_atx_line), "# a\r\n", 5},
    {S(vx_scan_atx_line), "#a", 0},
    {S(vx_scan_atx_line), "#\n", 0},
    {S(vx_scan_atx_line), "###\tT\xC3\xADtulo\nnext", 12},
    {S(vx_scan_atx_line), "# a\xC3(\n", 0}, // a cut-off sequence
    // Blank line.
    {S(vx_scan_blank_line), "  \t\n", 4},
    {S(vx_scan_blank_line), "\ra", 1},
    {S(vx_scan_blank_line), "", 1},
    {S(vx_scan_blank_line), "\r\n", 2},
    {S(vx_scan_blank_line), "  x\n", 0},
    // Rest of the line.
    {S(vx_scan_line_rest), "\xC1\xBF\n", 0},     // overlong
    {S(vx_scan_line_rest), "\xE0\x9F\x80\n", 0}, // overlong 3-byte
    {S(vx_scan_line_rest), "\xED\xA0\x80\n", 4}, // an encoded surrogate passes
    {S(vx_scan_line_rest), "\xF0\x8F\xBF\xBF\n", 0},
    {S(vx_scan_line_rest), "\xF4\x8F\xBF\xBF\n", 5},
    {S(vx_scan_line_rest), "\xF4\x90\x80\x80\n", 0}, // past U+10FFFF
    {S(vx_scan_line_rest), "\xF5\x80\x80\x80\n", 0},
    {S(vx_scan_line_rest), "ab\x80\n", 0}, // stray continuation byte
    {S(vx_scan_line_rest), "\xF1\x80\x80\x80z\rq", 6},
    {S(vx_scan_line_rest), "", 1},
    {S(vx_scan_line_rest), "abc\nx\xFF", 4}, // bytes after the line end do not matter
    // List line.
    {S(vx_scan_list_line), "1.\n", 3},
    {S(vx_scan_list_line), "      12. a\n", 12},
    {S(vx_scan_list_line), "*\t\n", 3},
    {S(vx_scan_list_line), "1) a\n", 0},
    {S(vx_scan_list_line), "1 . a\n", 0},
    {S(vx_scan_list_line), "-x\n", 0},
    {S(vx_scan_list_line), "+ item", 7},
    {S(vx_scan_list_line), "- \xC3\n", 0},
    // Bullet.
    {S(vx_is_bullet), "*", 1},
    {S(vx_is_bullet), "+", 1},
    {S(vx_is_bullet), "-", 1},
    {S(vx_is_bullet), ",", 0},
    {S(vx_is_bullet), ")", 0},
    {S(vx_is_bullet), "\xAA", 0},
    // Enumerator.
    {S(vx_scan_enumerator), "12. x", 3},
    {S(vx_scan_enumerator), "1.\n", 0},
    {S(vx_scan_enumerator), "7.", 2},
    {S(vx_scan_enumerator), "3.\tx", 2},
    {S(vx_scan_enumerator), ". x", 0},
    {S(vx_scan_enumerator), "123456789. \xFF", 10},
    // Whitespace.
    {S(vx_scan_whitespace), " \t x", 3},
    {S(vx_scan_whitespace), "x ", 0},
    // Metadata start.
    {S(vx_scan_meta_start), "title: a\n", 9},
    {S(vx_scan_meta_start), "---\ntitle: a\n", 13},
    {S(vx_scan_meta_start), "---\r\ntitle: a\n", 14},
    {S(vx_scan_meta_start), "---\n\n", 0},
    {S(vx_scan_meta_start), "    ---\ntitle: a\n", 0},
    {S(vx_scan_meta_start), "--- \ntitle: a\n", 0},
    {S(vx_scan_meta_start), "   -----\rmy key\xC2\xA0x.y: b", 24},
    {S(vx_scan_meta_start), " title: a\n", 0},
    {S(vx_scan_meta_start), "-title: a\n", 0},
    {S(vx_scan_meta_start), "---", 0},
    {S(vx_scan_meta_start), "title a\n", 0},
    {S(vx_scan_meta_start), "title: \xC0\x80\n", 0},
    // Metadata key.
    {S(vx_scan_meta_key), "Base Header-Level: 2", 17},
    {S(vx_scan_meta_key),
     "a\xC2\xA0"
     "b:",
     4},
    {S(vx_scan_meta_key), "_a", 0},
    {S(vx_scan_meta_key), "x\xC2", 1},
    // Indent.
    {S(vx_scan_indent), "    x", 3},
    {S(vx_scan_indent), "  x", 2},
    {S(vx_scan_indent), "\tx", 0},
    // Table line.
    {S(vx_scan_table_line), "a | b", 6},
    {S(vx_scan_table_line), "a|b\rc", 4},
    {S(vx_scan_table_line), "a b c\n", 0},
    {S(vx_scan_table_line), "\\| x\n", 5},
    {S(vx_scan_table_line), "a\n|", 0},
    {S(vx_scan_table_line), "\xC3\xA9 | \xFF\n", 0},
    // Pipe line.
    {S(vx_scan_pipe_line), " \t| a |\n", 8},
    {S(vx_scan_pipe_line), "a | b\n", 0},
    {S(vx_scan_pipe_line), "|", 2},
    // Quote marker.
    {S(vx_scan_quote_marker), "> a", 1},
    {S(vx_scan_quote_marker), "   >", 4},
    {S(vx_scan_quote_marker), "    >", 0},
    {S(vx_scan_quote_marker), "\t>", 0},
    // Quote markers.
    {S(vx_scan_quote_markers), ">   >", 5},
    {S(vx_scan_quote_markers), ">    >", 1},
    {S(vx_scan_quote_markers), " > > a", 4},
    {S(vx_scan_quote_markers), ">\t>", 1},
    {S(vx_scan_quote_markers), "a>", 0},
    {S(vx_scan_quote_markers), ">>\xFF", 2},
    // Quote line.
    {S(vx_scan_quote_line), "  > quote\n", 10},
    {S(vx_scan_quote_line), "\t>", 3},
    {S(vx_scan_quote_line), "quote\n", 0},
    {S(vx_scan_quote_line), "> \xF8\n", 0},
};

TEST(LineScanners, Table)
{
    for (const auto &c : cases) {
        // The text with its NUL and a guard byte behind it: no scanner may
        // reach past the NUL.
        std::string buffer = c.text;
        buffer.push_back('\0');
        buffer.push_back('\n');
        EXPECT_EQ(c.scan(buffer.c_str()), c.expected) << c.scanner << " on \"" << c.text << "\"";
    }
}

TEST(LineScanners, NullText)
{
    for (const auto &c : cases)
        EXPECT_EQ(c.scan(nullptr), 0u) << c.scanner;
}

} // namespace
