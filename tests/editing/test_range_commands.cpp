// What every command over a range does: its rewrite with the selection it
// leaves, one undo step, and nothing without SMART_MULTI_SELECTION. The
// cases are in test_cleanup.cpp and test_convert.cpp.
#include "editing/vx_history.h"
#include "range_command_case.hpp"
#include "vx_test_support.hpp"

namespace
{

TEST_P(RangeCommand, RewritesTextAndKeepsSelection)
{
    const RangeCommandCase &c = GetParam();
    Context ctx = make_context(c.text, kCommands | c.options);
    c.command(ctx.get(), c.selection.location, c.selection.length);
    EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    EXPECT_EQ(vx_last_selected_range(ctx.get()), c.expected_selection) << c.what;
}

TEST_P(RangeCommand, IsOneUndoStep)
{
    const RangeCommandCase &c = GetParam();
    Context ctx = make_context(c.text, kCommands | c.options);
    c.command(ctx.get(), c.selection.location, c.selection.length);
    ASSERT_TRUE(vx_undo(ctx.get())) << c.what;
    EXPECT_EQ(text_of(ctx.get()), c.text) << c.what;
    EXPECT_FALSE(vx_undo(ctx.get())) << c.what;
}

TEST_P(RangeCommand, DoesNothingWithoutMultiSelection)
{
    const RangeCommandCase &c = GetParam();
    Context ctx = make_context(c.text, SMART_RECORD_HISTORY | c.options);
    c.command(ctx.get(), c.selection.location, c.selection.length);
    EXPECT_EQ(text_of(ctx.get()), c.text) << c.what;
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    EXPECT_FALSE(vx_undo(ctx.get()));
}

} // namespace
