/*
 * Checks the 256-entry byte class table and its predicates against classes worked out here from
 * their definitions, then a few bytes with notable classes and the CR LF test. Each predicate must
 * return exactly its mask of the byte's class bits, not a plain truth value.
 */
#include <gtest/gtest.h>

#include "markup/core/char_class.h"

namespace
{

// Each byte's expected classes, from the definition of every class.
unsigned expected_classes(unsigned c)
{
    unsigned bits = 0;
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    if (c == ' ' || c == '\t') bits |= CHAR_CLASS_WHITESPACE;
    // Punctuation is every visible ASCII byte that is not a letter or digit, so the apostrophe,
    // the hyphen and the underscore all count.
    if (c >= 0x21 && c <= 0x7E && !upper && !lower && !digit) bits |= CHAR_CLASS_PUNCTUATION;
    if (upper || lower) bits |= CHAR_CLASS_ALPHA;
    if (digit) bits |= CHAR_CLASS_DIGIT;
    if (c == 0 || c == '\n' || c == '\r') bits |= CHAR_CLASS_LINE_ENDING;
    if (c == '\'' || c == '-') bits |= CHAR_CLASS_INTRAWORD;
    if (upper) bits |= CHAR_CLASS_UPPER;
    if (lower) bits |= CHAR_CLASS_LOWER;
    return bits;
}

TEST(CharClass, EveryByteOfTheTable)
{
    for (unsigned c = 0; c < 256; c++)
        EXPECT_EQ(char_class_table[c], expected_classes(c)) << "byte " << c;
}

} // namespace

namespace
{

TEST(CharClass, PredicatesMaskTheirClasses)
{
    struct Case {
        int (*predicate)(unsigned char);
        unsigned mask;
    } cases[] = {
        {char_is_whitespace, 0x01},
        {char_is_punctuation, 0x02},
        {char_is_alpha, 0x04},
        {char_is_digit, 0x08},
        {char_is_alphanumeric, 0x0C},
        {char_is_line_ending, 0x10},
        {char_is_whitespace_or_line_ending, 0x11},
        {char_is_whitespace_or_punctuation, 0x03},
        {char_is_whitespace_line_ending_or_punctuation, 0x13},
        {char_is_alpha_or_intraword, 0x24},
        {char_is_upper, 0x40},
        {char_is_lower, 0x80},
    };
    // Each mask is the union of the class bits that the predicate's name lists, so these numbers
    // must agree with the CHAR_CLASS_ constants.
    for (const Case &c : cases)
        for (unsigned byte = 0; byte < 256; byte++)
            EXPECT_EQ(static_cast<unsigned>(c.predicate(static_cast<unsigned char>(byte))),
                      expected_classes(byte) & c.mask)
                << "mask " << c.mask << " byte " << byte;
}

TEST(CharClass, NotableBytes)
{
    EXPECT_TRUE(char_is_punctuation('\''));
    EXPECT_TRUE(char_is_punctuation('-'));
    EXPECT_TRUE(char_is_alpha_or_intraword('\''));
    EXPECT_FALSE(char_is_alpha_or_intraword('_'));
    EXPECT_FALSE(char_is_punctuation(0xA0));
    EXPECT_TRUE(char_is_line_ending('\0'));
    // A plain (signed) char of a UTF-8 sequence has no class.
    const char e_acute[] = "\xC3\xA9";
    // Passing the char converts it to unsigned char, which reaches the upper half of the table,
    // where no class is set.
    EXPECT_FALSE(char_is_whitespace_line_ending_or_punctuation(e_acute[0]));
    EXPECT_FALSE(char_is_alpha(e_acute[1]));
}

TEST(CharClass, CrLfAt)
{
    const char text[] = "a\r\nb\rc\nd";
    bool expected[] = {false, true, true, false, false, false, false, false};
    // Starting at 1 and stopping before the last byte keeps a neighbour on each side. Both bytes
    // of the CR LF pair at 1 and 2 match, while the lone CR at 4 and the lone LF at 6 do not.
    for (size_t i = 1; i + 1 < sizeof text - 1; i++)
        EXPECT_EQ(char_is_crlf_at(text + i), expected[i]) << i;
}

} // namespace
