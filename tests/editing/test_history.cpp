// The undo history: recording, coalescing, both modes, the safety check of
// undo and redo, and random sequences checked against a rebuild.
#include "editing/vx_count.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "vx_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{

constexpr uint64_t kRecord = SMART_RECORD_HISTORY | SMART_COUNT;

Context history_context(const std::string &text, int level, uint64_t extra = 0)
{
    Context ctx = make_context(text, kRecord | extra);
    vx_set_undo_coalesce_level(ctx.get(), static_cast<int16_t>(level));
    return ctx;
}

// Entries after the root.
size_t entry_count(const Vexlo *ctx)
{
    size_t n = 0;
    for (const vx_history_entry *e = ctx->history_root; e && e->next; e = e->next)
        n++;
    return n;
}

void type(Vexlo *ctx, uint64_t at, const std::string &text)
{
    for (char c : text)
        vx_replace(ctx, at++, 0, &c, 1);
}

void backspace(Vexlo *ctx, uint64_t at, int times)
{
    for (int i = 0; i < times; i++)
        vx_replace(ctx, --at, 1, "", 0);
}

// An edit a host records itself, with a kind of its own, then applies.
void record_as(Vexlo *ctx, uint64_t at, uint64_t length, const char *text, uint64_t kind)
{
    DString *bytes = d_string_new(text);
    vx_history_record(ctx, at, length, bytes, kind, vx_range_make(at, length),
                      range{VX_NONE, VX_NONE});
    d_string_free(bytes, true);
    vx_disable_options(ctx, SMART_RECORD_HISTORY);
    vx_replace(ctx, at, length, text, -1);
    vx_enable_options(ctx, SMART_RECORD_HISTORY);
}

std::string take(char *text)
{
    std::string s = text ? text : "";
    free(text);
    return s;
}

// Counts and display copy equal a fresh count and a fresh build.
void expect_in_step(const Vexlo *ctx)
{
    const std::string text = text_of(ctx);
    uint64_t c, w, l, p;
    vx_count_text(text.c_str(), text.size(), &c, &w, &l, &p);
    EXPECT_EQ(static_cast<uint64_t>(vx_char_count(ctx)), c);
    EXPECT_EQ(static_cast<uint64_t>(vx_word_count(ctx)), w);
    EXPECT_EQ(static_cast<uint64_t>(vx_line_count(ctx)), l);
    EXPECT_EQ(static_cast<uint64_t>(vx_para_count(ctx)), p);
    DString *display = vx_display_text_build(text.c_str());
    EXPECT_EQ(display_of(ctx), std::string(display->text, display->length));
    d_string_free(display, true);
}

} // namespace

TEST(History, CoalescingAtLevelOne)
{
    Context ctx = history_context("", 1);
    type(ctx.get(), 0, "abc");
    EXPECT_EQ(entry_count(ctx.get()), 1u);

    ctx = history_context("", 1);
    type(ctx.get(), 0, "ab cd");
    EXPECT_EQ(entry_count(ctx.get()), 2u); // the space starts the second
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "ab");

    ctx = history_context("words", 1);
    backspace(ctx.get(), 5, 3);
    EXPECT_EQ(text_of(ctx.get()), "wo");
    EXPECT_EQ(entry_count(ctx.get()), 1u);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "words");
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(2, 0));
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(2, 3));
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "wo");
}

TEST(History, LevelsAndClasses)
{
    struct Case {
        int level;
        const char *typed;
        size_t entries;
    } cases[] = {
        // A byte of a higher class starts a new entry, which what follows
        // joins. "/", "@" and "~" are ordinary punctuation, ":" ends a
        // sentence, digits and DEL are word bytes, CR breaks a line. The
        // last two rows hold the edges of the punctuation ranges.
        {0, "abc", 3},   {1, "a.b", 2},  {1, "a.b.c", 3},   {2, "ab cd", 1},    {2, "a.b", 2},
        {3, "a.b c", 1}, {3, "a\nb", 2}, {255, "a\nb", 1},  {1, "a/b@c~d", 4},  {2, "a/b@c~d", 1},
        {2, "a:b", 2},   {3, "a:b", 1},  {1, "a9\177b", 1}, {3, "a\rb", 2},     {2, "a!b", 2},
        {3, "a!b", 1},   {1, "a\tb", 2}, {2, "a\tb", 1},    {1, "a\"b-c<d", 4}, {1, "a>b[c`d{e", 5},
    };
    for (const Case &c : cases) {
        Context ctx = history_context("", c.level);
        type(ctx.get(), 0, c.typed);
        EXPECT_EQ(entry_count(ctx.get()), c.entries) << c.level << " " << c.typed;
    }
}

// A keystroke is one character however many bytes it takes: letters of any
// script run together, and so do deletions one character at a time.
TEST(History, CoalescingCountsCharactersNotBytes)
{
    struct {
        int level;
        std::vector<std::string> keys;
        size_t entries;
    } const typing[] = {
        {1, {"a", "b", "c"}, 1},
        {1, {"日", "本", "語"}, 1},
        {1, {"h", "é", "l", "l", "o"}, 1},
        {255, {"c", "a", "f", "é", "s"}, 1},
        {1, {"a", "日本"}, 2}, // two characters at once are no keystroke
        {1, {"é", ".", "é"}, 2},
    };
    for (const auto &c : typing) {
        Context ctx = history_context("", c.level);
        std::string typed;
        for (const std::string &key : c.keys) {
            vx_replace(ctx.get(), typed.size(), 0, key.data(), key.size());
            typed += key;
        }
        EXPECT_EQ(entry_count(ctx.get()), c.entries) << typed;
        for (size_t i = 0; i < c.entries; i++)
            EXPECT_TRUE(vx_undo(ctx.get())) << typed;
        EXPECT_EQ(text_of(ctx.get()), "") << typed;
    }

    struct {
        const char *text;
        std::vector<range> deleted; // in order
        const char *result;
        size_t entries;
    } const deleting[] = {
        {"日本語", {{6, 3}, {3, 3}, {0, 3}}, "", 1}, // backward
        {"日本語", {{0, 3}, {0, 3}, {0, 3}}, "", 1}, // forward
        {"x日y", {{0, 1}, {3, 1}}, "日", 1},         // one character after
        {"日x本", {{0, 3}, {1, 3}}, "x", 1},
        {"日本語", {{6, 3}, {0, 3}}, "本", 2}, // not next to each other
    };
    for (const auto &c : deleting) {
        Context ctx = history_context(c.text, 1);
        for (range r : c.deleted)
            vx_replace(ctx.get(), r.location, r.length, "", 0);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.text;
        EXPECT_EQ(entry_count(ctx.get()), c.entries) << c.text;
        for (size_t i = 0; i < c.entries; i++)
            EXPECT_TRUE(vx_undo(ctx.get())) << c.text;
        EXPECT_EQ(text_of(ctx.get()), c.text) << c.text;
    }
}

TEST(History, LinearModeDropsTheRedoTail)
{
    Context ctx = history_context("", 0);
    type(ctx.get(), 0, "ab");
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_TRUE(vx_can_redo(ctx.get(), 0));
    type(ctx.get(), 1, "x");
    EXPECT_EQ(text_of(ctx.get()), "ax");
    EXPECT_FALSE(vx_can_redo(ctx.get(), 0));
    EXPECT_FALSE(vx_redo(ctx.get()));
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "");
    EXPECT_FALSE(vx_undo(ctx.get()));
}

// Undo selects the range the undone edit asked to replace; redo leaves the
// selection a typing handler chose, and none when no handler acted.
TEST(History, UndoAndRedoLeaveTheRecordedSelections)
{
    Context ctx = history_context("ab cd", 0, SMART_PAIRS);
    vx_replace(ctx.get(), 1, 1, "X", 1);
    EXPECT_EQ(vx_replace(ctx.get(), 5, 0, "(", 1), vx_range_make(6, 0));
    ASSERT_EQ(text_of(ctx.get()), "aX cd()");
    const struct {
        bool undo;
        std::string text;
        range selection;
    } steps[] = {
        {true, "aX cd", {5, 0}},
        {true, "ab cd", {1, 1}},
        {false, "aX cd", {VX_NONE, VX_NONE}},
        {false, "aX cd()", {6, 0}},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(step.undo ? vx_undo(ctx.get()) : vx_redo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), step.text);
        EXPECT_EQ(vx_last_selected_range(ctx.get()), step.selection) << step.text;
    }
}

TEST(History, HistoryModeWalksBackThroughUndos)
{
    Context ctx = history_context("", 0, SMART_HISTORY_UNDO);
    vx_replace(ctx.get(), 0, 0, "one ", -1);
    vx_replace(ctx.get(), 4, 0, "two", -1);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "");
    vx_replace(ctx.get(), 0, 0, "new", -1);

    EXPECT_TRUE(vx_undo(ctx.get())); // takes back the typing
    EXPECT_EQ(text_of(ctx.get()), "");
    EXPECT_TRUE(vx_undo(ctx.get())); // re-applies the first edit
    EXPECT_EQ(text_of(ctx.get()), "one ");
    EXPECT_TRUE(vx_undo(ctx.get())); // re-applies the second edit
    EXPECT_EQ(text_of(ctx.get()), "one two");
    // Nothing is lost: undo keeps walking back to the empty start.
    while (vx_undo(ctx.get())) {
    }
    EXPECT_EQ(text_of(ctx.get()), "");
}

TEST(History, RedoInHistoryModeRemovesTheInverse)
{
    Context ctx = history_context("", 0, SMART_HISTORY_UNDO);
    vx_replace(ctx.get(), 0, 0, "a", -1);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(entry_count(ctx.get()), 2u);
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a");
    EXPECT_EQ(entry_count(ctx.get()), 1u);
    EXPECT_FALSE(vx_can_redo(ctx.get(), 0));
}

// The undo gate: linear mode asks the current entry for the kind, history
// mode looks back from it to the root.
TEST(History, UndoGateLooksForTheKind)
{
    for (uint64_t mode : {uint64_t{0}, uint64_t{SMART_HISTORY_UNDO}}) {
        Context ctx = history_context("", 0, mode);
        vx_replace(ctx.get(), 0, 0, "a", -1);
        vx_history_entry *edit = ctx->history_current;
        vx_history_push(ctx.get(), nullptr, 2, vx_range_make(0, 0), vx_range_make(1, 0));
        vx_history_entry *other = ctx->history_current;
        EXPECT_EQ(vx_undo_candidate(ctx.get(), 2), other);
        EXPECT_EQ(vx_undo_candidate(ctx.get(), 1), mode ? edit : nullptr) << mode;
        EXPECT_EQ(vx_can_undo(ctx.get(), 1), mode != 0) << mode;
        EXPECT_EQ(vx_undo_candidate(ctx.get(), 4), nullptr) << mode;
        EXPECT_FALSE(vx_can_undo(ctx.get(), 4)) << mode;
    }
}

// The redo gate of linear mode: with an entry of another kind at the end,
// the typed entry can be redone only when that later edit left it alone.
TEST(History, RedoGateFollowsTheEntryPastOtherKinds)
{
    const struct {
        uint64_t at, length;
        const char *text;
        bool redoable;
    } cases[] = {
        {0, 0, "b", true},  // inserted before the typed a, which only moves
        {1, 0, "b", true},  // inserted right after it
        {1, 1, "Y", true},  // the next byte replaced
        {0, 1, "", false},  // the a itself deleted
        {0, 2, "B", false}, // replaced with its neighbour
    };
    for (const auto &c : cases) {
        Context ctx = history_context("xyz", 0);
        vx_replace(ctx.get(), 0, 0, "a", -1);
        vx_history_entry *typed = ctx->history_current;
        record_as(ctx.get(), c.at, c.length, c.text, 2);
        uint64_t location, old_length, new_length;
        ASSERT_TRUE(vx_undo_step(ctx.get(), &location, &old_length, &new_length, 0));
        ASSERT_TRUE(vx_undo(ctx.get()));
        ASSERT_EQ(text_of(ctx.get()), "xyz");
        EXPECT_TRUE(vx_can_redo(ctx.get(), 2)) << c.text;
        EXPECT_EQ(vx_can_redo(ctx.get(), VX_HISTORY_EDIT), c.redoable) << c.text;
        EXPECT_EQ(vx_redo_candidate(ctx.get(), VX_HISTORY_EDIT), c.redoable ? typed : nullptr);
        EXPECT_EQ(vx_redo(ctx.get()), c.redoable) << c.text;
        EXPECT_EQ(text_of(ctx.get()), c.redoable ? "axyz" : "xyz") << c.text;
    }
}

TEST(History, UndosOfHistoryModeDoNotCoalesce)
{
    // Two undos in a row would merge at level 1; each must stay redoable.
    Context ctx = history_context("", 1, SMART_HISTORY_UNDO);
    type(ctx.get(), 0, "a ");
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "");
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a ");
    while (vx_undo(ctx.get())) {
    }
    EXPECT_EQ(text_of(ctx.get()), "");

    // Two deletions a host recorded as undos, so without undo links: the undo
    // of the second would merge into it and fold it into the first, and then
    // the undone entry would be gone before its link was written.
    ctx = history_context("ab", 0, SMART_HISTORY_UNDO);
    const uint64_t undo_kind = VX_HISTORY_EDIT | VX_HISTORY_INVERSE;
    for (int i = 0; i < 2; i++)
        record_as(ctx.get(), 0, 1, "", undo_kind);
    vx_set_undo_coalesce_level(ctx.get(), 1);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "b");
    ASSERT_EQ(entry_count(ctx.get()), 3u);
    const vx_history_entry *undone = ctx->history_current->next;
    EXPECT_EQ(undone->undone_by, undone->next);
    EXPECT_EQ(undone->next->undoes, undone);
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "");
    EXPECT_EQ(entry_count(ctx.get()), 2u);
}

TEST(History, LongReplacementStoresOnlyTheChanges)
{
    const std::string prefix = "0123456789012345678901234567890123456789"; // 40 bytes
    const std::string old_middle = "AAAAAAAAAA", new_middle = "BBBBBBBBBBBBBBBBBBBB";
    const std::string tail = "9876543210";
    const std::string before = prefix + old_middle + tail; // 60 bytes
    const std::string after = prefix + new_middle + tail;  // 70 bytes
    Context ctx = history_context("<" + before + ">", 0);
    vx_replace(ctx.get(), 1, before.size(), after.c_str(), -1);
    ASSERT_EQ(entry_count(ctx.get()), 1u);
    const dmp_patch *p = ctx->history_current->patches;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->start1, 1 + prefix.size() - 15);
    ASSERT_NE(p->diffs, nullptr);
    EXPECT_EQ(p->diffs->op, DMP_DIFF_EQUAL);
    EXPECT_EQ(std::string(p->diffs->text), prefix.substr(prefix.size() - 15));
    EXPECT_EQ(take(vx_patch_to_critic(p)), "{~~" + prefix.substr(25) + old_middle + "~>" +
                                               prefix.substr(25) + new_middle + "~~}");
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "<" + before + ">");
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "<" + after + ">");
}

// Only an edit longer than 50 bytes on both sides is stored as a diff, which
// keeps some leading context; otherwise just the changed middle is stored.
TEST(History, OnlyEditsLongOnBothSidesAreDiffed)
{
    const struct {
        size_t old_length, new_length;
        bool diffed;
    } cases[] = {{51, 51, true}, {70, 50, false}};
    for (const auto &c : cases) {
        auto text = [](size_t length, char middle) {
            return std::string(20, 'p') + std::string(length - 30, middle) + std::string(10, 't');
        };
        const std::string before = text(c.old_length, 'A'), after = text(c.new_length, 'B');
        Context ctx = history_context(before, 0);
        vx_replace(ctx.get(), 0, before.size(), after.c_str(), -1);
        const dmp_patch *p = ctx->history_current->patches;
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->diffs, nullptr);
        EXPECT_EQ(p->diffs->op, c.diffed ? DMP_DIFF_EQUAL : DMP_DIFF_DELETE) << c.new_length;
        EXPECT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), before);
    }
}

TEST(History, StepsCoverWholeCharacters)
{
    // é (C3 A9) to è (C3 A8) is stored as one changed byte; undo reports and
    // updates the whole character.
    Context ctx = history_context("caf\xC3\xA9 ok", 0);
    vx_replace(ctx.get(), 3, 2, "\xC3\xA8", -1);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "caf\xC3\xA9 ok");
    EXPECT_EQ(vx_last_edit_range_before(ctx.get()), vx_range_make(3, 2));
    EXPECT_EQ(vx_last_edit_range_after(ctx.get()), vx_range_make(3, 2));
    expect_in_step(ctx.get());
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "caf\xC3\xA8 ok");
    expect_in_step(ctx.get());
}

TEST(History, StepsFailWhenTheTextChangedPastTheHistory)
{
    Context ctx = history_context("hello world", 0);
    vx_replace(ctx.get(), 6, 5, "there", -1);
    // An edit that bypasses the history changes the bytes the undo would delete.
    vx_disable_options(ctx.get(), SMART_RECORD_HISTORY);
    vx_replace(ctx.get(), 6, 5, "THERE", -1);
    vx_enable_options(ctx.get(), SMART_RECORD_HISTORY);
    EXPECT_FALSE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "hello THERE");
    expect_in_step(ctx.get());

    // The same for redo.
    ctx = history_context("abc", 0);
    vx_replace(ctx.get(), 1, 1, "X", -1);
    EXPECT_TRUE(vx_undo(ctx.get()));
    vx_disable_options(ctx.get(), SMART_RECORD_HISTORY);
    vx_replace(ctx.get(), 1, 1, "Q", -1);
    vx_enable_options(ctx.get(), SMART_RECORD_HISTORY);
    EXPECT_FALSE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "aQc");
}

// Patches keep NUL-ended texts, so an edit whose bytes hold a NUL cannot be
// taken back: the history starts afresh with it, and nothing before it can
// be undone either. Edits beside a NUL are recorded as usual.
TEST(History, EditsHoldingANulStartTheHistoryAfresh)
{
    using namespace std::string_literals;
    std::string long_text(60, 'a');
    long_text[30] = '\0';
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted, result;
        bool undoable;
    } const cases[] = {
        {"ab\0cd"s, 1, 3, "", "ad", false},
        {"ab\0cd"s, 2, 1, "", "abcd", false}, // a backspace over the NUL
        {"xy", 1, 0, "a\0b"s, "xa\0by"s, false},
        {long_text, 0, 60, std::string(60, 'b'), std::string(60, 'b'), false},
        {"ab\0cd"s, 4, 1, "Z", "ab\0cZ"s, true},
    };
    for (uint64_t mode : {uint64_t{0}, uint64_t{SMART_HISTORY_UNDO}})
        for (const auto &c : cases) {
            Context ctx = history_context(c.text, 0, mode);
            vx_replace(ctx.get(), 0, 0, "<", 1); // an edit before, undoable until then
            vx_replace(ctx.get(), c.location + 1, c.length, c.inserted.data(), c.inserted.size());
            EXPECT_EQ(text_of(ctx.get()), "<" + c.result);
            EXPECT_EQ(vx_can_undo(ctx.get(), 0), c.undoable) << c.location << "," << c.length;
            EXPECT_EQ(vx_undo(ctx.get()), c.undoable);
            EXPECT_EQ(text_of(ctx.get()), c.undoable ? "<" + c.text : "<" + c.result);
            EXPECT_EQ(display_of(ctx.get()), text_of(ctx.get()));
        }
}

// A patch whose diffs do not add up to its lengths (a text cut at a NUL)
// is refused and leaves the text as it was.
TEST(History, PatchesWhoseDiffsFallShortAreRefused)
{
    struct {
        uint64_t length1, length2;
        int op;
        const char *diff;
    } const cases[] = {
        {3, 0, DMP_DIFF_DELETE, "b"},
        {0, 3, DMP_DIFF_INSERT, "a"},
        {2, 2, DMP_DIFF_EQUAL, "b"},
        {1, 0, DMP_DIFF_DELETE, ""},
    };
    for (const auto &c : cases) {
        dmp_patch *patch = dmp_patch_new();
        patch->start1 = patch->start2 = 1;
        patch->length1 = c.length1;
        patch->length2 = c.length2;
        dmp_patch_append_diffs(patch, dmp_diff_new(c.op, c.diff));
        DString *text = d_string_new("abcd");
        EXPECT_FALSE(vx_patch_apply_text(patch, text)) << c.length1 << "," << c.length2;
        EXPECT_EQ(std::string(text->text, text->length), "abcd");
        d_string_free(text, true);
        dmp_patch_list_free(patch);
    }
}

TEST(History, EdgesAndDiagnostics)
{
    Context ctx = history_context("abc", 1);
    CaptureStderr();
    EXPECT_FALSE(vx_undo(ctx.get())); // the root is current: silent
    EXPECT_FALSE(vx_redo(ctx.get()));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(vx_undo(nullptr));
    EXPECT_FALSE(vx_can_undo(nullptr, 0));
    EXPECT_FALSE(vx_can_redo(nullptr, 0));

    // Without a list at all every step reports it.
    vx_history_list_free(ctx->history_root);
    ctx->history_root = ctx->history_current = nullptr;
    CaptureStderr();
    EXPECT_FALSE(vx_undo(ctx.get()));
    EXPECT_FALSE(vx_redo(ctx.get()));
    EXPECT_FALSE(vx_can_undo(ctx.get(), 0));
    EXPECT_FALSE(vx_can_redo(ctx.get(), 0));
    EXPECT_EQ(GetCapturedStderr(), "Vexlo String: Attempt to undo without a stack.\n"
                                   "Vexlo String: Attempt to redo without a stack.\n"
                                   "Vexlo String: Attempt to undo without a stack.\n"
                                   "Vexlo String: Attempt to redo without a stack.\n");
    EXPECT_EQ(vx_undo_candidate(ctx.get(), 0), nullptr);
    EXPECT_EQ(vx_redo_candidate(ctx.get(), 0), nullptr);
    vx_reset_undo_stack(ctx.get());
    ASSERT_NE(ctx->history_root, nullptr);
    EXPECT_EQ(ctx->history_root->kind, 0u);

    // Without recording nothing is recorded.
    Context quiet = make_context("abc");
    vx_replace(quiet.get(), 0, 0, "x", -1);
    EXPECT_EQ(entry_count(quiet.get()), 0u);
    EXPECT_FALSE(vx_undo(quiet.get()));
}

TEST(History, DescribeAndCollapse)
{
    Context ctx = history_context("", 0);
    vx_replace(ctx.get(), 0, 0, "a", -1);
    std::string text = take(vx_history_describe(ctx.get()));
    EXPECT_EQ(text.rfind("* \xE2\x80\xA2 {++a++} (1)[", 0), 0u) << text;
    EXPECT_NE(text.find("\n  \xE2\x80\xA2  (0)["), std::string::npos) << text;

    // The change is cut to 60 bytes and marked as cut.
    Context wide = history_context("", 0);
    vx_replace(wide.get(), 0, 0, std::string(70, 'x').c_str(), -1);
    text = take(vx_history_describe(wide.get()));
    EXPECT_EQ(text.rfind("* \xE2\x80\xA2 {++" + std::string(57, 'x') + "... (1)[", 0), 0u) << text;

    vx_history_entry *mark = vx_undo_stack_pointer(ctx.get());
    vx_replace(ctx.get(), 1, 0, "b", -1);
    vx_replace(ctx.get(), 2, 0, "c", -1);
    vx_replace(ctx.get(), 0, 1, "", -1);
    vx_collapse_undo_stack(ctx.get(), mark);
    EXPECT_EQ(entry_count(ctx.get()), 2u);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a");
}

TEST(History, ChangeTextsAndThePrintedList)
{
    // A patch's old text is its deleted and equal texts, its new text its
    // inserted and equal texts.
    const struct {
        std::vector<std::pair<int, const char *>> diffs;
        const char *critic;
    } cases[] = {
        {{{DMP_DIFF_DELETE, "ab"}}, "{--ab--}"},
        {{{DMP_DIFF_INSERT, "ab"}}, "{++ab++}"},
        {{{DMP_DIFF_EQUAL, "x"}, {DMP_DIFF_DELETE, "a"}, {DMP_DIFF_INSERT, "b"}}, "{~~xa~>xb~~}"},
        {{{DMP_DIFF_EQUAL, "x"}}, "{~~x~>x~~}"},
        {{{DMP_DIFF_INSERT, ""}}, ""},
        {{}, ""},
    };
    for (const auto &c : cases) {
        dmp_patch *patch = dmp_patch_new();
        for (const auto &[op, text] : c.diffs)
            dmp_patch_append_diffs(patch, dmp_diff_new(op, text));
        EXPECT_EQ(take(vx_patch_to_critic(patch)), c.critic);
        dmp_patch_list_free(patch);
    }

    Context ctx = history_context("abc", 0);
    vx_replace(ctx.get(), 1, 1, "", -1);
    const std::string described = take(vx_history_describe(ctx.get()));
    EXPECT_EQ(described.rfind("* \xE2\x80\xA2 {--b--} (1)[", 0), 0u) << described;
    CaptureStderr();
    vx_history_print(ctx.get());
    vx_history_print(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "----\nstack:\n" + described + "\n----\n");
}

// A span follows the patches of a list in turn: each that starts at or
// before the span moves it by what it inserts less what it deletes.
TEST(History, PatchListShiftsASpan)
{
    auto patch = [](uint64_t start, uint64_t length1, uint64_t length2) {
        dmp_patch *p = dmp_patch_new();
        p->start1 = p->start2 = start;
        p->length1 = length1;
        p->length2 = length2;
        return p;
    };
    // +3 at 2, then -1 at 6 (at the moved span's start), then +5 at 20.
    dmp_patch *list = patch(2, 0, 3);
    list->next = patch(6, 1, 0);
    list->next->next = patch(20, 0, 5);
    const struct {
        range span, shifted;
    } cases[] = {
        {{4, 2}, {6, 2}},   // moved past the second's start by the first: back one
        {{1, 2}, {1, 2}},   // before all three
        {{2, 1}, {5, 1}},   // at the first's start
        {{30, 0}, {37, 0}}, // after all three
    };
    for (const auto &c : cases)
        EXPECT_EQ(vx_patch_list_shift_range(list, c.span), c.shifted)
            << c.span.location << "," << c.span.length;
    EXPECT_EQ(vx_patch_list_shift_range(nullptr, vx_range_make(4, 2)), vx_range_make(4, 2));
    dmp_patch_list_free(list);
}

// A collapse folds entries whatever their undo links; a link to a folded
// entry goes with it, from the entry it undid and from an undo made later.
TEST(History, CollapseDropsTheLinksOfFoldedEntries)
{
    // The undo of "a" folded into "a": "a" is no longer undone by anything.
    Context ctx = history_context("", 0, SMART_HISTORY_UNDO);
    vx_replace(ctx.get(), 0, 0, "a", -1);
    vx_history_entry *typed = ctx->history_current;
    EXPECT_TRUE(vx_undo(ctx.get()));
    vx_history_entry *undo = typed->next;
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->undoes, typed);
    EXPECT_EQ(vx_collapse_history_range(ctx.get(), ctx->history_root, undo), typed);
    EXPECT_EQ(typed->undone_by, nullptr);
    EXPECT_EQ(typed->next, nullptr);

    // "a" folded into the "x" before it: its undo no longer undoes anything.
    ctx = history_context("", 0, SMART_HISTORY_UNDO);
    vx_replace(ctx.get(), 0, 0, "x", -1);
    vx_history_entry *first = ctx->history_current;
    vx_replace(ctx.get(), 1, 0, "a", -1);
    typed = ctx->history_current;
    EXPECT_TRUE(vx_undo(ctx.get()));
    undo = typed->next;
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->undoes, typed);
    EXPECT_EQ(vx_collapse_history_range(ctx.get(), ctx->history_root, typed), first);
    ASSERT_EQ(first->next, undo);
    EXPECT_EQ(undo->undoes, nullptr);
    EXPECT_EQ(first->undone_by, nullptr);
    EXPECT_EQ(text_of(ctx.get()), "x");
}

// A run that mixes typing and deleting can hold several patches. Each
// keystroke merges the patches that continue each other, including a pair
// that came to touch through the keystroke before.
TEST(History, MergingAcrossPatches)
{
    struct Edit {
        uint64_t at, length;
        const char *text;
    };
    const struct {
        const char *start;
        int level;
        std::vector<Edit> edits;
        const char *result, *change;
    } cases[] = {
        // Typing after a backspace replaces; a backspace over what was
        // typed opens a second patch, which the next letter continues.
        {"abc",
         255,
         {{2, 1, ""}, {2, 0, "x"}, {2, 1, ""}, {2, 0, "y"}},
         "aby",
         "{~~c~>x~~}{~~x~>y~~}"},
        // The character after the next one deleted, then the one between:
        // the second patch now starts where the first ends, and the next
        // keystroke joins all three.
        {"abcdef", 1, {{1, 1, ""}, {2, 1, ""}, {1, 1, ""}, {1, 1, ""}}, "af", "{--bcde--}"},
        // Twice over: the joined patch grows back to the first one, which
        // the letter typed next joins too.
        {"abcdefghij",
         1,
         {{3, 1, ""},
          {2, 1, ""},
          {3, 1, ""},
          {4, 1, ""},
          {3, 1, ""},
          {3, 1, ""},
          {2, 1, ""},
          {2, 0, "z"}},
         "abzj",
         "{~~cdefghi~>z~~}"},
    };
    for (const auto &c : cases) {
        Context ctx = history_context(c.start, c.level);
        for (const Edit &e : c.edits)
            vx_replace(ctx.get(), e.at, e.length, e.text, -1);
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.start;
        ASSERT_EQ(entry_count(ctx.get()), 1u) << c.start;
        EXPECT_EQ(take(vx_history_entry_to_critic(ctx->history_current)), c.change) << c.start;
        EXPECT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), c.start);
        EXPECT_TRUE(vx_redo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.start;
    }
}

// A patch that grows at the end of an entry being folded may come to
// continue the one before it; the next fold still joins the two.
TEST(History, CollapseJoinsAPatchThatGrewIntoTheOneBefore)
{
    Context ctx = history_context("0123456789abcdef", 0);
    vx_replace(ctx.get(), 14, 1, "Z", -1);
    vx_history_entry *mark = vx_undo_stack_pointer(ctx.get());
    vx_replace(ctx.get(), 10, 1, "", -1); // "a"
    vx_replace(ctx.get(), 5, 3, "", -1);  // "567", apart from "a"
    vx_collapse_undo_stack(ctx.get(), mark);
    vx_replace(ctx.get(), 5, 2, "", -1); // "89": now "567" and "a" touch
    vx_collapse_undo_stack(ctx.get(), ctx->history_root);
    EXPECT_EQ(text_of(ctx.get()), "01234bcdZf");
    ASSERT_EQ(entry_count(ctx.get()), 1u);
    EXPECT_EQ(take(vx_history_entry_to_critic(ctx->history_current)), "{~~e~>Z~~}{--56789a--}");
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "0123456789abcdef");
    EXPECT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "01234bcdZf");
}

// History mode: an entry after the current one that has no undo link can
// overlap it, however it came to have none.
TEST(History, LaterEntriesThatLostTheirLinksOverlap)
{
    const struct {
        const char *name;
        uint64_t mode;
        bool collapse;
    } cases[] = {
        // A collapse folds the undo of the deletion into the deletion.
        {"collapse", SMART_HISTORY_UNDO, true},
        // An undo of linear mode links nothing; the mode changes after it.
        {"linear undo", 0, false},
    };
    for (const auto &c : cases) {
        Context ctx = history_context("", 0, c.mode);
        vx_replace(ctx.get(), 0, 0, "a", -1);
        vx_history_entry *typed = ctx->history_current;
        vx_replace(ctx.get(), 0, 1, "", -1);
        vx_history_entry *deleted = ctx->history_current;
        ASSERT_TRUE(vx_undo(ctx.get()));
        if (c.collapse) {
            ASSERT_EQ(vx_undo_candidate(ctx.get(), 0), typed);
            EXPECT_EQ(vx_collapse_history_range(ctx.get(), typed, deleted->next), deleted);
        }
        vx_enable_options(ctx.get(), SMART_HISTORY_UNDO);
        EXPECT_EQ(deleted->undone_by, nullptr) << c.name;
        EXPECT_TRUE(vx_history_entry_overlapped(typed)) << c.name;
        EXPECT_EQ(vx_undo_candidate(ctx.get(), 0), nullptr) << c.name;
        EXPECT_FALSE(vx_undo(ctx.get())) << c.name;
        EXPECT_EQ(text_of(ctx.get()), "a") << c.name;
    }
}

// History mode: a redo that removes the inverse at the end leaves a new end,
// where the next edit goes.
TEST(History, EditAfterARedoGoesToTheNewEnd)
{
    Context ctx = history_context("", 0, SMART_HISTORY_UNDO);
    type(ctx.get(), 0, "ab");
    ASSERT_TRUE(vx_undo(ctx.get()));
    ASSERT_TRUE(vx_undo(ctx.get()));
    ASSERT_TRUE(vx_redo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a");
    EXPECT_EQ(entry_count(ctx.get()), 3u); // a, b and the undo of b
    vx_replace(ctx.get(), 1, 0, "c", -1);
    ASSERT_EQ(entry_count(ctx.get()), 4u);
    const vx_history_entry *last = ctx->history_root;
    while (last->next)
        last = last->next;
    EXPECT_EQ(ctx->history_current, last);
    EXPECT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "a");
    EXPECT_TRUE(vx_undo(ctx.get())); // the undo of b, taken back
    EXPECT_EQ(text_of(ctx.get()), "ab");
}

// A host may free the list's tail itself: the context then ends its list,
// and steps its current entry back, at the entry before what was freed.
TEST(History, FreeingTheTailTellsTheContext)
{
    {
        Context ctx = history_context("", 0);
        type(ctx.get(), 0, "ab");
        ASSERT_TRUE(vx_undo(ctx.get()));
        vx_history_list_free(vx_undo_stack_pointer(ctx.get())->next);
        EXPECT_FALSE(vx_can_redo(ctx.get(), 1));
        vx_replace(ctx.get(), 1, 0, "c", -1);
        ASSERT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), "a");
    }
    {
        Context ctx = history_context("", 0, SMART_HISTORY_UNDO);
        type(ctx.get(), 0, "ab");
        ASSERT_TRUE(vx_undo(ctx.get()));
        vx_history_list_free(vx_undo_stack_pointer(ctx.get())->next->next); // the inverse
        vx_replace(ctx.get(), 1, 0, "c", -1);
        EXPECT_EQ(text_of(ctx.get()), "ac");
        ASSERT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), "a");
    }
    {
        // The current entry itself freed: the one before it is current.
        Context ctx = history_context("", 0);
        type(ctx.get(), 0, "ab");
        vx_history_entry *current = vx_undo_stack_pointer(ctx.get());
        vx_history_entry *before = current->previous;
        vx_history_list_free(current);
        EXPECT_EQ(vx_undo_stack_pointer(ctx.get()), before);
        vx_replace(ctx.get(), 2, 0, "c", -1);
        ASSERT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), "ab");
    }
}

TEST(History, RandomSequencesRoundTrip)
{
    std::mt19937 rng(4242);
    static const char *const pieces[] = {
        "a", "b", " ", "\n", ".", "\xC3\xA9", "\xF0\x9F\x98\x80", "word ", "\n\n", "xyz"};
    auto random_piece = [&] {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; n--)
            s += pieces[std::uniform_int_distribution<size_t>(0, 9)(rng)];
        return s;
    };
    // An edit at character boundaries of the current text.
    auto random_edit = [&](Vexlo *ctx) {
        const std::string text = text_of(ctx);
        auto boundary = [&](size_t at) {
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                at++;
            return at;
        };
        size_t from = boundary(std::uniform_int_distribution<size_t>(0, text.size())(rng));
        size_t to = boundary(
            std::min(text.size(), from + std::uniform_int_distribution<size_t>(0, 6)(rng)));
        std::string piece = random_piece();
        if (piece.empty() && to == from) piece = "a"; // an empty edit records nothing
        vx_replace(ctx, from, to - from, piece.c_str(), -1);
    };

    for (int mode = 0; mode < 2; mode++) {
        for (int level : {0, 1, 255}) {
            for (int round = 0; round < 20; round++) {
                const std::string start = random_piece() + random_piece();
                Context ctx = history_context(start, level, mode ? SMART_HISTORY_UNDO : 0);
                // Level 0 in linear mode: one state per entry, checked exactly.
                std::vector<std::string> states{start};
                size_t at = 0;
                for (int step = 0; step < 40; step++) {
                    int action = std::uniform_int_distribution<int>(0, 3)(rng);
                    if (action <= 1) {
                        random_edit(ctx.get());
                        states.resize(at + 1);
                        states.push_back(text_of(ctx.get()));
                        at++;
                    } else if (action == 2) {
                        bool done = vx_undo(ctx.get());
                        if (done && at > 0) at--;
                    } else {
                        bool done = vx_redo(ctx.get());
                        if (done && at + 1 < states.size()) at++;
                    }
                    if (mode == 0 && level == 0) {
                        ASSERT_EQ(text_of(ctx.get()), states[at]);
                    }
                    expect_in_step(ctx.get());
                    if (HasFailure()) return;
                }
                // Linear mode: undoing everything gives the start back, and
                // redoing everything the newest text again.
                if (mode == 1) continue;
                const std::string newest = text_of(ctx.get());
                const bool at_newest = ctx->history_current->next == nullptr;
                while (vx_undo(ctx.get()))
                    expect_in_step(ctx.get());
                ASSERT_EQ(text_of(ctx.get()), start) << "level " << level;
                while (vx_redo(ctx.get()))
                    expect_in_step(ctx.get());
                if (at_newest) {
                    ASSERT_EQ(text_of(ctx.get()), newest) << "level " << level;
                }
            }
        }
    }
}
