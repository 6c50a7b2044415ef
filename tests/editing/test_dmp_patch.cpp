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

// A note saved, changed on disk and edited meanwhile: the patches from the
// saved text to the one on disk, applied to the edited one with the given
// match threshold, all apply and give expected.
struct Merge {
    std::string saved, on_disk, edited, expected;
    float threshold;
};

void expect_merged(const Merge &m)
{
    Options o = options();
    o->match_threshold = m.threshold;
    unsigned char applied = 0;
    EXPECT_EQ(patched(m.saved, m.on_disk, m.edited, &applied, o.get()), m.expected) << m.edited;
    EXPECT_EQ(applied, 1) << m.edited;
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

TEST(DmpPatch, DriftAddsUpOverThePatches)
{
    // A line typed at the top moves every place: the third patch must land
    // on the second of the equal lines, not the first.
    const std::string saved = "Title line.\nApples are red.\nCherries are dark.\n"
                              "Dates are sweet.\nDates are sweet.\nDates are sweet.\nEnd.\n";
    const std::string on_disk = "Title line.\nApples are RED.\nCherries are DARK.\n"
                                "Dates are sweet.\nDates are SOUR.\nDates are sweet.\nEnd.\n";
    const std::string top = "A line typed at the top in the editor.\n";
    for (float threshold : {0.1f, 0.5f})
        expect_merged({saved, on_disk, top + saved, top + on_disk, threshold});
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
    // Located loosely, a patch that brings whole characters of every lead
    // byte class (C3, E0, E2, F0) is applied.
    for (const char *inserted : {"\xC3\xA9", "\xE0\xA4\x84", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        applied = 0;
        EXPECT_EQ(patched("abc", std::string("ab") + inserted + "c", "zzabc", &applied),
                  std::string("zzab") + inserted + "c")
            << testing::PrintToString(inserted);
        EXPECT_EQ(applied, 1);
    }
}

TEST(DmpPatch, ApplyKeepsAChangeBesideAChangedCharacter)
{
    // The file on disk gained or lost a character; the editor changed the one
    // beside it. Both changes are kept, as they are for text of single bytes,
    // also where the two characters share more than their lead byte.
    const Merge merges[] = {
        {"ありがとう", "ありとう", "ありがどう", "ありどう", 0.1f},
        {"ありがとう", "ありとう", "ありがエう", "ありエう", 0.1f},
        {"ありとう。", "ありがとう。", "ありエう。", "ありがエう。", 0.5f},
        {"Byla to zpráva.", "Byla to zpréáva.", "Byla to zpršva.", "Byla to zpréšva.", 0.5f},
        {"xéày", "xày", "xéĠy", "xĠy", 0.5f},
    };
    for (const Merge &m : merges)
        expect_merged(m);
}

TEST(DmpPatch, ApplyKeepsTextPutRightBehindADeletion)
{
    // The file on disk lost a span; the editor put text right behind it, or
    // replaced what it held. The editor's text stays.
    const Merge merges[] = {
        {"Keep this. Remove this sentence. Keep that.", "Keep this. Keep that.",
         "Keep this. Remove this sentence. X Keep that.", "Keep this. X Keep that.", 0.1f},
        {"abcdefgh", "abcdfgh", "abcdeXfgh", "abcdXfgh", 0.5f},
        {"abcdefgh", "abcdgh", "abcdefXgh", "abcdXgh", 0.5f},
        {"abcdefgh", "abcdfgh", "abcdEfgh", "abcdEfgh", 0.5f},
        // Text put in front of the span stays as well.
        {"abcdefgh", "abcdfgh", "abcdXefgh", "abcdXfgh", 0.5f},
        // The file on disk also gained text before the span; the editor's
        // text lies a little behind it, and the span still goes.
        {"bcbdaaa", "XXbcdaaa", "bcbdYaaa", "XXbcdYaaa", 0.5f},
        {"accb aaacc", "XXacc aaacc", "accb Yaaacc", "XXacc Yaaacc", 0.5f},
        {" bcaaac a cca", " bcaXWaac a ca", " bcaaac a ccaZ", " bcaXWaac a caZ", 0.5f},
    };
    for (const Merge &m : merges)
        expect_merged(m);
}

TEST(DmpPatch, LaterEditsOfAPatchLandAtTheirPlaces)
{
    // One patch holds edits that change the length before its later edits,
    // and the editor changed the text between them: each later edit still
    // lands on the bytes it was made for.
    const Merge merges[] = {
        {"The abcdefghijk end.", "The abcdXYefhijk end.", "The abcdefghZijk end.",
         "The abcdXYefhZijk end.", 0.5f},
        {"The abcdXYefhijk end.", "The abcdefghijk end.", "The abcdXYeZfhijk end.",
         "The abcdeZfghijk end.", 0.5f},
        {"one two three four", "one 2 three 4", "one two thre four", "one 2 thre 4", 0.5f},
        // Found loosely in a text of one byte: the insertion goes behind
        // what is left of the place, before the padding.
        {"aaaacb", "acbb", "a", "b", 0.5f},
    };
    for (const Merge &m : merges)
        expect_merged(m);
}

TEST(DmpPatch, ARefusedPatchStillMovesTheNextOnesPlace)
{
    // The file on disk lost a paragraph and changed a line after it; the
    // editor grew the paragraph so much that its deletion is refused. The
    // line's change still lands on the line, not on the copy of it typed
    // where the line would stand had the paragraph gone.
    const std::string saved = "Intro <A paragraph the file on disk no longer has, seventy bytes "
                              "long or so..> Below it, a setting line that reads key=1; end.";
    const std::string on_disk = "Intro <> Below it, a setting line that reads key=2; end.";
    const std::string edited = "Intro <A paragraph the file on disk (it said key=1; end of story, "
                               "so to speak.) no longer has, seventy bytes long or so..> Below "
                               "it, a setting line that reads key=1; end.";
    std::string expected = edited;
    expected.replace(expected.rfind("key=1"), 5, "key=2");
    for (float threshold : {0.1f, 0.5f}) {
        Options o = options();
        o->match_threshold = threshold;
        unsigned char applied = 1;
        EXPECT_EQ(patched(saved, on_disk, edited, &applied, o.get()), expected) << threshold;
        EXPECT_EQ(applied, 0) << threshold;
    }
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
    // An even pattern size: a margin of exactly half of it leaves no room either.
    Options o = options();
    o->max_pattern_bits = 8;
    unsigned char applied = 0;
    EXPECT_EQ(patched("abcdefghij", "abcXefghij", "abcdefghij", &applied, o.get()), "abcXefghij");
    EXPECT_EQ(applied, 1);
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

namespace
{

constexpr int D = DMP_DIFF_DELETE, E = DMP_DIFF_EQUAL, I = DMP_DIFF_INSERT;

struct PatchItem {
    std::vector<DiffItem> diffs;
    uint64_t start1, start2, length1, length2;
    bool operator==(const PatchItem &o) const
    {
        return diffs == o.diffs && start1 == o.start1 && start2 == o.start2 &&
               length1 == o.length1 && length2 == o.length2;
    }
};

void PrintTo(const PatchItem &p, std::ostream *os)
{
    *os << "@@ " << p.start1 << "," << p.length1 << " -> " << p.start2 << "," << p.length2 << " @@";
    for (const DiffItem &d : p.diffs)
        *os << " "
            << "?-=+"[d.op] << testing::PrintToString(d.text);
}

std::vector<PatchItem> patches_of(const dmp_patch *list)
{
    std::vector<PatchItem> out;
    for (const dmp_patch *p = list; p; p = p->next)
        out.push_back({items_of(p->diffs), p->start1, p->start2, p->length1, p->length2});
    return out;
}

dmp_patch *patch_list_of(const std::vector<PatchItem> &items)
{
    dmp_patch *head = nullptr, **tail = &head;
    for (const PatchItem &item : items) {
        dmp_patch *p = dmp_patch_new();
        p->diffs = list_of(item.diffs);
        p->start1 = item.start1;
        p->start2 = item.start2;
        p->length1 = item.length1;
        p->length2 = item.length2;
        *tail = p;
        tail = &p->next;
    }
    return head;
}

} // namespace

TEST(DmpPatch, MakeFromDiffs)
{
    // A short equality stays inside a patch; a long one closes it, and the
    // next patch starts in the text that the first one leaves. The last
    // equality is context only as far as the margin reaches.
    const std::vector<DiffItem> diffs = {{E, "abcdefgh"},       {D, "X"}, {E, "ijkl"},  {I, "YY"},
                                         {E, "mnopqrstuvwxyz"}, {D, "Z"}, {E, "012345"}};
    const std::string text1 = "abcdefghXijklmnopqrstuvwxyzZ012345";
    const std::vector<PatchItem> expected = {
        {{{E, "efgh"}, {D, "X"}, {E, "ijkl"}, {I, "YY"}, {E, "mnop"}}, 4, 4, 13, 14},
        {{{E, "wxyz"}, {D, "Z"}, {E, "0123"}}, 24, 24, 9, 8},
    };
    dmp_diff *list = list_of(diffs);
    dmp_patch *from_text = dmp_patch_make_from_text_and_diffs(text1.c_str(), list, nullptr);
    dmp_patch *from_diffs = dmp_patch_make_from_diffs(list, nullptr);
    EXPECT_EQ(patches_of(from_text), expected);
    EXPECT_EQ(patches_of(from_diffs), expected);
    unsigned char applied = 0;
    EXPECT_EQ(take(dmp_apply_patches(from_text, text1.c_str(), &applied, nullptr)),
              "abcdefghijklYYmnopqrstuvwxyz012345");
    EXPECT_EQ(applied, 1);
    dmp_patch_list_free(from_text);
    dmp_patch_list_free(from_diffs);

    // With a margin of 8 the fourteen-byte equality no longer closes the
    // patch: one patch, with the whole text as context.
    Options o = options();
    o->patch_margin = 8;
    from_diffs = dmp_patch_make_from_diffs(list, o.get());
    std::vector<DiffItem> all = diffs;
    EXPECT_EQ(patches_of(from_diffs), (std::vector<PatchItem>{{all, 0, 0, 34, 34}}));
    dmp_patch_list_free(from_diffs);
    dmp_diff_list_free(list);

    // No diffs: one empty patch.
    dmp_patch *none = dmp_patch_make_from_diffs(nullptr, nullptr);
    EXPECT_EQ(patches_of(none), (std::vector<PatchItem>{{{}, 0, 0, 0, 0}}));
    dmp_patch_list_free(none);
    EXPECT_EQ(dmp_patch_make_from_text_and_diffs(nullptr, nullptr, nullptr), nullptr);

    // Diffs that do not fit the text they are given still give patches.
    list = list_of({{E, "abcdef"}, {D, "x"}, {I, "y"}});
    dmp_patch *unfit = dmp_patch_make_from_text_and_diffs("", list, nullptr);
    EXPECT_NE(unfit, nullptr);
    dmp_patch_list_free(unfit);
    dmp_diff_list_free(list);
}

TEST(DmpPatch, AddContext)
{
    const std::string fox = "The quick brown fox jumps over the lazy dog.";
    const std::string shorter = "The quick brown fox jumps.";
    const PatchItem jump = {{{D, "jump"}, {I, "somersault"}}, 20, 20, 4, 10};
    const PatchItem the = {{{D, "e"}, {I, "at"}}, 2, 2, 1, 2};
    struct Case {
        PatchItem patch;
        const std::string &text;
        int margin;
        PatchItem expected;
    } cases[] = {
        {jump,
         fox,
         4,
         {{{E, "fox "}, {D, "jump"}, {I, "somersault"}, {E, "s ov"}}, 16, 16, 12, 18}},
        // Fewer bytes at the text's end or start.
        {jump,
         shorter,
         4,
         {{{E, "fox "}, {D, "jump"}, {I, "somersault"}, {E, "s."}}, 16, 16, 10, 16}},
        {the, shorter, 4, {{{E, "Th"}, {D, "e"}, {I, "at"}, {E, " qui"}}, 0, 0, 7, 8}},
        {jump, fox, 2, {{{E, "x "}, {D, "jump"}, {I, "somersault"}, {E, "s "}}, 18, 18, 8, 14}},
    };
    for (const Case &c : cases) {
        Options o = options();
        o->patch_margin = c.margin;
        dmp_patch *p = patch_list_of({c.patch});
        dmp_patch_add_context(p, c.text.c_str(), o.get());
        EXPECT_EQ(patches_of(p), std::vector<PatchItem>{c.expected}) << c.text;
        dmp_patch_list_free(p);
    }
    // An empty text gives no context.
    dmp_patch *p = patch_list_of({jump});
    dmp_patch_add_context(p, "", nullptr);
    EXPECT_EQ(patches_of(p), std::vector<PatchItem>{jump});
    dmp_patch_add_context(p, nullptr, nullptr);
    EXPECT_EQ(patches_of(p), std::vector<PatchItem>{jump});
    dmp_patch_list_free(p);
    dmp_patch_add_context(nullptr, "text", nullptr);
}

TEST(DmpPatch, SplitMaxCutsLongSources)
{
    const std::string x70(70, 'x'), x23(23, 'x');
    struct Case {
        std::vector<PatchItem> in, expected;
    } cases[] = {
        // The deletion follows an insertion: it is cut into pieces, each
        // with the previous piece's last destination bytes in front and the
        // next source bytes behind.
        {{{{{E, "abcd"}, {I, "Y"}, {D, x70}, {E, "efgh"}}, 0, 0, 78, 9}},
         {{{{E, "abcd"}, {I, "Y"}, {D, x23}, {E, "xxxx"}}, 0, 0, 31, 9},
          {{{E, "bcdY"}, {D, x23}, {E, "xxxx"}}, 23, 1, 31, 8},
          {{{E, "bcdY"}, {D, x23}, {E, "xefg"}}, 46, 1, 31, 8},
          {{{E, "bcdY"}, {D, "x"}, {E, "efgh"}}, 69, 1, 9, 8}}},
        // A piece that opens with an insertion has no context to stand on:
        // the deletion after it is cut too.
        {{{{{I, "Y"}, {D, x70}, {E, "efgh"}}, 0, 0, 74, 5}},
         {{{{I, "Y"}, {D, std::string(27, 'x')}, {E, "xxxx"}}, 0, 0, 31, 5},
          {{{E, "Y"}, {D, std::string(26, 'x')}, {E, "xxxx"}}, 26, 0, 31, 5},
          {{{E, "Y"}, {D, std::string(17, 'x')}, {E, "efgh"}}, 52, 0, 22, 5}}},
        // After the leading context alone, a deletion of more than 62 bytes
        // stays whole; the piece after it changes nothing and is dropped.
        {{{{{E, "abcd"}, {D, x70}, {E, "efgh"}}, 0, 0, 78, 8}},
         {{{{E, "abcd"}, {D, x70}, {E, "efgh"}}, 0, 0, 78, 8}}},
        // Patches within the pattern size pass unchanged.
        {{{{{E, "ab"}, {I, "c"}}, 5, 5, 2, 3}, {{{D, "q"}}, 9, 10, 1, 0}},
         {{{{E, "ab"}, {I, "c"}}, 5, 5, 2, 3}, {{{D, "q"}}, 9, 10, 1, 0}}},
    };
    for (const Case &c : cases) {
        dmp_patch *list = dmp_patch_split_max(patch_list_of(c.in), nullptr);
        EXPECT_EQ(patches_of(list), c.expected);
        dmp_patch_list_free(list);
    }
}

TEST(DmpPatch, AddPadding)
{
    const std::string pad = "\x01\x02\x03\x04";
    struct Case {
        std::vector<PatchItem> in, expected;
    } cases[] = {
        // Both ends without context: the whole padding.
        {{{{{I, "test"}}, 0, 0, 0, 4}}, {{{{E, pad}, {I, "test"}, {E, pad}}, 0, 0, 8, 12}}},
        // Short context: only the missing part.
        {{{{{E, "X"}, {I, "test"}, {E, "Y"}}, 0, 0, 2, 6}},
         {{{{E, "\x02\x03\x04X"}, {I, "test"}, {E, "Y\x01\x02\x03"}}, 1, 1, 8, 12}}},
        // Full context: the patch only moves.
        {{{{{E, "XXXX"}, {I, "test"}, {E, "YYYY"}}, 0, 0, 8, 12}},
         {{{{E, "XXXX"}, {I, "test"}, {E, "YYYY"}}, 4, 4, 8, 12}}},
        // The first patch is padded in front, the last one behind.
        {{{{{D, "a"}, {E, "bcde"}}, 0, 0, 5, 4}, {{{E, "wxyz"}, {I, "q"}}, 10, 9, 4, 5}},
         {{{{E, pad}, {D, "a"}, {E, "bcde"}}, 0, 0, 9, 8},
          {{{E, "wxyz"}, {I, "q"}, {E, pad}}, 14, 13, 8, 9}}},
        // A last patch with no diffs is padding alone.
        {{{{{D, "a"}, {E, "bcde"}}, 0, 0, 5, 4}, {{}, 7, 7, 0, 0}},
         {{{{E, pad}, {D, "a"}, {E, "bcde"}}, 0, 0, 9, 8}, {{{E, pad}}, 11, 11, 4, 4}}},
        // A patch with no diffs gets the padding once.
        {{{{}, 0, 0, 0, 0}}, {{{{E, pad}}, 0, 0, 4, 4}}},
    };
    for (const Case &c : cases) {
        dmp_patch *list = patch_list_of(c.in);
        EXPECT_EQ(take(dmp_patch_add_padding(list, nullptr)), pad);
        EXPECT_EQ(patches_of(list), c.expected);
        dmp_patch_list_free(list);
    }
    Options o = options();
    o->patch_margin = 2;
    dmp_patch *list = patch_list_of({{{{I, "test"}}, 0, 0, 0, 4}});
    EXPECT_EQ(take(dmp_patch_add_padding(list, o.get())), "\x01\x02");
    EXPECT_EQ(
        patches_of(list),
        (std::vector<PatchItem>{{{{E, "\x01\x02"}, {I, "test"}, {E, "\x01\x02"}}, 0, 0, 4, 8}}));
    dmp_patch_list_free(list);
    EXPECT_EQ(take(dmp_patch_add_padding(nullptr, nullptr)), pad);
}

TEST(DmpPatch, AnEmptyFirstPatchDoesNotStopTheOthers)
{
    // Only a list of one empty patch returns the text untouched.
    dmp_patch *list =
        patch_list_of({{{}, 0, 0, 0, 0}, {{{E, "ab"}, {I, "X"}, {E, "c"}}, 0, 0, 3, 4}});
    unsigned char applied = 0;
    EXPECT_EQ(take(dmp_apply_patches(list, "abc", &applied, nullptr)), "abXc");
    EXPECT_EQ(applied, 1);
    dmp_patch_list_free(list);
}

TEST(DmpPatch, AnEmptyDeletionRemovesNothing)
{
    // Made by hand, and found where the text gained a byte at its place.
    dmp_patch *list = patch_list_of({{{{E, "ab"}, {D, ""}, {E, "cd"}}, 0, 0, 4, 4}});
    unsigned char applied = 0;
    EXPECT_EQ(take(dmp_apply_patches(list, "abXcd", &applied, nullptr)), "abXcd");
    EXPECT_EQ(applied, 1);
    dmp_patch_list_free(list);
}

TEST(DmpPatch, OffsetsBeyondAnyTextAreNotFound)
{
    // Offsets and lengths of patches made elsewhere may be anything. A place
    // past what the arithmetic holds is not found; lengths it cannot hold
    // move no later patch.
    const PatchItem add_x = {{{E, "ab"}, {I, "X"}}, 0, 0, 2, 3};
    const PatchItem missing = {{{E, "nothing of this is here"}, {D, "q"}}, 0, 0, 0, 0};
    auto far = [](PatchItem p, uint64_t start, uint64_t length1, uint64_t length2) {
        p.start1 = p.start2 = start;
        p.length1 = length1;
        p.length2 = length2;
        return p;
    };
    const uint64_t half = UINT64_C(1) << 63;
    struct Case {
        std::vector<PatchItem> patches;
        const char *expected;
    } cases[] = {
        {{far(add_x, half, 2, 3)}, "ab"},
        // The first patch misses and moves the second one's place too far.
        {{far(missing, 0, 0, half), add_x}, "ab"},
        // The first patch misses and leaves the second one's place as it was.
        {{far(missing, 0, 0, UINT64_MAX), add_x}, "abX"},
    };
    for (const Case &c : cases) {
        dmp_patch *list = patch_list_of(c.patches);
        unsigned char applied = 1;
        EXPECT_EQ(take(dmp_apply_patches(list, "ab", &applied, nullptr)), c.expected)
            << testing::PrintToString(c.patches);
        EXPECT_EQ(applied, 0) << testing::PrintToString(c.patches);
        dmp_patch_list_free(list);
    }
}

TEST(DmpPatch, LooseMatchesThatReachThePaddingAreRefused)
{
    // Each patch lands so loosely in the short text that applying it would
    // eat into the padding in front of the text: the text stays as it was.
    const struct {
        const char *a, *b, *text;
    } cases[] = {{"a", "bbbabb", ""}, {"abbabaaaaa", "aaaa", "aba"}, {"cbcaaaca", "aaca", "bbc"}};
    for (const auto &c : cases) {
        unsigned char applied = 1;
        EXPECT_EQ(patched(c.a, c.b, c.text, &applied), c.text) << c.a << " -> " << c.b;
        EXPECT_EQ(applied, 0) << c.a << " -> " << c.b;
    }
}

TEST(DmpPatch, CompactAndPrintOnePatch)
{
    dmp_patch *p = patch_list_of(
        {{{{E, "0123456789ABCDEFGHIJ"}, {D, "x"}, {E, "mid"}, {I, "y"}}, 0, 0, 24, 24}});
    p = dmp_patch_compact(p);
    EXPECT_EQ(patches_of(p),
              (std::vector<PatchItem>{{{{E, "56789ABCDEFGHIJ"}, {D, "x"}}, 5, 5, 16, 15},
                                      {{{I, "y"}}, 23, 23, 0, 1}}));
    // Printing one patch leaves out the ones after it.
    CaptureStderr();
    dmp_patch_print(p);
    dmp_patch_print(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "\npatch 5:16 -> 5:15\nEquality 5:15\nDelete 'x' at 20\n");
    dmp_patch_list_free(p);
    EXPECT_EQ(dmp_patch_compact(nullptr), nullptr);
}

TEST(DmpPatch, LongPatchIsLocatedByBothEnds)
{
    // Deleting 70 bytes makes one patch of 78 source bytes: its first and
    // last 31 bytes are searched for separately.
    const std::string middle =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*";
    const std::string a = "head" + middle + "tail", b = "headtail";
    const std::string front = a.substr(0, 31), inner = a.substr(31, 16), back = a.substr(47);
    std::string near = inner;
    near[3] = '?';
    near[9] = '?';
    struct Case {
        std::string text, expected;
        unsigned char applied;
    } cases[] = {
        {front + near + back, b, 1},
        // Grown between its ends: the extent reaches to the end found.
        {front + inner + "12345" + back, b, 1},
        // The end is not found.
        {front + inner + std::string(31, '#'), front + inner + std::string(31, '#'), 0},
        // The end is found only before the start.
        {back + front, back + front, 0},
        // Both ends found, but the text between them differs too much.
        {front + std::string(200, '.') + back, front + std::string(200, '.') + back, 0},
        // The start is not found.
        {std::string(90, '.'), std::string(90, '.'), 0},
    };
    for (const Case &c : cases) {
        unsigned char applied = 2;
        EXPECT_EQ(patched(a, b, c.text, &applied), c.expected) << c.text;
        EXPECT_EQ(applied, c.applied) << c.text;
    }
    // However much the found text may differ, ends found out of order fail.
    Options o = options();
    o->delete_threshold = 1.0f;
    unsigned char applied = 2;
    EXPECT_EQ(patched(a, b, back + front, &applied, o.get()), back + front);
    EXPECT_EQ(applied, 0);
}

TEST(DmpPatch, ApplyLooselyKeepsWhatTheTextHeld)
{
    // Found away from its place, the patch applies; a text that held bytes of
    // no character (a stray lead or continuation byte, a character cut at the
    // end) keeps them. The refusal of cut characters is for texts that had
    // none to begin with.
    struct Case {
        std::string before, after;
    } cases[] = {
        {"zz\xFF", ""},           {"z\x80", ""}, {"zz", "\xE2"}, {"\xE2\x82\xAC", ""},
        {"\xF0\x9F\x98\x80", ""},
    };
    for (const Case &c : cases) {
        const std::string text = c.before + "abc" + c.after;
        unsigned char applied = 0;
        EXPECT_EQ(patched("abc", "abXc", text, &applied), c.before + "abXc" + c.after)
            << testing::PrintToString(text);
        EXPECT_EQ(applied, 1) << testing::PrintToString(text);
    }

    // No flag to set; no text to patch.
    unsigned char applied = 0;
    dmp_patch *p = dmp_make_patches("abc", "abXc", nullptr);
    EXPECT_EQ(take(dmp_apply_patches(p, "abc", nullptr, nullptr)), "abXc");
    EXPECT_EQ(dmp_apply_patches(p, nullptr, &applied, nullptr), nullptr);
    dmp_patch_list_free(p);
}

TEST(DmpMatch, NearSearchSteps)
{
    Options o = options();
    struct Case {
        std::string text, pattern;
        size_t expected;
        int64_t found;
    } cases[] = {
        // An exact match at the expected place wins at once.
        {"abcabc", "abc", 3, 3},
        // The backward scan finds one farther away than the forward search.
        {"abcXXabc", "abc", 4, 5},
        // The only match is too far away to score within the threshold.
        {std::string(600, 'z') + "abc", "abc", 0, -1},
        // A one-byte pattern has no error levels to try.
        {"abcdef", "x", 2, -1},
        // An empty pattern scores the text's start.
        {"abcdef", "", 3, 0},
        {"abcdefghijk", "fgh", 0, 5},
        {"abcdefghijk", "efxhi", 0, 4},
        {"abcdefghijk", "bxy", 1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dmp_bitap_offset(c.text.c_str(), c.text.size(), c.pattern.c_str(),
                                   c.pattern.size(), c.expected, o.get()),
                  c.found)
            << c.text << " / " << c.pattern;
        const char *hit = bitap_match_near(c.text.c_str(), c.pattern.c_str(), c.expected, 1000,
                                           c.text.size(), c.pattern.size(), o.get());
        EXPECT_EQ(hit ? hit - c.text.c_str() : -1, c.found) << c.text << " / " << c.pattern;
    }
    // The offset search scores distance by the options.
    o->match_distance = 1;
    EXPECT_EQ(dmp_bitap_offset("abcdefghijk", 11, "fgh", 3, 0, o.get()), -1);
    EXPECT_EQ(dmp_bitap_offset("abcdefghijk", 11, "fgh", 3, 5, o.get()), 5);
    EXPECT_EQ(dmp_bitap_offset(nullptr, 0, "a", 1, 0, nullptr), -1);
    EXPECT_EQ(dmp_bitap_offset("a", 1, nullptr, 0, 0, nullptr), -1);

    // Error levels stop one short of the pattern length: even a threshold
    // that accepts anything finds no one-byte pattern that is not there.
    o = options();
    o->match_threshold = 1.0f;
    EXPECT_EQ(dmp_bitap_offset("abcdef", 6, "x", 1, 2, o.get()), -1);

    // An empty pattern three bytes from the text's start scores 0.003.
    o = options();
    o->match_threshold = 0.001f;
    EXPECT_EQ(bitap_match_near_string("abcdef", "", 3, 1000, o.get()), nullptr);
    EXPECT_EQ(dmp_find_match("abcdef", 6, "", 0, 3, o.get()), 3);
}

TEST(DmpMatch, LongPatternIsRefusedAtEveryErrorLevel)
{
    // No exact match: the backward scan and the error levels 1 to 16 (16/32
    // is the last score within 0.5) each refuse the pattern.
    const std::string pattern(32, 'p'), text = "0123" + std::string(31, 'p') + "q4567";
    CaptureStderr();
    EXPECT_EQ(bitap_match_near_string(text.c_str(), pattern.c_str(), 4, 1000, nullptr), nullptr);
    const std::string err = GetCapturedStderr();
    const std::string refusal = "bitap search pattern > 31 characters.\n";
    size_t count = 0;
    for (size_t at = err.find(refusal); at != std::string::npos; at = err.find(refusal, at + 1))
        count++;
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(err.size(), 17 * refusal.size());
}

TEST(DmpMatch, FuzzyForwardHitNeverStartsBeforeTheText)
{
    // "ac" holds "abc" with its middle byte missing: the match ends one byte
    // short of the pattern length from the text's start.
    const char *text = "ac";
    EXPECT_EQ(bitap_find_fuzzy_string(text, "abc", 1), text);
    EXPECT_EQ(bitap_find_fuzzy(text, "abc", 1, 2, 3), text);
}
