/*
 * Tests the completion building blocks on their own. These are the two fuzzy scorers and the
 * ranking built on them, the scored list and its sort, case classes and re-casing of words and LF
 * lists, and the ternary search tree used as a dictionary. Each dictionary test builds a tree in a
 * local vx_tst_node pointer, storing &marker with every word. It reads the tree back as an LF list
 * and frees it with vx_tst_free.
 */
#include "editing/completion.h"
#include "tests/taken_string.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace
{

using test_support::take;

// Only its address matters: it is the value stored with each word, as vx_tst_get later confirms.
int marker;

std::string all_words(vx_tst_node *tree)
{
    // An empty subsequence matches every word, so this lists the whole tree.
    return take(vx_tst_list_subsequence(tree, ""));
}

TEST(Completion, FirstScorer)
{
    struct Case {
        const char *typed, *candidate;
        int32_t score;
    } const cases[] = {
        {"fb", "fb", 21},     {"fb", "foo_bar", 15},   {"fb", "fooBar", 11}, {"abc", "abc", 37},
        {"abc", "aXbXc", 11}, {"", "word", -4},        {"ab", "xa_ab", -3},  {"ap", "a_p", 22},
        {"ap", "apple", 15},  {"ap", "map", 7},        {"al", "Alps", 16},   {"al", "alpha", 15},
        {"al", "alpine", 14}, {"al", "albatross", 11}, {"ax", "ab", 9},
    };
    // Word starts score higher than mid-word matches: "foo_bar" scores 15 against 11 for "fooBar",
    // and "a_p" scores 22 against 15 for "apple".
    for (const Case &c : cases)
        EXPECT_EQ(vx_fuzzy_score(c.typed, c.candidate), c.score) << c.typed << " " << c.candidate;
}

TEST(Completion, AlternativeScorerFindsLaterWordStarts)
{
    struct Case {
        const char *typed, *candidate;
        int32_t score;
    } const cases[] = {
        {"ab", "xa_ab", 9},
        {"fb", "fb", 21},
        {"", "word", -4},
        // Skipping a match uses up a leading miss; once none is left a skip costs 1.
        {"a", "baa_a", 0},
        {"aa", "aa_a", 21},
        // Past the fourth match only the match is taken.
        {"abcdef", "abcdef", 261},
        {"aaaa", "aaabaa", 35},
        // No match at all: every byte is a leading miss.
        {"a", "bb", -8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vx_fuzzy_score_alt_start(c.typed, c.candidate), c.score)
            << c.typed << " " << c.candidate;
    // A null typed word scores 0, and ranking with it gives null.
    EXPECT_EQ(vx_fuzzy_score_alt_start(nullptr, "a"), 0);
    EXPECT_EQ(vx_fuzzy_score(nullptr, "a"), 0);
    EXPECT_EQ(vx_fuzzy_rank(nullptr, "a", false), nullptr);
}

TEST(Completion, LongRunsWrapWithoutUndefinedBehaviour)
{
    // The results are discarded; the test only needs scoring a 200-byte run against itself to
    // complete without undefined behaviour.
    std::string run(200, 'a');
    (void)vx_fuzzy_score(run.c_str(), run.c_str());
    (void)vx_fuzzy_score_alt_start(run.c_str(), run.c_str());
}

TEST(Completion, RankingSortsByScore)
{
    // Sorted by descending first-scorer score: a_p 22, apple 15, map 7.
    EXPECT_EQ(take(vx_fuzzy_rank("ap", "apple\nmap\na_p", false)), "a_p\napple\nmap");
    // A final LF yields no empty candidate, unlike the empty line between two LFs below.
    EXPECT_EQ(take(vx_fuzzy_rank("ab", "ab\nxa_ab\n", true)), "ab\nxa_ab");
    // An empty candidate list ranks to an empty string, not null.
    EXPECT_EQ(take(vx_fuzzy_rank("ap", "", false)), "");
    // An empty line between two LFs is a candidate of its own.
    EXPECT_EQ(take(vx_fuzzy_rank("x", "x\n\nax", false)), "x\n\nax");
}

TEST(Completion, ScoredListComparesWithoutOverflow)
{
    vx_scored_list *list = vx_scored_list_new();
    // The list keeps the pointers it is given, so the checks below compare addresses, not
    // contents.
    char a[] = "a", b[] = "b", c[] = "c";
    // These extreme scores would overflow a comparator that subtracted one score from another.
    ASSERT_TRUE(vx_scored_list_push(list, INT32_MIN, a));
    ASSERT_TRUE(vx_scored_list_push(list, INT32_MAX, b));
    ASSERT_TRUE(vx_scored_list_push(list, 0, c));
    // Three pushes plus a hundred make 103 items, so the capacity must reach at least that.
    for (int i = 0; i < 100; i++)
        vx_scored_list_push(list, i, c); // grows past 64
    EXPECT_GE(list->capacity, 103u);
    vx_scored_list_sort(list);
    // The sort is descending: INT32_MAX comes first and INT32_MIN last.
    EXPECT_EQ(list->items[0].text, b);
    EXPECT_EQ(list->items[list->count - 1].text, a);
    vx_scored_list_free(list);
}

TEST(Completion, CaseClasses)
{
    struct Case {
        const char *word;
        int case_class;
    } const cases[] = {{"I", 4},    {"e-mail", 2}, {"1A", 1},  {"12", 0},  {"McD", 3},
                       {"A123", 4}, {"APP", 1},    {"App", 4}, {"aPp", 3}, {"app", 2}};
    for (const Case &c : cases)
        EXPECT_EQ(vx_case_class(c.word, -1), c.case_class) << c.word;
    EXPECT_TRUE(vx_is_lower_case_word("app", 3));
    EXPECT_TRUE(vx_is_upper_case_word("APP", -1));
    EXPECT_TRUE(vx_is_mixed_case_word("McD", -1));
    EXPECT_TRUE(vx_is_capitalized_word("Appx", 3));
    // A length of 1 reads only "a", so "aB" counts as lower case; a length of 0 reads no letters
    // and gives 0.
    EXPECT_EQ(vx_case_class("ab", 1), 2);
    EXPECT_EQ(vx_case_class("aB", 1), 2);
    EXPECT_EQ(vx_case_class("ab", 0), 0);
}

TEST(Completion, ApplyingCaseClasses)
{
    char list[] = "apple\nmcDonald\n\nrest";
    // Class 4 capitalizes each line and lower-cases the rest of it, so "mcDonald" becomes
    // "Mcdonald".
    vx_apply_case_class(list, -1, 4);
    EXPECT_STREQ(list, "Apple\nMcdonald\n\nrest"); // an empty line ends the work
    char caps[] = "apple\n\xC3\xA9t\xC3\xA9";
    // Only ASCII letters change case; the multibyte characters keep their bytes while "t" becomes
    // "T".
    vx_apply_case_class(caps, -1, 1);
    EXPECT_STREQ(caps, "APPLE\n\xC3\xA9T\xC3\xA9");
    char mixed[] = "aPp";
    vx_apply_case_class(mixed, -1, 3);
    EXPECT_STREQ(mixed, "aPp");
    char word[] = "hELLO there";
    vx_apply_case_class_to_word(word, 5, 4);
    EXPECT_STREQ(word, "Hello there");
    // A length of -1 stops at the word's end, so "there" is untouched.
    vx_apply_case_class_to_word(word, -1, 2);
    EXPECT_STREQ(word, "hello there");
    // Only the given length changes, in a word and in a list.
    char part[] = "abcd";
    vx_apply_case_class_to_word(part, 2, 1);
    EXPECT_STREQ(part, "ABcd");
    char lines[] = "ab\ncd";
    // In a list the length counts from the start of the buffer, so only the first byte changes.
    vx_apply_case_class(lines, 1, 1);
    EXPECT_STREQ(lines, "Ab\ncd");
    vx_apply_case_class(nullptr, -1, 1);
}

TEST(Completion, WordListsStoreOneEntryPerLine)
{
    vx_tst_node *tree = nullptr;
    // Leading blanks, CR and empty lines are dropped, but trailing spaces stay, as "Cherry  "
    // shows.
    vx_dictionary_add_lines(&tree, "apple\n  banana split\n\nCherry  \r\n\tdate", &marker);
    EXPECT_EQ(all_words(tree), "Cherry  \napple\nbanana split\ndate");
    // Null text adds nothing.
    vx_dictionary_add_lines(&tree, nullptr, &marker);
    vx_tst_free(tree);
}

TEST(Completion, HarvestingWordsFromProse)
{
    vx_tst_node *tree = nullptr;
    // Expected splits: an inner apostrophe or hyphen stays in the word and a trailing apostrophe
    // is kept, while a leading quote, "_", digits and "." end or split words. Each CJK character
    // is its own word.
    vx_dictionary_harvest(&tree,
                          "Don't stop-over 'quoted' x_y a1b 42 "
                          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.",
                          &marker);
    EXPECT_EQ(all_words(tree), "\xE6\x97\xA5\n\xE6\x9C\xAC\n\xE8\xAA\x9E\n"
                               "Don't\na\nb\nquoted'\nstop-over\nx\ny");
    vx_tst_free(tree);
}

// A CJK character is a word of its own also after a letter of another
// script, and combining marks after a letter (decomposed accents, vowel
// signs, viramas, the kana voicing mark) are part of its word. A word ends
// before bytes that are no well-formed UTF-8.
TEST(Completion, HarvestingMixedScriptsAndMarks)
{
    const struct {
        const char *text, *words;
    } cases[] = {
        {"a\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\n\xE6\x9C\xAC\na"},
        {"iPhone\xE3\x82\x92\xE8\xB2\xB7", "\xE3\x82\x92\n\xE8\xB2\xB7\niPhone"},
        {"Citroe\xCC\x88n", "Citroe\xCC\x88n"},
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
         "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80"},
        {"e\xCC\x81-mail caf\xC3\xA9", "caf\xC3\xA9\ne\xCC\x81-mail"},
        {"a\xE3\x81\xAEx\xE3\x81\xAEz", "\xE3\x81\xAE\na\nx\nz"},
        {"x-y'\xED\x95\x9C", "\xED\x95\x9C\nx-y'"},
        {"e\xCC\x81\xE6\x97\xA5", "\xE6\x97\xA5\ne\xCC\x81"},
        {"ka\xE3\x82\x99n", "ka\xE3\x82\x99n"},
        {"a\xEF\xBC\xA1", "\xEF\xBC\xA1\na"},
        {"ab\xFFqr st\xE3\x81", "ab\nqr\nst"},
    };
    for (const auto &c : cases) {
        vx_tst_node *tree = nullptr;
        // Each case harvests into a fresh tree, so no words carry over between cases.
        vx_dictionary_harvest(&tree, c.text, &marker);
        EXPECT_EQ(all_words(tree), c.words) << c.text;
        vx_tst_free(tree);
    }
}

TEST(Completion, HarvestingAHundredKilobyteWord)
{
    // The 100 KiB run has no break, so it must be stored as one word.
    std::string text = "start " + std::string(100 * 1024, 'q') + " end";
    vx_tst_node *tree = nullptr;
    vx_dictionary_harvest(&tree, text.c_str(), &marker);
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "qq")), std::string(100 * 1024, 'q'));
    // The word after the long run is still stored, with the marker's address as its value.
    EXPECT_EQ(vx_tst_get(tree, "end"), &marker);
    vx_tst_free(tree);
}

// A paragraph of CJK text has no separators for hundreds of kilobytes:
// each of its characters is still one word, found once.
TEST(Completion, HarvestingALongCjkParagraph)
{
    const std::string han = "\xE6\x97\xA5", comma = "\xE3\x80\x81", hangul = "\xED\x95\x9C";
    std::string text;
    // There are 120000 characters but only three distinct ones, and the one in comma is harvested
    // as a word too.
    for (int i = 0; i < 40000; i++)
        text += han + hangul + comma;
    text += "word";
    vx_tst_node *tree = nullptr;
    vx_dictionary_harvest(&tree, text.c_str(), &marker);
    EXPECT_EQ(all_words(tree), comma + "\n" + han + "\n" + hangul + "\nword");
    vx_tst_free(tree);
}

} // namespace
