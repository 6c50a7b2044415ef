#include "editing/word_scanners.h"

#include <gtest/gtest.h>

namespace
{

struct ScanCase {
    const char *text;
    size_t word_unicode;
    size_t word;
    size_t cjk;
};

const ScanCase scan_cases[] = {
    {"hello world", 5, 5, 0},
    {"\xC3\xA9t\xC3\xA9 x", 5, 5, 0}, // été: two accented letters and a plain one
    {"e\xCC\x81x", 1, 1, 0},          // letter and combining acute accent
    {"don't", 3, 5, 0},
    {"well-known", 4, 10, 0},
    {"'tis so", 0, 4, 0},
    {"42abc", 0, 0, 0},
    {"abc42", 3, 3, 0},
    {"\xCA\xB0x", 3, 3, 0},                            // U+02B0 modifier letter
    {"\xC7\x85", 2, 2, 0},                             // U+01C5 titlecase digraph
    {"\xE2\x85\xAB", 0, 0, 0},                         // U+216B Roman numeral twelve
    {"a\xE2\x80\x99s", 1, 1, 0},                       // right single quotation mark ends a word
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 9, 9, 9}, // three ideographs
    {"\xE3\x80\x81", 0, 0, 3},                         // ideographic comma
    {"\xE6\x97\xA5x", 4, 4, 3},                        // ideograph then a Latin letter
    {"\xF0\xA0\x80\x80", 4, 4, 4},                     // U+20000
    {"\xF0\x9D\x90\x80", 4, 4, 0},                     // U+1D400 mathematical bold capital A
    {"\xED\x95\x9C", 3, 3, 3},                         // Hangul syllable U+D55C
    {"\xE1\x84\x80", 3, 3, 0},                         // conjoining jamo U+1100
    {"\xE1\xA2\x85", 3, 3, 0},                         // U+1885, a letter in Unicode 7.0
    {"\xE9\xBF\x8D", 0, 0, 3},                         // U+9FCD, added after 7.0
    {"\xEA\xAD\xB0", 0, 0, 0},                         // U+AB70, Cherokee small letter (8.0)
    {"a\xFF", 1, 1, 0},
    {"a\xC3", 1, 1, 0}, // truncated two-byte sequence at the end
    {"a\xC3x", 1, 1, 0},
    {"a\xC0\xA1", 1, 1, 0},         // overlong
    {"a\xED\xA0\x80", 1, 1, 0},     // encoded surrogate
    {"a\xF4\x90\x80\x80", 1, 1, 0}, // beyond U+10FFFF
    {"\x80"
     "abc",
     0, 0, 0}, // stray continuation byte
    {"", 0, 0, 0},
};

TEST(WordScanners, MatchTheLongestRunOfTheirClass)
{
    for (const ScanCase &c : scan_cases) {
        EXPECT_EQ(vx_scan_word_unicode(c.text), c.word_unicode) << c.text;
        EXPECT_EQ(vx_scan_word(c.text), c.word) << c.text;
        EXPECT_EQ(vx_scan_cjk(c.text), c.cjk) << c.text;
    }
}

TEST(WordScanners, NullTextMatchesNothing)
{
    EXPECT_EQ(vx_scan_word_unicode(nullptr), 0u);
    EXPECT_EQ(vx_scan_word(nullptr), 0u);
    EXPECT_EQ(vx_scan_cjk(nullptr), 0u);
}

} // namespace
