/*
 * Checks the Unicode 7.0 letter table: its size against the category L total and, for a list of
 * code points, whether each one is classed as a letter, including a surrogate, a value above
 * 0x10FFFF and zero.
 */
#include "markup/core/unicode_letters.h"

#include <gtest/gtest.h>

// Unicode 7.0 has 102,725 code points of general category L.
TEST(UnicodeLetters, TableHoldsEveryLetterOfUnicode7)
{
    EXPECT_EQ(unicode_letter_count_7_0(), 102725u);
}

TEST(UnicodeLetters, ClassifiesByUnicode7Categories)
{
    struct Case {
        uint32_t code_point;
        bool letter;
    } const cases[] = {
        {'A', true},      {'z', true},     {'1', false},      {'\'', false},   {0x00AA, true},
        {0x00E9, true},   {0x0301, false}, {0x01C5, true},    {0x02B0, true},  {0x216B, false},
        {0x2019, false},  {0x1885, true},  {0x1886, true},    {0x19B0, false}, {0x19C8, false},
        {0x1CF2, false},  {0x1100, true},  {0xD55C, true},    {0x9FCC, true},  {0x9FCD, false},
        {0xAB70, false},  {0x13A0, true},  {0x1C90, false},   {0x1D400, true}, {0x2B81D, true},
        {0x2B820, false}, {0xD800, false}, {0x110000, false}, {0, false},
    };
    // Each failure prints the code point in hex, so the wrong case is named.
    for (const Case &c : cases)
        EXPECT_EQ(unicode_is_letter_7_0(c.code_point), c.letter) << std::hex << c.code_point;
}
