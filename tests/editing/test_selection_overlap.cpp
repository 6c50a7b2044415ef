// Commands over the selection list when one selection's edit reaches into the
// next one (two carets at one place, touching ranges): the later selection is
// moved to the end of that edit and never leaves the text, and an earlier
// one that a later edit reached back over is cut to where that edit began.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "vx_test_support.hpp"

namespace
{

void replace_with_x(Vexlo *ctx)
{
    vx_replace_selections(ctx, "x", 1);
}

void replace_with_nothing(Vexlo *ctx)
{
    vx_replace_selections(ctx, "", 0);
}

struct overlap_case {
    const char *what;
    void (*command)(Vexlo *);
    std::string text;
    std::vector<range> selections;
    std::string result;
    std::vector<range> selections_after;
};

TEST(SelectionOverlap, LaterSelectionStaysInsideTheText)
{
    const overlap_case cases[] = {
        // The first caret's toggle takes away the markers the second one
        // inserted.
        {"strong, two carets", vx_add_strong, "ab **", {{4, 0}, {4, 0}}, "ab **", {{4, 0}, {4, 0}}},
        {"strong, two carets at the start",
         vx_add_strong,
         "**cd",
         {{1, 0}, {1, 0}},
         "**cd",
         {{1, 0}, {1, 0}}},
        // The second range starts at the span's closing run, so its toggle
        // rewrites the whole span too and reaches back over the first one.
        {"strong, touching ranges",
         vx_add_strong,
         "**ab** cd",
         {{2, 2}, {4, 2}},
         "**ab** cd",
         {{2, 0}, {2, 2}}},
        // The second caret's deletion reaches back over the first one, which
        // is cut to where that deletion began: it deletes the character
        // before that, never one after its place.
        {"delete backward, two carets",
         vx_delete_backward,
         "ab",
         {{1, 0}, {1, 0}},
         "b",
         {{0, 0}, {0, 0}}},
        {"delete backward, two carets at the end",
         vx_delete_backward,
         "a\xC3\xA9",
         {{3, 0}, {3, 0}},
         "",
         {{0, 0}, {0, 0}}},
        {"delete forward, two carets",
         vx_delete_forward,
         "ab",
         {{0, 0}, {0, 0}},
         "",
         {{0, 0}, {0, 0}}},
        // A range that the caret after it deleted into loses that part; one
        // left with nothing deletes nothing.
        {"delete backward, a range before a caret",
         vx_delete_backward,
         "abcdef",
         {{0, 2}, {2, 0}},
         "cdef",
         {{0, 0}, {0, 0}}},
        {"delete backward, a range emptied by a caret",
         vx_delete_backward,
         "a\xC3\xA9"
         "b",
         {{0, 1}, {1, 0}},
         "\xC3\xA9"
         "b",
         {{0, 0}, {0, 0}}},
        // Edits that do not reach the later selection move it as before.
        {"replace, two carets",
         replace_with_x,
         "abcd",
         {{2, 0}, {2, 0}},
         "abxxcd",
         {{3, 0}, {4, 0}}},
        {"replace, touching ranges",
         replace_with_x,
         "abcd",
         {{0, 2}, {2, 2}},
         "xx",
         {{1, 0}, {2, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        ASSERT_EQ(selections_of(ctx.get()).size(), c.selections.size()) << c.what;
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        std::vector<range> after = selections_of(ctx.get());
        EXPECT_EQ(after, c.selections_after) << c.what;
        for (range r : after)
            EXPECT_LE(vx_range_end(r), c.result.size()) << c.what << " " << r;
    }
}

TEST(SelectionOverlap, EarlierSelectionPastAShortenedText)
{
    // The later selection's edit reaches back over the earlier one and
    // shortens the text under it: the earlier selection is cut to where that
    // edit began before its own edit runs.
    const overlap_case cases[] = {
        // The second caret's toggle removes the "**" around it.
        {"emphasis, two carets between markers",
         vx_add_emphasis,
         "a **",
         {{3, 0}, {3, 0}},
         "a **",
         {{3, 0}, {4, 0}}},
        // The second caret's toggle removes the "____" that held the first
        // caret: the first caret goes to where that edit began, never into
        // the character that now stands at its old place.
        {"strong, a caret inside markers that a later toggle removed",
         vx_add_strong,
         "____\xF0\x9F\x98\x80",
         {{1, 0}, {2, 0}},
         "****\xF0\x9F\x98\x80",
         {{2, 0}, {4, 0}}},
        // The second caret's toggle removes the markers around it, after a
        // backslash; the first one, cut to where that edit began, gets no
        // markers (they would be escaped) and stays cut.
        {"emphasis, two carets after a backslash",
         vx_add_emphasis,
         "\\__",
         {{2, 0}, {2, 0}},
         "\\",
         {{1, 0}, {1, 0}}},
        {"strong, two carets after a backslash",
         vx_add_strong,
         "\\____",
         {{3, 0}, {3, 0}},
         "\\",
         {{1, 0}, {1, 0}}},
        // Cut to the backslash alone, the range has nothing left to mark.
        {"emphasis, a range cut to a backslash",
         vx_add_emphasis,
         "x \\__",
         {{2, 2}, {4, 0}},
         "x \\",
         {{2, 1}, {3, 0}}},
        // Both carets' line is outdented once, and each caret keeps its place
        // in the text.
        {"outdent, two carets on one line",
         vx_shift_left,
         "    ab",
         {{5, 0}, {6, 0}},
         "ab",
         {{1, 0}, {2, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
        // A first selection whose own edit was refused leaves none.
        const range last = vx_last_selected_range(ctx.get());
        EXPECT_TRUE(last == no_range || vx_range_end(last) <= c.result.size()) << c.what;
    }
}

TEST(SelectionOverlap, EarlierCaretInBytesWrittenBackAsTheyWere)
{
    // Return at a header's end rewrites the line up to the caret: an earlier
    // caret in the part that comes back unchanged, or only in another case,
    // keeps its place, and ends the header there as it would alone.
    const uint64_t header = SMART_MULTI_SELECTION | SMART_ENTER | SMART_ENTER_HEADER;
    const struct {
        const char *what;
        uint64_t options;
        std::string text;
        std::vector<range> selections;
        std::string result;
        std::vector<range> selections_after;
    } cases[] = {
        {"two carets", header, "## AB", {{4, 0}, {5, 0}}, "## A\n\nB\n\n", {{6, 0}, {9, 0}}},
        {"trailing blanks dropped after the first caret",
         header,
         "## AB \t",
         {{4, 0}, {7, 0}},
         "## A\n\nB\n\n",
         {{6, 0}, {9, 0}}},
        {"title case changing a later word",
         header | SMART_ENTER_HEADER_TC,
         "## Ab cd",
         {{4, 0}, {8, 0}},
         "## A\n\nb Cd\n\n",
         {{6, 0}, {12, 0}}},
        // Title case keeps the byte length of these letters, so the offsets
        // after them still hold.
        {"title case of the word before the first caret",
         header | SMART_ENTER_HEADER_TC,
         "## the end",
         {{6, 0}, {10, 0}},
         "## The\n\n End\n\n",
         {{8, 0}, {14, 0}}},
        {"title case, the first caret inside a word",
         header | SMART_ENTER_HEADER_TC,
         "## the end",
         {{5, 0}, {10, 0}},
         "## Th\n\ne End\n\n",
         {{7, 0}, {14, 0}}},
        {"title case, three carets",
         header | SMART_ENTER_HEADER_TC,
         "## ab cd ef",
         {{5, 0}, {8, 0}, {11, 0}},
         "## Ab\n\n Cd\n\n Ef\n\n",
         {{7, 0}, {12, 0}, {17, 0}}},
        {"title case of the two-byte letter before the caret",
         header | SMART_ENTER_HEADER_TC,
         "## \xC3\xA9x",
         {{5, 0}, {6, 0}},
         "## \xC3\x89\n\nx\n\n",
         {{7, 0}, {10, 0}}},
        {"title case of two-byte letters, three carets",
         header | SMART_ENTER_HEADER_TC,
         "## \xC3\xA9"
         "a \xC3\xA7"
         "a \xC3\xB4"
         "b",
         {{5, 0}, {10, 0}, {14, 0}},
         "## \xC3\x89\n\na \xC3\x87"
         "a\n\n \xC3\x94"
         "b\n\n",
         {{7, 0}, {14, 0}, {20, 0}}},
        // A capital of another byte length moves what follows: the caret
        // after it is cut to where the letter starts.
        {"title case lengthening the letter before the caret",
         header | SMART_ENTER_HEADER_TC,
         "## \xC9\x90x",
         {{5, 0}, {6, 0}},
         "## \n\n\xE2\xB1\xAFx\n\n",
         {{5, 0}, {11, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, c.options);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        vx_replace_selections(ctx.get(), "\n", 1);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
    }
}

TEST(SelectionOverlap, TrackedDeletionsJoinedAcrossSelections)
{
    // Deleting after a deletion joins it, rewriting the deletion's closer
    // before the deleted byte: an earlier selection there is cut to where
    // that rewrite began and never deletes what it wrote. Deleting before a
    // deletion joins it too, rewriting its opener: a later selection moves
    // past that rewrite, never into a character it moved.
    const overlap_case cases[] = {
        {"a range in the closer",
         vx_delete_backward,
         "{--a--}b",
         {{5, 1}, {8, 0}},
         "{--ab--}",
         {{4, 0}, {8, 0}}},
        // A deleted backslash would escape the closer written after it, and
        // at the text's end there is nothing after it to take into a change:
        // it goes untracked, joining nothing, and the range over the
        // deletion's delimiters is refused.
        {"a backslash that cannot join",
         vx_delete_backward,
         "{----}\\",
         {{2, 3}, {7, 0}},
         "{----}",
         {{2, 3}, {6, 0}}},
        {"replaced by nothing, a range in the closer",
         replace_with_nothing,
         "{--a--}b",
         {{5, 1}, {7, 1}},
         "{--ab--}",
         {{4, 0}, {8, 0}}},
        // The cut range's own deletion, inside markup, is refused: it stays
        // cut, not past the shortened text.
        {"a refused range cut by the joined closer",
         vx_delete_backward,
         "{--{>>a==}--}--}",
         {{11, 5}, {16, 0}},
         "{--{>>a==}--}--",
         {{11, 4}, {15, 0}}},
        {"delete backward, a range joined to the next deletion",
         vx_delete_backward,
         "\xE4\xB8\xAD ab",
         {{0, 4}, {5, 0}},
         "{--\xE4\xB8\xAD a--}b",
         {{0, 0}, {7, 0}}},
        {"delete forward, a range joined to the next deletion",
         vx_delete_forward,
         "\xE4\xB8\xAD ab",
         {{0, 4}, {4, 0}},
         "{--\xE4\xB8\xAD a--}b",
         {{0, 0}, {7, 0}}},
        {"replaced by nothing, a range joined to the next deletion",
         replace_with_nothing,
         "\xE4\xB8\xAD ab",
         {{0, 4}, {4, 1}},
         "{--\xE4\xB8\xAD a--}b",
         {{0, 0}, {7, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = run_tracked(c.text, SMART_MULTI_SELECTION, c.selections, c.command);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.what;
    }
}

TEST(SelectionOverlap, ShiftClampsToTheEdit)
{
    Context ctx = make_context("abcdefgh");
    const range sels[] = {{0, 2}, {2, 2}, {6, 2}};
    vx_set_selected_ranges(ctx.get(), sels, 3);
    // Selection 0's edit replaced (0,5) by two bytes: it covered selection 1
    // entirely and reached into nothing else.
    ctx->edit_before->ranges[0] = vx_range_make(0, 5);
    ctx->edit_after->ranges[0] = vx_range_make(0, 2);
    ctx->edit_after->ranges[1] = vx_range_make(2, 3);
    ctx->selection_after->ranges[1] = vx_range_make(3, 0);
    vx_shift_later_selections(ctx.get(), -3, 0, 3);
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(2, 0));
    EXPECT_EQ(ctx->edit_after->ranges[1], vx_range_make(2, 0));
    EXPECT_EQ(ctx->selection_after->ranges[1], vx_range_make(2, 0));
    EXPECT_EQ(ctx->selections->ranges[2], vx_range_make(3, 2)) << "behind the edit: moved";
    EXPECT_EQ(ctx->edit_after->ranges[2], no_range) << "no edit of its own stays none";

    // A range the edit only partly covered keeps its part behind the edit.
    ctx->selections->ranges[1] = vx_range_make(3, 4);
    ctx->edit_before->ranges[0] = vx_range_make(0, 5);
    vx_shift_later_selections(ctx.get(), -3, 0, 2);
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(2, 2));

    // Without a stored edit a shrink still never wraps below the start.
    ctx->edit_before->ranges[0] = no_range;
    ctx->selections->ranges[1] = vx_range_make(1, 0);
    vx_shift_later_selections(ctx.get(), -4, 0, 2);
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(0, 0));
}

TEST(SelectionOverlap, LastEditRangesSpanEveryEdit)
{
    // The host re-highlights what the last edit ranges name: after a command
    // over several selections they span every edit, also where one edit
    // reached back over an earlier selection's place.
    struct case_t {
        const char *what;
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        std::string result;
        range before, after;
    } cases[] = {
        // The caret's toggle widens back over the markers up to "a"; the
        // first range then takes in the markers left, escaped.
        {"strong, a caret's toggle reaching back",
         vx_add_strong,
         "a******",
         {{0, 1}, {5, 0}},
         "**a\\*\\***",
         {0, 7},
         {0, 9}},
        {"emphasis, a caret's toggle reaching back",
         vx_add_emphasis,
         "a******",
         {{0, 1}, {5, 0}},
         "*a\\*\\*\\*\\**",
         {0, 7},
         {0, 11}},
        {"delete forward, two carets",
         vx_delete_forward,
         "}\n+ss ++",
         {{0, 0}, {7, 0}},
         "\n+ss +",
         {0, 8},
         {0, 6}},
        {"delete backward, two carets",
         vx_delete_backward,
         "ab cd",
         {{1, 0}, {4, 0}},
         "b d",
         {0, 4},
         {0, 2}},
        {"delete backward, a caret reaching into a range",
         vx_delete_backward,
         "abcdef",
         {{0, 2}, {2, 0}},
         "cdef",
         {0, 2},
         {0, 0}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        c.command(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), c.before) << c.what;
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), c.after) << c.what;
    }
}

TEST(SelectionOverlap, TypedLastEditRangesSpanEveryEdit)
{
    // Pairs may step an earlier selection's edit over the closer a later one
    // just wrote, past that one's edit: the last edit ranges still span the
    // change, and the returned range is the last edit after.
    const struct {
        const char *what;
        std::string text;
        std::vector<range> selections;
        std::string typed;
        std::string result;
        range before, after;
    } cases[] = {
        {"a caret stepping over the closer typed over a range",
         "ab2cd",
         {{2, 0}, {2, 1}},
         ")",
         "ab)cd",
         {2, 1},
         {2, 1}},
        {"a caret stepping over a closer typed over a range reaching further",
         "b]\"",
         {{1, 0}, {1, 2}},
         ")",
         "b)",
         {1, 2},
         {1, 1}},
        {"two carets, a quote", "ab", {{1, 0}, {1, 0}}, "\"", "a\"b", {1, 0}, {1, 1}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_MULTI_SELECTION | SMART_PAIRS);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        const range result = vx_replace_selections(ctx.get(), c.typed.data(), c.typed.size());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), c.before) << c.what;
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), c.after) << c.what;
        EXPECT_EQ(result, c.after) << c.what;
    }
}

} // namespace
