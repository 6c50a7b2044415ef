// Patches, the bitap match and applying patches to changed texts.
#include "dmp_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{

struct OptionsFree {
    void operator()(dmp_options *o) const { free(o); }
};
using Options = std::unique_ptr<dmp_options, OptionsFree>;

Options options()
{
    return Options(dmp_options_new());
}

// Applies the patches from a to b to text; the flag says whether all applied.
std::string patched(const std::string &a, const std::string &b, const std::string &text,
                    unsigned char *applied, const dmp_options *o = nullptr)
{
    dmp_patch *patches = dmp_make_patches(a.c_str(), b.c_str(), o);
    std::string out = take(dmp_apply_patches(patches, text.c_str(), applied, o));
    dmp_patch_list_free(patches);
    return out;
}

int64_t match(const std::string &text, const std::string &pattern, size_t expected,
              const dmp_options *o)
{
    return dmp_find_match(text.c_str(), text.size(), pattern.c_str(), pattern.size(), expected, o);
}

} // namespace

TEST(DmpPatch, OptionsDefaults)
{
    Options o = options();
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->match_threshold, 0.5f);
    EXPECT_EQ(o->match_distance, 1000);
    EXPECT_EQ(o->max_pattern_bits, 31);
    EXPECT_FLOAT_EQ(o->delete_threshold, 0.5f);
    EXPECT_EQ(o->patch_margin, 4);
}

TEST(DmpPatch, MakeAddsMarginContext)
{
    dmp_patch *p = dmp_make_patches("The quick brown fox", "The quick red fox", nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->start1, 6u);
    EXPECT_EQ(p->start2, 6u);
    EXPECT_EQ(p->length1, 13u); // "ick " + "brown" + " fox"
    EXPECT_EQ(p->length2, 11u);
    EXPECT_EQ(take(dmp_diff_text1(p->diffs)), "ick brown fox");
    EXPECT_EQ(take(dmp_diff_text2(p->diffs)), "ick red fox");
    dmp_patch_list_free(p);

    // Identical texts: one empty patch, which changes nothing.
    p = dmp_make_patches("same", "same", nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->diffs, nullptr);
    unsigned char applied = 0;
    EXPECT_EQ(take(dmp_apply_patches(p, "other", &applied, nullptr)), "other");
    EXPECT_EQ(applied, 1);
    dmp_patch_list_free(p);
    EXPECT_EQ(dmp_make_patches(nullptr, "a", nullptr), nullptr);
}

TEST(DmpPatch, ApplyFollowsAMovedText)
{
    unsigned char applied = 0;
    EXPECT_EQ(patched("abc", "abXc", "zzabc", &applied), "zzabXc");
    EXPECT_EQ(applied, 1);

    // The place moved and changed a little: the fuzzy match still finds it.
    EXPECT_EQ(patched("The quick brown fox jumps over the lazy dog.",
                      "That quick brown fox jumped over a lazy dog.",
                      "Intro. The quick brown fox jumps over the lazy dog.", &applied),
              "Intro. That quick brown fox jumped over a lazy dog.");
    EXPECT_EQ(applied, 1);
}

TEST(DmpPatch, MissingContextLeavesTheTextUnchanged)
{
    unsigned char applied = 1;
    const std::string text = "0123456789 0123456789 0123456789";
    EXPECT_EQ(patched("The quick brown fox", "The quick red fox", text, &applied), text);
    EXPECT_EQ(applied, 0);

    applied = 1;
    EXPECT_EQ(take(dmp_apply_patches(nullptr, "abc", &applied, nullptr)), "abc");
    EXPECT_EQ(applied, 0);
}

TEST(DmpPatch, ApplyNeverCutsACharacter)
{
    // Located loosely in a changed text, the patch's byte edits would cut
    // the second character in two: the text stays as it was.
    unsigned char applied = 1;
    EXPECT_EQ(patched("\xC3\xA8\xC3\xA8\xC3\xA8", "\xC3\xA8\xC3\xA8 \xE2\x82\xAC\xC3\xA9",
                      "\xC3\xA8\xC3\xA9", &applied),
              "\xC3\xA8\xC3\xA9");
    EXPECT_EQ(applied, 0);
    // Patches that bring bytes of no character are applied as they are.
    EXPECT_EQ(patched("abc", "ab\xFF" "c", "abc", &applied), "ab\xFF" "c");
    EXPECT_EQ(applied, 1);
}

TEST(DmpPatch, LongPatchesAreSplitAndApplied)
{
    std::string a, b;
    for (int i = 0; i < 40; i++) {
        a += "line " + std::to_string(i) + " of the first text\n";
        b += "line " + std::to_string(i) + (i % 3 ? " of the first text\n" : " changed here\n");
    }
    unsigned char applied = 0;
    EXPECT_EQ(patched(a, b, a, &applied), b);
    EXPECT_EQ(applied, 1);
    // A long deletion: its pattern is found by its two ends.
    const std::string shorter = a.substr(0, 40) + "x" + a.substr(a.size() - 40);
    EXPECT_EQ(patched(a, shorter, "prefix " + a, &applied), "prefix " + shorter);
    EXPECT_EQ(applied, 1);
    // A patch whose only context is the padding must not leave padding bytes in the text.
    std::string out = patched(a, "x", "prefix " + a, &applied);
    EXPECT_EQ(out.find_first_of("\x01\x02\x03\x04"), std::string::npos);
    if (!applied) {
        EXPECT_EQ(out, "prefix " + a);
    }
}

TEST(DmpPatch, WideMarginsStillSplitLongPatches)
{
    // A margin of half the pattern size or more left no room for a change in
    // a split piece (the split never ended).
    const std::string a(52, 'a'), b = a + std::string(57, 'b');
    for (int margin : {15, 16, 31, 40}) {
        Options o = options();
        o->patch_margin = margin;
        unsigned char applied = 0;
        EXPECT_EQ(patched(a, b, a, &applied, o.get()), b) << margin;
        EXPECT_EQ(applied, 1) << margin;
    }
}

TEST(DmpPatch, NoMarginStillAppliesWhereTheTextIsEmpty)
{
    // Without a margin a patch's source text may be empty, and the text it
    // lands in may be empty too: an empty note, or one that a long deletion
    // split off before it emptied.
    const struct {
        std::string a, b;
    } cases[] = {{"", "x"}, {std::string(66, 'a'), "xy"}, {"abc", ""}, {"ab", "abc"}};
    Options o = options();
    o->patch_margin = 0;
    for (const auto &c : cases) {
        unsigned char applied = 0;
        EXPECT_EQ(patched(c.a, c.b, c.a, &applied, o.get()), c.b) << c.a;
        EXPECT_EQ(applied, 1) << c.a;
    }
}

TEST(DmpPatch, RandomPatchesRebuildTheTarget)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 500; round++) {
        std::string a = random_utf8(rng, 120);
        std::string b = round % 3 ? mutate_utf8(rng, a) : random_utf8(rng, 120);
        unsigned char applied = 0;
        ASSERT_EQ(patched(a, b, a, &applied), b) << "round " << round;
        ASSERT_EQ(applied, 1) << "round " << round;
    }
}

TEST(DmpMatch, ScoresAndThreshold)
{
    Options o = options();
    EXPECT_EQ(match("abcdef", "abcdef", 3, o.get()), 0);
    EXPECT_EQ(match("abcdef", "de", 3, o.get()), 3);
    EXPECT_EQ(match("abcdefghijk", "fgh", 5, o.get()), 5);
    EXPECT_EQ(match("abcdefghijk", "fgh", 0, o.get()), 5);
    EXPECT_EQ(match("abcdefghijk", "efxhi", 0, o.get()), 4);
    EXPECT_EQ(match("abcdefghijk", "bxy", 1, o.get()), -1);
    EXPECT_DOUBLE_EQ(bitap_score(1, 10, 10, 10, 1000), 0.1);
    EXPECT_DOUBLE_EQ(bitap_score(0, 12, 10, 5, 0), 1.0);
    EXPECT_DOUBLE_EQ(bitap_score(2, 10, 10, 4, 0), 0.5);

    // Threshold 0.1: a 10-byte pattern one error away matches exactly at the
    // expected place (0.1 + 0/1000) and not one byte further (0.101).
    o->match_threshold = 0.1f;
    const std::string text = "xxxxxxxxxxabcdeXghijxxxxxxxxxx";
    EXPECT_EQ(match(text, "abcdefghij", 10, o.get()), 10);
    EXPECT_EQ(match(text, "abcdefghij", 9, o.get()), -1);
    EXPECT_EQ(match(text, "abcdefghij", 11, o.get()), -1);
}

TEST(DmpMatch, BitapSearches)
{
    const char *text = "abcXabcYabc";
    EXPECT_EQ(bitap_find_string(text, "abc"), text);
    EXPECT_EQ(bitap_find_string(text, "cY"), text + 6);
    EXPECT_EQ(bitap_find_string(text, ""), text);
    EXPECT_EQ(bitap_find_string(text, "zz"), nullptr);
    EXPECT_EQ(bitap_find_last_string(text, "abc"), text + 8);
    EXPECT_EQ(bitap_find_last_string(text, "X"), text + 3);
    EXPECT_EQ(bitap_find_fuzzy_string(text, "aXc", 1), text);
    // A forward hit is found at its end; its start is counted back by the pattern length.
    const char *z = "zzzabdzz";
    EXPECT_EQ(bitap_find_fuzzy_string(z, "abc", 1), z + 2);
    EXPECT_EQ(bitap_find_fuzzy_last_string(text, "aXc", 1), text + 8);
    EXPECT_EQ(bitap_find_fuzzy_last_string(text, "", 1), text + strlen(text));
    EXPECT_EQ(bitap_find_fuzzy_string("qqqq", "abc", 1), nullptr);
    // Every error level starts from the empty prefix alone: before the first
    // byte no pattern byte counts as skipped, so a match cannot begin with a
    // missing pattern byte at the start of the searched text.
    EXPECT_EQ(bitap_find_fuzzy_string("bcz", "abc", 1), nullptr);
    EXPECT_EQ(bitap_find_fuzzy_last_string("zab", "abc", 1), nullptr);
    const char *sub = "zbcz";
    EXPECT_EQ(bitap_find_fuzzy_string(sub, "abc", 1), sub) << "one byte in, a substitution";
}

TEST(DmpMatch, Diagnostics)
{
    CaptureStderr();
    EXPECT_EQ(dmp_find_match("abc", 3, nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(GetCapturedStderr(), "Invalid match request.\n");

    CaptureStderr();
    EXPECT_EQ(dmp_find_match("", 0, "a", 1, 0, nullptr), -1);
    EXPECT_EQ(GetCapturedStderr(), "Empty text for match.\n");

    const std::string pattern(32, 'p');
    CaptureStderr();
    EXPECT_EQ(bitap_find_string("text", pattern.c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "bitap search pattern > 31 characters.\n");

    // Only the exact search works for a long pattern; the bitap scans refuse.
    const std::string text = "0123" + pattern + "4567";
    CaptureStderr();
    const char *hit = bitap_match_near_string(text.c_str(), pattern.c_str(), 2, 1000, nullptr);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(hit, text.c_str() + 4);
    EXPECT_EQ(err.rfind("bitap search pattern > 31 characters.\n", 0), 0u);
}

TEST(DmpPatch, CompactKeepsOnlyTheChanges)
{
    // Leading context is cut to 15 bytes and the interior equality splits the patch.
    const std::string digits = "0123456789012345678901234567890123456789";
    const std::string before = digits + " one two three four";
    const std::string after = digits + " one 2 three 4";
    dmp_patch *p = dmp_patch_new();
    p->diffs = dmp_diff_texts(before.c_str(), after.c_str());
    p->length1 = before.size();
    p->length2 = after.size();
    p = dmp_patch_list_compact(p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(items_of(p->diffs), (std::vector<DiffItem>{{DMP_DIFF_EQUAL, "0123456789 one "},
                                                         {DMP_DIFF_DELETE, "two"},
                                                         {DMP_DIFF_INSERT, "2"}}));
    EXPECT_EQ(p->start1, 30u);
    EXPECT_EQ(p->start2, 30u);
    EXPECT_EQ(p->length1, 18u);
    EXPECT_EQ(p->length2, 16u);
    ASSERT_NE(p->next, nullptr);
    const dmp_patch *q = p->next;
    EXPECT_EQ(items_of(q->diffs),
              (std::vector<DiffItem>{{DMP_DIFF_DELETE, "four"}, {DMP_DIFF_INSERT, "4"}}));
    EXPECT_EQ(q->start1, 53u);
    EXPECT_EQ(q->start2, 53u);
    EXPECT_EQ(q->length1, 4u);
    EXPECT_EQ(q->length2, 1u);
    EXPECT_EQ(q->next, nullptr);
    dmp_patch_list_free(p);
}

TEST(DmpPatch, CompactKeepsTheSourceOffsetOfTheFirstPiece)
{
    // start1 and start2 each move forward by the context cut; the pieces split
    // off at an interior equality start alike at the destination position.
    dmp_patch *p = dmp_patch_new();
    p->diffs = list_of({{DMP_DIFF_EQUAL, "AAAAAAAAAAAAAAAAAAAA"},
                        {DMP_DIFF_DELETE, "x"},
                        {DMP_DIFF_INSERT, "y"},
                        {DMP_DIFF_EQUAL, "mid"},
                        {DMP_DIFF_DELETE, "z"},
                        {DMP_DIFF_INSERT, "w"}});
    p->start1 = 10;
    p->start2 = 20;
    p->length1 = p->length2 = 25;
    p = dmp_patch_list_compact(p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->start1, 15u);
    EXPECT_EQ(p->start2, 25u);
    EXPECT_EQ(p->length1, 16u);
    EXPECT_EQ(p->length2, 16u);
    ASSERT_NE(p->next, nullptr);
    EXPECT_EQ(p->next->start1, 44u);
    EXPECT_EQ(p->next->start2, 44u);
    EXPECT_EQ(p->next->length1, 1u);
    EXPECT_EQ(p->next->length2, 1u);
    dmp_patch_list_free(p);
}

TEST(DmpPatch, PrintShowsEachDiffAtItsSourcePosition)
{
    dmp_patch *p = dmp_patch_new();
    p->diffs = list_of({{DMP_DIFF_EQUAL, "ab"},
                        {DMP_DIFF_DELETE, "c"},
                        {DMP_DIFF_INSERT, "XY"},
                        {DMP_DIFF_EQUAL, "de"}});
    p->start1 = 3;
    p->start2 = 7;
    p->length1 = 5;
    p->length2 = 6;
    CaptureStderr();
    dmp_patch_list_print(p);
    EXPECT_EQ(GetCapturedStderr(), "\npatch 3:5 -> 7:6\nEquality 3:2\nDelete 'c' at 5\n"
                                   "Insert 'XY' at 6\nEquality 6:2\n");
    dmp_patch_list_free(p);
}

TEST(DmpPatch, CompactKeepsContextOnlyForTheFirstPatch)
{
    // The first patch changes nothing; the second still loses its whole
    // leading equality.
    dmp_patch *p = dmp_patch_new();
    p->diffs = dmp_diff_new(DMP_DIFF_EQUAL, "same");
    p->length1 = p->length2 = 4;
    dmp_patch *q = dmp_patch_new();
    q->diffs = list_of({{DMP_DIFF_EQUAL, "0123456789"}, {DMP_DIFF_INSERT, "x"}});
    q->start1 = q->start2 = 10;
    q->length1 = 10;
    q->length2 = 11;
    p->next = q;
    p = dmp_patch_list_compact(p);
    ASSERT_NE(p, nullptr);
    const dmp_patch *changed = p->diffs && p->diffs->op == DMP_DIFF_EQUAL ? p->next : p;
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(items_of(changed->diffs), (std::vector<DiffItem>{{DMP_DIFF_INSERT, "x"}}));
    EXPECT_EQ(changed->start1, 20u);
    EXPECT_EQ(changed->start2, 20u);
    EXPECT_EQ(changed->length1, 0u);
    EXPECT_EQ(changed->length2, 1u);
    dmp_patch_list_free(p);
}
