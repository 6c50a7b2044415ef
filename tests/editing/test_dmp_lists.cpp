// Editing single diffs, the diff lists of patches, and copies of patches.
#include "dmp_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr int D = DMP_DIFF_DELETE, E = DMP_DIFF_EQUAL, I = DMP_DIFF_INSERT;

using Edit = void (*)(dmp_diff *);

// Runs one edit on a fresh equality diff holding text and returns the resulting text; the string
// is copied out before the list is freed, so the result does not point into freed memory.
std::string edited(const char *text, Edit edit)
{
    dmp_diff *d = dmp_diff_new(E, text);
    edit(d);
    std::string out = d->text;
    dmp_diff_list_free(d);
    return out;
}

// Builds a single patch node from diff items and the given offsets and lengths; the numbers are
// stored as passed and are not derived from the diffs, so each test must keep them consistent
// itself.
dmp_patch *patch_of(const std::vector<DiffItem> &items, uint64_t start1, uint64_t start2,
                    uint64_t length1, uint64_t length2)
{
    dmp_patch *p = dmp_patch_new();
    p->diffs = list_of(items);
    p->start1 = start1;
    p->start2 = start2;
    p->length1 = length1;
    p->length2 = length2;
    return p;
}

} // namespace

// The length argument caps how many source bytes are used, so "abX" with 2 prepends only "ab".
// Drop counts beyond the text's length empty it (9 on "abcd" gives ""), and a count of zero leaves
// it whole.
TEST(DmpLists, ByteEditsOfOneDiff)
{
    struct Case {
        const char *text;
        Edit edit;
        const char *expected;
    } cases[] = {
        {"cd", [](dmp_diff *d) { dmp_diff_prepend_bytes(d, "abX", 2); }, "abcd"},
        {"cd", [](dmp_diff *d) { dmp_diff_append_bytes(d, "efX", 2); }, "cdef"},
        {"", [](dmp_diff *d) { dmp_diff_append_bytes(d, "\xC3\xA9", 2); }, "\xC3\xA9"},
        {"abcd", [](dmp_diff *d) { dmp_diff_drop_leading(d, 1); }, "bcd"},
        {"abcd", [](dmp_diff *d) { dmp_diff_drop_leading(d, 9); }, ""},
        {"abcd", [](dmp_diff *d) { dmp_diff_drop_trailing(d, 3); }, "a"},
        {"abcd", [](dmp_diff *d) { dmp_diff_drop_trailing(d, 9); }, ""},
        {"abcd", [](dmp_diff *d) { dmp_diff_drop_trailing(d, 0); }, "abcd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edited(c.text, c.edit), c.expected) << c.text;

    // Without a diff or bytes nothing happens.
    dmp_diff_prepend_bytes(nullptr, "a", 1);
    dmp_diff_append_bytes(nullptr, "a", 1);
    dmp_diff_drop_leading(nullptr, 1);
    dmp_diff_drop_trailing(nullptr, 1);
    // A null byte pointer with a nonzero length must leave "ab" as it was.
    EXPECT_EQ(edited("ab", [](dmp_diff *d) { dmp_diff_append_bytes(d, nullptr, 3); }), "ab");
}

// The expected length runs from the last lead byte to the end. "a\xE2\x82" gives 2 because only
// two bytes of the three-byte character are present, and two continuation bytes with no lead byte
// count as 2.
TEST(DmpLists, TrailingCharacterLength)
{
    struct Case {
        const char *text;
        size_t length;
    } cases[] = {
        {"abc", 1},
        {"a\xC3\xA9", 2},
        {"\xE2\x82\xAC", 3},
        {"x\xF0\x9F\x98\x80", 4},
        // A partial character counts as far as it goes.
        {"a\xC3", 1},
        {"a\xE2\x82", 2},
        {"\xA9\xA9", 2},
        {"", 0},
    };
    for (const Case &c : cases) {
        dmp_diff *d = dmp_diff_new(I, c.text);
        // PrintToString escapes the bytes, so a failure on non-ASCII input stays readable.
        EXPECT_EQ(dmp_diff_trailing_char_length(d), c.length) << testing::PrintToString(c.text);
        dmp_diff_list_free(d);
    }
    EXPECT_EQ(dmp_diff_trailing_char_length(nullptr), 0u);
}

// Prepended lists keep their own order in front of the existing diffs, and appended ones follow
// the last diff. append_diff_copy stores a copy, so the caller still owns and frees loose.
TEST(DmpLists, PatchDiffListEdits)
{
    dmp_patch *p = patch_of({{E, "b"}}, 0, 0, 1, 1);
    dmp_patch_prepend_diffs(p, list_of({{E, "x"}, {D, "a"}}));
    dmp_patch_append_diffs(p, list_of({{I, "c"}}));
    dmp_diff *loose = dmp_diff_new(I, "d");
    dmp_patch_append_diff_copy(p, loose);
    loose->text[0] = 'z'; // the patch holds its own copy
    dmp_diff_list_free(loose);
    EXPECT_EQ(items_of(p->diffs),
              (std::vector<DiffItem>{{E, "x"}, {D, "a"}, {E, "b"}, {I, "c"}, {I, "d"}}));
    EXPECT_EQ(dmp_patch_last_diff(p)->text, std::string("d"));

    dmp_patch_drop_first_diff(p);
    dmp_patch_drop_first_diff(p);
    EXPECT_EQ(items_of(p->diffs), (std::vector<DiffItem>{{E, "b"}, {I, "c"}, {I, "d"}}));
    // Only three diffs remain, so the fourth drop also checks dropping from an empty list.
    for (int i = 0; i < 4; i++)
        dmp_patch_drop_first_diff(p); // past the last diff: nothing left to drop
    EXPECT_EQ(p->diffs, nullptr);
    // Null lists or diffs add nothing to an empty patch.
    dmp_patch_prepend_diffs(p, nullptr);
    dmp_patch_append_diff_copy(p, nullptr);
    EXPECT_EQ(p->diffs, nullptr);
    // loose is reused here; the patch keeps its own copy, so freeing loose right after is correct.
    dmp_patch_append_diff_copy(p, loose = dmp_diff_new(D, "q"));
    dmp_diff_list_free(loose);
    EXPECT_EQ(items_of(p->diffs), (std::vector<DiffItem>{{D, "q"}}));
    dmp_patch_list_free(p);

    // Each call also accepts a null patch.
    dmp_patch_prepend_diffs(nullptr, nullptr);
    dmp_patch_append_diff_copy(nullptr, nullptr);
    dmp_patch_drop_first_diff(nullptr);
}

// The call returns the list head: a new head when starting from null, otherwise the same head it
// was given. The source list is left unchanged and must be freed separately.
TEST(DmpLists, AppendCopiesOfADiffList)
{
    const std::vector<DiffItem> from = {{E, "a"}, {D, "b"}, {I, "c"}};
    dmp_diff *source = list_of(from);
    // Onto nothing: a new list of copies.
    dmp_diff *list = dmp_diff_list_append_copies(nullptr, source);
    EXPECT_EQ(items_of(list), from);
    EXPECT_NE(list, source);
    // Distinct text pointers show that the text buffers themselves were copied.
    EXPECT_NE(list->text, source->text);
    // Onto a list: the copies follow its last diff.
    list = dmp_diff_list_append_copies(list, source);
    std::vector<DiffItem> twice = from;
    twice.insert(twice.end(), from.begin(), from.end());
    EXPECT_EQ(items_of(list), twice);
    // Appending a null source returns the same head and leaves the list as it was.
    EXPECT_EQ(dmp_diff_list_append_copies(list, nullptr), list);
    EXPECT_EQ(items_of(list), twice);
    dmp_diff_list_free(list);
    EXPECT_EQ(items_of(source), from);
    dmp_diff_list_free(source);
}

// dmp_patch_copy copies one node with next set to null, while dmp_patch_list_copy copies the whole
// chain. Both duplicate the diff texts and all four offsets and lengths.
TEST(DmpLists, PatchCopiesAreDeep)
{
    dmp_patch *first = patch_of({{E, "ab"}, {D, "c"}, {E, "de"}}, 3, 5, 5, 4);
    first->next = patch_of({{I, "x"}}, 9, 8, 0, 1);

    dmp_patch *one = dmp_patch_copy(first);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->next, nullptr); // the node alone, not the rest of the list
    EXPECT_EQ(items_of(one->diffs), items_of(first->diffs));
    EXPECT_EQ(one->start1, 3u);
    EXPECT_EQ(one->start2, 5u);
    EXPECT_EQ(one->length1, 5u);
    EXPECT_EQ(one->length2, 4u);
    // Different text pointers show that the diff text is not shared with the original.
    EXPECT_NE(one->diffs->text, first->diffs->text);

    dmp_patch *all = dmp_patch_list_copy(first);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all->next, nullptr);
    EXPECT_EQ(all->next->next, nullptr);
    EXPECT_EQ(items_of(all->next->diffs), (std::vector<DiffItem>{{I, "x"}}));
    EXPECT_EQ(all->next->start1, 9u);
    EXPECT_EQ(all->next->start2, 8u);
    EXPECT_EQ(all->next->length1, 0u);
    EXPECT_EQ(all->next->length2, 1u);

    // Changing the original leaves the copies as they were.
    first->diffs->text[0] = 'Z';
    first->next->start2 = 0;
    EXPECT_EQ(std::string(one->diffs->text), "ab");
    EXPECT_EQ(std::string(all->diffs->text), "ab");
    EXPECT_EQ(all->next->start2, 8u);

    dmp_patch_list_free(one);
    dmp_patch_list_free(all);
    dmp_patch_list_free(first);
    // A null input gives a null copy for both functions.
    EXPECT_EQ(dmp_patch_copy(nullptr), nullptr);
    EXPECT_EQ(dmp_patch_list_copy(nullptr), nullptr);
}
