#include "editing/case_conversion.h"
#include "editing/case_scanner.h"
#include "tests/taken_string.hpp"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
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
        // Decomposed accents (a letter and a combining mark) beside their
        // composed twins: the word goes on past the mark.
        {"cre\u0300me", "Cre\u0300me"},
        {"cr\u00e8me", "Cr\u00e8me"},
        {"cre\u0300me bru\u0302le\u0301e", "Cre\u0300me Bru\u0302le\u0301e"},
        {"nai\u0308ve art", "Nai\u0308ve Art"},
        {"na\u00efve art", "Na\u00efve Art"},
        {"E\u0301cole", "E\u0301cole"},
        {"\u00c9cole", "\u00c9cole"},
        {"Citroe\u0308n", "Citroe\u0308n"},
        {"cafe\u0301 au lait", "Cafe\u0301 Au Lait"},
        {"x e\u0301cOle", "X e\u0301cOle"},
        // A lone accented letter forms no word, so "a" with a grave accent
        // is no small word either way.
        {"a\u0300 la carte", "a\u0300 La Carte"},
        {"\u00e0 la carte", "\u00e0 La Carte"},
        {"voila\u0300 a\u0300 la", "Voila\u0300 a\u0300 La"},
        // Nor does it end the title after a small word as an ASCII letter would.
        {"x the) a\u0300", "X the) a\u0300"},
        {"x the) \u00e0", "X the) \u00e0"},
        {"x of!e\u0301a", "X of!E\u0301a"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(title(r.input), r.expected) << r.input;
}

std::string normalized(const std::string &text, utf8proc_uint8_t *(*form)(const utf8proc_uint8_t *))
{
    return take(
        reinterpret_cast<char *>(form(reinterpret_cast<const utf8proc_uint8_t *>(text.c_str()))));
}

// Composed and decomposed accents give the same words: random texts of
// accented, small and capitalised words convert alike in both forms.
TEST(CaseConversion, DecomposedAccentsConvertAsComposedOnes)
{
    // clang-format off
    const char *const words[] = {
        "cr\u00e8me", "br\u00fbl\u00e9e", "na\u00efve", "\u00c9cole", "Citro\u00ebn", "\u00e0",
        "\u00e9t\u00e9", "\u00c9T\u00c9", "caf\u00e9", "\u00fcber", "se\u00f1or", "a\u00e9\u00e9",
        "a\u00e9a", "\u00e9a'b", "r\u00e9sum\u00e9", "\u1ec7", "\u03c9\u03bc\u03ad\u03b3\u03b1a",
        "la", "the", "of", "a", "vs.", "art", "NASA", "iPhone", "don't", "x",
    };
    // clang-format on
    const char *const gaps[] = {" ", " ", " ", ", ", ". ", ": ", "! ", " (", ") "};
    std::mt19937 random(48);
    for (int round = 0; round < 2000; round++) {
        // A lower-case ASCII word first: a text without one counts as written
        // in capitals, and a lower-case accented letter holds an ASCII letter
        // only in its decomposed form, so the two forms would disagree on that.
        std::string text = "the";
        for (size_t n = random() % 6; n-- > 0;) {
            text += gaps[random() % std::size(gaps)];
            text += words[random() % std::size(words)];
        }
        std::string composed = normalized(text, utf8proc_NFC);
        std::string decomposed = normalized(text, utf8proc_NFD);
        for (auto convert : {vx_title_case_text, vx_sentence_case_text})
            EXPECT_EQ(
                normalized(take(convert(decomposed.c_str(), decomposed.size())), utf8proc_NFC),
                take(convert(composed.c_str(), composed.size())))
                << text;
    }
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

// Non-ASCII capitals of a text in capitals, lower-case letters that fold to
// others (sharp s, ligatures) and invisible joiners inside a word.
TEST(CaseConversion, NonAsciiWordsInCapitalsWithSharpSAndJoiners)
{
    struct ModeRow {
        char *(*convert)(const char *, int64_t);
        const char *input;
        const char *expected;
    };
    const auto T = vx_title_case_text;
    const auto S = vx_sentence_case_text;
    const ModeRow rows[] = {
        {T, "CAF\u00c9 AU LAIT", "Caf\u00e9 Au Lait"},
        {T, "\u00c9T\u00c9", "\u00c9t\u00e9"},
        {T, "E\u0301TE\u0301", "E\u0301te\u0301"},
        {T, "ESPA\u00d1A", "Espa\u00f1a"},
        {S, "Z\u00dcRICH IS NICE", "Z\u00fcrich is nice"},
        // The first letter is only raised, so a dotted I keeps its dot; words
        // without an ASCII letter form no token and keep their capitals.
        {T, "\u0130STANBUL", "\u0130stanbul"},
        // A dotted I after the first letter lowers to an ASCII "i", which
        // would leave the word mixed: it keeps the capitals it was written in.
        {T, "T\u00dcRK\u0130YE CUMHUR\u0130YET\u0130", "T\u00dcRK\u0130YE CUMHUR\u0130YET\u0130"},
        {S, "D\u0130YARBAKIR VE \u0130ZM\u0130R", "D\u0130YARBAKIR ve \u0130ZM\u0130R"},
        {T, "K\u212aA", "K\u212aA"},
        {T, "NEWS \u041c\u041e\u0421\u041a\u0412\u0410",
         "News \u041c\u041e\u0421\u041a\u0412\u0410"},
        {T, "die stra\u00dfe", "Die Stra\u00dfe"},
        {S, "stra\u00dfe ist lang.", "Stra\u00dfe ist lang."},
        {T, "GRO\u00dfE STRA\u00dfE", "Gro\u00dfe Stra\u00dfe"},
        {T, "the o\ufb03ce", "The O\ufb03ce"},
        {T, "inter\u00adnational rules", "Inter\u00adnational Rules"},
        {T, "the in\u00adside", "The In\u00adside"},
        {S, "the in\u00adside", "The in\u00adside"},
        {T, "sh\u200cop w\u200dord a\u2060b x\ufeffy", "Sh\u200cop W\u200dord A\u2060b X\ufeffy"},
        {T, "ca\u00adf\u00e9 au lait", "Ca\u00adf\u00e9 Au Lait"},
        // A joiner before no letter joins nothing.
        {T, "come to the\u00ad", "Come to the\u00ad"},
    };
    for (const ModeRow &r : rows)
        EXPECT_EQ(take(r.convert(r.input, std::strlen(r.input))), r.expected) << r.input;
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
    // The Kelvin sign is a capital with a lower-case letter after it; only
    // the letters after the first are tested.
    EXPECT_EQ(vx_unicode_word_case_class("\xE2\x84\xAA"
                                         "x",
                                         4),
              CASE_WORD);
    // Sharp s is lower case although it folds to "ss".
    EXPECT_EQ(vx_unicode_word_case_class("stra\xC3\x9F"
                                         "e",
                                         7),
              CASE_WORD);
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
