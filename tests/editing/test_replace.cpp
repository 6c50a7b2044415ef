// The replace pipeline: single edits, the order of its steps, and the edits
// over every selection.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editing/vx_count.h"
#include "editing/vx_expansion.h"
#include "editing/vx_replace.h"
#include "vx_test_support.hpp"

namespace
{

TEST(Replace, TypingOneLetter)
{
    Context ctx = make_context("abcdef");
    EXPECT_EQ(vx_replace(ctx.get(), 3, 0, "a", VX_NONE), vx_range_make(4, 0));
    EXPECT_EQ(text_of(ctx.get()), "abcadef");
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(4, 0));
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(3, 0));
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(3, 1));
    EXPECT_EQ(ctx->last_typed_byte, 'a');
    EXPECT_EQ(ctx->selection_after->ranges[0], vx_range_make(4, 0));
    EXPECT_TRUE(vx_is_dirty(ctx.get()));
    vx_set_clean(ctx.get());
    EXPECT_FALSE(vx_is_dirty(ctx.get()));
}

TEST(Replace, SingleEdits)
{
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted;
        uint64_t inserted_length;
        std::string result;
        range selection, before, after;
        unsigned char typed;
    } const cases[] = {
        {"abcdef", 0, VX_NONE, "X", VX_NONE, "X", {1, 0}, {0, 6}, {0, 1}, 'X'}, // whole text
        {"abc", 3, 0, "de", VX_NONE, "abcde", {5, 0}, {3, 0}, {3, 2}, 0},       // append
        {"abcdef", 2, 3, "", 0, "abf", {2, 0}, {2, 3}, {2, 0}, 0},              // delete
        {"abcdef", 2, 1, "xyz", 1, "abxdef", {3, 0}, {2, 1}, {2, 1}, 'x'},      // counted text
        {"abc", 1, 100, "Z", VX_NONE, "aZ", {2, 0}, {1, 2}, {1, 1}, 'Z'},       // cut at the end
        {"a", 0, 0, "\n", VX_NONE, "\na", {1, 0}, {0, 0}, {0, 1}, '\n'},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        EXPECT_EQ(
            vx_replace(ctx.get(), c.location, c.length, c.inserted.c_str(), c.inserted_length),
            c.selection);
        EXPECT_EQ(text_of(ctx.get()), c.result);
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), c.before);
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), c.after);
        EXPECT_EQ(ctx->last_typed_byte, c.typed);
    }
}

TEST(Replace, RefusesWithoutChanging)
{
    Context ctx = make_context("abc");
    EXPECT_EQ(vx_replace(ctx.get(), 4, 0, "x", 1), no_range);
    EXPECT_EQ(vx_replace(ctx.get(), 0, 0, nullptr, 1), no_range);
    EXPECT_EQ(text_of(ctx.get()), "abc");
    EXPECT_FALSE(vx_is_dirty(ctx.get()));
    EXPECT_EQ(vx_append_text(nullptr, "x", 1), no_range);
}

TEST(Replace, ConvenienceEntries)
{
    Context ctx = make_context("cd");
    vx_prepend_text(ctx.get(), "ab", 2);
    vx_append_text(ctx.get(), "gh", VX_NONE);
    vx_insert_text(ctx.get(), 4, "ef", 2);
    EXPECT_EQ(text_of(ctx.get()), "abcdefgh");
    EXPECT_EQ(vx_delete_range(ctx.get(), 1, 6), vx_range_make(1, 0));
    EXPECT_EQ(text_of(ctx.get()), "ah");
}

// Fake pipeline steps that log what they are called with.
std::vector<std::string> calls;

range fake_expansion(Vexlo *, range *, DString *)
{
    calls.push_back("expansion");
    return no_range;
}

// Acts: wraps the typed text in brackets and leaves the caret inside.
range fake_pairs(Vexlo *, range *edit, DString *text)
{
    calls.push_back("pairs");
    d_string_prepend(text, "(");
    d_string_append(text, ")");
    return vx_range_make(edit->location + text->length - 1, 0);
}

range fake_return(Vexlo *, range *, DString *)
{
    calls.push_back("return");
    return no_range;
}

range fake_track(Vexlo *, range *edit, DString *text)
{
    calls.push_back("track " + std::string(text->text));
    return vx_range_make(edit->location, 0);
}

bool allow_all(Vexlo *ctx, uint64_t, uint64_t, const char *, uint64_t)
{
    calls.push_back("gate " + text_of(ctx));
    return true;
}

bool refuse_all(Vexlo *, uint64_t, uint64_t, const char *, uint64_t)
{
    calls.push_back("refused");
    return false;
}

void fake_record(Vexlo *ctx, uint64_t location, uint64_t length, DString *text, uint64_t kind,
                 range before, range selection)
{
    calls.push_back("record " + text_of(ctx) + " " + std::to_string(location) + "," +
                    std::to_string(length) + " " + text->text + " kind " + std::to_string(kind) +
                    " before " + std::to_string(before.location) + "," +
                    std::to_string(before.length) + " sel " + std::to_string(selection.location));
}

void fake_rebuild(Vexlo *ctx)
{
    calls.push_back("rebuild " + text_of(ctx));
}

TEST(Pipeline, StepsRunInOrderAroundTheEdit)
{
    calls.clear();
    Context ctx = make_context("ab", SMART_EXPANSION | SMART_PAIRS | SMART_ENTER |
                                         SMART_TRACK_CHANGES | SMART_RECORD_HISTORY | SMART_COUNT);
    ctx->pipeline = vx_pipeline{allow_all,   fake_expansion, fake_pairs,  nullptr,     nullptr,
                                fake_return, fake_track,     fake_record, fake_rebuild};
    range result = vx_replace(ctx.get(), 1, 0, "x", 1);
    // The Return handler is not tried once pairs acted; the gate sees the
    // edit again as pairs rewrote it; the tracked change's selection wins;
    // display copy, record and counts see the old text.
    const std::vector<std::string> expected = {
        "gate ab",       "expansion", "pairs",
        "gate ab",       "track (x)", "record ab 1,0 (x) kind 1 before 1,0 sel 1",
        "rebuild a(x)b",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(result, vx_range_make(1, 0));
    EXPECT_EQ(display_of(ctx.get()), "a(x)b");
    EXPECT_EQ(vx_char_count(ctx.get()), 5);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(1, 3));
}

TEST(Pipeline, StepsOnlyRunWithTheirOption)
{
    calls.clear();
    Context ctx = make_context("ab", SMART_PERIOD);
    ctx->pipeline = vx_pipeline{refuse_all,  fake_expansion, fake_pairs,  nullptr,     nullptr,
                                fake_return, fake_track,     fake_record, fake_rebuild};
    EXPECT_EQ(vx_replace(ctx.get(), 2, 0, "x", 1), vx_range_make(4, 0));
    // No gate, tracking, record or rebuild without their options.
    EXPECT_EQ(calls, std::vector<std::string>{"pairs"}) << "SMART_PERIOD alone runs pairs";
    EXPECT_EQ(text_of(ctx.get()), "ab(x)");
}

TEST(Pipeline, GateRefusalLeavesTheTextAndResetsTheLastRanges)
{
    calls.clear();
    Context ctx =
        make_context("abc", SMART_TRACK_CHANGES | SMART_RECORD_HISTORY | SMART_INTERNAL_COMPLETE);
    ctx->pipeline.record_history = fake_record;
    ctx->pipeline.track_change = nullptr;
    vx_replace(ctx.get(), 0, 0, "z", 1);
    ctx->pipeline.edit_gate = refuse_all;
    ctx->internal_valid = 1;
    calls.clear();
    EXPECT_EQ(vx_replace(ctx.get(), 1, 1, "x", 1), no_range);
    EXPECT_EQ(text_of(ctx.get()), "zabc");
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), no_range);
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), no_range);
    EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range);
    EXPECT_EQ(ctx->selection_after->ranges[0], no_range);
    EXPECT_EQ(ctx->last_typed_byte, 0);
    EXPECT_EQ(ctx->internal_valid, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"refused"}) << "nothing recorded for a refused edit";

    calls.clear();
    EXPECT_EQ(vx_replace(ctx.get(), 1, 0, "", 0), vx_range_make(1, 0));
    EXPECT_EQ(
        calls,
        std::vector<std::string>{"record zabc 1,0  kind 1 before 1,0 sel 18446744073709551615"})
        << "an empty edit does not ask the gate";
}

TEST(Pipeline, WithoutStepsNothingIsTracked)
{
    Context ctx = make_context("abc", SMART_TRACK_CHANGES);
    ctx->pipeline.track_change = nullptr;
    EXPECT_EQ(vx_replace(ctx.get(), 3, 0, "d", 1), vx_range_make(4, 0));
    EXPECT_EQ(text_of(ctx.get()), "abcd");
}

TEST(Pipeline, DebugText)
{
    Context ctx = make_context("abc", SMART_DEBUG);
    testing::internal::CaptureStderr();
    vx_replace(ctx.get(), 1, 2, "xyz", 2); // only the counted bytes are shown
    std::string log = testing::internal::GetCapturedStderr();
    char expected[160];
    snprintf(expected, sizeof expected,
             "libVexlo Debug (%p)\nvx_replace\nvx length: 3\nrange: 1(2)\nnew text length: 2\n"
             "=======\nxy\n=======\n",
             static_cast<void *>(ctx.get()));
    EXPECT_EQ(log, expected);
}

void select(Vexlo *ctx, std::vector<range> ranges)
{
    vx_set_selected_ranges(ctx, ranges.data(), ranges.size());
}

TEST(Selections, ReplaceEverySelection)
{
    Context ctx = make_context("abcdefg");
    select(ctx.get(), {{1, 1}, {5, 0}});
    EXPECT_EQ(vx_replace_selections(ctx.get(), "x", VX_NONE), vx_range_make(1, 5));
    EXPECT_EQ(text_of(ctx.get()), "axcdexfg");
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(2, 0));
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(6, 0));
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(1, 4));

    Context grow = make_context("one two three");
    select(grow.get(), {{0, 3}, {4, 3}, {8, 5}});
    vx_replace_selections(grow.get(), "[]]", 2); // the counted bytes only
    EXPECT_EQ(text_of(grow.get()), "[] [] []");
    EXPECT_EQ(grow->selections->ranges[1], vx_range_make(5, 0));
    EXPECT_EQ(grow->selections->ranges[2], vx_range_make(8, 0));
}

// A text taken from the context itself (a word copied to every caret) is
// what every selection gets, though the first edit moves or frees its bytes.
TEST(Selections, ReplaceEverySelectionWithTheContextsOwnText)
{
    Context ctx = make_context("xyz");
    select(ctx.get(), {{0, 0}, {1, 0}});
    const char *own = nullptr;
    uint64_t length = 0;
    vx_text_range_pointer(ctx.get(), 2, 1, &own, &length);
    vx_replace_selections(ctx.get(), own, length);
    EXPECT_EQ(text_of(ctx.get()), "zxzyz");

    // The first edit outgrows the buffer the text lies in.
    std::string text(1020, '.');
    text.replace(0, 20, "abcdefghijklmnopqrst");
    Context full = make_context(text);
    select(full.get(), {{10, 0}, {1000, 0}});
    vx_text_range_pointer(full.get(), 0, 20, &own, &length);
    vx_replace_selections(full.get(), own, length);
    const std::string after = text_of(full.get());
    EXPECT_EQ(after.substr(10, 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(after.substr(1020, 20), "abcdefghijklmnopqrst");
}

range log_last_ranges(Vexlo *ctx, range *, DString *)
{
    std::ostringstream line;
    line << vx_last_edit_range_before(ctx) << " " << vx_last_edit_range_after(ctx);
    calls.push_back(line.str());
    return no_range;
}

// Each selection is typed into as if it were the only one: the handlers see
// that selection's own last edit, its new text moved by the edits before it.
TEST(Selections, HandlersSeeTheirSelectionsOwnLastEdit)
{
    Context ctx = make_context("abcdefg", SMART_EXPANSION);
    ctx->pipeline.expansion = log_last_ranges;
    select(ctx.get(), {{1, 0}, {5, 0}});
    vx_replace_selections(ctx.get(), "x", 1);
    calls.clear();
    vx_replace_selections(ctx.get(), "y", 1);
    EXPECT_EQ(text_of(ctx.get()), "axybcdexyfg");
    EXPECT_EQ(calls, (std::vector<std::string>{"(5,0) (6,1)", "(1,0) (1,1)"}));
}

// Change tracking refuses typing inside struck-out text: the merged edit
// ranges span only the edits that happened, and a refused selection stays
// where it was (moved only by the edits before it).
TEST(Selections, RefusedSelectionsAreLeftOutOfTheMergedEdit)
{
    struct {
        std::vector<range> selections;
        range before, after;
        std::vector<range> selections_after;
    } const cases[] = {
        {{{5, 0}, {13, 0}}, {13, 0}, {13, 1}, {{5, 0}, {14, 0}}}, // the first refused
        {{{1, 0}, {5, 0}}, {1, 0}, {1, 1}, {{2, 0}, {6, 0}}},     // the last refused
        {{{4, 0}, {6, 0}}, no_range, no_range, {{4, 0}, {6, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("ab{--cd--}ef gh", SMART_TRACK_CHANGES);
        ctx->pipeline.track_change = nullptr; // plain insertions where allowed
        select(ctx.get(), c.selections);
        EXPECT_EQ(vx_replace_selections(ctx.get(), "x", 1), c.after) << c.selections[0];
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), c.before) << c.selections[0];
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), c.after) << c.selections[0];
        EXPECT_EQ(selections_of(ctx.get()), c.selections_after) << c.selections[0];
    }
}

TEST(Selections, ReplaceWithoutSelectionsUsesTheLastSelection)
{
    Context ctx = make_context("abc");
    select(ctx.get(), {{0, 2}, {1, 2}}); // rejected: empty list
    ctx->last_selection = vx_range_make(1, 1);
    vx_replace_selections(ctx.get(), "X", 1);
    EXPECT_EQ(text_of(ctx.get()), "aXc");
}

TEST(Selections, DeleteBackwardAndForward)
{
    struct {
        std::string text;
        std::vector<range> selections;
        bool backward;
        std::string result;
    } const cases[] = {
        {"abcdef", {{2, 0}, {5, 0}}, true, "acdf"},
        {"abcdef", {{1, 2}, {4, 0}}, false, "adf"},
        {"abcdef", {{0, 0}, {3, 0}}, true, "abdef"},   // the caret at 0 ends the walk
        {"abcdef", {{2, 0}, {6, 0}}, false, "abcdef"}, // a caret at the end: nothing
        {"a\xC3\xA9"
         "b",
         {{3, 0}},
         true,
         "ab"}, // a whole character
        {"a\xF0\x9F\x98\x80"
         "b",
         {{1, 0}},
         false,
         "ab"},
        {"\xE2\x82\xAC", {{3, 0}}, true, ""},
        {"\xE2\x82\xAC"
         "c",
         {{1, 2}},
         true,
         "c"}, // a range inside a character
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        select(ctx.get(), c.selections);
        if (c.backward)
            vx_delete_backward(ctx.get());
        else
            vx_delete_forward(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result);
    }

    Context ctx = make_context("abcdef");
    select(ctx.get(), {{2, 0}, {5, 0}});
    vx_delete_backward(ctx.get());
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(1, 0));
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(3, 0));
    vx_delete_backward(nullptr);
    vx_delete_forward(nullptr);

    // Change tracking refuses deleting struck-out text: that caret stays.
    Context tracked = make_context("ab{--cd--}ef", SMART_TRACK_CHANGES);
    tracked->pipeline.track_change = nullptr; // plain deletions where allowed
    select(tracked.get(), {{6, 0}, {12, 0}});
    vx_delete_backward(tracked.get());
    EXPECT_EQ(text_of(tracked.get()), "ab{--cd--}e");
    EXPECT_EQ(selections_of(tracked.get()), (std::vector<range>{{6, 0}, {11, 0}}));
}

// A selection whose bytes a later selection's deletion took has nothing
// left to delete: its entries say nothing happened, not what that deletion
// left in entry 0.
TEST(Selections, DeletionCutToNothingRecordsNothing)
{
    struct {
        const char *what, *text;
        std::vector<range> selections;
        uint64_t options;
        const char *result;
    } const cases[] = {
        {"a caret deleting the range before it", "abc", {{1, 1}, {2, 0}}, 0, "ac"},
        {"a tracked deletion joined to the change whose closer is selected",
         "{----}_",
         {{3, 2}, {7, 0}},
         SMART_TRACK_CHANGES,
         "{--_--}"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, c.options);
        select(ctx.get(), c.selections);
        vx_delete_backward(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.what;
        EXPECT_EQ(ctx->selection_after->ranges[0], no_range) << c.what;
        EXPECT_EQ(ctx->edit_before->ranges[0], no_range) << c.what;
        EXPECT_EQ(ctx->edit_after->ranges[0], no_range) << c.what;
    }
}

// One key at every caret: "\b" is Backspace. The host sets the list before
// each key, to the carets it read back and for Backspace to the byte before
// each; otherwise the commands run on the list as it is.
void press(Vexlo *ctx, const std::string &key, bool host)
{
    const bool backspace = key == "\b";
    if (!host && backspace) {
        vx_delete_backward(ctx);
        return;
    }
    if (host) {
        std::vector<range> carets = selections_of(ctx);
        if (backspace)
            for (range &caret : carets)
                caret = vx_range_make(caret.location - 1, 1);
        select(ctx, carets);
    }
    const std::string text = backspace ? "" : key;
    vx_replace_selections(ctx, text.data(), text.size());
}

// Every caret, one per line, leaves its line as it would alone: the key
// typed at a later caret is not the one before this caret's, and each caret
// keeps its pair and run of typing from key to key.
TEST(Selections, EveryCaretTypesAsOneCaret)
{
    const struct {
        const char *what, *text;
        std::vector<range> carets;
        uint64_t options;
        bool host;
        std::vector<std::string> keys;
        const char *expected;
    } cases[] = {
        {"Tab after a letter at list ends",
         "- a\n- b",
         {{3, 0}, {7, 0}},
         SMART_PERIOD,
         false,
         {"x", "\t"},
         "- ax\t\n- bx\t"},
        {"Tab after a plain Tab at list ends",
         "- a\n- b",
         {{3, 0}, {7, 0}},
         SMART_PERIOD | SMART_ENTER | SMART_ENTER_LIST,
         false,
         {"\t", "\t"},
         "- a\t\t\n- b\t\t"},
        {"host: new items indented twice",
         "- a\n- b",
         {{3, 0}, {7, 0}},
         SMART_PERIOD | SMART_ENTER | SMART_ENTER_LIST,
         true,
         {"\n", "\t", "\t"},
         "- a\n\t\t- \n- b\n\t\t- "},
        {"host: Backspace after a pair",
         "a\nb\nc\n",
         {{1, 0}, {3, 0}, {5, 0}},
         SMART_PAIRS,
         true,
         {"(", "\b"},
         "a\nb\nc\n"},
        {"host: a key completed",
         "a\nb\n",
         {{1, 0}, {3, 0}},
         SMART_EXPANSION,
         true,
         {"t", "t"},
         "a[T]\nb[T]\n"},
        {"Backspace after two pairs",
         "a\nb\n",
         {{1, 0}, {3, 0}},
         SMART_PAIRS,
         false,
         {"(", "(", "\b", "\b"},
         "a\nb\n"},
        {"a key completed after Backspace",
         "a\nb\n",
         {{1, 0}, {3, 0}},
         SMART_EXPANSION,
         false,
         {"t", "x", "\b", "t"},
         "a[T]\nb[T]\n"},
        {"host: a key completed after Backspace",
         "a\nb\n",
         {{1, 0}, {3, 0}},
         SMART_EXPANSION,
         true,
         {"t", "x", "\b", "t"},
         "a[T]\nb[T]\n"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, c.options | SMART_MULTI_SELECTION);
        vx_add_trigger(ctx.get(), "tt", "[T]");
        select(ctx.get(), c.carets);
        for (const std::string &key : c.keys)
            press(ctx.get(), key, c.host);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

// A caret added inside brackets the user typed has no pair of its own: its
// Backspace deletes one character, while the caret that typed a pair
// deletes both.
TEST(Selections, BackspaceAtANewCaretDeletesOneCharacter)
{
    Context ctx = make_context("ab f()", SMART_PAIRS | SMART_MULTI_SELECTION);
    select(ctx.get(), {{2, 0}});
    press(ctx.get(), "(", false);
    select(ctx.get(), {{3, 0}, {7, 0}});
    press(ctx.get(), "\b", false);
    EXPECT_EQ(text_of(ctx.get()), "ab f)");
}

} // namespace
