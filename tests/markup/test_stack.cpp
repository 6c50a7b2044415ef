/*
 * Tests the growable pointer stack: its initial capacity, doubling on push, null results from an
 * empty or null stack, a push whose growth cannot be sized, and sorting with a qsort-style
 * comparator. Pushes append at index count and pops take from the top, so stack_item_at(0) is the
 * oldest item still held.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "markup/core/stack.h"

namespace
{

TEST(Stack, InitialCapacity)
{
    struct Case {
        int initial;
        size_t capacity;
    } cases[] = {{0, 64}, {-5, 64}, {3, 3}, {100, 100}};
    for (const Case &c : cases) {
        stack *s = stack_new(c.initial);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->capacity, c.capacity) << c.initial;
        EXPECT_EQ(s->count, 0u);
        stack_free(s);
    }
}

TEST(Stack, PushDoublesWhenFullAndKeepsOrder)
{
    int values[10];
    stack *s = stack_new(3);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(stack_push(s, &values[i]));
    EXPECT_EQ(s->capacity, 3u);
    // The fourth push finds all 3 slots full and doubles to 6; the seventh doubles again to 12.
    EXPECT_TRUE(stack_push(s, &values[3]));
    EXPECT_EQ(s->capacity, 6u);
    for (int i = 4; i < 10; i++)
        stack_push(s, &values[i]);
    EXPECT_EQ(s->capacity, 12u);
    EXPECT_EQ(s->count, 10u);
    for (size_t i = 0; i < 10; i++)
        EXPECT_EQ(stack_item_at(s, i), &values[i]);
    EXPECT_EQ(stack_item_at(s, 10), nullptr);
    EXPECT_EQ(stack_peek(s), &values[9]);
    EXPECT_EQ(stack_pop(s), &values[9]);
    EXPECT_EQ(stack_pop(s), &values[8]);
    EXPECT_EQ(s->count, 8u);
    stack_free(s);
}

TEST(Stack, EmptyStackYieldsNull)
{
    stack *s = stack_new(0);
    EXPECT_EQ(stack_pop(s), nullptr);
    EXPECT_EQ(s->count, 0u);
    EXPECT_EQ(stack_peek(s), nullptr);
    EXPECT_EQ(stack_item_at(s, 0), nullptr);
    stack_free(s);

    EXPECT_FALSE(stack_push(nullptr, s));
    EXPECT_EQ(stack_pop(nullptr), nullptr);
    EXPECT_EQ(stack_peek(nullptr), nullptr);
    EXPECT_EQ(stack_item_at(nullptr, 0), nullptr);
    stack_sort(nullptr, nullptr);
    stack_free(nullptr);
}

TEST(Stack, FailedGrowthLeavesTheStackUnchanged)
{
    // Slots that cannot double within a size_t: the push must fail without
    // writing anywhere.
    void *slots[1] = {nullptr};
    // On a 64-bit target this is 2^60 slots. Doubling to 2^61 slots of 8 bytes would need 2^64
    // bytes, which a size_t cannot hold.
    size_t huge = SIZE_MAX / sizeof(void *) / 2 + 1;
    // The stack is already full, so the next push must grow; slots lives on the test's own stack,
    // so the items pointer and slots[0] show whether anything was written.
    stack s{huge, huge, slots};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack_push(&s, slots));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error reallocating memory for stack. Current capacity " + std::to_string(huge) +
                  ".\n");
    EXPECT_EQ(s.count, huge);
    EXPECT_EQ(s.capacity, huge);
    EXPECT_EQ(s.items, slots);
    EXPECT_EQ(slots[0], nullptr);
}

int compare_strings(const void *a, const void *b)
{
    // stack_sort hands the comparator pointers to the slots, so each argument is dereferenced once
    // to reach the string.
    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

TEST(Stack, SortOrdersItemsThroughTheirSlots)
{
    struct Case {
        std::vector<std::string> words, sorted;
    } cases[] = {
        {{"pear", "apple", "fig", "kiwi"}, {"apple", "fig", "kiwi", "pear"}},
        {{"pear", "apple"}, {"apple", "pear"}}, // the fewest items that can be out of order
    };
    for (const Case &c : cases) {
        stack *s = stack_new(2);
        for (const std::string &w : c.words)
            stack_push(s, const_cast<char *>(w.c_str()));
        stack_sort(s, compare_strings);
        std::vector<std::string> got;
        for (size_t i = 0; i < s->count; i++)
            got.emplace_back(static_cast<const char *>(stack_item_at(s, i)));
        EXPECT_EQ(got, c.sorted);
        stack_free(s);
    }
}

} // namespace
