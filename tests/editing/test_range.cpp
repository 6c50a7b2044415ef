// Range values, range arrays and the uncached UTF-8/UTF-16 conversions.
#include <gtest/gtest.h>

#include <vector>

#include "editing/vx_range.h"
#include "editing/vx_utf16.h"
#include "vx_test_support.hpp"

namespace
{

TEST(Range, Predicates)
{
    range a = vx_range_make(2, 3); // 2..5
    EXPECT_TRUE(vx_range_intersects(a, vx_range_make(4, 4)));
    EXPECT_FALSE(vx_range_intersects(a, vx_range_make(5, 2))); // touching
    EXPECT_FALSE(vx_range_intersects(a, vx_range_make(0, 2))); // touching from before
    EXPECT_FALSE(vx_range_intersects(vx_range_make(2, 0), a)); // empty at the start
    EXPECT_TRUE(vx_range_intersects(vx_range_make(3, 0), a));  // empty strictly inside
    EXPECT_EQ(vx_range_end(a), 5u);
    EXPECT_TRUE(vx_range_inside(vx_range_make(2, 3), a));
    EXPECT_FALSE(vx_range_inside(vx_range_make(4, 2), a));
    EXPECT_TRUE(vx_range_inside(vx_range_make(4, 0), a));
    EXPECT_TRUE(vx_range_inside(vx_range_make(2, 0), a));  // empty at the start
    EXPECT_FALSE(vx_range_inside(vx_range_make(5, 0), a)); // empty at the end
    EXPECT_TRUE(vx_range_holds_location(2, a));
    EXPECT_TRUE(vx_range_holds_location(5, a));
    EXPECT_FALSE(vx_range_holds_location(1, a));
    EXPECT_FALSE(vx_range_holds_location(6, a));
    EXPECT_TRUE(vx_range_equal(a, vx_range_make(2, 3)));
    EXPECT_FALSE(vx_range_equal(a, vx_range_make(2, 4)));
    EXPECT_FALSE(vx_range_equal(a, vx_range_make(1, 3)));
}

TEST(RangeArray, GrowsByDoublingAndReportsMissingEntries)
{
    vx_range_array *array = vx_range_array_new(0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 16u);
    for (uint64_t i = 0; i < 17; i++)
        EXPECT_TRUE(vx_range_array_append(array, i, 1));
    EXPECT_EQ(array->capacity, 32u);
    EXPECT_EQ(vx_range_array_at(array, 16), vx_range_make(16, 1));
    array->ranges[17] = vx_range_make(99, 9); // beyond count: never reported
    EXPECT_EQ(vx_range_array_at(array, 17), no_range);
    EXPECT_EQ(vx_range_array_last(array), vx_range_make(16, 1));
    EXPECT_EQ(vx_range_array_pop(array), vx_range_make(16, 1));
    EXPECT_EQ(array->count, 16u);
    array->count = 0;
    EXPECT_EQ(vx_range_array_pop(array), no_range);
    EXPECT_EQ(vx_range_array_last(array), no_range);
    vx_range_array_free(array);
    vx_range_array_free(nullptr);
    EXPECT_FALSE(vx_range_array_append(nullptr, 0, 0));

    vx_range_array *sized = vx_range_array_new(3);
    EXPECT_EQ(sized->capacity, 3u);
    vx_range_array_free(sized);

    // Slots whose byte size does not fit a size_t cannot be allocated: the
    // product must not wrap to a small block.
    EXPECT_EQ(vx_range_array_new(INT64_C(1) << 60), nullptr);
}

TEST(RangeArray, CompareByLocationOnly)
{
    const range a = vx_range_make(3, 9), b = vx_range_make(3, 1), c = vx_range_make(4, 0);
    EXPECT_EQ(vx_range_compare_location(&a, &b), 0);
    EXPECT_LT(vx_range_compare_location(&b, &c), 0);
    EXPECT_GT(vx_range_compare_location(&c, &a), 0);
}

struct NormalizeCase {
    std::vector<range> given;
    uint64_t text_length;
    std::vector<range> expected; // empty: the list is cleared
};

TEST(RangeArray, NormalizeAcceptsWholeListsOrClearsThem)
{
    const NormalizeCase cases[] = {
        {{{5, 2}, {0, 3}}, 10, {{0, 3}, {5, 2}}}, // sorted, kept
        {{{0, 3}, {2, 2}}, 10, {}},               // overlap
        {{{0, 3}, {3, 2}}, 10, {{0, 3}, {3, 2}}}, // touching is fine
        {{{0, 3}, {8, 5}}, 10, {}},               // runs past the text
        {{{4, 7}}, 10, {}},                       // first range past the end
        {{{4, 6}}, 10, {{4, 6}}},                 // single range that fits
        {{{10, 0}}, 10, {{10, 0}}},               // caret at the end
        {{{11, 0}}, 10, {}},                      // caret past the end
        {{{2, VX_NONE}}, 10, {}},                 // a length that wraps
        {{}, 10, {}},
    };
    for (const auto &c : cases) {
        vx_range_array *array = vx_range_array_new(0);
        for (range r : c.given)
            vx_range_array_append(array, r.location, r.length);
        vx_range_array_normalize(array, c.text_length);
        std::vector<range> got(array->ranges, array->ranges + array->count);
        EXPECT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size() && i < c.expected.size(); i++)
            EXPECT_EQ(got[i], c.expected[i]);
        if (c.expected.empty()) {
            EXPECT_EQ(array->ranges[0], no_range) << "a cleared list marks its first slot";
        }
        vx_range_array_free(array);
    }
}

// a, e-acute (2 bytes), a 4-byte emoji, b
const char mixed[] = "a\xC3\xA9\xF0\x9F\x98\x80"
                     "b";

TEST(Utf16, UnitTable)
{
    EXPECT_EQ(vx_utf16_units[0x41], 1);
    EXPECT_EQ(vx_utf16_units[0x80], 0);
    EXPECT_EQ(vx_utf16_units[0xBF], 0);
    EXPECT_EQ(vx_utf16_units[0xC3], 1);
    EXPECT_EQ(vx_utf16_units[0xEF], 1);
    EXPECT_EQ(vx_utf16_units[0xF0], 2);
    EXPECT_EQ(vx_utf16_units[0xF7], 2);
    EXPECT_EQ(vx_utf16_units[0xF8], 0);
    EXPECT_EQ(vx_utf16_length(mixed, 8), 5u);
}

TEST(Utf16, ByteRangeToUtf16)
{
    range out;
    vx_byte_range_to_utf16(mixed, &out, 1, 6);
    EXPECT_EQ(out, vx_range_make(1, 3));
    vx_byte_range_to_utf16(mixed, &out, 3, VX_NONE);
    EXPECT_EQ(out, vx_range_make(2, 3));
    vx_byte_range_to_utf16(mixed, &out, VX_NONE, 2);
    EXPECT_EQ(out, no_range);
    vx_byte_range_to_utf16(nullptr, &out, 0, 0); // nothing happens
    EXPECT_EQ(out, no_range);
}

TEST(Utf16, Utf16RangeToBytes)
{
    struct {
        uint64_t location, length;
        range expected;
    } const cases[] = {
        {2, 1, {3, 0}},       // one unit cannot hold half of the 4-byte character
        {2, 2, {3, 4}},       // the whole emoji
        {3, 1, {3, 0}},       // the second half of the pair maps to its lead byte
        {1, 1, {1, 2}},       // e-acute with its continuation byte
        {0, VX_NONE, {0, 8}}, // to the end
        {9, 0, {8, 0}},       // past the end: the byte length
        {VX_NONE, 1, no_range},
    };
    for (const auto &c : cases) {
        range out;
        vx_utf16_range_to_bytes(mixed, c.location, c.length, &out);
        EXPECT_EQ(out, c.expected) << "UTF-16 (" << c.location << "," << c.length << ")";
    }
    EXPECT_EQ(vx_utf16_to_byte_offset(mixed, 4), 7u);
    EXPECT_EQ(vx_utf16_to_byte_offset(mixed, 5), 8u);
    EXPECT_EQ(vx_utf16_to_byte_offset(mixed, 50), 8u);
    range untouched = vx_range_make(7, 7);
    vx_utf16_range_to_bytes(nullptr, 0, 1, &untouched); // nothing happens
    EXPECT_EQ(untouched, vx_range_make(7, 7));
    vx_utf16_range_to_bytes(mixed, 0, 1, nullptr);
}

} // namespace
