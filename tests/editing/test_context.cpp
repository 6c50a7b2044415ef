// The editing context: defaults, options, selections and clamping.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editing/vx_count.h"
#include "editing/vx_replace.h"
#include "vx_test_support.hpp"

namespace
{

TEST(Context, Defaults)
{
    // With options 0 the context still reports SMART_DISPLAY_COPY. The counts stay -1 because
    // counting is off, and every last-range query gives no_range.
    Context ctx = make_context("abc", 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(vx_get_options(ctx.get()), SMART_DISPLAY_COPY) << "the display copy is forced on";
    EXPECT_EQ(vx_char_count(ctx.get()), -1);
    EXPECT_EQ(vx_word_count(ctx.get()), -1);
    EXPECT_EQ(vx_line_count(ctx.get()), -1);
    EXPECT_EQ(vx_para_count(ctx.get()), -1);
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    EXPECT_FALSE(vx_is_dirty(ctx.get()));
    EXPECT_EQ(ctx->debug_level, 0);
    EXPECT_EQ(ctx->last_typed_byte, 0);
    EXPECT_EQ(ctx->typing_start, -1);
    EXPECT_EQ(ctx->coalesce_level, 0);
    range *ranges = nullptr;
    uint64_t count = 0;
    // The copy is a heap array that the caller releases with free(). A new context holds one
    // selection, the caret at (0, 0).
    vx_copy_selected_ranges(ctx.get(), &ranges, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(ranges[0], vx_range_make(0, 0));
    free(ranges);
    EXPECT_EQ(display_of(ctx.get()), "abc");
}

// Each call given a null context returns a neutral value (false, 0, -1, null or no_range) or does
// nothing.
TEST(Context, NullContextIsIgnored)
{
    vx_free(nullptr, 1);
    EXPECT_FALSE(vx_is_dirty(nullptr));
    EXPECT_EQ(vx_get_options(nullptr), 0u);
    EXPECT_FALSE(vx_options_enabled(nullptr, 0));
    vx_set_options(nullptr, SMART_COUNT);
    EXPECT_EQ(vx_last_selected_range(nullptr), no_range);
    EXPECT_EQ(vx_clear_last_ranges(nullptr), no_range);
    EXPECT_EQ(vx_replace(nullptr, 0, 0, "a", 1), no_range);
    EXPECT_EQ(vx_text(nullptr), nullptr);
    EXPECT_EQ(vx_char_count(nullptr), -1);
    range r = {0, 0};
    EXPECT_FALSE(vx_clamp_range(nullptr, &r));
    // A null text with VX_NONE as its length makes an empty buffer, so the byte length is 0.
    Context empty(vx_new(nullptr, VX_NONE, 0));
    EXPECT_EQ(vx_byte_length(empty.get()), 0u);
}

// vx_set_options replaces the mask, but SMART_RECORD_HISTORY is kept once it was given at
// creation. Setting it later on the "plain" context does not turn it on.
TEST(Context, SetOptionsKeepsTheHistoryBitAndRecounts)
{
    Context ctx = make_context("one two\n", SMART_RECORD_HISTORY);
    vx_set_options(ctx.get(), SMART_COUNT);
    EXPECT_TRUE(vx_options_enabled(ctx.get(), SMART_RECORD_HISTORY | SMART_COUNT));
    EXPECT_EQ(vx_word_count(ctx.get()), 2) << "turning counting on counts at once";
    EXPECT_EQ(vx_line_count(ctx.get()), 1);

    // Turning counting off through vx_set_options leaves the counts at 0. A context that never
    // counted keeps -1.
    vx_set_options(ctx.get(), 0);
    EXPECT_TRUE(vx_options_enabled(ctx.get(), SMART_RECORD_HISTORY));
    EXPECT_EQ(vx_char_count(ctx.get()), 0) << "switched off by vx_set_options: 0";
    EXPECT_EQ(vx_word_count(ctx.get()), 0);
    EXPECT_EQ(vx_line_count(ctx.get()), 0);
    EXPECT_EQ(vx_para_count(ctx.get()), 0);

    Context plain = make_context("x", 0);
    vx_set_options(plain.get(), SMART_RECORD_HISTORY);
    EXPECT_FALSE(vx_options_enabled(plain.get(), SMART_RECORD_HISTORY));
    vx_recount(plain.get());
    EXPECT_EQ(vx_char_count(plain.get()), -1) << "a recount with counting off: -1";
}

// Toggling flips each bit in the mask. SMART_PAIRS goes off and SMART_TAB_MARK comes on, while
// SMART_DISPLAY_COPY from creation stays.
TEST(Context, OptionMasks)
{
    Context ctx = make_context("", 0);
    vx_enable_options(ctx.get(), SMART_PAIRS | SMART_PERIOD);
    EXPECT_TRUE(vx_options_enabled(ctx.get(), SMART_PAIRS | SMART_PERIOD));
    vx_disable_options(ctx.get(), SMART_PERIOD);
    EXPECT_FALSE(vx_options_enabled(ctx.get(), SMART_PAIRS | SMART_PERIOD));
    vx_toggle_options(ctx.get(), SMART_PAIRS | SMART_TAB_MARK);
    EXPECT_EQ(vx_get_options(ctx.get()), SMART_DISPLAY_COPY | SMART_TAB_MARK);
}

// Counting switched on by a mask counts the text as it is then, so the
// edits that follow correct true counts.
TEST(Context, MasksThatStartCountingRecount)
{
    // Each entry starts counting in a different way. Every way must end with the same counts as a
    // fresh counting context built from the final text.
    const struct {
        const char *name;
        void (*start)(Vexlo *);
    } ways[] = {
        {"enable", [](Vexlo *ctx) { vx_enable_options(ctx, SMART_COUNT); }},
        {"toggle", [](Vexlo *ctx) { vx_toggle_options(ctx, SMART_COUNT); }},
        {"enable after an edit uncounted",
         [](Vexlo *ctx) {
             // This edit happens while counting is still off, so enabling counting afterwards has
             // to count the whole current text.
             vx_replace(ctx, 3, 0, " x\n\ny", VX_NONE);
             vx_enable_options(ctx, SMART_COUNT);
         }},
    };
    for (const auto &way : ways) {
        Context ctx = make_context("abc", SMART_RECORD_HISTORY);
        way.start(ctx.get());
        vx_replace(ctx.get(), 3, 0, "d", 1);
        Context recounted = make_context(text_of(ctx.get()), SMART_COUNT);
        EXPECT_EQ(vx_char_count(ctx.get()), vx_char_count(recounted.get())) << way.name;
        EXPECT_EQ(vx_word_count(ctx.get()), vx_word_count(recounted.get())) << way.name;
        EXPECT_EQ(vx_line_count(ctx.get()), vx_line_count(recounted.get())) << way.name;
        EXPECT_EQ(vx_para_count(ctx.get()), vx_para_count(recounted.get())) << way.name;
    }
    Context ctx = make_context("abc", 0);
    vx_enable_options(ctx.get(), SMART_PAIRS);
    EXPECT_EQ(vx_char_count(ctx.get()), -1) << "other masks leave counting off";
}

// Overlapping ranges such as (0,2) and (1,2) are refused as a whole, which leaves the list empty.
TEST(Context, SelectedRanges)
{
    Context ctx = make_context("hello world");
    const range overlapping[] = {{0, 2}, {1, 2}};
    vx_set_selected_ranges(ctx.get(), overlapping, 2);
    EXPECT_EQ(ctx->selections->count, 0u);

    const range two[] = {{6, 5}, {0, 5}};
    // The accepted ranges are stored sorted by location. The per-edit lists get one more entry
    // than the selections, and that last entry is no_range.
    vx_set_selected_ranges(ctx.get(), two, 2);
    ASSERT_EQ(ctx->selections->count, 2u);
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(0, 5)) << "sorted";
    EXPECT_EQ(ctx->edit_before->count, 3u) << "count + 1 entries";
    EXPECT_EQ(ctx->edit_after->ranges[2], no_range);

    vx_set_selected_range(ctx.get(), 3, 1);
    EXPECT_EQ(ctx->selections->count, 1u);
    ctx->last_selection = vx_range_make(3, 1);
    // (10, 5) runs past the 11-byte text, so the list is emptied and the last selection is reset
    // to no_range.
    vx_set_selected_range(ctx.get(), 10, 5);
    EXPECT_EQ(ctx->selections->count, 0u);
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);

    vx_set_selected_ranges(ctx.get(), nullptr, 1); // ignored
    // After a reset the selections are empty while selection_after holds a single entry.
    vx_reset_selection_lists(ctx.get());
    EXPECT_EQ(ctx->selections->count, 0u);
    EXPECT_EQ(ctx->selection_after->count, 1u);
}

// Setting the same three ranges 100 times must not grow the anchor list past three entries.
TEST(Context, AnchorsGrowOnlyToTheSelectionCount)
{
    Context ctx = make_context("hello world");
    const range three[] = {{0, 1}, {2, 1}, {4, 1}};
    for (int i = 0; i < 100; i++)
        vx_set_selected_ranges(ctx.get(), three, 3);
    EXPECT_EQ(ctx->selection_anchors->count, 3u);
    // An anchor set by selection growth survives the host setting the list.
    ctx->selection_anchors->ranges[1] = vx_range_make(2, 0);
    vx_set_selected_ranges(ctx.get(), three, 3);
    EXPECT_EQ(ctx->selection_anchors->ranges[1], vx_range_make(2, 0));
}

// The text is 5 bytes long. A VX_NONE length reaches to the end, so (0, VX_NONE) becomes (0, 5). A
// length past the end is cut, so (3, 10) becomes (3, 2). A location past the end, such as 6, is
// refused and the range is left as it was.
TEST(Context, ClampRange)
{
    Context ctx = make_context("12345");
    struct {
        range given;
        bool accepted;
        range clamped;
    } const cases[] = {
        {{5, VX_NONE}, true, {5, 0}}, {{6, 0}, false, {6, 0}},      {{3, 10}, true, {3, 2}},
        {{1, 2}, true, {1, 2}},       {{0, VX_NONE}, true, {0, 5}},
    };
    for (const auto &c : cases) {
        range r = c.given;
        EXPECT_EQ(vx_clamp_range(ctx.get(), &r), c.accepted) << c.given;
        EXPECT_EQ(r, c.clamped) << c.given;
    }
    EXPECT_FALSE(vx_clamp_range(ctx.get(), nullptr));
}

TEST(Context, PerSelectionBookkeeping)
{
    Context ctx = make_context("abcdefgh");
    const range sels[] = {{0, 1}, {3, 1}, {6, 1}};
    vx_set_selected_ranges(ctx.get(), sels, 3);
    ctx->last_selection = vx_range_make(4, 0);
    ctx->last_edit_before = vx_range_make(3, 1);
    ctx->last_edit_after = vx_range_make(3, 2);
    // Storing result 1 copies the last selection into selections[1] and selection_after[1]. It
    // also copies the last edit ranges into edit_before[1] and edit_after[1].
    vx_store_selection_result(ctx.get(), 1);
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(4, 0));
    EXPECT_EQ(ctx->selection_after->ranges[1], vx_range_make(4, 0));
    EXPECT_EQ(ctx->edit_before->ranges[1], vx_range_make(3, 1));
    EXPECT_EQ(ctx->edit_after->ranges[1], vx_range_make(3, 2));

    ctx->edit_before->ranges[2] = vx_range_make(6, 1);
    ctx->edit_after->ranges[2] = vx_range_make(6, 1);
    // Only the entries after index 1 move by one byte, so selection 2 and its after-edit range go
    // from 6 to 7. The before-edit range keeps the old offsets.
    vx_shift_later_selections(ctx.get(), 1, 1, 3);
    EXPECT_EQ(ctx->selections->ranges[2], vx_range_make(7, 1));
    EXPECT_EQ(ctx->edit_after->ranges[2], vx_range_make(7, 1));
    EXPECT_EQ(ctx->edit_before->ranges[2], vx_range_make(6, 1)) << "edit before stays";
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(4, 0)) << "index itself stays";

    ctx->edit_before->ranges[0] = vx_range_make(0, 1);
    ctx->edit_after->ranges[0] = vx_range_make(0, 2);
    // The after ranges (0,2), (3,2) and (7,1) span 0 to 8, which is returned as (0,8). The before
    // ranges (0,1), (3,1) and (6,1) span 0 to 7, which is stored as the last before range.
    EXPECT_EQ(vx_merge_last_edit_ranges(ctx.get(), 3), vx_range_make(0, 8));
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(0, 7));
    // Counts and indexes past the lists reach only the entries there are.
    EXPECT_EQ(vx_merge_last_edit_ranges(ctx.get(), UINT64_MAX), vx_range_make(0, 8));
    // An index past the three entries leaves every selection where it was.
    vx_shift_later_selections(ctx.get(), 5, UINT64_MAX, UINT64_MAX);
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(0, 1));
    EXPECT_EQ(ctx->selections->ranges[2], vx_range_make(7, 1));

    // Clearing resets the last ranges to no_range and returns no_range.
    EXPECT_EQ(vx_clear_last_ranges(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    // The coalesce level is stored as given, negative values included.
    vx_set_undo_coalesce_level(ctx.get(), -2);
    EXPECT_EQ(ctx->coalesce_level, -2);
}

// With SMART_DEBUG, vx_new writes a header to stderr naming the context pointer, the call and the
// options, followed by the text between two rule lines.
TEST(Context, DebugTextOfNew)
{
    testing::internal::CaptureStderr();
    Context ctx = make_context("hi", SMART_DEBUG);
    std::string log = testing::internal::GetCapturedStderr();
    char expected[128];
    // The expected log is built from the same context pointer, so the comparison holds whatever
    // address was allocated.
    snprintf(expected, sizeof expected,
             "libVexlo Debug (%p)\nvx_new\noptions: %lu\n=======\nhi\n=======\n",
             static_cast<void *>(ctx.get()), static_cast<unsigned long>(SMART_DEBUG));
    EXPECT_EQ(log, expected);
}

} // namespace
