// Selection growth and shrinking, sentences, and paragraph moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editing/vx_highlight.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "editing/vx_sentence.hpp"
#include "markup/engine.h"
#include "markup/token.h"
#include "markup/token_types.h"
#include "vx_test_support.hpp"

namespace
{

constexpr uint64_t commands = SMART_MULTI_SELECTION;

TEST(SelectionGrowth, GrowsByUnitsAndShrinksBackToTheCaret)
{
    // One paragraph of two lines; the first line holds two sentences.
    Context ctx = make_context("Ab cd. Ef gh\nij kl.\n\nMn.\n", commands);
    vx_set_selected_range(ctx.get(), 3, 0);
    const range grown[] = {
        {3, 2},  // the word
        {0, 6},  // its sentence, shorter than its line
        {0, 13}, // the line
        {0, 19}, // the sentence of the line, which runs on into the next
        {0, 20}, // the paragraph
        {0, 25}, // the whole text
        {0, 25},
    };
    for (range expected : grown) {
        vx_increase_selection(ctx.get());
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{expected});
        EXPECT_EQ(vx_last_selected_range(ctx.get()), expected);
    }
    const range shrunk[] = {{0, 20}, {0, 13}, {0, 6}, {3, 2}, {3, 0}, {3, 0}};
    for (range expected : shrunk) {
        vx_decrease_selection(ctx.get());
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{expected});
    }
}

// A selection grown to a sentence that an inverted mark ends holds the whole
// mark, so replacing it leaves no stray byte of it behind.
TEST(SelectionGrowth, SentenceKeepsInvertedMarksWhole)
{
    Context ctx = make_context("Y entonces \xC2\xA1zas! se cay\xC3\xB3.", commands);
    vx_set_selected_range(ctx.get(), 3, 0);
    vx_increase_selection(ctx.get());
    vx_increase_selection(ctx.get());
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(0, 13));
    vx_replace_selections(ctx.get(), "X", 1);
    EXPECT_EQ(text_of(ctx.get()), "Xzas! se cay\xC3\xB3.");
}

TEST(SelectionGrowth, LineShorterThanSentence)
{
    // The line ends before the sentence: the line comes first.
    Context ctx = make_context("one two\nthree four.\n", commands);
    vx_set_selected_range(ctx.get(), 1, 0);
    const range grown[] = {{0, 3}, {0, 8}, {0, 19}, {0, 20}};
    for (range expected : grown) {
        vx_increase_selection(ctx.get());
        EXPECT_EQ(vx_last_selected_range(ctx.get()), expected);
    }
}

TEST(SelectionGrowth, CaretAtTheEndOfALine)
{
    // The line end holds the caret; the sentence comes from the paragraph
    // around it, so shrinking never strays onto the next line.
    Context ctx = make_context("Hello world\nMore\n", commands);
    vx_set_selected_range(ctx.get(), 11, 0);
    const range grown[] = {{6, 5}, {0, 12}, {0, 17}};
    for (range expected : grown) {
        vx_increase_selection(ctx.get());
        EXPECT_EQ(vx_last_selected_range(ctx.get()), expected);
    }
    const range shrunk[] = {{0, 12}, {6, 5}, {11, 0}};
    for (range expected : shrunk) {
        vx_decrease_selection(ctx.get());
        EXPECT_EQ(vx_last_selected_range(ctx.get()), expected);
    }
}

TEST(SelectionGrowth, EverySelectionHasItsOwnAnchor)
{
    Context ctx = make_context("ab cd. ef\n\ngh ij.\n", commands);
    const range carets[] = {{1, 0}, {15, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    vx_increase_selection(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), (std::vector<range>{{0, 2}, {14, 2}}));
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(0, 2));
    vx_increase_selection(ctx.get());
    vx_decrease_selection(ctx.get());
    vx_decrease_selection(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), (std::vector<range>{{1, 0}, {15, 0}}));

    // A selection the host moved elsewhere becomes the new anchor.
    vx_set_selected_range(ctx.get(), 8, 0);
    vx_increase_selection(ctx.get());
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(7, 2));
    vx_decrease_selection(ctx.get());
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(8, 0));
}

// Selections grown over each other become one, which the next command still
// takes; it shrinks back toward the first one's caret, and a selection apart
// from them keeps its own anchor.
TEST(SelectionGrowth, SelectionsGrownTogetherJoin)
{
    using steps = std::vector<std::pair<void (*)(Vexlo *), std::vector<range>>>;
    struct {
        const char *what;
        std::string text;
        std::vector<range> carets;
        steps after;
    } const cases[] = {
        {"two words of one sentence",
         "ab cd ef.\n",
         {{0, 0}, {4, 0}},
         {{vx_increase_selection, {{0, 2}, {3, 2}}},
          {vx_increase_selection, {{0, 9}}},
          {vx_increase_selection, {{0, 10}}},
          {vx_decrease_selection, {{0, 9}}},
          {vx_decrease_selection, {{0, 2}}},
          {vx_decrease_selection, {{0, 0}}}}},
        {"a sentence reaching over the next",
         "One two. Three four.\n\nNext.\n",
         {{1, 0}, {12, 0}},
         {{vx_increase_selection, {{0, 3}, {9, 5}}},
          {vx_increase_selection, {{0, 8}, {9, 11}}},
          {vx_increase_selection, {{0, 21}}}}},
        {"a third selection apart",
         "ab cd ef.\n\ngh ij.\n",
         {{0, 0}, {4, 0}, {14, 0}},
         {{vx_increase_selection, {{0, 2}, {3, 2}, {14, 2}}},
          {vx_increase_selection, {{0, 9}, {11, 6}}},
          {vx_decrease_selection, {{0, 2}, {14, 2}}},
          {vx_decrease_selection, {{0, 0}, {14, 0}}}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands);
        vx_set_selected_ranges(ctx.get(), c.carets.data(), c.carets.size());
        for (const auto &[command, expected] : c.after) {
            command(ctx.get());
            EXPECT_EQ(selections_of(ctx.get()), expected) << c.what;
            EXPECT_EQ(vx_last_selected_range(ctx.get()), expected.front()) << c.what;
        }
    }
}

// One parse serves every selection of a command: each still finds the
// sentence of its own block, a paragraph, a list item or a header.
TEST(SelectionGrowth, SelectionsInManyBlocksGrowToTheirOwnSentences)
{
    Context ctx = make_context("Ab cd. Ef gh.\n\n- Ij kl. Mn op.\n\n# Qr st. Uv\n", commands);
    const range carets[] = {{4, 0}, {11, 0}, {28, 0}, {38, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 4);
    const std::pair<void (*)(Vexlo *), std::vector<range>> steps[] = {
        {vx_increase_selection, {{3, 2}, {10, 2}, {27, 2}, {37, 2}}},
        {vx_increase_selection, {{0, 6}, {7, 6}, {24, 6}, {34, 6}}},
        {vx_decrease_selection, {{3, 2}, {10, 2}, {27, 2}, {37, 2}}},
        {vx_decrease_selection, {{4, 0}, {11, 0}, {28, 0}, {38, 0}}},
    };
    for (const auto &[command, expected] : steps) {
        command(ctx.get());
        EXPECT_EQ(selections_of(ctx.get()), expected);
    }
}

// A finder parses once for many ranges, asked for in text order or not, and
// answers each as a parse of its own would; the host's cached chain stays as
// it was meanwhile and after.
TEST(SelectionGrowth, SentenceFinderAnswersAsSentenceRange)
{
    const std::string text = "One. Two three?\n\n> Four \xC2\xA1"
                             "five!\n\n## Six. Seven ##\n- a. b\r\nc\n\n";
    Context ctx = make_context(text);
    vx_reparse(ctx.get(), true);
    token *tree = ctx->highlight_tree;
    {
        vexlo::sentence_finder finder(ctx.get());
        auto answers_as_one_parse_each = [&](uint64_t at) {
            for (uint64_t length = 0; length <= std::min<uint64_t>(5, text.size() - at); length++)
                EXPECT_EQ(finder.sentence(at, length), vx_sentence_range(ctx.get(), at, length))
                    << at << "+" << length;
        };
        for (uint64_t at = 0; at <= text.size(); at++)
            answers_as_one_parse_each(at);
        for (uint64_t at = text.size() + 1; at-- > 0;)
            answers_as_one_parse_each(at);
        EXPECT_EQ(finder.sentence(text.size() + 1, 0), no_range);
        EXPECT_EQ(ctx->highlight_tree, tree);
    }
    EXPECT_EQ(ctx->highlight_tree, tree);
    EXPECT_TRUE(ctx->highlight_valid);
    EXPECT_EQ(vexlo::sentence_finder(nullptr).sentence(0, 0), no_range);
}

TEST(SelectionGrowth, AnAnchorLeftPastTheTextIsDropped)
{
    Context ctx = make_context("abc def", commands);
    vx_set_selected_range(ctx.get(), 4, 3);
    vx_increase_selection(ctx.get()); // the anchor is now (4,3)
    vx_replace(ctx.get(), 4, 3, "", 0);
    // The selection touches the anchor, which ends past the shortened text:
    // shrinking starts from the selection itself.
    vx_set_selected_range(ctx.get(), 0, 4);
    vx_decrease_selection(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{vx_range_make(0, 3)});
}

// An edit that widens a character under an anchor leaves the anchor inside
// it: shrinking starts from the selection, and no caret cuts the "é".
TEST(SelectionGrowth, AnAnchorLeftInsideACharacterIsDropped)
{
    Context ctx = make_context("ab", commands);
    vx_set_selected_range(ctx.get(), 1, 0);
    vx_increase_selection(ctx.get()); // the anchor is now (1,0)
    vx_replace(ctx.get(), 0, 1, "\xC3\xA9", 2);
    vx_set_selected_range(ctx.get(), 0, 3);
    vx_decrease_selection(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{vx_range_make(0, 3)});
}

// Edits do not move selections: one an edit left past the end of the text
// or inside a character has no step, and the commands leave it as it is.
TEST(SelectionGrowth, ASelectionThatNoLongerFitsHasNoStep)
{
    struct {
        const char *what;
        std::string text;
        range selection;
        range edit;
        std::string new_text;
    } const cases[] = {
        {"past the end", std::string(205, 'x'), {190, 5}, {0, 205}, "ab"},
        {"a caret inside a character", "ab", {1, 0}, {0, 1}, "\xC3\xA9"},
        {"ending inside a character", "abc", {0, 1}, {0, 1}, "\xC3\xA9"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, commands);
        vx_set_selected_range(ctx.get(), c.selection.location, c.selection.length);
        vx_replace(ctx.get(), c.edit.location, c.edit.length, c.new_text.data(), c.new_text.size());
        EXPECT_EQ(vx_selection_grow_step(ctx.get(), 0), no_range) << c.what;
        EXPECT_EQ(vx_selection_shrink_step(ctx.get(), 0), no_range) << c.what;
    }
    Context ctx = make_context("ab cd", commands);
    vx_set_selected_range(ctx.get(), 1, 0);
    vx_replace(ctx.get(), 0, 1, "\xC3\xA9", 2);
    vx_increase_selection(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{vx_range_make(1, 0)});
}

TEST(SelectionGrowth, SentenceEnds)
{
    struct {
        const char *text;
        int expected;
    } const cases[] = {
        {"!", 1},        {";", 1},   {"?", 1},        {". ", 1},
        {".\t", 1},      {".\n", 1}, {".\r", 1},      {".", 1}, // the end of the text
        {".,", 1},       {".x", 0},  {"\xC2\xA1", 1}, {"\xC2\xBF", 1},
        {"\xC2\xA0", 0}, {"a", 0},   {",", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vx_is_sentence_end(c.text), c.expected) << c.text;
    EXPECT_EQ(vx_is_sentence_end(nullptr), 0);
}

TEST(SelectionGrowth, SentenceRange)
{
    struct {
        const char *what;
        std::string text;
        range caret;
        range sentence;
    } const cases[] = {
        {"abbreviation without a space", "e.g.x is here. Next", {6, 0}, {0, 14}},
        {"second sentence", "One. Two three? Four", {7, 0}, {5, 10}},
        {"runs of ends", "Wait... Really?! Yes", {10, 0}, {8, 8}},
        // Bounds fall after a whole inverted mark, never inside it.
        {"after an inverted question mark", "Hola. \xC2\xBFQu\xC3\xA9 tal?", {14, 0}, {8, 9}},
        {"inverted exclamation mark at the start", "\xC2\xA1Hola!", {4, 0}, {2, 5}},
        {"ending on an inverted mark",
         "a \xC2\xA1"
         "b",
         {0, 0},
         {0, 4}},
        {"header marks stripped", "## Title here ##\n\nText.\n", {5, 0}, {3, 10}},
        // Marks alone are no header: the mark run under the caret is the block.
        {"marks alone", "## ##\n", {3, 0}, {3, 2}},
        {"level six header", "###### Six\n", {8, 0}, {7, 3}},
        // A "#" that closes no run is the title's own.
        {"title ending in a hash", "# Learn C#\n", {4, 0}, {2, 8}},
        {"title ending in an escaped hash", "# Price \\#\n", {4, 0}, {2, 8}},
        {"seven hashes are title text", "# T #######\n", {2, 0}, {2, 9}},
        {"indented header", " # Title\n", {4, 0}, {3, 5}},
        {"within its block", "First.\n\nno end here\n", {10, 0}, {8, 12}},
        {"caret at the end of a line", "Hello world\nMore\n", {11, 0}, {0, 17}},
        {"caret at a hard line break", "One two  \nthree.\n", {9, 0}, {0, 16}},
        {"only blanks", "a.   \n", {3, 0}, {6, 0}},
        {"list line", "- one. two\n", {8, 0}, {7, 4}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        EXPECT_EQ(vx_sentence_range(ctx.get(), c.caret.location, c.caret.length), c.sentence)
            << c.what;
    }
    Context ctx = make_context("abc");
    EXPECT_EQ(vx_sentence_range(ctx.get(), 9, 0), no_range);
    EXPECT_EQ(vx_sentence_range(nullptr, 0, 0), no_range);
}

TEST(SelectionGrowth, SentenceRangeLeavesTheHighlightCacheAsItWas)
{
    // No chain cached: the cache stays empty and invalid.
    Context ctx = make_context("One. Two.\n\nThree.\n");
    EXPECT_EQ(vx_sentence_range(ctx.get(), 6, 0), vx_range_make(5, 4));
    EXPECT_FALSE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_tree, nullptr);
    EXPECT_EQ(ctx->highlight_cursor, nullptr);

    // A cached chain keeps its cursor, offset and validity.
    vx_reparse(ctx.get(), true);
    token *tree = ctx->highlight_tree;
    token *cursor = tree->next->next;
    ctx->highlight_cursor = cursor;
    ctx->highlight_offset = 4;
    EXPECT_EQ(vx_sentence_range(ctx.get(), 12, 0), vx_range_make(11, 6));
    EXPECT_EQ(ctx->highlight_tree, tree);
    EXPECT_EQ(ctx->highlight_cursor, cursor);
    EXPECT_EQ(ctx->highlight_offset, 4u);
    EXPECT_TRUE(ctx->highlight_valid);

    // A chain taken by the host stays taken.
    token_chain_destroy(vx_take_highlight_tree(ctx.get()));
    vx_sentence_range(ctx.get(), 12, 0);
    EXPECT_FALSE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_tree, nullptr);
}

TEST(SelectionGrowth, BlockTextRange)
{
    const char *text = "# Head #\n\n> quote *it*\n";
    cvl_engine *engine = cvl_engine_from_text(text, 0);
    cvl_engine_parse_all(engine);
    token *chain = cvl_engine_root(engine)->child;
    EXPECT_EQ(vx_block_text_range(chain, 3, 0, text), vx_range_make(2, 4));
    EXPECT_EQ(vx_block_text_range(chain, 13, 2, text), vx_range_make(10, 13));
    // The innermost token wins, text tokens aside.
    EXPECT_EQ(vx_block_text_range(chain, 20, 0, text), vx_range_make(18, 4));
    EXPECT_EQ(vx_block_text_range(chain, 40, 0, text), no_range);
    EXPECT_EQ(vx_block_text_range(chain, 0, 0, nullptr), no_range);
    cvl_engine_destroy(engine, true);

    // A line of nothing but marks is no header: the innermost token holding
    // the caret is the mark run it stands at.
    struct {
        const char *text;
        uint64_t caret, length;
    } const mark_lines[] = {{"# #\n", 2, 1}, {"## ##\n", 3, 2}};
    for (const auto &c : mark_lines) {
        engine = cvl_engine_from_text(c.text, 0);
        cvl_engine_parse_all(engine);
        EXPECT_EQ(vx_block_text_range(cvl_engine_root(engine)->child, c.caret, 0, c.text),
                  vx_range_make(c.caret, c.length))
            << c.text;
        cvl_engine_destroy(engine, true);
    }
}

TEST(SelectionGrowth, ParagraphMoves)
{
    // 8 letters, LF, 8 letters, LF, LF, 7 letters, LF, LF, LF, 2 letters, LF.
    Context ctx = make_context("abcdefgh\nabcdefgh\n\nabcdefg\n\n\nab\n", commands);
    const range carets[] = {{5, 0}, {22, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    vx_select_next_paragraph(ctx.get());
    EXPECT_EQ(selections_of(ctx.get()), (std::vector<range>{{18, 0}, {27, 0}}));
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(18, 0));
    vx_set_selected_range(ctx.get(), 22, 0);
    vx_select_previous_paragraph(ctx.get());
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(19, 0));
    vx_select_previous_paragraph(ctx.get());
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(18, 0));
}

TEST(SelectionGrowth, NeedsMultiSelection)
{
    Context ctx = make_context("one two");
    vx_set_selected_range(ctx.get(), 1, 0);
    ctx->last_selection = vx_range_make(1, 0);
    for (auto command : {vx_increase_selection, vx_decrease_selection, vx_select_previous_paragraph,
                         vx_select_next_paragraph}) {
        command(ctx.get());
        EXPECT_EQ(selections_of(ctx.get()), std::vector<range>{vx_range_make(1, 0)});
        EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
        command(nullptr);
    }
    EXPECT_EQ(vx_selection_grow_step(nullptr, 0), no_range);
    EXPECT_EQ(vx_selection_shrink_step(nullptr, 0), no_range);
    EXPECT_EQ(vx_selection_grow_step(ctx.get(), 5), no_range);
}

} // namespace
