// The diff engine: shortcuts, clean-ups, boundary scores, whole UTF-8
// characters, the time budget, and round trips of random texts.
#include "dmp_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr int D = DMP_DIFF_DELETE, E = DMP_DIFF_EQUAL, I = DMP_DIFF_INSERT;

std::vector<DiffItem> diff(const std::string &a, const std::string &b)
{
    dmp_diff *list = dmp_diff_texts(a.c_str(), b.c_str());
    std::vector<DiffItem> out = items_of(list);
    dmp_diff_list_free(list);
    return out;
}

std::string rebuilt(const std::vector<DiffItem> &items, int skipped)
{
    std::string s;
    for (const DiffItem &d : items)
        if (d.op != skipped) s += d.text;
    return s;
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// No diff text starts inside a character or ends before its character does.
void expect_whole_characters(const std::vector<DiffItem> &items)
{
    for (const DiffItem &d : items) {
        if (d.text.empty()) continue;
        EXPECT_FALSE(is_continuation(d.text.front())) << d.text;
        size_t lead = d.text.size() - 1;
        while (lead > 0 && is_continuation(d.text[lead]))
            lead--;
        unsigned char c = static_cast<unsigned char>(d.text[lead]);
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        EXPECT_EQ(d.text.size() - lead, need) << d.text;
    }
}

using Cleanup = dmp_diff *(*)(dmp_diff *);

std::vector<DiffItem> cleaned(Cleanup clean, const std::vector<DiffItem> &in)
{
    dmp_diff *list = clean(list_of(in));
    std::vector<DiffItem> out = items_of(list);
    dmp_diff_list_free(list);
    return out;
}

// A list in CriticMarkup, for failure messages.
std::string critic(const std::vector<DiffItem> &items)
{
    dmp_diff *list = list_of(items);
    std::string s = take(dmp_diff_to_critic(list));
    dmp_diff_list_free(list);
    return s;
}

} // namespace

TEST(DmpDiff, ShortcutsAndExamples)
{
    struct Case {
        const char *a, *b;
        std::vector<DiffItem> expected;
    } cases[] = {
        {"abc", "abc", {{E, "abc"}}},
        {"abc", "", {{E, ""}, {D, "abc"}, {E, ""}}},
        {"", "abc", {{E, ""}, {I, "abc"}, {E, ""}}},
        {"abc", "ab123c", {{E, "ab"}, {I, "123"}, {E, "c"}}},
        {"a123bc", "abc", {{E, "a"}, {D, "123"}, {E, "bc"}}},
        {"abc", "xabcy", {{E, ""}, {I, "x"}, {E, "abc"}, {I, "y"}, {E, ""}}},
        // é (C3 A9) to è (C3 A8): whole characters, never a lone continuation byte.
        {"\xC3\xA9", "\xC3\xA8", {{E, ""}, {D, "\xC3\xA9"}, {I, "\xC3\xA8"}, {E, ""}}},
        {"caf\xC3\xA9!", "caf\xC3\xA8!", {{E, "caf"}, {D, "\xC3\xA9"}, {I, "\xC3\xA8"}, {E, "!"}}},
        // A common continuation byte at the end (é C3 A9 and ĩ C4 A9).
        {"x\xC3\xA9", "x\xC4\xA9", {{E, "x"}, {D, "\xC3\xA9"}, {I, "\xC4\xA9"}, {E, ""}}},
        // A deletion that starts with the highest continuation byte (ÿ is C3 BF).
        {"a\xC3\xBF\xC3\xA9", "a\xC3\xA9", {{E, "a"}, {D, "\xC3\xBF"}, {E, "\xC3\xA9"}}},
        // A lone edit beside a character sharing its lead bytes stays a pure
        // edit of whole characters: が (E3 81 8C) before と (E3 81 A8), а б (D0 B0, D0 B1).
        {"ありがとう", "ありとう", {{E, "あり"}, {D, "が"}, {E, "とう"}}},
        {"ありとう", "ありがとう", {{E, "あり"}, {I, "が"}, {E, "とう"}}},
        {"аб", "ааб", {{E, "а"}, {I, "а"}, {E, "б"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(diff(c.a, c.b), c.expected) << c.a << " -> " << c.b;
}

TEST(DmpDiff, InsertionSharingALeadByteKeepsBothTextsWhole)
{
    // aé to aèé: the bytes cut by the common prefix and suffix go back into the edits.
    std::vector<DiffItem> d = diff("a\xC3\xA9", "a\xC3\xA8\xC3\xA9");
    EXPECT_EQ(rebuilt(d, I), "a\xC3\xA9");
    EXPECT_EQ(rebuilt(d, D), "a\xC3\xA8\xC3\xA9");
    expect_whole_characters(d);
}

TEST(DmpDiff, MergeRunsFactorsCommonAffixes)
{
    EXPECT_EQ(cleaned(dmp_diff_merge_runs, {{E, "x"}, {D, "abc"}, {I, "abd"}, {E, "y"}}),
              (std::vector<DiffItem>{{E, "xab"}, {D, "c"}, {I, "d"}, {E, "y"}}));
    EXPECT_EQ(cleaned(dmp_diff_merge_runs, {{E, "a"}, {D, "b"}, {E, "c"}, {E, "d"}, {I, "e"}}),
              (std::vector<DiffItem>{{E, "a"}, {D, "b"}, {E, "cd"}, {I, "e"}, {E, ""}}));
    // An edit that ends with the equality before it slides left over it.
    EXPECT_EQ(cleaned(dmp_diff_merge_runs, {{E, "a"}, {I, "ba"}, {E, "c"}}),
              (std::vector<DiffItem>{{E, ""}, {I, "ab"}, {E, "ac"}}));
    EXPECT_EQ(cleaned(dmp_diff_merge_runs, {{E, "a"}, {I, "a"}, {E, "b"}}),
              (std::vector<DiffItem>{{E, ""}, {I, "a"}, {E, "ab"}}));
    EXPECT_EQ(cleaned(dmp_diff_merge_runs, {{E, "a"}, {D, "bc"}, {E, "b"}}),
              (std::vector<DiffItem>{{E, "ab"}, {D, "cb"}, {E, ""}}));
}

TEST(DmpDiff, SemanticCleanupFoldsShortEqualities)
{
    EXPECT_EQ(cleaned(dmp_diff_drop_trivial_equalities,
                      {{D, "ab"}, {E, "cd"}, {D, "e"}, {E, "f"}, {I, "g"}}),
              (std::vector<DiffItem>{{E, ""}, {D, "abcdef"}, {I, "cdfg"}, {E, ""}}));
    // Equalities longer than the edits around them stay.
    std::vector<DiffItem> kept = {{E, "ab"}, {D, "cd"}, {E, "12"}, {D, "e"}, {E, "xy"}};
    EXPECT_EQ(cleaned(dmp_diff_drop_trivial_equalities, kept), kept);
}

TEST(DmpDiff, BoundaryShiftPrefersWordBoundaries)
{
    // The insertion could sit on either side of the space; the later tie wins.
    EXPECT_EQ(
        cleaned(dmp_diff_shift_to_boundaries, {{E, "The cat. The"}, {I, " big"}, {E, " dog."}}),
        (std::vector<DiffItem>{{E, "The cat. The "}, {I, "big "}, {E, "dog."}}));
    EXPECT_EQ(
        cleaned(dmp_diff_shift_to_boundaries, {{E, "The c"}, {I, "ow and the c"}, {E, "at."}}),
        (std::vector<DiffItem>{{E, "The "}, {I, "cow and the "}, {E, "cat."}}));
    // A whole equality absorbed by the shift stays as an empty equality.
    EXPECT_EQ(cleaned(dmp_diff_shift_to_boundaries, {{E, "a"}, {D, "a"}, {E, "ax"}}),
              (std::vector<DiffItem>{{E, ""}, {D, "a"}, {E, "aax"}}));
}

TEST(DmpDiff, BoundaryScores)
{
    struct Case {
        const char *left, *right;
        int score;
    } cases[] = {
        {"", "x", 6},          {"x", "", 6},    {"a\n\n", "b", 5}, {"a\n\r\n", "b", 5},
        {"a", "\r\n\r\nb", 5}, {"a\n", "b", 4}, {"a", "\rb", 4},   {"end.", " x", 3},
        {"a ", "b", 2},        {"a", "\tb", 2}, {"a", ".", 1},     {"\xC3\xA9", "a", 1},
        {"ab", "cd", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dmp_boundary_score(c.left, c.right), c.score) << c.left << "|" << c.right;
}

TEST(DmpDiff, ReadingsOfAList)
{
    dmp_diff *list = list_of({{E, "The "}, {D, "cat"}, {I, "dog"}, {E, " sat"}});
    EXPECT_EQ(take(dmp_diff_text1(list)), "The cat sat");
    EXPECT_EQ(take(dmp_diff_text2(list)), "The dog sat");
    EXPECT_EQ(take(dmp_diff_to_critic(list)), "The {--cat--}{++dog++} sat");
    EXPECT_EQ(dmp_diff_levenshtein(list), 3u);
    EXPECT_EQ(dmp_diff_x_index(list, 2), 2u);
    EXPECT_EQ(dmp_diff_x_index(list, 5), 4u); // inside the deletion: its start
    EXPECT_EQ(dmp_diff_x_index(list, 8), 8u);
    dmp_diff_list_free(list);

    size_t prefix = 0, suffix = 0;
    dmp_common_affixes("abcxbc", "abc", &prefix, &suffix);
    EXPECT_EQ(prefix, 3u);
    EXPECT_EQ(suffix, 0u); // the suffix never reaches into the prefix
    dmp_common_affixes("1234abcdef", "1234xyz_def", &prefix, &suffix);
    EXPECT_EQ(prefix, 4u);
    EXPECT_EQ(suffix, 3u);
    // The counted form of the merge clean-up looks only at the given bytes.
    dmp_common_affix_lengths("abcxbcZZ", "abcQQ", 6, 3, &prefix, &suffix);
    EXPECT_EQ(prefix, 3u);
    EXPECT_EQ(suffix, 0u);
    dmp_common_affix_lengths("ab12yz", "abyz", 6, 4, &prefix, &suffix);
    EXPECT_EQ(prefix, 2u);
    EXPECT_EQ(suffix, 2u);
}

TEST(DmpDiff, HalfMatchSplitsAroundALongCommonMiddle)
{
    const char *a = "1234567890", *b = "a345678z";
    dmp_half_match *hm = dmp_diff_half_match(a, b, strlen(a), strlen(b));
    ASSERT_NE(hm, nullptr);
    EXPECT_EQ(std::string(a + hm->start1, hm->end1 - hm->start1), "345678");
    EXPECT_EQ(std::string(b + hm->start2, hm->end2 - hm->start2), "345678");
    free(hm);
    EXPECT_EQ(dmp_diff_half_match("1234567890", "abcdef", 10, 6), nullptr);
}

TEST(DmpDiff, TimeBudgetStillTransformsTheTexts)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string a, b;
    for (int i = 0; i < 20000; i++) {
        a += static_cast<char>(letter(rng));
        b += static_cast<char>(letter(rng));
    }
    dmp_options *options = dmp_options_new();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->diff_timeout, 1.0);
    options->diff_timeout = 1e-6;
    dmp_diff *list = dmp_diff_texts_with_options(a.c_str(), b.c_str(), a.size(), b.size(), options);
    std::vector<DiffItem> d = items_of(list);
    EXPECT_EQ(rebuilt(d, I), a);
    EXPECT_EQ(rebuilt(d, D), b);
    // The bisection gave up at once: the whole middle is one deletion and one insertion.
    EXPECT_LE(d.size(), 6u);
    dmp_diff_list_free(list);
    free(options);
}

TEST(DmpDiff, RandomUtf8PairsRebuildBothTexts)
{
    std::mt19937 rng(20261212);
    for (int round = 0; round < 2000; round++) {
        std::string a = random_utf8(rng, 40);
        std::string b = round % 2 ? random_utf8(rng, 40) : mutate_utf8(rng, a);
        std::vector<DiffItem> d = diff(a, b);
        ASSERT_EQ(rebuilt(d, I), a) << "round " << round;
        ASSERT_EQ(rebuilt(d, D), b) << "round " << round;
        expect_whole_characters(d);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.front().op, E);
        EXPECT_EQ(d.back().op, E);
        if (HasFailure()) return;
    }
}

TEST(DmpDiff, NullTextsGiveNull)
{
    EXPECT_EQ(dmp_diff_texts(nullptr, "a"), nullptr);
    EXPECT_EQ(dmp_diff_main("a", nullptr, 1, 0), nullptr);
    EXPECT_EQ(dmp_diff_texts_with_options(nullptr, "a", 0, 1, nullptr), nullptr);
    EXPECT_EQ(dmp_diff_half_match("abcd", nullptr, 4, 4), nullptr);
}

TEST(DmpDiff, CommonAffixesAndTextEnds)
{
    struct Case {
        const char *a, *b;
        size_t prefix, suffix;
    } cases[] = {
        {"abc", "xyz", 0, 0},      {"1234abcdef", "1234xyz", 4, 0},
        {"1234", "1234xyz", 4, 0}, {"abcdef1234", "xyz1234", 0, 4},
        {"1234", "xyz1234", 0, 4}, {"abc", "abc", 3, 3},
        {"", "abc", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dmp_common_prefix(c.a, c.b), c.prefix) << c.a << " / " << c.b;
        // The plain suffix may overlap the prefix; only the affix pair keeps them apart.
        EXPECT_EQ(dmp_common_suffix(c.a, c.b), c.suffix) << c.a << " / " << c.b;
        EXPECT_EQ(dmp_common_suffix_counted(c.a, c.b, strlen(c.a), strlen(c.b)), c.suffix);
    }
    // Counted texts are read only as far as their lengths.
    EXPECT_EQ(dmp_common_suffix_counted("abcQQ", "xbcRR", 3, 3), 2u);
    EXPECT_EQ(dmp_common_prefix_into("abcQ", "abcR", 2, 4), 2u);
    EXPECT_EQ(dmp_common_suffix_into("abcd", "abcd", 4, 4, 1), 3u);
    EXPECT_EQ(dmp_common_suffix_into("ab", "ab", 2, 2, 3), 0u);   // floor past the texts
    EXPECT_EQ(dmp_common_suffix_into("ab", "xyab", 2, 4, 3), 0u); // past the shorter one only

    struct Ends {
        const char *text, *part;
        bool starts, ends;
    } ends[] = {
        {"abc", "ab", true, false}, {"abc", "bc", false, true},  {"abc", "abc", true, true},
        {"abc", "", true, true},    {"ab", "abc", false, false}, {"", "", true, true},
        {"abc", "b", false, false},
    };
    for (const Ends &e : ends) {
        EXPECT_EQ(dmp_text_starts_with(e.text, e.part), e.starts) << e.text << " / " << e.part;
        EXPECT_EQ(dmp_text_ends_with(e.text, e.part), e.ends) << e.text << " / " << e.part;
    }
    EXPECT_FALSE(dmp_text_starts_with(nullptr, ""));
    EXPECT_FALSE(dmp_text_ends_with("abc", nullptr));
}

TEST(DmpDiff, BlankLineTests)
{
    struct Case {
        const char *text;
        int starts, ends;
    } cases[] = {
        {"\n\n", 1, 1},      {"\r\n\r\n", 1, 1}, {"\n\r\nx", 1, 0}, {"\r\n\nx", 1, 0},
        {"x\n\n", 0, 1},     {"x\n\r\n", 0, 1},  {"x\r\n", 0, 0},   {"\n", 0, 0},
        {"\r", 0, 0},        {"\r\r\n", 0, 0},   {"\nx\n", 0, 0},   {"", 0, 0},
        {"x\r\n\r\n", 0, 1}, {"\n\r\n", 1, 1},   {"\n\rx", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dmp_blank_line_start(c.text), c.starts) << testing::PrintToString(c.text);
        EXPECT_EQ(dmp_blank_line_end(c.text), c.ends) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(dmp_blank_line_start(nullptr), 0);
    EXPECT_EQ(dmp_blank_line_end(nullptr), 0);
}

TEST(DmpDiff, ComputeAndBisection)
{
    using Make = dmp_diff *(*)(const char *, const char *, size_t, size_t);
    struct Case {
        Make make;
        const char *a, *b;
        std::vector<DiffItem> expected;
    } cases[] = {
        {dmp_diff_compute, "", "abc", {{I, "abc"}}},
        {dmp_diff_compute, "abc", "", {{D, "abc"}}},
        // Containment: the outer parts are deletions or insertions.
        {dmp_diff_compute, "b", "abc", {{I, "a"}, {E, "b"}, {I, "c"}}},
        {dmp_diff_compute, "abc", "b", {{D, "a"}, {E, "b"}, {D, "c"}}},
        {dmp_diff_compute, "xy", "abxy", {{I, "ab"}, {E, "xy"}}},
        {dmp_diff_compute, "abc", "abc", {{E, "abc"}}},
        // A one-byte text that the other does not hold.
        {dmp_diff_compute, "xyz", "a", {{D, "xyz"}, {I, "a"}}},
        {dmp_diff_compute, "a", "b", {{D, "a"}, {I, "b"}}},
        // Half-match around 345678, each side diffed on its own.
        {dmp_diff_compute,
         "1234567890",
         "a345678z",
         {{D, "12"}, {I, "a"}, {E, "345678"}, {D, "90"}, {I, "z"}}},
        // No shortcut applies: Myers' bisection.
        {dmp_diff_compute, "cat", "map", {{D, "c"}, {I, "m"}, {E, "a"}, {D, "t"}, {I, "p"}}},
        {dmp_diff_middle_snake, "cat", "map", {{D, "c"}, {I, "m"}, {E, "a"}, {D, "t"}, {I, "p"}}},
        // The paths meet at the ends of both texts: the empty second half is
        // diffed too, and equal texts give an equality even when empty.
        {dmp_diff_middle_snake, "abxcd", "abcd", {{E, "ab"}, {D, "x"}, {E, "cd"}, {E, ""}}},
        // An even length difference: the reverse path finds the overlap, after
        // steps where both neighbouring diagonals reach equally far.
        {dmp_diff_middle_snake,
         "aaaba",
         "ccaac",
         {{D, "aa"}, {I, "c"}, {I, "c"}, {E, "a"}, {D, "b"}, {E, "a"}, {I, "c"}}},
        // Texts too short for any step of the walk: no overlap.
        {dmp_diff_middle_snake, "a", "b", {{D, "a"}, {I, "b"}}},
        {dmp_diff_middle_snake, "ab", "", {{D, "ab"}, {I, ""}}},
        {dmp_diff_middle_snake, "", "", {{D, ""}, {I, ""}}},
    };
    for (const Case &c : cases) {
        dmp_diff *list = c.make(c.a, c.b, strlen(c.a), strlen(c.b));
        EXPECT_EQ(items_of(list), c.expected) << c.a << " -> " << c.b;
        dmp_diff_list_free(list);
    }
    EXPECT_EQ(dmp_diff_compute(nullptr, "a", 0, 1), nullptr);
    EXPECT_EQ(dmp_diff_middle_snake("a", nullptr, 1, 0), nullptr);
}

TEST(DmpDiff, BisectSplitDiffsBothHalves)
{
    dmp_diff *list = dmp_diff_bisect_split("abcd", "axcd", 2, 2, 4, 4);
    EXPECT_EQ(items_of(list), (std::vector<DiffItem>{{E, "a"}, {D, "b"}, {I, "x"}, {E, "cd"}}));
    dmp_diff_list_free(list);
    // The halves are cut at different places in the two texts.
    list = dmp_diff_bisect_split("abcd", "xybcd", 1, 2, 4, 5);
    EXPECT_EQ(items_of(list), (std::vector<DiffItem>{{D, "a"}, {I, "xy"}, {E, "bcd"}}));
    dmp_diff_list_free(list);
    // Split at the ends: one half is empty on both sides.
    list = dmp_diff_bisect_split("ab", "xb", 0, 0, 2, 2);
    EXPECT_EQ(items_of(list), (std::vector<DiffItem>{{E, ""}, {D, "a"}, {I, "x"}, {E, "b"}}));
    dmp_diff_list_free(list);
    list = dmp_diff_bisect_split("ab", "xb", 2, 2, 2, 2);
    EXPECT_EQ(items_of(list), (std::vector<DiffItem>{{D, "a"}, {I, "x"}, {E, "b"}, {E, ""}}));
    dmp_diff_list_free(list);
    // A split point past either text is refused.
    EXPECT_EQ(dmp_diff_bisect_split("ab", "xb", 3, 0, 2, 2), nullptr);
    EXPECT_EQ(dmp_diff_bisect_split("ab", "xb", 0, 3, 2, 2), nullptr);
}

namespace
{
// Frees hm after comparing it with the expected bounds.
void expect_half_match(dmp_half_match *hm, bool found, const dmp_half_match &expected)
{
    EXPECT_EQ(hm != nullptr, found);
    if (hm && found) {
        EXPECT_EQ(hm->start1, expected.start1);
        EXPECT_EQ(hm->end1, expected.end1);
        EXPECT_EQ(hm->start2, expected.start2);
        EXPECT_EQ(hm->end2, expected.end2);
    }
    free(hm);
}
} // namespace

TEST(DmpDiff, HalfMatchFromOneSeed)
{
    struct Case {
        const char *long_text, *short_text;
        size_t seed_start;
        bool found;
        dmp_half_match expected;
    } cases[] = {
        {"1234567890", "a345678z", 3, true, {2, 8, 1, 7}},
        {"1234567890", "a345678z", 5, true, {2, 8, 1, 7}},
        // An extension shorter than half the long text is no match.
        {"1234567890", "x45x", 3, false, {}},
        {"1234567890", "abcdef", 3, false, {}},
        // A later occurrence of the seed wins only when its extension is longer.
        {"0123456789", "23456q234567", 3, true, {2, 8, 6, 12}},
        {"0123456789", "23456q23456", 3, true, {2, 7, 0, 5}},
    };
    for (const Case &c : cases) {
        dmp_half_match *hm = dmp_half_match_at(c.long_text, c.short_text, strlen(c.long_text),
                                               strlen(c.short_text), c.seed_start);
        SCOPED_TRACE(std::string(c.long_text) + " / " + c.short_text);
        expect_half_match(hm, c.found, c.expected);
    }
    EXPECT_EQ(dmp_half_match_at("abcd", "abcd", 4, 4, 5), nullptr);
}

TEST(DmpDiff, HalfMatchExamples)
{
    // Bounds of the common middle in text1, then in text2, whichever is longer.
    struct Case {
        const char *a, *b;
        bool found;
        dmp_half_match expected;
    } cases[] = {
        {"12345", "23", false, {}},
        {"a345678z", "1234567890", true, {1, 7, 2, 8}},
        {"abc56789z", "1234567890", true, {3, 8, 4, 9}},
        {"a23456xyz", "1234567890", true, {1, 6, 1, 6}},
        {"121231234123451234123121", "a1234123451234z", true, {5, 18, 1, 14}},
        {"x-=-=-=-=-=-=-=-=-=-=-=-=", "xx-=-=-=-=-=-=-=", true, {0, 15, 1, 16}},
        {"-=-=-=-=-=-=-=-=-=-=-=-=y", "-=-=-=-=-=-=-=yy", true, {10, 25, 0, 15}},
        // Not the best split, but the one the two seeds find.
        {"qHilloHelloHew", "xHelloHeHulloy", true, {6, 13, 1, 8}},
        // A middle of exactly half an odd length, rounded down, is enough.
        {"xx1234yyy", "a1234", true, {2, 6, 1, 5}},
        // The shortest long text tried, and a short text of exactly half.
        {"abcd", "xbcy", true, {1, 3, 1, 3}},
        {"1234567890", "34567", true, {2, 7, 0, 5}},
        // Equal lengths: the seeds come from text2; both attempts find a
        // middle of the same length, and the second one wins.
        {"1234abcd", "abcd1234", true, {0, 4, 4, 8}},
    };
    for (const Case &c : cases) {
        dmp_half_match *hm = dmp_diff_half_match(c.a, c.b, strlen(c.a), strlen(c.b));
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        expect_half_match(hm, c.found, c.expected);
    }
}

TEST(DmpDiff, Utf8RepairOfGivenLists)
{
    const std::vector<DiffItem> unchanged = {{E, "ab"}, {D, "\x80"}, {E, "c"}};
    struct Case {
        std::vector<DiffItem> in, expected;
    } cases[] = {
        // An edit after an equality: the equality's partial character moves into both edits.
        {{{E, "x\xC3"}, {D, "\xA9"}, {I, "\xA8"}, {E, "y"}},
         {{E, "x"}, {D, "\xC3\xA9"}, {I, "\xC3\xA8"}, {E, "y"}}},
        // An equality after an edit: its leading continuation bytes join both edits.
        {{{E, "x"}, {D, "\xC3"}, {I, "\xC4"}, {E, "\xA9y"}},
         {{E, "x"}, {D, "\xC3\xA9"}, {I, "\xC4\xA9"}, {E, "y"}}},
        // A three-byte character cut after its lead byte; the emptied equality stays.
        {{{E, "\xE2"}, {D, "\x82\xAC"}, {I, "\x82\xA4"}},
         {{E, ""}, {D, "\xE2\x82\xAC"}, {I, "\xE2\x82\xA4"}}},
        // A list that starts with the edits.
        {{{D, "\xF0\x9F\x98"}, {I, "\xF0\x9F\x99"}, {E, "\x80z"}},
         {{D, "\xF0\x9F\x98\x80"}, {I, "\xF0\x9F\x99\x80"}, {E, "z"}}},
        // Nothing to repair: no lead byte before the stray continuation byte.
        {unchanged, unchanged},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cleaned(dmp_diff_keep_utf8_whole, c.in), c.expected)
            << testing::PrintToString(critic(c.in));
}

TEST(DmpDiff, Utf8RepairOfRawDiffs)
{
    // The raw diff cuts characters wherever two texts share lead bytes, and
    // may start or end with an edit; the repair keeps both texts and makes
    // every diff whole.
    std::mt19937 rng(4242);
    for (int round = 0; round < 2000; round++) {
        std::string a = random_utf8(rng, 12);
        std::string b = round % 2 ? random_utf8(rng, 12) : mutate_utf8(rng, a);
        dmp_diff *list =
            dmp_diff_keep_utf8_whole(dmp_diff_main(a.c_str(), b.c_str(), a.size(), b.size()));
        std::vector<DiffItem> d = items_of(list);
        dmp_diff_list_free(list);
        ASSERT_EQ(rebuilt(d, I), a) << "round " << round;
        ASSERT_EQ(rebuilt(d, D), b) << "round " << round;
        expect_whole_characters(d);
        if (HasFailure()) return;
    }
}

TEST(DmpDiff, BoundaryShiftMovesOnlySingleEdits)
{
    const std::vector<DiffItem> lists[] = {
        // Equalities side by side: the middle one is no edit.
        {{E, "x"}, {E, "a"}, {E, "ab"}},
        // An empty edit has no byte to step over.
        {{E, "x "}, {I, ""}, {E, "yz"}},
        // A deletion and an insertion together are no single edit.
        {{E, "The c"}, {D, "a"}, {I, "u"}, {E, "t."}},
        // Nothing before the edit.
        {{I, "ab"}, {E, "ab"}},
    };
    for (const std::vector<DiffItem> &list : lists)
        EXPECT_EQ(cleaned(dmp_diff_shift_to_boundaries, list), list) << critic(list);
    EXPECT_EQ(dmp_diff_shift_to_boundaries(nullptr), nullptr);
    EXPECT_EQ(dmp_diff_drop_trivial_equalities(nullptr), nullptr);
}

TEST(DmpDiff, NoTimeBudgetRunsTheBisectionToTheEnd)
{
    // A budget of zero or less is no limit at all, not one already spent.
    for (double timeout : {0.0, -1.0}) {
        dmp_options *options = dmp_options_new();
        ASSERT_NE(options, nullptr);
        options->diff_timeout = timeout;
        dmp_diff *list = dmp_diff_texts_with_options("cat", "map", 3, 3, options);
        EXPECT_EQ(items_of(list),
                  (std::vector<DiffItem>{
                      {E, ""}, {D, "c"}, {I, "m"}, {E, "a"}, {D, "t"}, {I, "p"}, {E, ""}}))
            << timeout;
        dmp_diff_list_free(list);
        free(options);
    }
}
