// Smart pairs and Tab to mark, typed through the replace pipeline.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/case_conversion.h"
#include "editing/vx_history.h"
#include "editing/vx_pairs.h"
#include "typing_support.hpp"

namespace
{
using typing::backspace;
using typing::type_keys;

// A key, or a paste when it starts with "paste:".
struct PairsCase {
    const char *name;
    std::string start;
    uint64_t options;
    std::vector<std::string> keys;
    std::string expected;
    const char *pair_string; // the editor's own pairs, or NULL for the defaults
};

void PrintTo(const PairsCase &c, std::ostream *out)
{
    *out << c.name;
}

std::string run(const PairsCase &c)
{
    typing::Marked start = typing::parse(c.start);
    Context ctx = make_context(start.text, c.options);
    if (c.pair_string) vx_assign_smart_pairs(ctx.get(), c.pair_string);
    range selection = start.selection;
    const std::string paste = "paste:";
    for (const std::string &key : c.keys) {
        if (key.compare(0, paste.size(), paste) == 0)
            selection = typing::paste(ctx.get(), selection, key.substr(paste.size()));
        else
            selection = typing::press(ctx.get(), selection, key);
    }
    return typing::render(ctx.get(), selection);
}

class Pairs : public testing::TestWithParam<PairsCase>
{
};

TEST_P(Pairs, LeaveTextAndSelection)
{
    EXPECT_EQ(run(GetParam()), GetParam().expected);
}

constexpr uint64_t kPairs = SMART_PAIRS;

// clang-format off
const PairsCase kPairsCases[] = {
    {"opener_inserts_closer", "‸", kPairs, {"("}, "(‸)", nullptr},
    {"closer_steps_over", "‸", kPairs, {"(", ")"}, "()‸", nullptr},
    {"closer_steps_over_typed_one", "a‸)", kPairs, {")"}, "a)‸", nullptr},
    {"no_pair_before_letter", "‸x", kPairs, {"("}, "(‸x", nullptr},
    {"pair_before_space", "‸ x", kPairs, {"{"}, "{‸} x", nullptr},
    {"pair_before_punctuation", "‸,", kPairs, {"<"}, "<‸>,", nullptr},
    {"quote_after_quote_is_single", "\"‸", kPairs, {"\""}, "\"\"‸", nullptr},
    {"quotes_pair_and_step_over", "say ‸", kPairs, {"\"", "h", "i", "\""}, "say \"hi\"‸", nullptr},
    {"wraps_selection", "a «word» b", kPairs, {"("}, "a (word)‸ b", nullptr},
    {"wraps_selection_in_quotes", "«word»", kPairs, {"'"}, "'word'‸", nullptr},
    {"closer_over_selection_replaces", "«word»", kPairs, {")"}, ")‸", nullptr},
    {"backspace_deletes_pair", "x‸", kPairs, {"(", backspace}, "x‸", nullptr},
    {"backspace_elsewhere_deletes_one", "(a)‸", kPairs, {backspace}, "(a‸", nullptr},
    {"backspace_after_typing_inside", "‸", kPairs, {"(", "a", backspace}, "(‸)", nullptr},
    {"paste_then_backspace", "‸", kPairs, {"(", "paste:abc", backspace}, "(ab‸)", nullptr},
    {"paste_then_space", "‸", kPairs, {"(", "paste:abc", " "}, "(abc ‸)", nullptr},
    // A paste ending in a pair of its own leaves no closer pending.
    {"paste_of_pair_then_backspace", "‸", kPairs, {"(", "paste:foo(", backspace}, "(foo‸)",
     nullptr},
    {"paste_of_pair_then_space", "‸", kPairs, {"(", "paste:foo(", " "}, "(foo( ‸)", nullptr},
    {"possessive_s", "John‸", kPairs, {"'", "s"}, "John's‸", nullptr},
    {"possessive_capital_s", "JOHN‸", kPairs, {"'", "S"}, "JOHN'S‸", nullptr},
    {"possessive_after_accented_name", "José‸", kPairs, {"'", "s"}, "José's‸", nullptr},
    {"possessive_after_cyrillic_name", "Юля‸", kPairs, {"'", "S"}, "Юля'S‸", nullptr},
    // A name may end in a combining mark: the letter before it counts.
    {"possessive_after_combining_diaeresis", "Zoe\u0308‸", kPairs, {"'", "s"}, "Zoe\u0308's‸",
     nullptr},
    {"possessive_after_combining_cedilla", "N\u0327‸", kPairs, {"'", "s"}, "N\u0327's‸", nullptr},
    {"possessive_after_vowel_sign", "सीता‸", kPairs, {"'", "s"}, "सीता's‸", nullptr},
    {"s_after_quote_behind_lone_mark", "\u0308‸", kPairs, {"'", "s"}, "\u0308's‸'", nullptr},
    {"s_after_quote_behind_marked_symbol", "5\u0308‸", kPairs, {"'", "s"}, "5\u0308's‸'",
     nullptr},
    {"s_after_quote_behind_symbol", "5€‸", kPairs, {"'", "s"}, "5€'s‸'", nullptr},
    {"s_without_pending_pair", "John'‸'", kPairs, {"s"}, "John's‸'", nullptr},
    {"s_after_quote_at_start", "‸", kPairs, {"'", "s"}, "'s‸'", nullptr},
    {"space_replaces_closer", "‸", kPairs, {"(", " "}, "( ‸", nullptr},
    {"tab_replaces_closer", "‸", kPairs, {"(", "\t"}, "(\t‸", nullptr},
    {"period_steps_over", "a‸.", SMART_PAIRS | SMART_PERIOD, {"."}, "a.‸", nullptr},
    {"period_alone_inserts", "a‸.", SMART_PERIOD, {"."}, "a.‸.", nullptr},
    {"period_alone_pairs_nothing", "‸", SMART_PERIOD, {"("}, "(‸", nullptr},
    {"pairs_off", "‸", SMART_COUNT, {"("}, "(‸", nullptr},
    {"square_brackets_not_default", "‸", kPairs, {"["}, "[‸", nullptr},
    {"custom_square_bracket", "‸", kPairs, {"["}, "[‸]", "[]**"},
    {"custom_drops_parenthesis", "‸", kPairs, {"("}, "(‸", "[]**"},
    {"custom_asterisks", "‸", kPairs, {"*"}, "*‸*", "[]**"},
    {"custom_odd_length", "‸", kPairs, {"`"}, "`‸", "[]`"},
    {"custom_keeps_period", "a‸.", SMART_PAIRS | SMART_PERIOD, {"."}, "a.‸", "[]"},
    {"multi_byte_text_is_plain", "‸", kPairs, {"\u00e9"}, "\u00e9‸", nullptr},
};

const PairsCase kTabToMarkCases[] = {
    {"selects_next_mark", "a %| b‸ %| c", SMART_TAB_MARK, {"\t"}, "a %| b «%|» c", nullptr},
    {"wraps_to_first_mark", "a %| b‸", SMART_TAB_MARK, {"\t"}, "a «%|» b", nullptr},
    {"from_selected_mark_to_next", "«%|» %|", SMART_TAB_MARK, {"\t"}, "%| «%|»", nullptr},
    {"typing_replaces_mark", "f(%|, %|)‸", SMART_TAB_MARK, {"\t", "x", "\t", "y"},
     "f(x, y‸)", nullptr},
    {"no_mark_inserts_tab", "a‸ b", SMART_TAB_MARK, {"\t"}, "a\t‸ b", nullptr},
    {"only_lone_tab", "a %| b‸", SMART_TAB_MARK, {"\t\t"}, "a %| b\t\t‸", nullptr},
    {"option_off", "a %| b‸", SMART_PAIRS, {"\t"}, "a %| b\t‸", nullptr},
    // An opener typed over the selected mark replaces it, paired as at a
    // caret by what follows the mark.
    {"opener_replaces_mark", "f(%|)‸", SMART_TAB_MARK | kPairs, {"\t", "\"", "x"},
     "f(\"x‸\")", nullptr},
    {"opener_over_mark_before_letter", "«%|»b", SMART_TAB_MARK | kPairs, {"("}, "(‸b",
     nullptr},
    {"mark_in_text_still_wraps", "a«%|x»", kPairs, {"("}, "a(%|x)‸", nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Typing, Pairs, testing::ValuesIn(kPairsCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(TabToMark, Pairs, testing::ValuesIn(kTabToMarkCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PairTables, DefaultsFollowTheOptions)
{
    Context both = make_context("", SMART_PAIRS | SMART_PERIOD);
    EXPECT_EQ(both->pair_closers[static_cast<unsigned char>('(')], ')');
    EXPECT_EQ(both->pair_openers[static_cast<unsigned char>(')')], '(');
    EXPECT_EQ(both->pair_openers[static_cast<unsigned char>('.')], '.');
    EXPECT_EQ(both->pair_closers[static_cast<unsigned char>('.')], 0);
    EXPECT_EQ(both->pair_closers[static_cast<unsigned char>('[')], 0);

    Context period = make_context("", SMART_PERIOD);
    EXPECT_EQ(period->pair_closers[static_cast<unsigned char>('(')], 0);
    EXPECT_EQ(period->pair_openers[static_cast<unsigned char>('.')], '.');

    // The tables keep the options they were built with.
    vx_disable_options(both.get(), SMART_PERIOD);
    EXPECT_EQ(both->pair_openers[static_cast<unsigned char>('.')], '.');
    EXPECT_EQ(vx_smart_pairs_defaults(both.get()), 0);
    EXPECT_EQ(both->pair_openers[static_cast<unsigned char>('.')], 0);
}

TEST(PairTables, PendingFlag)
{
    Context ctx = make_context("", SMART_PAIRS);
    range caret = vx_replace(ctx.get(), 0, 0, "(", 1);
    EXPECT_TRUE(ctx->pair_pending);
    vx_assign_smart_pairs(ctx.get(), "()");
    EXPECT_TRUE(ctx->pair_pending); // assigning pairs keeps it
    vx_replace(ctx.get(), caret.location, 0, "x", 1);
    EXPECT_FALSE(ctx->pair_pending);
    vx_smart_pairs_defaults(nullptr);
    vx_assign_smart_pairs(nullptr, "()");
    vx_assign_smart_pairs(ctx.get(), nullptr);
    vx_smart_pairs_release(nullptr);
}

TEST(PairTables, TypingIntoEveryCaretPairsEach)
{
    // One "(" typed into two carets pairs in both.
    Context ctx = make_context("a b", SMART_PAIRS);
    range carets[] = {{1, 0}, {3, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    vx_replace_selections(ctx.get(), "(", 1);
    EXPECT_EQ(text_of(ctx.get()), "a() b()");
    // The host sets the carets anew for the next key: a space replaces the
    // closer at every one of them.
    range after[] = {{2, 0}, {6, 0}};
    vx_set_selected_ranges(ctx.get(), after, 2);
    vx_replace_selections(ctx.get(), " ", 1);
    EXPECT_EQ(text_of(ctx.get()), "a(  b( ");
}

TEST(PairTables, BackspaceIntoEveryCaretDeletesEachPair)
{
    // Backspace at the carets one key left deletes every pair that key
    // inserted whole, and only those; one undo of the collapsed command
    // brings them back.
    const struct {
        const char *text;
        std::vector<range> carets;
        const char *key, *paired, *deleted;
        std::vector<range> after;
    } cases[] = {
        {"x y", {{1, 0}, {3, 0}}, "(", "x() y()", "x y", {{1, 0}, {3, 0}}},
        {"a b c", {{1, 0}, {3, 0}, {5, 0}}, "(", "a() b() c()", "a b c", {{1, 0}, {3, 0}, {5, 0}}},
        {"f x", {{1, 0}, {3, 0}}, "\"", "f\"\" x\"\"", "f x", {{1, 0}, {3, 0}}},
        {"x yz", {{1, 0}, {3, 0}}, "(", "x() y(z", "x yz", {{1, 0}, {3, 0}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_PAIRS | SMART_RECORD_HISTORY);
        vx_set_selected_ranges(ctx.get(), c.carets.data(), c.carets.size());
        vx_replace_selections(ctx.get(), c.key, 1);
        ASSERT_EQ(text_of(ctx.get()), c.paired);
        vx_history_entry *mark = vx_undo_stack_pointer(ctx.get());
        vx_delete_backward(ctx.get());
        EXPECT_EQ(text_of(ctx.get()), c.deleted) << c.paired;
        EXPECT_EQ(selections_of(ctx.get()), c.after) << c.paired;
        vx_collapse_undo_stack(ctx.get(), mark);
        EXPECT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), c.paired);
    }
}

TEST(PairHandlers, PendingPairWhoseCloserIsGone)
{
    // The auto-inserted ")" was pasted over, with the handlers off as for
    // every paste: a space typed after the "(" replaces nothing.
    Context ctx = make_context("", SMART_PAIRS);
    vx_replace(ctx.get(), 0, 0, "(", 1);
    typing::paste(ctx.get(), range{1, 1}, "x");
    EXPECT_EQ(typing::type_keys(ctx.get(), range{1, 0}, {" "}), "( ‸x");
}

// The pending flag counts for the pair just typed, with the caret where
// that left it: after an undo, or with the caret moved to a pair the user
// typed, Backspace and a space leave its closer alone.
TEST(PairHandlers, PendingPairLeftBehind)
{
    const struct {
        const char *what, *key;
        bool undo;
        const char *expected;
    } cases[] = {
        {"undo, then Backspace", "\b", true, "f‸)"},
        {"undo, then a space", " ", true, "f( ‸)"},
        {"caret moved, then Backspace", "\b", false, "f‸) g()"},
        {"caret moved, then a space", " ", false, "f( ‸) g()"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.undo ? "f()" : "f() g", SMART_PAIRS | SMART_RECORD_HISTORY);
        if (c.undo) {
            vx_replace(ctx.get(), 2, 0, "\"", 1);
            vx_undo(ctx.get());
        } else {
            vx_replace(ctx.get(), 5, 0, "(", 1);
        }
        EXPECT_EQ(typing::type_keys(ctx.get(), range{2, 0}, {c.key}), c.expected) << c.what;
    }
}

// An edit or command refused leaves no last selection, which does not make
// every caret the one the pair left: a space or "s" typed at a pair the
// user typed, come upon by a click, keeps its closer.
TEST(PairHandlers, PendingPairAfterARefusal)
{
    const uint64_t options = SMART_PAIRS | SMART_RECORD_HISTORY;
    const struct {
        const char *what, *text;
        uint64_t options, pair_at;
        void (*refused)(Vexlo *);
        const char *key, *expected;
    } cases[] = {
        {"case command without multiple selections, then a space", "f() x", options, 5,
         vx_upper_case, " ", "f( ‸) x()"},
        {"case command without multiple selections, then s", "f'' x", options, 5, vx_upper_case,
         "s", "f's‸' x()"},
        {"typing in struck-out text, then a space", "f() {--x--} a", options | SMART_TRACK_CHANGES,
         13, [](Vexlo *ctx) { vx_replace(ctx, 7, 0, "z", 1); }, " ",
         "f({++ ‸++}) {--x--} a{++()++}"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, c.options);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        vx_replace(ctx.get(), c.pair_at, 0, "(", 1);
        c.refused(ctx.get());
        EXPECT_EQ(vx_last_selected_range(ctx.get()), no_range) << c.what;
        const std::string paired = text_of(ctx.get());
        vx_set_selected_range(ctx.get(), 2, 0);
        EXPECT_EQ(typing::type_keys(ctx.get(), range{2, 0}, {c.key}), c.expected) << c.what;
        vx_undo(ctx.get());
        EXPECT_EQ(typing::render(ctx.get(), vx_last_selected_range(ctx.get())),
                  paired.substr(0, 2) + "‸" + paired.substr(2))
            << c.what;
    }
}

// A pair typed with changes tracked goes in as an addition, the caret
// between opener and closer inside it, where Backspace and a space treat the
// pair as untracked; stepping over and wrapping leave the caret after the
// closer. Undo gives back the text and range from before the last key, redo
// the caret a handler left (none for a plain key).
TEST(PairHandlers, TypingPairsWithChangesTracked)
{
    const struct {
        const char *start;
        std::vector<std::string> keys;
        const char *expected, *undone, *redone;
    } cases[] = {
        {"x ‸", {"("}, "x {++(‸)++}", "x ‸", "x {++(‸)++}"},
        {"x ‸", {"(", "a", ")"}, "x {++(a)‸++}", "x {++(‸)++}", "x {++(a)++} [no selection]"},
        {"x ‸", {"(", " "}, "x {++( ‸++}", "x {++(‸)++}", "x {++( ++} [no selection]"},
        {"x ‸", {"(", typing::backspace}, "x {++‸++}", "x {++«(»)++}", "x {++‸++}"},
        {"a «word» b",
         {"("},
         "a {~~word~>(word)‸~~}{>><<} b",
         "a «word» b",
         "a {~~word~>(word)‸~~}{>><<} b"},
    };
    for (const auto &c : cases) {
        typing::Marked start = typing::parse(c.start);
        Context ctx =
            make_context(start.text, SMART_PAIRS | SMART_TRACK_CHANGES | SMART_RECORD_HISTORY);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        EXPECT_EQ(typing::type_keys(ctx.get(), start.selection, c.keys), c.expected) << c.start;
        vx_undo(ctx.get());
        EXPECT_EQ(typing::render(ctx.get(), vx_last_selected_range(ctx.get())), c.undone)
            << c.start;
        vx_redo(ctx.get());
        EXPECT_EQ(typing::render(ctx.get(), vx_last_selected_range(ctx.get())), c.redone)
            << c.start;
    }
}

TEST(PairHandlers, RefuseNullArguments)
{
    Context ctx = make_context("ab", SMART_PAIRS | SMART_TAB_MARK);
    range edit = {0, 0};
    DString *text = d_string_new("\t");
    EXPECT_EQ(vx_smart_pairs_handle(nullptr, &edit, text), no_range);
    EXPECT_EQ(vx_smart_pairs_handle(ctx.get(), nullptr, text), no_range);
    EXPECT_EQ(vx_tab_to_mark(ctx.get(), &edit, nullptr), no_range);
    range outside = {1, 5};
    EXPECT_EQ(vx_tab_to_mark(ctx.get(), &outside, text), no_range);
    d_string_free(text, true);
}
} // namespace

TEST(PairTables, TabIntoEveryCaretWrapsEachToItsMark)
{
    // The later caret wraps to the first mark, before the earlier caret's
    // mark: that edit must not push it along.
    Context ctx = make_context("%|x\n%|y", SMART_TAB_MARK);
    range carets[] = {{3, 0}, {6, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    vx_replace_selections(ctx.get(), "\t", 1);
    EXPECT_EQ(text_of(ctx.get()), "%|x\n%|y");
    ASSERT_EQ(ctx->selections->count, 2u);
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(4, 2));
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(0, 2));
}

TEST(PairTables, TabIntoCaretsAtAndInsideMarks)
{
    // A mark that ends where an earlier caret's Tab stands, or one around
    // such a caret: that Tab changes no text, so it moves nothing.
    const struct {
        const char *text;
        std::vector<range> carets, expected;
    } cases[] = {
        {"%|a", {{2, 0}, {3, 0}}, {{0, 2}, {0, 2}}},
        {"%|b\n%|", {{0, 0}, {2, 0}, {6, 0}}, {{0, 2}, {4, 2}, {0, 2}}},
        {"%|a%|b", {{1, 0}, {6, 0}}, {{3, 2}, {0, 2}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, SMART_TAB_MARK);
        vx_set_selected_ranges(ctx.get(), c.carets.data(), c.carets.size());
        vx_replace_selections(ctx.get(), "\t", 1);
        EXPECT_EQ(text_of(ctx.get()), c.text);
        ASSERT_EQ(ctx->selections->count, c.expected.size()) << c.text;
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(ctx->selections->ranges[i], c.expected[i]) << c.text << " " << i;
    }
}

TEST(PairHandlers, TabFindsAMarkPastANulByte)
{
    const std::string text("a\0b%|", 5);
    Context ctx = make_context(text, SMART_TAB_MARK);
    EXPECT_EQ(vx_replace(ctx.get(), 0, 0, "\t", 1), vx_range_make(3, 2));
    EXPECT_EQ(text_of(ctx.get()), text);
}
