// Text counts, the incremental recount, and line, word and paragraph
// boundaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "editing/vx_count.h"
#include "editing/vx_replace.h"
#include "tests/scoped_locale.hpp"
#include "vx_test_support.hpp"

namespace
{
using namespace std::string_literals;

// The four totals are compared as one value, so a failure prints all four through the operator<<
// below.
struct Counts {
    uint64_t characters, words, lines, paragraphs;
    bool operator==(const Counts &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Counts &c)
{
    return out << c.characters << "/" << c.words << "/" << c.lines << "/" << c.paragraphs;
}

// Every field is prefilled with 9, so a count that vx_count_text leaves unwritten fails the
// comparison; an explicit length limits what is counted.
Counts count(const std::string &text, uint64_t length = VX_NONE)
{
    Counts c{9, 9, 9, 9};
    vx_count_text(text.c_str(), length, &c.characters, &c.words, &c.lines, &c.paragraphs);
    return c;
}

// Every ASCII byte, CR and LF included, is one character; a two-byte UTF-8 character counts one
// and a four-byte one counts two. A lone line end is a line but no paragraph, a trailing line end
// opens no further line ("a\n\n" has two lines), and two CRs give three lines yet one paragraph,
// unlike two LFs.
TEST(CountText, Table)
{
    struct {
        std::string text;
        Counts expected;
    } const cases[] = {
        {"", {0, 0, 0, 0}},
        {"a", {1, 1, 1, 1}},
        {"a\n", {2, 1, 1, 1}},
        {"\n", {1, 0, 1, 0}},
        {" ", {1, 0, 1, 1}},
        {"one two  three", {14, 3, 1, 1}},
        {"don't", {5, 1, 1, 1}},
        {"well-known", {10, 1, 1, 1}},
        {"a,b", {3, 2, 1, 1}},
        {"a.", {2, 1, 1, 1}},
        {"word\t", {5, 1, 1, 1}},
        {"word ", {5, 1, 1, 1}},
        {"abc' ", {5, 0, 1, 1}}, // a word ending in an apostrophe is not counted
        {"\xF0\x9F\x98\x80", {2, 1, 1, 1}},
        {"\xC3\xA9", {1, 1, 1, 1}},
        {"a\n\na", {4, 2, 3, 2}},
        {"a\r\n\r\na", {6, 2, 3, 2}},
        {"a\r\ra", {4, 2, 3, 1}},
        {"a\n\n", {3, 1, 2, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(count(c.text), c.expected) << "\"" << c.text << "\"";
    // A length of 3 stops the count after "abc", leaving one word.
    EXPECT_EQ(count("abc def", 3), (Counts{3, 1, 1, 1}));
    Counts none{9, 9, 9, 9};
    // A null text gives all zeros, whatever length is passed.
    vx_count_text(nullptr, 5, &none.characters, &none.words, &none.lines, &none.paragraphs);
    EXPECT_EQ(none, (Counts{0, 0, 0, 0}));
}

Counts counts_of(const Vexlo *ctx)
{
    return Counts{
        static_cast<uint64_t>(vx_char_count(ctx)), static_cast<uint64_t>(vx_word_count(ctx)),
        static_cast<uint64_t>(vx_line_count(ctx)), static_cast<uint64_t>(vx_para_count(ctx))};
}

// The counts of a context made afresh with the text: a full recount.
Counts recounted(const std::string &text)
{
    return counts_of(make_context(text, SMART_COUNT).get());
}

// A context's text takes a NUL whole, so its counts take one in too: by its
// class a NUL ends a word and gives no paragraph content.
TEST(Recount, CountsPastANul)
{
    // Each NUL counts as one character; in "one\n\0\n\ntwo" the NUL's line sits between two
    // paragraphs and adds none.
    struct {
        std::string text;
        Counts expected;
    } const cases[] = {
        {"\0aaaa bbbb"s, {10, 2, 1, 1}},
        {"ab\0cdefgh"s, {9, 2, 1, 1}},
        {"one\n\0\n\ntwo"s, {10, 2, 4, 2}},
        {"abc\0"s, {4, 1, 1, 1}}, // the NUL ends the word once
        {"\0"s, {1, 0, 1, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recounted(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(UpdateCounts, EditsMatchAFullRecount)
{
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted;
    } const cases[] = {
        {"hello world", 3, 0, "x"},                // a letter inside a word
        {"one\ntwo\nthree\n", 4, 0, "\n"},         // a blank line into a paragraph
        {"one two three", 3, 4, ""},               // a deletion
        {"one two", 7, 0, " three\n"},             // at the very end
        {"one two", 0, 0, "zero "},                // at location 0
        {"x\n  \n  \n  \n\ny", 12, 0, "z"},        // breaks made of blank lines
        {"para\n\n     \n\n      text", 6, 5, ""}, // blanks far from content
        {"a\r\n\r\nb", 3, 0, "\r\n"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4, 0, "\xC3\xA9"},
        {"\0aaaa bbbb"s, 6, 4, ""}, // edits on either side of a NUL
        {"ab\0cdefgh"s, 9, 0, "x"},
        {"aaaa bbbb cccc dddd", 2, 0, "\0"s},
        {"aaaa\0bbbb cccc dddd"s, 4, 1, ""},
        {"x\n\0\n\n\0\ny"s, 0, 1, ""},
    };
    // Each case applies one vx_replace to a context and checks the counts it updated against a
    // context built afresh from the resulting text. The inserted size is passed explicitly, so an
    // inserted NUL goes in.
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_COUNT);
        vx_replace(ctx.get(), c.location, c.length, c.inserted.data(), c.inserted.size());
        EXPECT_EQ(counts_of(ctx.get()), recounted(text_of(ctx.get())))
            << testing::PrintToString(c.text) << " at " << c.location;
    }
}

// Mixed text: letters, punctuation, blanks, every kind of line break, 2-,
// 3- and 4-byte characters.
std::string random_piece(std::mt19937 &rng)
{
    // Space and LF appear twice each, making them twice as likely as the other pieces; no piece
    // holds a NUL.
    static const char *const pieces[] = {"a",
                                         "b",
                                         "Z",
                                         "'",
                                         "-",
                                         ".",
                                         ",",
                                         " ",
                                         " ",
                                         "\t",
                                         "\n",
                                         "\n",
                                         "\r",
                                         "\r\n",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "word",
                                         "  \n"};
    // The bound 18 is the last index of the 19 pieces and must track the table's size.
    return pieces[std::uniform_int_distribution<int>(0, 18)(rng)];
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the character holding
// position, so no edit splits a character: inside a two-byte character at 0, position 1 gives 0. A
// position at the text's end is returned as is.
uint64_t boundary_at(const std::string &text, uint64_t position)
{
    while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
        position--;
    return position;
}

TEST(UpdateCounts, TenThousandRandomReplacementsMatchAFullRecount)
{
    // A fixed seed makes the edits repeat exactly from run to run, so a failing edit number can be
    // reproduced.
    std::mt19937 rng(77);
    std::string initial;
    for (int i = 0; i < 300; i++)
        initial += random_piece(rng);
    Context ctx = make_context(initial, SMART_COUNT);
    for (int edit = 0; edit < 10000; edit++) {
        std::string text = text_of(ctx.get());
        // Start may equal the text's size, making the edit an append.
        uint64_t start =
            boundary_at(text, std::uniform_int_distribution<uint64_t>(0, text.size())(rng));
        // End lies at most 8 bytes past start, is clamped to the text, then snapped back to a
        // character start.
        uint64_t end = boundary_at(
            text, std::min<uint64_t>(text.size(),
                                     start + std::uniform_int_distribution<uint64_t>(0, 8)(rng)));
        end = std::max(start, end);
        std::string inserted;
        // Zero to three pieces; zero makes the edit a plain deletion, or no change when end equals
        // start.
        for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; n--)
            inserted += random_piece(rng);
        vx_replace(ctx.get(), start, end - start, inserted.c_str(), inserted.size());
        // ASSERT stops at the first mismatch, so the reported edit number and start name the edit
        // that broke the incremental counts.
        ASSERT_EQ(counts_of(ctx.get()), count(text_of(ctx.get())))
            << "after edit " << edit << " at " << start;
    }
}

// In "ab\ncd\r\nef" the lines start at 0, 3 and 7; a line's end stops before its LF or CRLF, so
// the second line ends at 5 and the last at the text's length, 9.
TEST(Boundaries, LineStartAndEnd)
{
    const char text[] = "ab\ncd\r\nef";
    EXPECT_EQ(vx_line_start(text, 0), 0u);
    EXPECT_EQ(vx_line_start(text, 2), 0u);
    EXPECT_EQ(vx_line_start(text, 4), 3u);
    EXPECT_EQ(vx_line_start(text, 8), 7u);
    EXPECT_EQ(vx_line_end(text, 0), 2u);
    EXPECT_EQ(vx_line_end(text, 3), 5u);
    EXPECT_EQ(vx_line_end(text, 7), 9u);
}

// A line range includes its line end, a CRLF as two bytes; a range ending just after a line end
// covers only that line.
TEST(Boundaries, LineRange)
{
    struct {
        std::string text;
        uint64_t location, length;
        range expected;
    } const cases[] = {
        {"ab\ncd\n", 4, 0, {3, 3}},   {"ab\rcd\r", 4, 0, {3, 3}},   {"ab\r\ncd\r\n", 5, 0, {4, 4}},
        {"\r\na", 0, 0, {0, 2}},      {"\n\na", 0, 0, {0, 1}},      {"", 0, 0, {0, 0}},
        {"ab\ncd\nef", 1, 2, {0, 3}}, // ends just after a line end: not the next line
        {"ab\ncd\nef", 1, 3, {0, 6}}, {"ab\ncd\nef", 7, 0, {6, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vx_line_range(c.text.c_str(), c.location, c.length), c.expected)
            << "\"" << c.text << "\" " << c.location;
}

// A caret at either edge of a word, or inside it, gives that word; hyphens and apostrophes stay
// inside words, a caret among blanks gives an empty range there, and trailing separators drop out
// of a selection. Ranges count bytes.
TEST(Boundaries, WordRange)
{
    struct {
        std::string text;
        uint64_t location, length;
        range expected;
    } const cases[] = {
        {"hello world", 2, 0, {0, 5}},
        {"hello world", 5, 0, {0, 5}},
        {"hello world", 11, 0, {6, 5}},
        {"hello world", 2, 6, {0, 11}},
        {"well-known a", 6, 0, {0, 10}},
        {"a   b", 2, 0, {2, 0}},
        {"it's \xC3\xA9t\xC3\xA9", 7, 0, {5, 5}},
        {"one, two", 0, 5, {0, 3}}, // a range ending in separators
    };
    for (const auto &c : cases)
        EXPECT_EQ(vx_word_range(c.text.c_str(), c.location, c.length), c.expected)
            << "\"" << c.text << "\" " << c.location;
}

// 8 letters, LF, 8 letters, LF, LF, 7 letters, LF, LF, LF, 2 letters, LF.
const char paragraphs[] = "aaaaaaaa\nbbbbbbbb\n\nccccccc\n\n\ndd\n";

TEST(Boundaries, Paragraphs)
{
    // The offsets below rely on this layout: lines start at 0, 9, 18, 19, 27, 28 and 29, and LFs
    // stand at 8, 17, 18, 26, 27, 28 and 31.
    ASSERT_EQ(sizeof paragraphs - 1, 32u);
    // The first paragraph takes both its lines and runs up to 18, the first blank line.
    EXPECT_EQ(vx_paragraph_range(paragraphs, 5, 0), vx_range_make(0, 18));
    EXPECT_EQ(vx_paragraph_range(paragraphs, 18, 0), vx_range_make(18, 0));
    EXPECT_EQ(vx_paragraph_range(paragraphs, 22, 0), vx_range_make(19, 8));
    EXPECT_EQ(vx_paragraph_range(paragraphs, 28, 0), vx_range_make(28, 4));
    // A selection from 5 to 20 spans two paragraphs and widens to 0 through 27.
    EXPECT_EQ(vx_paragraph_range(paragraphs, 5, 15), vx_range_make(0, 27));
    // The first break is the LF at 17 plus the blank line at 18.
    EXPECT_EQ(vx_next_paragraph_break(paragraphs, 0), vx_range_make(17, 2));
    EXPECT_EQ(vx_next_paragraph_break(paragraphs, 27), vx_range_make(27, 2));
    // From inside dd the next break is the final LF; at the text's end, or in text with no break,
    // the result is empty at the end.
    EXPECT_EQ(vx_next_paragraph_break(paragraphs, 29), vx_range_make(31, 1));
    EXPECT_EQ(vx_next_paragraph_break(paragraphs, 32), vx_range_make(32, 0));
    EXPECT_EQ(vx_next_paragraph_break("ab", 0), vx_range_make(2, 0));
    EXPECT_EQ(vx_next_paragraph_break("a\r\n\r\nb", 0), vx_range_make(1, 4));
    // A paragraph start comes back as an empty range; from 18, the blank line, it is the start of
    // the paragraph before, 0.
    EXPECT_EQ(vx_paragraph_start(paragraphs, 20), vx_range_make(19, 0));
    EXPECT_EQ(vx_paragraph_start(paragraphs, 18), vx_range_make(0, 0));
    EXPECT_EQ(vx_paragraph_start(paragraphs, 0), vx_range_make(0, 0));
    EXPECT_EQ(vx_paragraph_start("a\r\n\r\nb", 6), vx_range_make(5, 0));
    EXPECT_EQ(vx_paragraph_start("\n\nab", 3), vx_range_make(0, 0));

    EXPECT_EQ(vx_previous_paragraph_location(paragraphs, 22, 0), vx_range_make(19, 0));
    EXPECT_EQ(vx_previous_paragraph_location(paragraphs, 19, 0), vx_range_make(18, 0));
    // After the whole line end, never between its CR and LF.
    EXPECT_EQ(vx_previous_paragraph_location("para one\r\n\r\npara two", 12, 0),
              vx_range_make(10, 0));
    EXPECT_EQ(vx_next_paragraph_location(paragraphs, 5, 0), vx_range_make(18, 0));
    EXPECT_EQ(vx_next_paragraph_location(paragraphs, 18, 0), vx_range_make(19, 0));
    EXPECT_EQ(vx_next_paragraph_location(paragraphs, 0, 18), vx_range_make(0, 0));
}

TEST(Boundaries, NextUnindentedBreak)
{
    const char text[] = "a\n\n  indented\n\nb";
    // The break at 1 is passed over because the paragraph after it is indented; the break at 13 to
    // 15 is followed by an unindented "b". With no unindented paragraph after, the result is empty
    // at the text's end.
    EXPECT_EQ(vx_next_unindented_break(text, 0), vx_range_make(13, 2));
    EXPECT_EQ(vx_next_unindented_break("a\n\nb", 0), vx_range_make(1, 2));
    EXPECT_EQ(vx_next_unindented_break("a\n\n  b", 0), vx_range_make(6, 0));
}

// Each result is a heap string freed with free; the leading number is incremented with its zeros
// dropped, text without one gives "1.", and a number wider than 64 bits still carries.
TEST(Boundaries, NextEnumerator)
{
    struct {
        const char *text, *expected;
    } const cases[] = {
        {"9. item", "10."},
        {"1.", "2."},
        {"text", "1."},
        {"007.", "8."},
        {"123456789.", "123456790."}, // nine digits
        {"99999999999999999999999.", "100000000000000000000000."},
    };
    for (const auto &c : cases) {
        char *next = vx_next_enumerator(c.text);
        EXPECT_STREQ(next, c.expected) << c.text;
        free(next);
    }
}

// Letters match in order regardless of case; an empty pattern is in any text, and a null on either
// side gives false.
TEST(Boundaries, Subsequence)
{
    EXPECT_TRUE(vx_is_subsequence("", "abc"));
    EXPECT_TRUE(vx_is_subsequence("ac", "ABC"));
    EXPECT_FALSE(vx_is_subsequence("ca", "abc"));
    EXPECT_FALSE(vx_is_subsequence("abcd", "abc"));
    EXPECT_FALSE(vx_is_subsequence(nullptr, "abc"));
    EXPECT_FALSE(vx_is_subsequence("", nullptr));
}

// Bytes are lowered as in the "C" locale, whatever the user's: a single-byte
// Turkish locale lowers "I" to a dotless i and folds UTF-8 lead bytes.
TEST(Boundaries, SubsequenceAlikeInEveryLocale)
{
    // The locale is switched for this scope only; where the system lacks it, the test is skipped.
    const test_support::scoped_locale locale("tr_TR.ISO-8859-9");
    if (!locale.active()) GTEST_SKIP() << "the locale is not installed";
    EXPECT_TRUE(vx_is_subsequence("i", "I"));
    EXPECT_FALSE(vx_is_subsequence("\xC3\xA9", "\xE3\xA9\x80")); // "é" in "㦀"
}

// Trimming the start of the 8 bytes drops two spaces, and trimming the end drops the space, tab
// and LF, leaving "a b"; an all-blank range collapses to an empty one at its end.
TEST(Boundaries, Trims)
{
    Context ctx = make_context("  a b \t\n");
    range r = {0, 8};
    vx_trim_range_start(ctx.get(), &r);
    EXPECT_EQ(r, vx_range_make(2, 6));
    vx_trim_range_end(ctx.get(), &r);
    EXPECT_EQ(r, vx_range_make(2, 3));
    range blank = {0, 2};
    vx_trim_range(ctx.get(), &blank);
    EXPECT_EQ(blank, vx_range_make(2, 0));
    range outside = {5, 9};
    vx_trim_range(ctx.get(), &outside);
    EXPECT_EQ(outside, vx_range_make(5, 9)) << "a range beyond the text is left alone";
}

} // namespace
