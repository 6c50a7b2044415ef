#include "editing/case_scanner.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Every token of a whole text as "text(class)", without the final end.
std::vector<std::string> tokens(const char *text)
{
    vx_case_scanner s = {text, text, nullptr, nullptr};
    const char *end = text + std::strlen(text);
    std::vector<std::string> out;
    for (int type; (type = vx_scan_case_word(&s, end)) != CASE_END;)
        out.push_back(std::string(s.token_start, s.cursor) + "(" + std::to_string(type) + ")");
    return out;
}

struct TokenCase {
    const char *text;
    std::vector<std::string> tokens;
};

const TokenCase token_cases[] = {
    {"the cat sat on the mat", {"the(1)", "cat(4)", "sat(4)", "on(1)", "the(1)", "mat(4)"}},
    {"come to the", {"come(4)", "to(1)", "the(5)"}},
    {"the: x", {"the(5)", ":(6)", "x(4)"}},
    {"the. x", {"the(1)", ".(6)", "x(4)"}},
    {"a... b", {"a(1)", ".(9)", ".(9)", ".(6)", "b(4)"}},
    {"vs. x", {"vs.(1)", "x(4)"}},
    {"Hello, World.", {"Hello(3)", ",(9)", "World(3)", ".(9)"}},
    {"URL and C:\\path", {"URL(2)", "and(1)", "C(2)", ":(9)", "\\(9)", "path(4)"}},
    {"it's a test", {"it's(4)", "a(1)", "test(4)"}},
    {"O'Brien", {"O'Brien(3)"}},
    // A small word before a path with no letter after its separator.
    {"a-_.-/ x", {"a(1)", "-_.-/(10)", "x(4)"}},
    {"O'brien", {"O'brien(2)"}},
    {"x-ray", {"x(4)", "-(9)", "ray(4)"}},
    {"1999 and 2nd", {"1999(3)", "and(1)", "2nd(3)"}},
    {"e.g. the end", {"e.g.(10)", "the(1)", "end(4)"}},
    {"q&a and at&t's", {"q&a(2)", "and(1)", "at&t's(2)"}},
    {"q&ab", {"q(4)", "&(9)", "ab(4)"}}, // no abbreviation inside a longer word
    // Only letters match without regard to case: a control byte is no "&".
    {"AT\x06T's", {"AT(1)", "T's(2)"}},
    {"a \xE2\x80\x9C"
     "b",
     {"a(1)", " \xE2\x80\x9C(7)", "b(4)"}},
    {"said.\xE2\x80\x9D Then", {"said(4)", ".(9)", "\xE2\x80\x9D (8)", "Then(3)"}},
    {"caf\xC3\xA9 au lait", {"caf\xC3\xA9(11)", "au(4)", "lait(4)"}},
    {"x /ab/cd.e y", {"x(4)", " /ab/cd(10)", ".(9)", "e(4)", "y(4)"}},
    {"x \xE6\x97\xA5\xE6\x9C\xAC", {"x(4)"}},
    {"a\xE2\x80\x94"
     "b",
     {"a(1)", "b(4)"}},
    // Small words at the end of the title.
    {"the", {"the(5)"}},
    {"the: x", {"the(5)", ":(6)", "x(4)"}},
    {"the) x", {"the(5)", ") (8)", "x(4)"}},
    {"the!", {"the(5)", "!(9)"}},
    {"the-end", {"the(5)", "-(9)", "end(4)"}},
    {"as-xy", {"as(5)", "-(9)", "xy(4)"}},
    {"as-Xy'z", {"as(5)", "-(9)", "Xy'z(3)"}},
    {"as-XY", {"as(1)", "-(9)", "XY(2)"}},
    {"as-x-y", {"as(1)", "-(9)", "x(4)", "-(9)", "y(4)"}},
    {"as-1", {"as(1)", "-(9)"}},
    {"the x", {"the(1)", "x(4)"}},
    {"the! x", {"the(1)", "!(6)", "x(4)"}},
    {"the!x", {"the(5)", "!(9)", "x(4)"}},
    {"of;:x", {"of(5)", ";(9)", ":(9)", "x(4)"}},
    {"the -x", {"the(1)", "-(9)", "x(4)"}},
    {"the/x", {"the(1)", "/(9)", "x(4)"}},
    {"the\nx", {"the(1)", "x(4)"}},
    {"the  ", {"the(1)"}},
    {"a]\nx", {"a(1)", "](9)", "x(4)"}},
    {"a[]", {"a(5)", "[(9)", "](9)"}},
    {"a's", {"a's(4)"}},
    {"a(x", {"a(x(4)"}},
    {"a))x", {"a))x(4)"}},
    // Word classes.
    {"cat bc(de Bc(de Bc'd'e B''", {"cat(4)", "bc(de(4)", "Bc(de(4)", "Bc'd'e(4)", "B''(4)"}},
    {"URL I NASA's Hello Don't", {"URL(2)", "I(2)", "NASA's(2)", "Hello(3)", "Don't(3)"}},
    {"NASA\xE2\x80\x99s", {"NASA\xE2\x80\x99s(2)"}},
    {"iPhone McDonald DON'T HeLLo", {"iPhone(3)", "McDonald(3)", "DON'T(3)", "HeLLo(3)"}},
    {"1 x 1a", {"x(4)", "1a(3)"}},
    {"ZAP Zap zZ", {"ZAP(2)", "Zap(3)", "zZ(3)"}}, // Z is a capital too
    // Paths.
    {"bc.de i.e. a.b. -a.b a-b.c a.b-",
     {"bc.de(10)", "i.e.(10)", "a.b.(10)", "-a.b(10)", "a-b.c(10)", "a.b-(10)"}},
    {"one.two.three me@example.com", {"one.two.three(10)", "me@example.com(10)"}},
    {"http://example.com/x", {"http://example.com/x(10)"}},
    {"a.b?c", {"a.b(10)", "?(9)", "c(4)"}},
    {"bc. bc..", {"bc(4)", ".(6)", "bc..(10)"}},
    {"bc.'", {"bc(4)", ".(9)", "'(9)"}},
    {"bc.- _a.b", {"bc.-(10)", "_a.b(10)"}},
    {"bc.de' x", {"bc.de'(10)", "x(4)"}},
    {"x \\ab\\c-d_e y", {"x(4)", " \\ab\\c-d_e(10)", "y(4)"}},
    // Openers after a space, and closers before blanks.
    {"a \xE2\x80\x98"
     "b \xE2\x80\x9A"
     "c \xE2\x80\x9E"
     "d \xE2\x80\xBA"
     "e",
     {"a(1)", " \xE2\x80\x98(7)", "b(4)", " \xE2\x80\x9A(7)", "c(4)", " \xE2\x80\x9E(7)", "d(4)",
      " \xE2\x80\xBA(7)", "e(4)"}},
    {"a \xE2\x82\xBB"
     "b \xC2\x80"
     "c \xC2\x98"
     "d \xC2\x9C"
     "e \xC3\x82\xC2\xBB"
     "f",
     {"a(1)", " \xE2\x82\xBB(7)", "b(4)", " \xC2\x80(7)", "c(4)", " \xC2\x98(7)", "d(4)",
      " \xC2\x9C(7)", "e(4)", " \xC3\x82\xC2\xBB(7)", "f(4)"}},
    {"a \"b 'c (d [ \te",
     {"a(1)", " \"(7)", "b(4)", " '(7)", "c(4)", " ((7)", "d(4)", " [ \t(7)", "e(4)"}},
    // A typographic apostrophe on its own: a closer before a blank, else
    // skipped; after a small word it is the word's one punctuation.
    {"x \xE2\x80\x99 y", {"x(4)", "\xE2\x80\x99 (8)", "y(4)"}},
    {"x \xE2\x80\x9Dy", {"x(4)", "y(4)"}},
    {"a\xE2\x80\x99\nx", {"a(1)", "x(4)"}},
    {"x\xE2\x80\xB3 b\xE2\x80\xB9\tc\xC2\xAB d\" e",
     {"x(4)", "\xE2\x80\xB3 (8)", "b(4)", "\xE2\x80\xB9\t(8)", "c(4)", "\xC2\xAB (8)", "d(4)",
      "\" (8)", "e(4)"}},
    // Non-ASCII words.
    {"\xC3\xA7"
     "a \xC3\x89"
     "clair \xC3\xBC"
     "ber",
     {"\xC3\xA7"
      "a(11)",
      "\xC3\x89"
      "clair(11)",
      "\xC3\xBC"
      "ber(11)"}},
    {"\xCF\x89\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"
     "a",
     {"\xCF\x89\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"
      "a(11)"}},
    {"\xC3\xA9"
     "a'b",
     {"\xC3\xA9"
      "a(11)",
      "'(9)", "b(4)"}},
    {"\xC3\xA9\xC3\xA9 x", {"x(4)"}},
    {"a\xC3\xA9\xC3\xA9 x", {"a(1)", "x(4)"}},
    {"a\xC3\xA9", {"a\xC3\xA9(11)"}},
    {"a\xC3\xA9"
     "a",
     {"a\xC3\xA9"
      "a(11)"}},
    // A letter with a combining mark is a non-ASCII letter, as its composed
    // form is: it neither ends the word nor begins one of its own.
    {"cre\u0300me E\u0301cole nai\u0308ve",
     {"cre\u0300me(11)", "E\u0301cole(11)", "nai\u0308ve(11)"}},
    {"e\u0301a'b", {"e\u0301a(11)", "'(9)", "b(4)"}},
    {"e\u0301e\u0301 x a\u0300 x", {"x(4)", "x(4)"}},
    {"ae\u0301e\u0301 x", {"a(1)", "x(4)"}},
    {"ae\u0301a ae\u0301", {"ae\u0301a(11)", "ae\u0301(11)"}},
    {"\u1ec7a e\u0323\u0302a", {"\u1ec7a(11)", "e\u0323\u0302a(11)"}},
    {"don'e\u0301x", {"don'(4)", "e\u0301x(11)"}},
    // Invisible joiners between letters keep the word whole and of its kind;
    // before no letter they join nothing.
    {"in\u00adside NA\u200dSA of\u2060", {"in\u00adside(4)", "NA\u200dSA(3)", "of(1)"}},
    {"ca\u00adf\u00e9 \u00e9\ufeffa", {"ca\u00adf\u00e9(11)", "\u00e9\ufeffa(11)"}},
};

TEST(CaseScanner, CutsTextIntoClassedTokens)
{
    for (const TokenCase &c : token_cases)
        EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

TEST(CaseScanner, SmallWordsInAnyCase)
{
    const std::string small[] = {"a",   "an",  "and", "as", "at",  "but", "by",
                                 "en",  "for", "if",  "in", "of",  "on",  "or",
                                 "the", "to",  "v",   "v.", "via", "vs",  "vs."};
    for (const std::string &word : small) {
        std::string upper = word;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(tokens((word + " x").c_str()), (std::vector<std::string>{word + "(1)", "x(4)"}));
        EXPECT_EQ(tokens((upper + " x").c_str()),
                  (std::vector<std::string>{upper + "(1)", "x(4)"}));
        EXPECT_EQ(tokens(word.c_str()), std::vector<std::string>{word + "(5)"});
    }
    for (const char *word : {"ant", "ons", "thee", "vi", "bye", "iff", "ass"})
        EXPECT_EQ(tokens(word), std::vector<std::string>{std::string(word) + "(4)"}) << word;
}

TEST(CaseScanner, BlanksAndLineEndsGiveEndAtOnce)
{
    const char text[] = " \t\n\r ";
    vx_case_scanner s = {text, text, nullptr, nullptr};
    EXPECT_EQ(vx_scan_case_word(&s, text + sizeof text - 1), CASE_END);
    EXPECT_GE(s.cursor, text + sizeof text - 1);
}

TEST(CaseScanner, NulBeforeEndEndsAToken)
{
    const char text[] = "a\0b";
    vx_case_scanner s = {text, text, nullptr, nullptr};
    const char *end = text + 3;
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_SMALL_WORD_LAST);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_END);
    EXPECT_EQ(s.token_start, text + 1);
    EXPECT_EQ(s.cursor, text + 2);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_WORD);
    EXPECT_EQ(s.token_start, text + 2);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_END);
}

TEST(CaseScanner, LastTokenMayLookPastEnd)
{
    // Only "come to the" is asked for, but "the" is followed by more text.
    const char text[] = "come to the store";
    vx_case_scanner s = {text, text, nullptr, nullptr};
    const char *end = text + 11;
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_WORD);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_SMALL_WORD);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_SMALL_WORD);
    EXPECT_EQ(vx_scan_case_word(&s, end), CASE_END);
}

// Whether a path starts is decided where the run of letters, hyphens and
// underscores ends, the same for every start inside the run.
TEST(CaseScanner, LongRunsOfHyphensAndUnderscores)
{
    std::string run;
    for (int i = 0; i < 2000; i++)
        run += "_-";
    std::vector<std::string> expected;
    for (char c : run)
        expected.push_back(std::string(1, c) + "(9)");
    expected.push_back("x(4)");
    EXPECT_EQ(tokens((run + " x").c_str()), expected);
    EXPECT_EQ(tokens((run + ".com x").c_str()),
              (std::vector<std::string>{run + ".com(10)", "x(4)"}));
}

// A new scan measures its runs afresh, even of a changed text in the same
// place.
TEST(CaseScanner, NewScanOfAChangedText)
{
    char text[] = "a_b_c_d";
    EXPECT_EQ(tokens(text),
              (std::vector<std::string>{"a(1)", "_(9)", "b(4)", "_(9)", "c(4)", "_(9)", "d(4)"}));
    text[5] = '.';
    EXPECT_EQ(tokens(text), std::vector<std::string>{"a_b_c.d(10)"});
}

} // namespace

namespace
{

std::string utf8(uint32_t cp)
{
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
    return std::string(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// The non-ASCII letters of title case: the Unicode 7.0 letters from U+0080 to
// U+2FFFF without the East Asian ranges that title case passes over. Counted
// from the Unicode 7.0 data this is 19,721 code points.
TEST(CaseScanner, NonAsciiLetterSetSize)
{
    size_t count = 0;
    for (uint32_t cp = 0x80; cp <= 0x2FFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        // The letter first: after "x" a combining mark would go on with the
        // word as well.
        std::string text = utf8(cp) + "x";
        vx_case_scanner s = {text.c_str(), text.c_str(), nullptr, nullptr};
        if (vx_scan_case_word(&s, text.c_str() + text.size()) == CASE_UNICODE_WORD &&
            s.cursor == text.c_str() + text.size())
            count++;
    }
    EXPECT_EQ(count, 19721u);
}

} // namespace
