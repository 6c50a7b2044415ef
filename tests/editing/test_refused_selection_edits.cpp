// Commands over the selection list whose every edit change tracking refuses,
// or whose text would hold a NUL byte: they report no edit, never the edit an
// earlier command left behind.
#include <gtest/gtest.h>

#include <string>

#include "editing/case_conversion.h"
#include "editing/vx_critic.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "vx_test_support.hpp"

namespace
{

void replace_with_x(Vexlo *ctx)
{
    vx_replace_selections(ctx, "x", 1);
}

TEST(RefusedSelectionEdits, ReportNoEdit)
{
    // The first selection is plain text, the second lies in struck-out text.
    const std::string text = "abc\n{--xy\nzw--} d\n";
    const range plain = {0, 3};
    struct {
        const char *what;
        void (*command)(Vexlo *);
    } const cases[] = {
        {"replace", replace_with_x},        {"strong", vx_add_strong},
        {"emphasis", vx_add_emphasis},      {"upper case", vx_upper_case},
        {"title case", vx_title_case},      {"comment", vx_critic_comment},
        {"highlight", vx_critic_highlight}, {"indent", vx_shift_right},
        {"outdent", vx_shift_left},         {"move up", vx_shift_up},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(text, SMART_MULTI_SELECTION | SMART_TRACK_CHANGES);
        vx_set_selected_ranges(ctx.get(), &plain, 1);
        c.command(ctx.get());
        ASSERT_NE(vx_last_edit_range_before(ctx.get()), no_range) << c.what;
        const std::string edited = text_of(ctx.get());
        const range kept = {edited.find("zw--}") + 1, 1}; // the "w" before "--}"
        vx_set_selected_ranges(ctx.get(), &kept, 1);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), edited) << c.what;
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range) << c.what;
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{kept}) << c.what;
    }
}

// The replace would cut the text at the NUL and fill the rest with NULs.
// A command's text is built from the selection up to a NUL, so one over a
// NUL would lose what follows it: every such command is refused.
TEST(RefusedSelectionEdits, TextsHoldingANul)
{
    const std::string text("ab\0cd ef", 8);
    const range all = {0, 8};
    for (void (*command)(Vexlo *) :
         {vx_upper_case, vx_title_case, vx_sentence_case, vx_add_emphasis, vx_add_strong}) {
        Context ctx = make_context(text, SMART_MULTI_SELECTION | SMART_RECORD_HISTORY);
        vx_set_selected_ranges(ctx.get(), &all, 1);
        command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), text);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{all});
        EXPECT_FALSE(vx_can_undo(ctx.get(), 1));
    }
}

} // namespace
