/*
 * Tests a byte trie with failure links and the doubly linked match lists its searches return. Each
 * search test first builds a trie with build, which inserts keys with the types 1, 2, 3... and
 * then calls trie_prepare. collect turns a returned list into plain records after checking its
 * zeroed head record and back links. The parameterized cases run a full search and a
 * leftmost-longest search over the same text and range. The other tests cover node capacity and
 * growth, refused keys, continuing a key from a node, lookups, the failure links, allocation
 * failure through the trie_node_realloc hook, null arguments, printing, and a golden graph dump.
 */
#include "markup/trie.h"
#include "markup/trie_alloc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A plain copy of one match record, so expected lists can be compared with EXPECT_EQ and printed
// by the operator below when a check fails.
struct Found {
    size_t start;
    size_t len;
    uint16_t type;
    bool operator==(const Found &o) const
    {
        return start == o.start && len == o.len && type == o.type;
    }
};

std::ostream &operator<<(std::ostream &os, const Found &f)
{
    return os << "(" << f.start << ", " << f.len << ", type " << f.type << ")";
}

// A null list gives an empty vector. Otherwise the head record must hold start 0 and length 0 and
// is not copied. Each record after it must be the next of its own prev, so a broken back link
// fails the test even when the forward order is right.
std::vector<Found> collect(trie_match *head)
{
    std::vector<Found> out;
    if (head) {
        EXPECT_EQ(head->start, 0u);
        EXPECT_EQ(head->len, 0u);
        for (trie_match *m = head->next; m; m = m->next) {
            EXPECT_EQ(m->prev->next, m);
            out.push_back({m->start, m->len, m->match_type});
        }
    }
    return out;
}

// Keys get the match types 1, 2, 3... in the order given.
trie *build(const std::vector<std::string> &keys)
{
    // A capacity of 0 becomes 256 nodes, as CreateCapacity checks. trie_prepare runs only after
    // the last key is in, and FailureLinks reads the fail fields of a trie built here.
    trie *t = trie_create(0);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(trie_insert(t, keys[i].c_str(), static_cast<uint16_t>(i + 1)));
    trie_prepare(t);
    return t;
}

// One search case: the keys, the text, and the range given by start and len. all lists every match
// in the order trie_search_all reports it; kept is what trie_search_leftmost_longest keeps.
struct SearchCase {
    const char *name;
    std::vector<std::string> keys;
    std::string text;
    size_t start;
    size_t len;
    std::vector<Found> all;
    std::vector<Found> kept;
};

// Passed as len to mean "to the end of the text". As stops_at_nul shows, the search then ends at
// the first NUL byte.
const size_t whole = static_cast<size_t>(-1);

// all is ordered by end offset, and the longer match comes first when two end together. In
// "ushers", "she" (1, 3) and "he" (2, 2) both end at 4, before "hers", which ends at 6. For kept,
// take "aaaaaa" with the keys "a" and "aaa": "aaa" at 0 wins over the "a" matches it covers, and
// the next kept match starts at 3.
const SearchCase search_cases[] = {
    {"ushers",
     {"he", "she", "his", "hers"},
     "ushers",
     0,
     whole,
     {{1, 3, 2}, {2, 2, 1}, {2, 4, 4}},
     {{1, 3, 2}}},
    {"overlap_first_wins", {"abc", "bcd"}, "abcd", 0, whole, {{0, 3, 1}, {1, 3, 2}}, {{0, 3, 1}}},
    {"longer_swallows_covered",
     {"ab", "bc", "abcd"},
     "abcd",
     0,
     whole,
     {{0, 2, 1}, {1, 2, 2}, {0, 4, 3}},
     {{0, 4, 3}}},
    {"same_start_longest", {"a", "ab"}, "ab", 0, whole, {{0, 1, 1}, {0, 2, 2}}, {{0, 2, 2}}},
    {"self_overlap",
     {"aa"},
     "aaaa",
     0,
     whole,
     {{0, 2, 1}, {1, 2, 1}, {2, 2, 1}},
     {{0, 2, 1}, {2, 2, 1}}},
    {"inner_key_dropped", {"b", "abc"}, "abc", 0, whole, {{1, 1, 1}, {0, 3, 2}}, {{0, 3, 2}}},
    {"nested_prefixes",
     {"a", "ab", "abc"},
     "abc",
     0,
     whole,
     {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}},
     {{0, 3, 3}}},
    {"repeats_apart", {"he"}, "hehe", 0, whole, {{0, 2, 1}, {2, 2, 1}}, {{0, 2, 1}, {2, 2, 1}}},
    {"utf8_bytes", {"\xc3\xa9"}, "caf\xc3\xa9!", 0, whole, {{3, 2, 1}}, {{3, 2, 1}}},
    {"no_key_present", {"xyz"}, "abc", 0, whole, {}, {}},
    {"stops_at_nul", {"ab"}, std::string("ab\0ab", 5), 0, 5, {{0, 2, 1}}, {{0, 2, 1}}},
    {"empty_range", {"ab"}, "ab", 0, 0, {}, {}},
    // "bcde" overlaps "ab" and goes; "d", which overlaps only "bcde", stays.
    {"kept_matches_never_overlap",
     {"ab", "d", "bcde"},
     "abcde",
     0,
     whole,
     {{0, 2, 1}, {3, 1, 2}, {1, 4, 3}},
     {{0, 2, 1}, {3, 1, 2}}},
    {"match_after_a_dropped_longer_one",
     {"a", "aaa"},
     "aaaaaa",
     0,
     whole,
     {{0, 1, 1},
      {1, 1, 1},
      {0, 3, 2},
      {2, 1, 1},
      {1, 3, 2},
      {3, 1, 1},
      {2, 3, 2},
      {4, 1, 1},
      {3, 3, 2},
      {5, 1, 1}},
     {{0, 3, 2}, {3, 3, 2}}},
    {"offsets_are_absolute", {"ab"}, "xxabxx", 2, 2, {{2, 2, 1}}, {{2, 2, 1}}},
    {"range_cuts_key", {"ab"}, "xxabxx", 0, 3, {}, {}},
    {"range_starts_inside_key", {"ab"}, "xxabxx", 3, 3, {}, {}},
};

// Makes gtest show the case name in failure messages instead of a dump of the struct.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrieSearch : public testing::TestWithParam<SearchCase>
{
};

TEST_P(TrieSearch, FullSearchAndLeftmostLongest)
{
    const SearchCase &c = GetParam();
    trie *t = build(c.keys);

    trie_match *all = trie_search_all(t, c.text.c_str(), c.start, c.len);
    EXPECT_EQ(collect(all), c.all);
    // A search with no matches returns null rather than a lone head record. trie_match_count
    // counts only the records after the head.
    EXPECT_EQ(all == nullptr, c.all.empty()) << "no head record without matches";
    EXPECT_EQ(trie_match_count(all), c.all.size());
    trie_match_list_destroy(all);

    trie_match *kept = trie_search_leftmost_longest(t, c.text.c_str(), c.start, c.len);
    EXPECT_EQ(collect(kept), c.kept);
    trie_match_list_destroy(kept);
    trie_destroy(t);
}

// Each instance is named after its case, so the names must stay unique and be made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TrieSearch, testing::ValuesIn(search_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Requests of 0 or 1 nodes are raised to 256, while 3 is kept as given. used starts at 1 because
// the root node exists from the start. A request of SIZE_MAX makes trie_create return null instead
// of a trie.
TEST(Trie, CreateCapacity)
{
    for (size_t small : {size_t{0}, size_t{1}}) {
        trie *t = trie_create(small);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->capacity, 256u);
        EXPECT_EQ(t->used, 1u);
        trie_destroy(t);
    }
    trie *t = trie_create(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->capacity, 3u);
    trie_destroy(t);
    EXPECT_EQ(trie_create(SIZE_MAX), nullptr);
}

// With capacity 2, "abc" needs the root plus three nodes, so used becomes 4 and capacity doubles
// to 4. "abd" adds only the 'd' node, so used becomes 5 and capacity doubles to 8. Inserting "abc"
// again only replaces its type.
TEST(Trie, InsertGrowsAndOverwrites)
{
    trie *t = trie_create(2);
    EXPECT_TRUE(trie_insert(t, "abc", 1));
    EXPECT_EQ(t->used, 4u);
    EXPECT_EQ(t->capacity, 4u);
    EXPECT_TRUE(trie_insert(t, "abd", 2));
    EXPECT_EQ(t->used, 5u);
    EXPECT_EQ(t->capacity, 8u);

    EXPECT_TRUE(trie_insert(t, "abc", 9));
    EXPECT_EQ(t->used, 5u) << "the same key twice keeps one node";
    EXPECT_EQ(trie_key_match_type(t, "abc"), 9);
    EXPECT_EQ(t->node[trie_find(t, "abc")].key_length, 3);
    trie_destroy(t);
}

TEST(Trie, InsertRefusals)
{
    trie *t = trie_create(0);
    EXPECT_FALSE(trie_insert(nullptr, "a", 1));
    EXPECT_FALSE(trie_insert(t, nullptr, 1));
    // An empty key is refused here, but trie_insert_from accepts one.
    EXPECT_FALSE(trie_insert(t, "", 1));

    // A key whose length does not fit the 16-bit field is refused whole.
    std::string too_long(TRIE_KEY_LENGTH_MAX + 1, 'a');
    // The key is refused before any node is added, so used stays at 1 and the root gains no 'a'
    // child.
    EXPECT_FALSE(trie_insert(t, too_long.c_str(), 1));
    EXPECT_EQ(t->used, 1u);
    EXPECT_EQ(t->node[0].child[(unsigned char)'a'], 0u);
    trie_destroy(t);
}

TEST(Trie, InsertFromContinuesAKey)
{
    trie *t = trie_create(0);
    ASSERT_TRUE(trie_insert(t, "ab", 1));
    size_t ab = trie_find(t, "ab");

    // The last argument is the length of the key so far, here 2 for "ab", and the node for "abc"
    // stores 2 + 1 = 3.
    EXPECT_TRUE(trie_insert_from(t, ab, "c", 7, 2));
    EXPECT_EQ(trie_find(t, "abc"), trie_find_from(t, ab, "c"));
    EXPECT_EQ(trie_key_match_type(t, "abc"), 7);
    EXPECT_EQ(t->node[trie_find(t, "abc")].key_length, 3);

    EXPECT_TRUE(trie_insert_from(t, ab, "", 5, 2)) << "an empty key marks the node itself";
    EXPECT_EQ(trie_key_match_type(t, "ab"), 5);
    EXPECT_TRUE(trie_insert_from(t, 0, "", 4, 0)) << "the root too, seen as the empty key's type";
    EXPECT_EQ(trie_key_match_type(t, ""), 4);
    EXPECT_EQ(trie_search_all(t, "x", 0, 1), nullptr) << "the root never reports a match";

    EXPECT_FALSE(trie_insert_from(t, t->used, "x", 1, 0)) << "no such node";
    EXPECT_FALSE(trie_insert_from(nullptr, 0, "x", 1, 0));

    // The stored length is the length so far plus the key: it must fit too.
    size_t used = t->used;
    // 2 + TRIE_KEY_LENGTH_MAX − 1 is over the limit, so the key is refused and used does not
    // change. The single byte below brings the total to exactly TRIE_KEY_LENGTH_MAX, which is
    // accepted.
    EXPECT_FALSE(trie_insert_from(t, ab, "xy", 1, TRIE_KEY_LENGTH_MAX - 1));
    EXPECT_EQ(t->used, used);
    EXPECT_TRUE(trie_insert_from(t, ab, "x", 1, TRIE_KEY_LENGTH_MAX - 1));
    EXPECT_EQ(t->node[trie_find(t, "abx")].key_length, TRIE_KEY_LENGTH_MAX);
    trie_destroy(t);
}

TEST(Trie, FindAndMatchType)
{
    // "abc" goes in first, so its nodes take the indices 1, 2 and 3. That is why "a" is found at 1
    // and "abc" at 3.
    trie *t = build({"abc", "b"});
    EXPECT_EQ(trie_find(t, "a"), 1u);
    EXPECT_EQ(trie_find(t, "abc"), 3u);
    // A path that leaves the trie gives (size_t)-1. An empty key, a null key or a null trie all
    // give the root, index 0.
    EXPECT_EQ(trie_find(t, "abd"), static_cast<size_t>(-1));
    EXPECT_EQ(trie_find(t, ""), 0u);
    EXPECT_EQ(trie_find(t, nullptr), 0u);
    EXPECT_EQ(trie_find(nullptr, "a"), 0u);
    EXPECT_EQ(trie_find_from(t, 1, "bc"), 3u);
    EXPECT_EQ(trie_find_from(t, 2, ""), 2u);

    EXPECT_EQ(trie_key_match_type(t, "abc"), 1);
    EXPECT_EQ(trie_key_match_type(t, "ab"), 0) << "a prefix of a key";
    // Three different results: 0 for a node on a key's path, 0xFFFF for a path that is not in the
    // trie, and 0 for a null trie.
    EXPECT_EQ(trie_key_match_type(t, "abx"), 0xFFFF) << "an absent key";
    EXPECT_EQ(trie_key_match_type(t, ""), 0) << "the root's type";
    EXPECT_EQ(trie_key_match_type(nullptr, "abc"), 0);
    trie_destroy(t);
}

// Each fail link points to the node of the longest proper suffix that is also a path in the trie.
// For example, "sh" links to "h" and "she" to "he", while "her" links to the root because neither
// "er" nor "r" is a path.
TEST(Trie, FailureLinks)
{
    trie *t = build({"he", "she", "his", "hers"});
    auto fail = [t](const char *key) { return t->node[trie_find(t, key)].fail; };
    EXPECT_EQ(fail("h"), 0u);
    EXPECT_EQ(fail("sh"), trie_find(t, "h"));
    EXPECT_EQ(fail("she"), trie_find(t, "he"));
    EXPECT_EQ(fail("his"), trie_find(t, "s"));
    EXPECT_EQ(fail("hers"), trie_find(t, "s"));
    EXPECT_EQ(fail("her"), 0u);
    trie_destroy(t);
}

TEST(Trie, FailedGrowthLeavesTrieUnchanged)
{
    // Capacity 2 holds the root and "a", so the trie is full and any new node needs an allocation.
    trie *t = trie_create(2);
    ASSERT_TRUE(trie_insert(t, "a", 1));
    ASSERT_EQ(t->used, t->capacity);

    // The hook makes every allocation fail. It must be set back to std::realloc before the insert
    // below, or that insert could not grow the trie either.
    trie_node_realloc = [](void *, size_t) -> void * { return nullptr; };
    EXPECT_FALSE(trie_insert(t, "bc", 2));
    EXPECT_FALSE(trie_insert(t, "ab", 2)) << "one new node is one too many";
    EXPECT_TRUE(trie_insert(t, "a", 3)) << "no new node, no allocation";
    trie_node_realloc = std::realloc;

    EXPECT_EQ(t->used, 2u);
    EXPECT_EQ(t->capacity, 2u);
    // The refused inserts left no 'b' child on the root or on "a", so a failed growth does not
    // leave a half-built path behind.
    EXPECT_EQ(t->node[0].child[(unsigned char)'b'], 0u);
    EXPECT_EQ(t->node[1].child[(unsigned char)'b'], 0u);
    EXPECT_EQ(trie_key_match_type(t, "a"), 3);

    EXPECT_TRUE(trie_insert(t, "bc", 2));
    trie_prepare(t);
    trie_match *m = trie_search_all(t, "abc", 0, 3);
    EXPECT_EQ(collect(m), (std::vector<Found>{{0, 1, 3}, {1, 2, 2}}));
    trie_match_list_destroy(m);
    trie_destroy(t);
}

TEST(Trie, NullArguments)
{
    trie *t = build({"a"});
    EXPECT_EQ(trie_search_all(nullptr, "a", 0, 1), nullptr);
    EXPECT_EQ(trie_search_all(t, nullptr, 0, 1), nullptr);
    EXPECT_EQ(trie_search_leftmost_longest(nullptr, "a", 0, 1), nullptr);
    EXPECT_EQ(trie_search_leftmost_longest(t, nullptr, 0, 1), nullptr);
    trie_matches_keep_leftmost_longest(nullptr);
    trie_match_remove(nullptr);
    trie_match_list_destroy(nullptr);
    EXPECT_EQ(trie_match_count(nullptr), 0u);
    trie_prepare(nullptr);
    trie_destroy(nullptr);

    // Each print call gets a null pointer or a node index one past the last one, and none of them
    // may write anything to stderr.
    testing::internal::CaptureStderr();
    trie_print_graph(nullptr);
    trie_print_state(nullptr, 0);
    trie_print_state(t, t->used);
    trie_match_print(nullptr, "a");
    trie_match_list_print(nullptr, "a");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    trie_destroy(t);
}

TEST(TrieMatch, ListOperations)
{
    // trie_match_new makes the head record. Each append returns the record it adds after the one
    // it is given.
    trie_match *head = trie_match_new(0, 0, 0);
    trie_match *a = trie_match_append(head, 1, 2, 3);
    trie_match *b = trie_match_append(a, 4, 5, 6);
    trie_match *c = trie_match_append(b, 7, 8, 9);
    EXPECT_EQ(trie_match_count(head), 3u);
    // The count covers only the records after the one it is given, so the last record gives 0.
    EXPECT_EQ(trie_match_count(c), 0u);

    trie_match_remove(b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(collect(head), (std::vector<Found>{{1, 2, 3}, {7, 8, 9}}));

    // Appending to null gives a record with no neighbours, which trie_match_list_destroy takes on
    // its own.
    trie_match *detached = trie_match_append(nullptr, 1, 1, 1);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->prev, nullptr);
    EXPECT_EQ(detached->next, nullptr);
    trie_match_list_destroy(detached);
    trie_match_list_destroy(head);
}

TEST(TrieMatch, PrintsMatchedBytesTypeAndOffsets)
{
    trie *t = build({"he", "she"});
    trie_match *m = trie_search_all(t, "ushers", 0, 6);
    testing::internal::CaptureStderr();
    trie_match_list_print(m, "ushers");
    // Each line gives the matched bytes, the type in parentheses, and then the start and end
    // offsets. "he" at 2 with length 2 prints as 2:4.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "'she'(2) at 1:4\n'he'(1) at 2:4\n");
    trie_match_list_destroy(m);
    trie_destroy(t);
}

TEST(Trie, PrintGraphMatchesGolden)
{
    trie *t = build({"he", "she", "his", "hers"});
    testing::internal::CaptureStderr();
    trie_print_graph(t);
    std::string graph = testing::internal::GetCapturedStderr();
    trie_destroy(t);

    // JW_TEST_DATA names the folder that holds the golden files, and the dump must match the file
    // byte for byte.
    std::ifstream golden(JW_TEST_DATA "/trie_graph.dot");
    ASSERT_TRUE(golden) << "missing golden file";
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(graph, expected.str());
}

} // namespace
