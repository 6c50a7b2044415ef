#include "editing/case_conversion.h"
#include "editing/case_scanner.h"
#include "tests/taken_string.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

using test_support::take;

std::string title(const char *text)
{
    return take(vx_title_case_text(text, std::strlen(text)));
}
std::string sentence(const char *text)
{
    return take(vx_sentence_case_text(text, std::strlen(text)));
}

struct Row {
    const char *input;
    const char *expected;
};

TEST(CaseConversion, TitleCase)
{
    const Row rows[] = {
        {"the lord of the rings", "The Lord of the Rings"},
        {"THE LORD OF THE RINGS", "The Lord of the Rings"},
        // One lower-case letter, even a or z, keeps the capitals as they are.
        {"NASA a", "NASA A"},
        {"NASA z", "NASA Z"},
        {"a tale of two cities: the story", "A Tale of Two Cities: The Story"},
        {"come to the", "Come to The"},
        {"come to the ", "Come to the"},
        {"Come IN the house", "Come iN the House"},
        {"iPhone and NASA's rover", "iPhone and NASA's Rover"},
        {"e.g. the end", "e.g. the End"},
        {"what (the) heck", "What (The) Heck"},
        {"what (the best) heck", "What (The Best) Heck"},
        {"don't stop believin'", "Don't Stop Believin'"},
        {"caf\xC3\xA9 au lait", "Caf\xC3\xA9 Au Lait"},
        {"  leading and trailing  ", "Leading and Trailing"},
        {"", ""},
        {"   ", ""},
        {"NASA\xE2\x80\x99s rover", "NASA\xE2\x80\x99S Rover"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"la \xC3\xA9"
         "cole",
         "La \xC3\x89"
         "cole"},
        {"x \xC3\xA9"
         "cOle",
         "X \xC3\xA9"
         "cOle"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(title(r.input), r.expected) << r.input;
}

TEST(CaseConversion, SentenceCase)
{
    const Row rows[] = {
        {"hello World. this is it! and so? yes", "Hello World. This is it! And so? Yes"},
        {"THE LORD", "The lord"},
        {"la caf\xC3\xA9 est ferm\xC3\xA9. oui", "La Caf\xC3\xA9 est Ferm\xC3\xA9. Oui"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(sentence(r.input), r.expected) << r.input;
}

TEST(CaseConversion, LastWordIsClassedByTheTextAfterIt)
{
    EXPECT_EQ(take(vx_title_case_text("come to the store", 11)), "Come to the");
    EXPECT_EQ(take(vx_title_case_text("come to the", 11)), "Come to The");
    // A token that runs past the converted part is cut there.
    EXPECT_EQ(take(vx_title_case_text("cat store", 6)), "Cat St");
}

TEST(CaseConversion, AsciiTitleCaseChangesOnlyLetters)
{
    const char text[] = "\t1999 (x) \"q\" -- a/b_c; {d} the 42nd e.g. AT&T's #tag\n";
    std::string out = title(text);
    std::string expected(text);
    expected = expected.substr(1, expected.size() - 1);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_EQ(std::tolower(static_cast<unsigned char>(out[i])),
                  std::tolower(static_cast<unsigned char>(expected[i])))
            << i;
}

TEST(CaseConversion, FirstLineOnly)
{
    EXPECT_EQ(take(vx_title_case_first_line("  the end  \nthe rest")), "The End\nthe rest");
    EXPECT_EQ(take(vx_sentence_case_first_line("THE END\r\nmore")), "The end\r\nmore");
    EXPECT_EQ(take(vx_title_case_first_line("")), "");
}

TEST(CaseConversion, UnicodeWordClass)
{
    EXPECT_EQ(vx_unicode_word_case_class("\xC3\xA9"
                                         "cole",
                                         6),
              CASE_WORD);
    EXPECT_EQ(vx_unicode_word_case_class("\xC3\x89"
                                         "cole",
                                         6),
              CASE_WORD);
    EXPECT_EQ(vx_unicode_word_case_class("\xC3\xA9"
                                         "cOle",
                                         6),
              CASE_KEEP);
    // The Kelvin sign folds to one byte: the fold is shorter than the first
    // character, which must not be read past.
    EXPECT_EQ(vx_unicode_word_case_class("\xE2\x84\xAA"
                                         "x",
                                         4),
              CASE_KEEP);
    EXPECT_EQ(vx_unicode_word_case_class("\xC3", 1), CASE_KEEP);
    // A lone capital has nothing after it to be lower case.
    EXPECT_EQ(vx_unicode_word_case_class("\xC3\x89", 2), CASE_WORD);
    EXPECT_EQ(vx_unicode_word_case_class("", 0), CASE_WORD);
    // Text that cannot be folded (a stray byte after the first letter) is kept.
    EXPECT_EQ(vx_unicode_word_case_class("\xC3\xA9\xFF", 3), CASE_KEEP);
}

TEST(CaseConversion, NullTextGivesNull)
{
    EXPECT_EQ(vx_title_case_text(nullptr, 3), nullptr);
    EXPECT_EQ(vx_change_case_first_line(nullptr, CASE_MODE_TITLE), nullptr);
    EXPECT_EQ(vx_unicode_word_case_class(nullptr, 0), CASE_KEEP);
}

} // namespace
