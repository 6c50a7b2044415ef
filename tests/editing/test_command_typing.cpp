// Commands write their result with the typing handlers off: a one-character
// result is no keystroke, so pairs, expansions and Tab to a mark leave it as
// the command built it, and no run of typing goes on over it.
#include <gtest/gtest.h>

#include <string>

#include "editing/case_conversion.h"
#include "editing/vx_cleanup.h"
#include "editing/vx_convert.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_expansion.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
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

// A command's edit is no typing: it ends the run, so a key typed after it
// never takes in what the command wrote or what was typed before it.
TEST(CommandTyping, ACommandEndsTheRunOfTyping)
{
    const struct {
        const char *what;
        std::string text; // "x" is typed at its start, then the command runs
        void (*command)(Vexlo *);
        std::string expected; // once "d" is typed at the caret the command left
    } cases[] = {
        {"accepting a change", "{++bc++}",
         [](Vexlo *ctx) {
             const range change = vx_critic_select_next(ctx, 1, 0);
             vx_critic_accept(ctx, change.location, change.length);
         },
         "xbcd"},
        {"lower case", "BC",
         [](Vexlo *ctx) {
             vx_set_selected_range(ctx, 1, 2);
             vx_lower_case(ctx);
         },
         "xbcd"},
        {"typography cleaned up", "\xE2\x80\xA6",
         [](Vexlo *ctx) { vx_cleanup_smart_typography(ctx, 4, 0); }, "x...d"},
        {"emphasis markers at the caret", "bc",
         [](Vexlo *ctx) {
             vx_set_selected_range(ctx, 3, 0);
             vx_add_emphasis(ctx);
         },
         "xbc*d*"},
        {"lines quoted", "bc", [](Vexlo *ctx) { vx_convert_to_blockquote(ctx, 3, 0); }, "> xbcd"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION | SMART_EXPANSION);
        for (const char *key : {"xbcd", "x...d", "xbc*d"})
            vx_add_trigger(ctx.get(), key, "EXPANDED");
        vx_replace(ctx.get(), 0, 0, "x", 1);
        c.command(ctx.get());
        const range caret = vx_last_selected_range(ctx.get());
        ASSERT_EQ(caret.length, 0u) << c.what;
        vx_replace(ctx.get(), caret.location, 0, "d", 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

// A command ends the run of every caret, also when its edit lies elsewhere.
TEST(CommandTyping, ACommandEndsEveryCaretsRun)
{
    const struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string expected; // once "d" is typed at both carets
    } cases[] = {
        {"emphasis markers at each caret", vx_add_emphasis, "x*d*bc\nx*d*bc {++z++}"},
        {"accepting a change after the carets",
         [](Vexlo *ctx) {
             const range change = vx_critic_select_next(ctx, 0, 0);
             vx_critic_accept(ctx, change.location, change.length);
         },
         "xdbc\nxdbc z"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("bc\nbc {++z++}", SMART_MULTI_SELECTION | SMART_EXPANSION);
        vx_add_trigger(ctx.get(), "xd", "EXPANDED");
        vx_add_trigger(ctx.get(), "x*d", "EXPANDED");
        const range carets[] = {{0, 0}, {3, 0}};
        vx_set_selected_ranges(ctx.get(), carets, 2);
        vx_replace_selections(ctx.get(), "x", 1);
        c.command(ctx.get());
        vx_replace_selections(ctx.get(), "d", 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

// A command is an undo step of its own, whatever the coalescing level: one
// undo after it gives back the text from just before it, and one undo after
// a key typed next takes back only that key.
TEST(CommandTyping, ACommandIsAnUndoStepOfItsOwn)
{
    const struct {
        const char *what;
        int level;
        std::string text;
        void (*before)(Vexlo *); // typing before the command, or nothing
        void (*command)(Vexlo *);
        void (*after)(Vexlo *); // typing after it, or nothing
        std::string undone;     // the text after one undo
    } cases[] = {
        {"renumbered after a Backspace", 1, "1. a\n32. b\n",
         [](Vexlo *ctx) { vx_replace(ctx, 6, 1, "", 0); },
         [](Vexlo *ctx) { vx_convert_to_enumerated_list(ctx, 0, VX_NONE); }, nullptr,
         "1. a\n3. b\n"},
        {"a digit typed after renumbering", 1, "1. a\n3. b\n", nullptr,
         [](Vexlo *ctx) { vx_convert_to_enumerated_list(ctx, 0, VX_NONE); },
         [](Vexlo *ctx) { vx_replace(ctx, 6, 0, "5", 1); }, "1. a\n2. b\n"},
        {"a header level after a typed hash", 2, " a\n",
         [](Vexlo *ctx) { vx_replace(ctx, 0, 0, "#", 1); },
         [](Vexlo *ctx) { vx_increase_atx_level(ctx, 0, 0); }, nullptr, "# a\n"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION | SMART_RECORD_HISTORY);
        vx_set_undo_coalesce_level(ctx.get(), c.level);
        if (c.before) c.before(ctx.get());
        c.command(ctx.get());
        if (c.after) c.after(ctx.get());
        ASSERT_TRUE(vx_undo(ctx.get())) << c.what;
        EXPECT_EQ(text_of(ctx.get()), c.undone) << c.what;
    }
}

} // namespace
