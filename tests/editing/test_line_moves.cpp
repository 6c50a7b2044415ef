// Indenting, outdenting and moving lines: the line texts and the commands
// over the selection list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "tests/taken_string.hpp"
#include "vx_test_support.hpp"

namespace
{

using test_support::take;
using namespace std::string_literals;

// Tests the line commands: text helpers that indent, outdent or swap lines and report which range
// of the original they replace, and the shift commands that apply them over every selection of a
// context. Each command test builds a fresh context from a text, sets selections, runs one
// command, then checks the text, the selections, the undo history or the last edit. Under change
// tracking the result is checked as markup, and resolved() accepts or rejects it to compare with
// plain runs. The commands only act with the multi-selection flag set here; NeedsMultiSelection
// shows them doing nothing without it.
constexpr uint64_t commands = SMART_MULTI_SELECTION;

TEST(LineMoves, IndentAndOutdentTexts)
{
    // Each line of the span from 0 of length 4 gains a leading tab, the empty text after the last
    // line end included in the span but not given a tab.
    EXPECT_EQ(take(vx_indent_lines("a\nb\n", 0, 4)), "\ta\n\tb\n");
    // Only the span from 1 of length 4, "a\nb\n", comes back indented; the x before it and the y
    // after it are not part of the returned text.
    EXPECT_EQ(take(vx_indent_lines("xa\nb\ny", 1, 4)), "\ta\n\tb\n");
    EXPECT_EQ(take(vx_indent_text("a\n\nb")), "\ta\n\t\n\tb");
    EXPECT_EQ(take(vx_indent_text("\na")), "\t\n\ta"); // an empty first line is a line too
    EXPECT_EQ(take(vx_outdent_text("\n\ta")), "\na");
    // An empty text still counts as one empty line, so it gets one tab.
    EXPECT_EQ(take(vx_indent_text("")), "\t");
    // One level is removed per line: a tab or up to four spaces, so six spaces leave two, and a
    // line with just two spaces loses both.
    EXPECT_EQ(take(vx_outdent_text("      a\n\tb\n  c\n")), "  a\nb\nc\n");
    EXPECT_EQ(take(vx_outdent_text("\t\tx\n\t  y")), "\tx\n  y");
    // The last line of four spaces loses all of them and stays as an empty line after the kept
    // line end.
    EXPECT_EQ(take(vx_outdent_lines("  ab\n    ", 0, 9)), "ab\n");
    // A null text gives null back instead of a string to free.
    EXPECT_EQ(vx_indent_text(nullptr), nullptr);
    EXPECT_EQ(vx_outdent_text(nullptr), nullptr);
}

TEST(LineMoves, MovedTexts)
{
    // Each case names a direction, the text, a caret or selection, the text expected to replace
    // part of the original, and which part that is.
    struct {
        const char *what;
        bool up;
        std::string text;
        range selection;
        std::string moved;
        // Location and length in the original text that the moved string takes over; for "middle
        // line up" the range 0,4 holds "a\nb\n", replaced by "b\na\n".
        range replaced;
    } const cases[] = {
        {"middle line up", true, "a\nb\nc\n", {2, 0}, "b\na\n", {0, 4}},
        {"first line up", true, "a\nb\n", {0, 0}, "a\n\n", {0, 2}},
        {"up over a line ending in CR LF", true, "a\r\nb", {3, 0}, "b\na\r\n", {0, 4}},
        {"CR LF lines up", true, "a\r\nb\r\n", {3, 0}, "b\r\na\r\n", {0, 6}},
        {"last line without a line end up", true, "a\nb", {2, 0}, "b\na\n", {0, 3}},
        {"two lines up", true, "a\nb\nc\n", {2, 3}, "b\nc\na\n", {0, 6}},
        {"first line down", false, "a\nb\nc\n", {0, 0}, "b\na\n", {0, 4}},
        {"last line down", false, "a\nb\n", {2, 0}, "\nb\n", {2, 2}},
        {"above a last line without a line end", false, "a\nb", {0, 0}, "b\na\n", {0, 3}},
        {"an empty last line", false, "a\n", {0, 1}, "\na\n", {0, 2}},
        // Next to a lone CR or an LF of the text, moved line ends that would
        // pair with it take its kind: every empty line stays.
        {"empty lines up after a lone CR", true, "x\rb\n\n\nc", {4, 2}, "\r\rb\n", {2, 4}},
        {"lone CR lines down before an LF", false, "a\r\rb\n\nc", {0, 3}, "b\na\n\n", {0, 5}},
        // A caret between a CR and its LF is on the CR's line.
        {"up from inside a CR LF", true, "a\r\nb\r\nc", {5, 0}, "b\r\na\r\n", {0, 6}},
        {"down from inside a CR LF", false, "a\r\nb\r\nc", {2, 0}, "b\r\na\r\n", {0, 6}},
    };
    for (const auto &c : cases) {
        // Starting from no_range makes the check below fail if the call never writes its
        // out-parameters.
        range replaced = no_range;
        char *moved =
            c.up ? vx_lines_moved_up(c.text.c_str(), c.selection.location, c.selection.length,
                                     &replaced.location, &replaced.length)
                 : vx_lines_moved_down(c.text.c_str(), c.selection.location, c.selection.length,
                                       &replaced.location, &replaced.length);
        // take() owns and frees the returned string, so each case frees what it is given.
        EXPECT_EQ(take(moved), c.moved) << c.what;
        EXPECT_EQ(replaced, c.replaced) << c.what;
    }
    // On the whole text, moving down puts an empty line above it: "a\nb" becomes "\na\nb" over the
    // range 0,3, and moving up adds an empty line at the end instead.
    range replaced = no_range;
    EXPECT_EQ(take(vx_text_moved_down("a\nb", &replaced.location, &replaced.length)), "\na\nb");
    EXPECT_EQ(replaced, vx_range_make(0, 3));
    EXPECT_EQ(take(vx_text_moved_up("a\nb", &replaced.location, &replaced.length)), "a\nb\n\n");
    // A null text, or a null out-pointer for the location, makes both helpers return null.
    EXPECT_EQ(vx_lines_moved_up(nullptr, 0, 0, &replaced.location, &replaced.length), nullptr);
    EXPECT_EQ(vx_lines_moved_down("a", 0, 0, nullptr, &replaced.length), nullptr);
}

TEST(LineMoves, Commands)
{
    // Each case runs one command on one selection and expects a single selection after it.
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        range selection;
        std::string result;
        range selection_after;
    } const cases[] = {
        {"up keeps the column", vx_shift_up, "ab\ncd\n", {4, 0}, "cd\nab\n", {1, 0}},
        {"first line up", vx_shift_up, "a\nb\n", {1, 0}, "a\n\nb\n", {1, 0}},
        {"down keeps the column", vx_shift_down, "ab\ncd\n", {1, 0}, "cd\nab\n", {4, 0}},
        {"a whole line down", vx_shift_down, "ab\ncd\nef\n", {0, 3}, "cd\nab\nef\n", {3, 3}},
        {"last line down", vx_shift_down, "a\nb\n", {3, 0}, "a\n\nb\n", {4, 0}},
        {"down past an empty line after a lone CR", vx_shift_down, "a\rb\n\nc", {2, 0},
         "a\r\rb\nc", {3, 0}},
        {"up before an empty line", vx_shift_up, "a\rb\n\nc", {2, 0}, "b\na\n\nc", {0, 0}},
        {"an empty line up after a lone CR", vx_shift_up, "x\rb\n\nc", {4, 0}, "x\r\rb\nc",
         {2, 0}},
        {"last line down after a lone CR", vx_shift_down, "a\rb\r", {2, 0}, "a\r\rb\r", {3, 0}},
        {"indent", vx_shift_right, "ab\ncd\n", {1, 3}, "\tab\n\tcd\n", {2, 4}},
        {"indent a caret", vx_shift_right, "ab", {1, 0}, "\tab", {2, 0}},
        {"indent from an empty first line", vx_shift_right, "\nb\n", {0, 2}, "\t\n\tb\n", {1, 3}},
        {"indent from an empty line", vx_shift_right, "x\n\nb\nc\n", {2, 4},
         "x\n\t\n\tb\n\tc\n", {3, 6}},
        {"outdent", vx_shift_left, "    ab\n\tcd\n", {5, 5}, "ab\ncd\n", {1, 4}},
        {"outdent from an empty first line", vx_shift_left, "\n\tb\n", {0, 3}, "\nb\n", {0, 2}},
        {"outdent from inside the indentation", vx_shift_left, "    ab", {2, 0}, "ab", {0, 0}},
        {"outdent to inside the last line's indentation", vx_shift_left, "ab\n    cd\n", {1, 5},
         "ab\ncd\n", {1, 2}},
        {"outdent to inside the indentation after CR LF", vx_shift_left, "ab\r\n  cd", {0, 5},
         "ab\r\ncd", {0, 4}},
        // After a lone CR an outdented blank line keeps a line end of its
        // own, which pairs with neither neighbour.
        {"outdent a tab after a lone CR", vx_shift_left, "a\r\t\nb", {3, 0}, "a\r\rb", {2, 0}},
        {"outdent spaces after a lone CR", vx_shift_left, "a\r    \nb", {4, 0}, "a\r\rb", {2, 0}},
        {"outdent between a lone CR and an LF", vx_shift_left, "a\r  \n\n", {2, 3},
         "a\r\r\n\n", {2, 2}},
        // A caret between the CR and LF of a pair: that CR is no lone one.
        {"outdent at a caret inside a CR LF", vx_shift_left, "a\r\nb", {2, 0}, "a\r\nb", {2, 0}},
        {"outdent a tab at a caret inside a CR LF", vx_shift_left, "a\r\n\tb", {2, 2}, "a\r\nb",
         {2, 1}},
        {"indent at a caret inside a CR LF", vx_shift_right, "a\r\nb", {2, 0}, "\ta\r\nb", {3, 0}},
        {"indent from inside a CR LF", vx_shift_right, "a\r\nb\nc", {2, 2}, "\ta\r\n\tb\nc",
         {3, 3}},
        {"up at a caret inside a CR LF", vx_shift_up, "a\r\nb\r\nc", {5, 0}, "b\r\na\r\nc",
         {2, 0}},
        {"down at a caret inside a CR LF", vx_shift_down, "a\r\nb\r\nc", {2, 0}, "b\r\na\r\nc",
         {5, 0}},
        {"down from inside a CR LF", vx_shift_down, "a\r\nb\nc\nd", {2, 2}, "c\na\r\nb\nd",
         {4, 2}},
        // A NUL byte outside the lines is moved or kept like any other.
        {"down past lines after a NUL", vx_shift_down, "a\0b\nc\nd"s, {4, 0},
         "a\0b\nd\nc\n"s, {6, 0}},
    };
    for (const auto &c : cases) {
        // History is recorded so that the undo below has a step to take back.
        Context ctx = make_context(c.text, commands | SMART_RECORD_HISTORY);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selection_after) << c.what;
        // The selection list must hold exactly the expected range, so the command leaves one
        // selection, not one per line.
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{c.selection_after}) << c.what;
        // Cases whose text is unchanged, such as outdenting a caret inside a CR LF with no
        // indentation, have no step to undo.
        if (c.result == c.text) continue;
        EXPECT_TRUE(vx_undo(ctx.get())) << c.what;
        EXPECT_EQ(text_of(ctx.get()), c.text) << c.what;
    }
}

TEST(LineMoves, EverySelection)
{
    // No history flag here; this test checks the edit ranges, not undo.
    Context ctx = make_context("a\nb\nc\n", commands);
    // Carets on the first line (0) and the third (4); the middle line holds none and stays
    // unindented.
    const range carets[] = {{0, 0}, {4, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    vx_shift_right(ctx.get());
    EXPECT_EQ(text_of(ctx.get()), "\ta\nb\n\tc\n");
    // The second caret moves from 4 to 6: one tab is added on the first line before it and one on
    // its own line.
    EXPECT_EQ(selections_of(ctx.get()), (std::vector<range>{{1, 0}, {6, 0}}));
    // Both indents count as one edit spanning from the first line to the end of the last, 0..6
    // before and 0..8 after with two tabs added.
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(0, 6));
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(0, 8));
}

TEST(LineMoves, SelectionsSharingOrNeighbouringLines)
{
    // Every line is indented, outdented or moved once, however many
    // selections it holds, and each selection follows its text; moves take
    // selections on neighbouring lines along as one block.
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        std::string result;
        std::vector<range> selections_after;
        // How many undo steps the command records: lines a line apart move as separate blocks,
        // giving two steps; neighbouring or shared lines give one.
        int undo_steps;
    } const cases[] = {
        {"indent, two carets on one line", vx_shift_right, "ab\ncd\n", {{0, 0}, {1, 0}},
         "\tab\ncd\n", {{1, 0}, {2, 0}}, 1},
        {"indent, a selection and a caret on its last line", vx_shift_right, "ab\ncd\nef\n",
         {{1, 3}, {5, 0}}, "\tab\n\tcd\nef\n", {{2, 4}, {7, 0}}, 1},
        {"outdent, two carets on one line", vx_shift_left, "\t\tab\ncd\n", {{2, 0}, {3, 0}},
         "\tab\ncd\n", {{1, 0}, {2, 0}}, 1},
        {"up, carets on neighbouring lines", vx_shift_up, "a\nb\nc\n", {{2, 0}, {4, 0}},
         "b\nc\na\n", {{0, 0}, {2, 0}}, 1},
        {"up, two carets on one line", vx_shift_up, "a\nbb\nc\n", {{2, 0}, {3, 0}},
         "bb\na\nc\n", {{0, 0}, {1, 0}}, 1},
        {"down, two carets on one line", vx_shift_down, "a\nbb\nc\n", {{2, 0}, {3, 0}},
         "a\nc\nbb\n", {{4, 0}, {5, 0}}, 1},
        {"down, carets on neighbouring lines", vx_shift_down, "a\nb\nc\n", {{0, 0}, {2, 0}},
         "c\na\nb\n", {{2, 0}, {4, 0}}, 1},
        {"up, carets a line apart move on their own", vx_shift_up, "a\nb\nc\nd\n",
         {{2, 0}, {6, 0}}, "b\na\nd\nc\n", {{0, 0}, {4, 0}}, 2},
        {"outdent after a lone CR, an earlier line too", vx_shift_left,
         "\xF0\x9F\x98\x80" "a\r\t\n\n", {{0, 0}, {5, 0}, {7, 2}},
         "\xF0\x9F\x98\x80" "a\r\r\r", {{0, 0}, {5, 0}, {6, 2}}, 2},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands | SMART_RECORD_HISTORY);
        // The data pointer and count are passed, so the case's selections are set in their given
        // order.
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
        // The last selected range reported is the first selection of the list after the command.
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selections_after.front()) << c.what;
        // Undoing exactly undo_steps steps must bring back the original text.
        for (int i = 0; i < c.undo_steps; i++)
            EXPECT_TRUE(vx_undo(ctx.get())) << c.what;
        EXPECT_EQ(text_of(ctx.get()), c.text) << c.what;
        // Nothing is left to undo afterwards, so the command recorded no more steps than the case
        // states.
        EXPECT_FALSE(vx_can_undo(ctx.get(), 1)) << c.what;
    }
}

// A NUL byte ends a line without a line end: lines that hold one, or start
// or end at one, are left as they are, with no undo step and no last edit.
TEST(LineMoves, LinesHoldingANulStay)
{
    // Each case is a command, a text holding a NUL, and a selection over or next to it.
    struct {
        void (*command)(Vexlo *);
        std::string text;
        range selection;
    } const cases[] = {
        {vx_shift_up, "x\na\0b"s, {2, 3}},
        {vx_shift_down, "a\0b\nc"s, {0, 3}},
        {vx_shift_right, "a\0b\nc\n"s, {0, 6}},
        {vx_shift_left, "\ta\0b\n\tc\n"s, {0, 8}},
        {vx_shift_up, "x\0ab"s, {2, 0}},    // the line above ends at the NUL
        {vx_shift_down, "ab\0cd"s, {0, 0}}, // so does the moved line
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands | SMART_RECORD_HISTORY);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.text) << c.text;
        // The selection is kept exactly as it was set, with no shift.
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{c.selection}) << c.text;
        // No last edit is recorded, and the next line checks that no undo step was made either.
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range) << c.text;
        EXPECT_FALSE(vx_can_undo(ctx.get(), 1)) << c.text;
    }
}

// Under change tracking the new lines go in after the struck-out ones: every
// selection follows its text there, where typing goes on.
TEST(LineMoves, TrackedSelectionsFollowTheNewLines)
{
    // Results are markup: a substitution of the old lines by the new, followed by an empty
    // comment, with selections counted as offsets into that marked-up text.
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        std::string result;
        std::vector<range> selections_after;
    } const cases[] = {
        {"up after an emoji",
         vx_shift_up,
         "\xF0\x9F\x98\x80\nabcd",
         {{9, 0}},
         "{~~\xF0\x9F\x98\x80\nabcd~>abcd\n\xF0\x9F\x98\x80\n~~}{>><<}",
         {{18, 0}}},
        {"up, a selected word",
         vx_shift_up,
         "ab\ncd\n",
         {{3, 2}},
         "{~~ab\ncd\n~>cd\nab\n~~}{>><<}",
         {{11, 2}}},
        {"down", vx_shift_down, "ab\ncd\n", {{1, 0}}, "{~~ab\ncd\n~>cd\nab\n~~}{>><<}", {{15, 0}}},
        {"indent", vx_shift_right, "ab\ncd\n", {{1, 0}}, "{~~ab\n~>\tab\n~~}{>><<}cd\n", {{10, 0}}},
        {"indent, two carets on one line",
         vx_shift_right,
         "ab\ncd\n",
         {{0, 0}, {1, 0}},
         "{~~ab\n~>\tab\n~~}{>><<}cd\n",
         {{9, 0}, {10, 0}}},
    };
    for (const auto &c : cases) {
        // run_tracked returns the context after the command has run on the text with these
        // selections.
        Context ctx = run_tracked(c.text, commands, c.selections, c.command);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
        EXPECT_EQ(vx_last_selected_range(ctx.get()), c.selections_after.front()) << c.what;
        const range typed_at = c.selections_after.front();
        // Typing one character at the new selection must succeed, so the selection lies where an
        // edit is accepted.
        EXPECT_NE(vx_replace(ctx.get(), typed_at.location, typed_at.length, "Z", 1), no_range)
            << c.what;
    }
}

// Moving the lines of several selections under change tracking, the move of
// an earlier one ends where a later one's change begins: its line ends are
// kept apart from that change's new text, which follows them once accepted.
TEST(LineMoves, TrackedMovesKeepApartFromTheChangeAfterThem)
{
    // Each case holds several selections whose moves meet, and the expected markup for both
    // changes.
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        std::string result;
    } const cases[] = {
        {"down, before an added line",
         vx_shift_down,
         "\ra\n",
         {{0, 0}, {3, 0}},
         "{~~\ra\n~>a\n\n~~}{>><<}{++\n++}"},
        {"up, before a substitution",
         vx_shift_up,
         "\ra\nb\n\n",
         {{1, 0}, {5, 0}},
         "{~~\ra\n~>a\n\n~~}{>><<}{~~b\n\n~>\nb\n~~}{>><<}"},
    };
    for (const auto &c : cases) {
        Context ctx = run_tracked(c.text, commands, c.selections, c.command);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        // The same command run without tracking gives the text the changes should read as once
        // accepted.
        Context plain = make_context(c.text, commands);
        vx_set_selected_ranges(plain.get(), c.selections.data(), c.selections.size());
        c.command(plain.get());
        // Accepting every change must give the untracked result, and rejecting every change the
        // original text.
        EXPECT_EQ(resolved(c.result, true), text_of(plain.get())) << c.what;
        EXPECT_EQ(resolved(c.result, false), c.text) << c.what;
    }
}

// Under change tracking the moved lines also keep apart from a change that
// was there before: they meet it as it reads once accepted, and no empty
// line is lost when it is.
TEST(LineMoves, TrackedLinesMeetTheChangeAfterThemAsAccepted)
{
    // Each case has a change in the text before the command and the text expected once all changes
    // are accepted.
    struct {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        range selection;
        std::string result;
        std::string accepted;
    } const cases[] = {
        {"up before a deletion",
         vx_shift_up,
         "one\rtwo\n{--old--}\nend",
         {5, 0},
         "{~~one\rtwo\n~>two\none\n~~}{>><<}{--old--}\nend",
         "two\none\n\nend"},
        {"up before a comment",
         vx_shift_up,
         "one\rtwo\n{>>note<<}\nend",
         {5, 0},
         "{~~one\rtwo\n~>two\none\n~~}{>><<}{>>note<<}\nend",
         "two\none\n\nend"},
        {"up before a highlight",
         vx_shift_up,
         "one\rtwo\n{==\n==}\nend",
         {5, 0},
         "{~~one\rtwo\n~>two\none\n~~}{>><<}{==\n==}\nend",
         "two\none\n\n\nend"},
        {"outdent before a deletion",
         vx_shift_left,
         "a\r\t\n{--y--}\nz",
         {3, 0},
         "a\r{~~\t\n~>\r\n~~}{>><<}{--y--}\nz",
         "a\r\r\n\nz"},
    };
    for (const auto &c : cases) {
        Context ctx =
            run_tracked(c.text, commands | SMART_RECORD_HISTORY, {c.selection}, c.command);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(resolved(c.result, true), c.accepted) << c.what;
        // One undo must bring back the text with its earlier markup as it was.
        EXPECT_TRUE(vx_undo(ctx.get())) << c.what;
        EXPECT_EQ(text_of(ctx.get()), c.text) << c.what;
    }
}

TEST(LineMoves, EachCommandIsOneUndoStep)
{
    // Each command runs on its own fresh context, so the steps of one never reach another.
    for (auto command : {vx_shift_left, vx_shift_right, vx_shift_up, vx_shift_down}) {
        const std::string text = "one\n\ttwo\nthree\n";
        Context ctx = make_context(text, commands | SMART_RECORD_HISTORY);
        // The selection 5,2 sits in "\ttwo", which has a tab to outdent and lines above and below
        // to move past, so every command changes the text.
        vx_set_selected_range(ctx.get(), 5, 2);
        command(ctx.get());
        EXPECT_NE(text_of(ctx.get()), text);
        EXPECT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), text);
        // One undo empties the history, so each command is a single step.
        EXPECT_FALSE(vx_can_undo(ctx.get(), 1));
    }
}

TEST(LineMoves, NeedsMultiSelection)
{
    // No flags are passed, so multi-selection is off.
    Context ctx = make_context("ab\ncd\n");
    vx_set_selected_range(ctx.get(), 4, 0);
    // The field is set directly, so the no_range check below is not met merely because it was
    // never set.
    ctx->last_selection = vx_range_make(4, 0);
    for (auto command : {vx_shift_left, vx_shift_right, vx_shift_up, vx_shift_down}) {
        command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), "ab\ncd\n");
        EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
        // A null context is accepted by each command.
        command(nullptr);
    }
    // The range variants also accept a null context.
    vx_shift_up_range(nullptr, 0, 0);
    vx_shift_down_range(nullptr, 0, 0);
    vx_shift_left_range(nullptr, 0, 0);
    vx_shift_right_range(nullptr, 0, 0);
}

// A range given by the caller is cut to the text (a length of -1 runs to its
// end), as the same range over the text would be; one that starts past the
// end changes nothing.
TEST(LineMoves, RangesAreCutToTheText)
{
    using command = void (*)(Vexlo *, uint64_t, uint64_t);
    // Each takes a context, a location and a length.
    const command moves[] = {vx_shift_left_range, vx_shift_right_range, vx_shift_up_range,
                             vx_shift_down_range};
    const std::string text = "ab\ncd";
    const uint64_t end = text.size();
    // Each row pairs a range as given with the same range cut to the text; VX_NONE as length runs
    // to the end, and lengths past the end are shortened, as 1 at end becomes 0.
    const range asked[][2] = {
        // asked, and the same cut to the text
        {{0, VX_NONE}, {0, end}},
        {{3, end}, {3, end - 3}},
        {{end, 1}, {end, 0}},
        {{end - 1, 2}, {end - 1, 1}},
    };
    // Each command runs on two fresh contexts, one with the given range and one with its cut form,
    // and both must end alike.
    for (command move : moves)
        for (const auto &[given, cut] : asked) {
            Context cut_ctx = make_context(text, commands);
            move(cut_ctx.get(), cut.location, cut.length);
            Context ctx = make_context(text, commands);
            move(ctx.get(), given.location, given.length);
            EXPECT_EQ(text_of(ctx.get()), text_of(cut_ctx.get()));
            EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_last_selected_range(cut_ctx.get()));
        }
    // A location one past the end, for an empty text and for a non-empty one, must leave the text
    // as it is.
    for (command move : moves)
        for (const std::string &past_end : {std::string(), text}) {
            Context ctx = make_context(past_end, commands);
            move(ctx.get(), past_end.size() + 1, 0);
            EXPECT_EQ(text_of(ctx.get()), past_end);
            // No last selection is reported when nothing was done.
            EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
        }
}

} // namespace
