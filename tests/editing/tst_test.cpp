/*
 * Exercises a ternary search tree keyed by NUL-terminated strings, with an untyped payload per
 * key. The tests cover insertion, exact and prefix lookup, listings by prefix or by
 * case-insensitive subsequence, longest-prefix and longest-suffix search, keys stored back to
 * front, deletion and freeing, and helpers that build reversed copies of text. A fixture inserts
 * seven words before each of its tests and frees the tree after it. The other tests build their
 * own trees from a null root, which the first insert fills in. Listings come back as
 * newline-separated strings and are compared through take.
 */
#include "editing/tst.h"
#include "tests/taken_string.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using test_support::take;

// Its address serves as a payload distinct from every word's; its value is never read.
int marker;

class TstTest : public ::testing::Test
{
  protected:
    // Each word is its own payload, so a lookup can be checked by comparing the payload with the
    // key. Apple and apple differ only in case, so the listings show how case is ordered and
    // matched.
    void SetUp() override
    {
        for (const char *w : {"apple", "app", "apply", "banana", "band", "Apple", "b"})
            ASSERT_NE(vx_tst_insert(&tree, w, (void *)w), nullptr);
    }
    // The payloads are string literals, so the plain free is used here rather than one that also
    // frees payloads.
    void TearDown() override { vx_tst_free(tree); }
    vx_tst_node *tree = nullptr;
};

TEST_F(TstTest, Listings)
{
    // An empty subsequence matches every word. Words are listed in byte order, so capitals come
    // first, and the listing has no trailing newline.
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "Apple\napp\napple\napply\nb\nbanana\nband");
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "app")), "app\napple\napply");
    // A prefix with no match, and the empty prefix, give the text (null) rather than an empty
    // listing.
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "zz")), "(null)");
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "")), "(null)");
    // Subsequence matching ignores case and needs the letters in order but not adjacent. For
    // example, a-p-l matches Apple, apple and apply, but not app, which has no l.
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "APL")), "Apple\napple\napply");
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "apl")), "Apple\napple\napply");
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "xyz")), "");
    // A null pattern or a null tree gives an empty listing.
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, nullptr)), "");
    EXPECT_EQ(take(vx_tst_list_subsequence(nullptr, "a")), "");
}

TEST_F(TstTest, Lookups)
{
    size_t length = 0;
    // Finds the longest inserted word that starts the text: applesauce passes app and stops at
    // apple, length 5.
    EXPECT_STREQ((const char *)vx_tst_longest_prefix(tree, "applesauce", &length), "apple");
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ((const char *)vx_tst_longest_prefix(tree, "appx", &length), "app");
    EXPECT_EQ(length, 3u);
    // ap is only a path inside app, not a word, so nothing matches.
    EXPECT_EQ(vx_tst_longest_prefix(tree, "ap", &length), nullptr);
    EXPECT_STREQ((const char *)vx_tst_get(tree, "band"), "band");
    // get needs a whole inserted word, while find returns the node for any path in the tree, so
    // ban is found though it is not a word.
    EXPECT_EQ(vx_tst_get(tree, "ban"), nullptr);
    EXPECT_EQ(vx_tst_get(tree, ""), nullptr);
    EXPECT_NE(vx_tst_find(tree, "ban"), nullptr);
    EXPECT_EQ(vx_tst_find(tree, "bx"), nullptr);
}

TEST_F(TstTest, InsertReplacesPayloadSilently)
{
    // Inserting an existing key swaps its payload without complaint, unlike the reversed insert
    // below.
    vx_tst_insert(&tree, "app", &marker);
    EXPECT_EQ(vx_tst_get(tree, "app"), &marker);
    // The empty key is refused with a null result.
    EXPECT_EQ(vx_tst_insert(&tree, "", &marker), nullptr);
}

TEST(Tst, NonAsciiWordsListFirst)
{
    vx_tst_node *tree = nullptr;
    for (const char *w : {"zebra", "Apple", "\xC3\xA9t\xC3\xA9"})
        vx_tst_insert(&tree, w, &marker);
    // The UTF-8 lead byte of été lists before every ASCII letter.
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "\xC3\xA9t\xC3\xA9\nApple\nzebra");
    vx_tst_free(tree);
}

TEST(Tst, ReversedKeysAndLongestSuffix)
{
    vx_tst_node *tree = nullptr;
    // Keys are stored back to front, so a search runs from the end of the text toward its start.
    EXPECT_TRUE(vx_tst_insert_reversed(&tree, "teh", (void *)"teh"));
    EXPECT_TRUE(vx_tst_insert_reversed(&tree, "eh", (void *)"eh"));

    struct Case {
        const char *text;
        const char *key;
        size_t start;
    } const cases[] = {{"xteh", "teh", 1}, {"xeh", "eh", 1}, {"te", nullptr, 0}, {"", nullptr, 0}};
    // start is the index where the found key begins in the text: in xteh, teh starts at 1. te has
    // no key ending it, and the empty text finds nothing.
    for (const Case &c : cases) {
        size_t start = 99;
        void *found = vx_tst_longest_suffix(tree, c.text, &start);
        if (!c.key) {
            EXPECT_EQ(found, nullptr) << c.text;
            continue;
        }
        EXPECT_STREQ((const char *)found, c.key) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
    }
    size_t start = 0;
    // The search ends at index 2, the h of teh, so the match is teh starting at 0 and the rest of
    // the text is ignored.
    EXPECT_STREQ((const char *)vx_tst_longest_suffix_at(tree, "teh and more", 2, &start), "teh");
    EXPECT_EQ(start, 0u);
    EXPECT_STREQ((const char *)vx_tst_get_reversed(tree, "eh"), "eh");
    EXPECT_EQ(vx_tst_get_reversed_at(tree, "xteh", 3), nullptr); // the key is all of xteh
    // eh ends at index 1 of eh!, so the trailing ! is not part of the key.
    EXPECT_STREQ((const char *)vx_tst_get_reversed_at(tree, "eh!", 1), "eh");
    EXPECT_EQ(vx_tst_get_reversed(tree, ""), nullptr);

    testing::internal::CaptureStderr();
    // A reversed insert on a key that already has a payload fails, prints this line and keeps the
    // old payload.
    EXPECT_FALSE(vx_tst_insert_reversed(&tree, "teh", &marker));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Payload already set for TST node\n");
    EXPECT_STREQ((const char *)vx_tst_get_reversed(tree, "teh"), "teh");
    EXPECT_FALSE(vx_tst_insert_reversed(&tree, "", &marker));
    // Stores the text up to index 1, xy, which the lookup below confirms; index 3 lies past xyz.
    EXPECT_TRUE(vx_tst_insert_reversed_at(&tree, "xyz", &marker, 1));
    EXPECT_FALSE(vx_tst_insert_reversed_at(&tree, "xyz", &marker, 3)); // past the text
    EXPECT_EQ(vx_tst_get_reversed(tree, "xy"), &marker);
    vx_tst_free(tree);
}

TEST(Tst, Deletion)
{
    vx_tst_node *tree = nullptr;
    vx_tst_insert(&tree, "ab", (void *)"ab");
    vx_tst_insert(&tree, "ac", (void *)"ac");
    // delete returns the removed payload, and null for a key never inserted or already deleted.
    EXPECT_STREQ((const char *)vx_tst_delete(&tree, "ac"), "ac");
    EXPECT_EQ(vx_tst_delete(&tree, "ax"), nullptr);
    EXPECT_EQ(vx_tst_delete(&tree, "ac"), nullptr);
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "ab");
    vx_tst_free(tree);

    tree = nullptr;
    vx_tst_insert(&tree, "abc", &marker);
    vx_tst_insert(&tree, "abd", &marker);
    vx_tst_insert(&tree, "a", &marker);
    EXPECT_EQ(vx_tst_delete(&tree, "abc"), &marker);
    EXPECT_EQ(vx_tst_delete(&tree, "abd"), &marker);
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "a");
    // The result is empty here, unlike the (null) given for a prefix never inserted.
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "ab")), "");
    EXPECT_EQ(vx_tst_delete(&tree, "a"), &marker);
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "");
    ASSERT_NE(tree, nullptr); // the root is never freed by a delete
    vx_tst_free(tree);
}

TEST(Tst, LongWordsNeedNoFixedBufferOrDeepRecursion)
{
    // The key is over 100 KiB long, and every operation below must handle it whole.
    std::string word(100 * 1024, 'x');
    word += "yz";
    vx_tst_node *tree = nullptr;
    vx_tst_insert(&tree, word.c_str(), &marker);
    vx_tst_insert(&tree, "xa", &marker);
    EXPECT_EQ(take(vx_tst_list_prefix(tree, "xx")), word);
    // x, y and z appear in that order in the long word, so it matches; xa does not.
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "xyz")), word);
    EXPECT_EQ(vx_tst_get(tree, word.c_str()), &marker);
    EXPECT_EQ(vx_tst_delete(&tree, word.c_str()), &marker);
    EXPECT_EQ(take(vx_tst_list_subsequence(tree, "")), "xa");
    vx_tst_free(tree);
}

TEST(Tst, FreeAllFreesPayloads)
{
    vx_tst_node *tree = nullptr;
    vx_tst_insert(&tree, "one", strdup("1"));
    vx_tst_insert(&tree, "two", strdup("2"));
    // With two keys under it, the root is not a leaf.
    EXPECT_FALSE(vx_tst_is_leaf(tree));
    vx_tst_free_all(tree); // the sanitizer build reports a leak otherwise
}

TEST(Tst, ReverseHelpers)
{
    // reverse_copy builds a new reversed string; a null input gives null.
    EXPECT_EQ(take(vx_reverse_copy("abc")), "cba");
    EXPECT_EQ(vx_reverse_copy(nullptr), nullptr);
    char *buffer = nullptr;
    // Reset for text abcd from position 1. Bytes at higher positions land earlier in the buffer,
    // so puts at 1, 2 and 3 read dcb.
    vx_reverse_buffer_reset(&buffer, "abcd", 1);
    EXPECT_EQ(vx_reverse_buffer_put(&buffer, "abcd", 1, 'b'), 4u);
    vx_reverse_buffer_put(&buffer, "abcd", 2, 'c');
    vx_reverse_buffer_put(&buffer, "abcd", 3, 'd');
    EXPECT_STREQ(buffer, "dcb");
    // Bytes before the start still land inside the buffer.
    vx_reverse_buffer_reset(&buffer, "abcd", 2);
    vx_reverse_buffer_put(&buffer, "abcd", 3, 'd');
    vx_reverse_buffer_put(&buffer, "abcd", 2, 'c');
    EXPECT_STREQ(buffer, "dc");
    vx_reverse_buffer_put(&buffer, "abcd", 1, 'b');
    vx_reverse_buffer_put(&buffer, "abcd", 0, 'a');
    EXPECT_STREQ(buffer, "dcba");
    // A byte for a position past the text is dropped, not written before the buffer.
    EXPECT_EQ(vx_reverse_buffer_put(&buffer, "abcd", 4, 'x'), 4u);
    EXPECT_STREQ(buffer, "dcba");
    // The buffer was allocated by the helpers and is released with free.
    std::free(buffer);
}

} // namespace
