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
}
