// Commands write their result with the typing handlers off: a one-character
// result is no keystroke, so pairs, expansions and Tab to a mark leave it as
// the command built it.
#include <gtest/gtest.h>

#include <string>

#include "editing/case_conversion.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_expansion.h"
#include "editing/vx_selection_growth.h"
#include "vx_test_support.hpp"

namespace
{

TEST(CommandTyping, HandlersLeaveACommandsResultAlone)
{
    constexpr uint64_t commands = SMART_MULTI_SELECTION | SMART_TAB_MARK;
    const struct {
        const char *what;
        void (*command)(Vexlo *);
        uint64_t options;
        std::string text;
        range selection;
        std::string expected;
    } cases[] = {
        {"upper case of a lone opener", vx_upper_case, commands | SMART_PAIRS, "a ( b", {2, 1},
         "a ( b"},
        {"lower case of a lone quote", vx_lower_case, commands | SMART_PAIRS, "say \" ok", {4, 1},
         "say \" ok"},
        {"outdent leaving an opener", vx_shift_left, commands | SMART_PAIRS, "x\n\t(", {3, 0},
         "x\n("},
        {"outdent leaving an expansion key", vx_shift_left, commands | SMART_EXPANSION, "x\n\tq",
         {3, 0}, "x\nq"},
        {"title case of an expansion key", vx_title_case, commands | SMART_EXPANSION,
         "\xC3\xA9 z", {0, 2}, "\xC3\xA9 z"},
        {"outdent to a tab with a mark in the text", vx_shift_left, commands, "%|\n\t\t", {4, 0},
         "%|\n\t"},
        {"emphasis removed around an opener", vx_add_emphasis, commands | SMART_PAIRS, "a *(* b",
         {3, 1}, "a ( b"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, c.options);
        vx_add_trigger(ctx.get(), "q", "LONG");
        vx_add_trigger(ctx.get(), "\xC3\xA9", "EXP");
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

} // namespace
