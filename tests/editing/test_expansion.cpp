// Expansions typed through the replace pipeline, their JSON files, and the
// placeholders of expansion texts.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editing/tst.h"
#include "editing/vx_expansion.h"
#include "editing/vx_history.h"
#include "editing/vx_pairs.h"
#include "tests/scoped_locale.hpp"
#include "typing_support.hpp"

namespace
{
using typing::backspace;

// Every case types into a context that read its keys from one file.
struct ExpansionCase {
    const char *name;
    std::string start;
    uint64_t options;
    std::vector<std::string> keys;
    std::string expected;
};

void PrintTo(const ExpansionCase &c, std::ostream *out)
{
    *out << c.name;
}

class Expansion : public testing::TestWithParam<ExpansionCase>
{
};

TEST_P(Expansion, LeavesTextAndSelection)
{
    const ExpansionCase &c = GetParam();
    typing::Marked start = typing::parse(c.start);
    Context ctx = make_context(start.text, c.options);
    vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
    ASSERT_NE(ctx->expansions, nullptr);
    EXPECT_EQ(typing::type_keys(ctx.get(), start.selection, c.keys), c.expected);
}

constexpr uint64_t kOn = SMART_EXPANSION;
constexpr uint64_t kDelimited = SMART_EXPANSION | REQUIRE_DELIMITER;

// clang-format off
const ExpansionCase kTypingCases[] = {
    {"key_expands", "‸", kOn, {"t", "e", "h"}, "the‸"},
    {"key_at_end_of_word", "‸", kOn, {"o", "t", "e", "h"}, "othe‸"},
    {"key_in_the_middle", "a‸b", kOn, {" ", "t", "e", "h"}, "a the‸b"},
    {"long_key", "‸", kOn, {"q", "r", "s", "t", "u", "v"}, "alphabet‸"},
    // The typed character ends the key whole, also when it takes two bytes.
    {"key_ends_in_two_byte_letter", "‸", kOn, {"c", "a", "f", "é"}, "coffee‸"},
    {"two_byte_letter_then_delimiter", "‸", kDelimited, {"c", "a", "f", "é", " "}, "coffee‸"},
    {"one_letter_key_while_typing", "‸", kOn, {"a", "x"}, "aex‸"},
    {"not_first_after_caret_move", "a‸", kOn, {"x"}, "ax‸"},
    {"not_when_run_began_after_key", "te‸", kOn, {"h"}, "teh‸"},
    {"backspace_keeps_run", "‸", kOn, {"t", "e", "o", backspace, "h"}, "the‸"},
    {"paste_does_not_expand", "‸", kOn, {"teh"}, "teh‸"},
    {"option_off", "‸", 0, {"t", "e", "h"}, "teh‸"},
    {"longer_key_wins", "‸", kOn, {"c", "a", "b"}, "long‸"},
    {"shorter_key_alone", "‸", kOn, {"o", "a", "b"}, "oshort‸"},
    {"waits_for_delimiter", "‸", kDelimited, {"t", "e", "h"}, "teh‸"},
    {"delimiter_dropped", "‸", kDelimited, {"t", "e", "h", " "}, "the‸"},
    {"delimiter_kept", "‸", kDelimited | PRESERVE_DELIMITER, {"t", "e", "h", " "}, "the ‸"},
    {"punctuation_delimits", "‸", kDelimited | PRESERVE_DELIMITER, {"t", "e", "h", ","},
     "the,‸"},
    // A kept delimiter forms no placeholder or caret mark with the expansion.
    {"kept_percent_after_percent", "‸", kDelimited | PRESERVE_DELIMITER, {"p", "c", "t", "%"},
     "50%%‸"},
    {"kept_bar_after_percent", "‸", kDelimited | PRESERVE_DELIMITER, {"p", "c", "t", "|", "y"},
     "50%|y‸"},
    {"longer_key_wins_delimited", "‸", kDelimited, {"c", "a", "b", " "}, "long‸"},
    {"delimiter_alone", "‸", kDelimited, {" "}, " ‸"},
    {"replaces_selection", "a «word» b", kOn, {"["}, "a [word]‸ b"},
    // A selected letter of one byte is a selection like any other.
    {"replaces_one_letter_selection", "x «a» y", kOn, {"["}, "x [a]‸ y"},
    {"run_begins_over_one_letter", "x «a» y", kOn, {"t", "e", "h"}, "x the‸ y"},
    {"selected_text_stays_literal", "«%Y %replaced»", kOn, {"["}, "[%Y %replaced]‸"},
    {"first_mark_selected", "‸", kOn, {"f", "n"}, "f(«%|», %|)"},
    {"tab_to_second_mark", "‸", kOn | SMART_TAB_MARK, {"f", "n", "\t", "a"}, "f(%|, a‸)"},
    {"snippet_inside", "‸", kOn, {"s", "i", "g"}, "-- Ann‸"},
    {"script_result", "a‸", kOn, {"b", "l", "u", "a"}, "abx‸"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Typing, Expansion, testing::ValuesIn(kTypingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A key typed into several carets at once expands at each of them, the
// first one included.
TEST(ExpansionSelections, EveryCaretExpands)
{
    Context ctx = make_context("a b", kOn);
    vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
    const range carets[] = {{1, 0}, {3, 0}};
    vx_set_selected_ranges(ctx.get(), carets, 2);
    for (const char *key : {"t", "e", "h"})
        vx_replace_selections(ctx.get(), key, 1);
    EXPECT_EQ(text_of(ctx.get()), "athe bthe");
    EXPECT_EQ(ctx->selections->ranges[0], vx_range_make(4, 0));
    EXPECT_EQ(ctx->selections->ranges[1], vx_range_make(9, 0));
}

// Each caret keeps its own run of typing: a run never reaches back over text
// that was there before it began, and "%replaced" brings back the selection
// that caret typed over.
TEST(ExpansionSelections, EveryCaretKeepsItsOwnRun)
{
    struct Case {
        const char *name;
        std::string start;
        std::vector<range> selections;
        std::vector<std::pair<const char *, const char *>> keys;
        std::vector<const char *> typed;
        std::string expected;
    };
    const Case cases[] = {
        {"text before a later caret stays",
         "ad",
         {{1, 0}, {2, 0}},
         {{"btw", "BTW"}, {"dbtw", "WRONG"}},
         {"b", "t", "w"},
         "aBTWdBTW"},
        {"an opener already there stays",
         "x (",
         {{1, 0}, {3, 0}},
         {{"(c)", "\u00a9"}},
         {"c", ")"},
         "xc) (c)"},
        {"each selection typed over comes back",
         "one two",
         {{0, 3}, {4, 3}},
         {{"qz", "[%replaced]"}},
         {"q", "z"},
         "[one] [two]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx = make_context(c.start, kOn | SMART_RECORD_HISTORY);
        for (const auto &[key, expansion] : c.keys)
            vx_add_trigger(ctx.get(), key, expansion);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        for (const char *key : c.typed)
            vx_replace_selections(ctx.get(), key, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected);
    }
}

// Switching expansions back on ends every caret's run: what was typed while
// they were off is no key's beginning.
TEST(ExpansionSelections, SwitchingExpansionsOnEndsEveryRun)
{
    Context ctx = make_context("a b", kOn | SMART_RECORD_HISTORY);
    vx_add_trigger(ctx.get(), "xy", "Z");
    const std::vector<range> carets = {{1, 0}, {3, 0}};
    vx_set_selected_ranges(ctx.get(), carets.data(), carets.size());
    vx_replace_selections(ctx.get(), "q", 1);
    const uint64_t on = vx_get_options(ctx.get());
    vx_set_options(ctx.get(), on & ~SMART_EXPANSION);
    vx_replace_selections(ctx.get(), "x", 1);
    vx_set_options(ctx.get(), on);
    vx_replace_selections(ctx.get(), "y", 1);
    EXPECT_EQ(text_of(ctx.get()), "aqxy bqxy");
}

// With the editor's typing options and pairs, a kept delimiter is typed after
// the expansion as it would be after the word itself: it closes a pair,
// continues a list or quote, ends a header or opens a table cell. One undo
// takes back the delimiter and the expansion together.
TEST(ExpansionDelimiters, TypedAfterTheExpansion)
{
    const uint64_t editor = SMART_PAIRS | SMART_PERIOD | SMART_EXPANSION | REQUIRE_DELIMITER |
                            PRESERVE_DELIMITER | SMART_ENTER | SMART_ENTER_LIST |
                            SMART_ENTER_BLOCKQUOTE | SMART_ENTER_HEADER | SMART_ENTER_HEADER_HASH |
                            SMART_ENTER_TABLE | SMART_RECORD_HISTORY;
    const struct {
        std::string start;
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {"‸", {"t", "e", "h", " "}, "the ‸"},
        {"‸", {"(", "t", "e", "h", ")"}, "(the)‸"},
        {"‸", {"(", "t", "e", "h", " "}, "(the ‸)"},
        {"‸", {"\"", "t", "e", "h", "\""}, "\"the\"‸"},
        {"‸", {"*", "t", "e", "h", "*"}, "*the*‸"},
        {"‸", {"t", "e", "h", "("}, "the(‸)"},
        {"- ‸", {"t", "e", "h", "\n"}, "- the\n- ‸"},
        {"> ‸", {"t", "e", "h", "\n"}, "> the\n> ‸"},
        {"# ‸", {"t", "e", "h", "\n"}, "# the #\n\n‸"},
        {"| a | ‸", {"t", "e", "h", "\t"}, "| a | the\t| ‸"},
        // A caret mark stays selected, the delimiter just behind the expansion.
        {"‸", {"f", "n", "("}, "f(«%|», %|)("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        typing::Marked start = typing::parse(c.start);
        Context ctx = make_context(start.text, editor);
        vx_assign_smart_pairs(ctx.get(), "<>\"\"{}[]()**``");
        vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
        const std::vector<std::string> before_delimiter(c.keys.begin(), c.keys.end() - 1);
        range selection = start.selection;
        for (const std::string &key : before_delimiter)
            selection = typing::press(ctx.get(), selection, key);
        const std::string undone = text_of(ctx.get());
        EXPECT_EQ(typing::type_keys(ctx.get(), selection, {c.keys.back()}), c.expected);
        ASSERT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), undone);
    }
}

// A deletion away from the caret and a paste over a selection end the run
// of typing: a key typed partly before them does not expand.
TEST(ExpansionRuns, EditsOtherThanTypingEndTheRun)
{
    struct edit {
        uint64_t location, length;
        const char *text;
    };
    const struct {
        const char *what;
        const char *start;
        std::vector<edit> edits;
        const char *expected;
    } cases[] = {
        {"a forward deletion", "x", {{0, 0, "t"}, {1, 0, "e"}, {2, 1, ""}, {2, 0, "h"}}, "teh"},
        {"the same key without it", "x", {{0, 0, "t"}, {1, 0, "e"}, {2, 0, "h"}}, "thex"},
        {"a paste over a selection", "XY", {{0, 0, "c"}, {1, 2, "ca"}, {3, 0, "b"}}, "ccab"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.start, kOn);
        vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
        for (const edit &e : c.edits)
            vx_replace(ctx.get(), e.location, e.length, e.text, strlen(e.text));
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

// Edits made while expansions are off are no typing the run can reach back
// over: a key completed by them and a key typed after they are on again
// does not expand.
TEST(ExpansionRuns, EditsWhileExpansionsAreOffEndTheRun)
{
    Context ctx = make_context("", kOn);
    vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
    vx_replace(ctx.get(), 0, 0, "x", 1);
    vx_replace(ctx.get(), 1, 0, "y", 1);
    vx_disable_options(ctx.get(), SMART_EXPANSION);
    vx_replace(ctx.get(), 2, 0, "te", 2);
    vx_enable_options(ctx.get(), SMART_EXPANSION);
    vx_replace(ctx.get(), 4, 0, "h", 1);
    EXPECT_EQ(text_of(ctx.get()), "xyteh");
}

// Backspace and Delete take a whole character, of one byte or of several:
// Backspace keeps the run going, Delete away from the caret ends it, and
// neither leaves the character behind as a selection typed over.
TEST(ExpansionRuns, DeletingOneCharacterOfSeveralBytes)
{
    const std::string forward_delete = "\x7f";
    const struct {
        const char *what;
        const char *start;
        std::vector<std::string> keys;
        const char *expected;
    } cases[] = {
        {"a key typed around a Backspace", "x‸", {"t", "é", backspace, "e", "h"}, "xthe"},
        {"the same with one byte", "x‸", {"t", "a", backspace, "e", "h"}, "xthe"},
        {"a Backspace before a wrapping key", "x‸", {"é", backspace, "["}, "x[]"},
        {"a Delete before a wrapping key", "x‸é", {"a", forward_delete, "["}, "xa[]"},
        {"the same with one byte", "x‸b", {"a", forward_delete, "["}, "xa[]"},
    };
    for (const auto &c : cases) {
        typing::Marked start = typing::parse(c.start);
        Context ctx = make_context(start.text, kOn);
        vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
        uint64_t caret = start.selection.location;
        for (const std::string &key : c.keys) {
            vx_set_selected_range(ctx.get(), caret, 0);
            if (key == backspace)
                vx_delete_backward(ctx.get());
            else if (key == forward_delete)
                vx_delete_forward(ctx.get());
            else
                vx_replace(ctx.get(), caret, 0, key.data(), key.size());
            caret = vx_last_selected_range(ctx.get()).location;
        }
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.what;
    }
}

// One key press can take a cluster of several characters: a flag, an emoji
// with its skin tone or presentation selector, a letter with a combining
// accent. Taking it is a deletion like any Backspace or Delete, not a
// selection typed over that "%replaced" would bring back.
TEST(ExpansionRuns, DeletingOneClusterOfSeveralCharacters)
{
    const char *const clusters[] = {
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", // flag of France
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", // thumbs up, medium skin tone
        "\xE2\x9D\xA4\xEF\xB8\x8F",             // heart, emoji presentation
        "e\xCC\x81",                                // e, combining acute
    };
    for (const char *cluster : clusters) {
        const uint64_t n = strlen(cluster);
        for (bool backward : {true, false}) {
            // "a" then the cluster, with the caret before it for Delete.
            Context ctx = make_context("", kOn);
            vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
            vx_replace(ctx.get(), 0, 0, "a", 1);
            vx_replace(ctx.get(), 1, 0, cluster, n);
            if (!backward) vx_set_selected_range(ctx.get(), 1, 0);
            vx_replace(ctx.get(), 1, n, "", 0);
            vx_replace(ctx.get(), 1, 0, "[", 1);
            EXPECT_EQ(text_of(ctx.get()), "a[]") << cluster << (backward ? " Backspace" : " Delete");
        }
        // Typed a character at a time, taken back by one Backspace: the run
        // goes on and the key typed around it expands.
        Context ctx = make_context("", kOn);
        vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/typing_expansions.json");
        uint64_t caret = 0;
        for (const char *key : {"t", "e"}) {
            vx_replace(ctx.get(), caret, 0, key, 1);
            caret++;
        }
        for (uint64_t at = 0; at < n;) {
            uint64_t len = 1;
            while (at + len < n && (static_cast<unsigned char>(cluster[at + len]) & 0xC0) == 0x80)
                len++;
            vx_replace(ctx.get(), caret + at, 0, cluster + at, len);
            at += len;
        }
        vx_replace(ctx.get(), caret, n, "", 0);
        vx_replace(ctx.get(), caret, 0, "h", 1);
        EXPECT_EQ(text_of(ctx.get()), "the") << cluster;
    }
}

// "%replaced" brings back every byte of the selection typed over, NULs
// included, for each caret's run. Undo cannot give such bytes back, so the
// history starts afresh and the text stays whole.
TEST(ExpansionRuns, ReplacedTextKeepsEveryByte)
{
    using namespace std::string_literals;
    struct Case {
        const char *name;
        std::string start;
        std::vector<range> selections;
        std::vector<const char *> typed;
        std::string expected;
        range first_selection;
    };
    const Case cases[] = {
        {"a NUL inside", "x a\0b y"s, {{2, 3}}, {"["}, "x [a\0b] y"s, {7, 0}},
        {"NULs at both ends", "\0a\0"s, {{0, 3}}, {"["}, "[\0a\0]"s, {5, 0}},
        {"each caret's own", "a\0 b\0c"s, {{0, 2}, {3, 3}}, {"q", "z"}, "[a\0] [b\0c]"s, {4, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx = make_context(c.start, kOn | SMART_RECORD_HISTORY);
        vx_add_trigger(ctx.get(), "[", "[%replaced]");
        vx_add_trigger(ctx.get(), "qz", "[%replaced]");
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        for (const char *key : c.typed)
            vx_replace_selections(ctx.get(), key, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected);
        EXPECT_EQ(ctx->selections->ranges[0], c.first_selection);
        EXPECT_FALSE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), c.expected);
    }
}

const char *expansion_of(const Vexlo *ctx, const char *key)
{
    return static_cast<const char *>(vx_tst_get_reversed(ctx->expansions, key));
}

TEST(ExpansionFile, LoadsValidEntriesOnly)
{
    Context ctx = make_context("", kOn);
    testing::internal::CaptureStderr();
    vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/expansions.json");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Payload already set for TST node\n");
    EXPECT_STREQ(expansion_of(ctx.get(), "teh"), "the"); // the first one stays
    EXPECT_STREQ(expansion_of(ctx.get(), "cab"), "long");
    EXPECT_EQ(expansion_of(ctx.get(), "nokey"), nullptr);
    EXPECT_EQ(expansion_of(ctx.get(), "5"), nullptr);
    EXPECT_EQ(typing::type_keys(ctx.get(), range{0, 0}, {"t", "e", "h"}), "the‸");
}

TEST(ExpansionFile, InvalidJsonAddsNothing)
{
    Context ctx = make_context("", kOn);
    testing::internal::CaptureStderr();
    vx_load_expansions_string(ctx.get(), R"({"expansions": [{"key": "ab", "expansion": "x"})");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid JSON...\n");
    EXPECT_EQ(ctx->expansions, nullptr);
    EXPECT_EQ(typing::type_keys(ctx.get(), range{0, 0}, {"a", "b"}), "ab‸");
}

TEST(ExpansionFile, LeadingByteOrderMarkIsSkipped)
{
    Context ctx = make_context("", kOn);
    testing::internal::CaptureStderr();
    vx_load_expansions_string(
        ctx.get(), "\xEF\xBB\xBF{\"expansions\": [{\"key\": \"ab\", \"expansion\": \"x\"}]}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(expansion_of(ctx.get(), "ab"), "x");
    // A second mark is no JSON.
    testing::internal::CaptureStderr();
    vx_load_expansions_string(ctx.get(), "\xEF\xBB\xBF\xEF\xBB\xBF{\"expansions\": "
                                         "[{\"key\": \"cd\", \"expansion\": \"y\"}]}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid JSON...\n");
    EXPECT_EQ(expansion_of(ctx.get(), "cd"), nullptr);
}

// A number elsewhere in the file is read as in the "C" locale, whatever the
// application's (a decimal point of two bytes stopped the JSON reader).
TEST(ExpansionFile, ReadAlikeInEveryLocale)
{
    const test_support::scoped_locale locale("ps_AF.UTF-8");
    if (!locale.active()) GTEST_SKIP() << "the locale is not installed";
    Context ctx = make_context("", kOn);
    vx_load_expansions_string(
        ctx.get(), R"({"version": 1.5, "expansions": [{"key": "ab", "expansion": "x"}]})");
    EXPECT_STREQ(expansion_of(ctx.get(), "ab"), "x");
}

TEST(ExpansionFile, OtherShapesAddNothingSilently)
{
    Context ctx = make_context("", kOn);
    testing::internal::CaptureStderr();
    for (const char *json : {"[1, 2]", "{}", R"({"expansions": 5})", R"({"expansions": {}})",
                             R"({"expansions": {"a": {"key": "ab", "expansion": "x"}}})",
                             R"("text")", R"({"expansions": [[], null, 3]})"})
        vx_load_expansions_string(ctx.get(), json);
    vx_load_expansions_file(ctx.get(), JW_TEST_DATA "/no such file.json");
    vx_load_expansions_string(ctx.get(), nullptr);
    vx_load_expansions_string(nullptr, "{}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ctx->expansions, nullptr);
}

TEST(ExpansionKeys, AddTrigger)
{
    Context ctx = make_context("", kOn);
    EXPECT_FALSE(vx_add_trigger(nullptr, "a", "b"));
    EXPECT_FALSE(vx_add_trigger(ctx.get(), nullptr, "b"));
    EXPECT_FALSE(vx_add_trigger(ctx.get(), "a", nullptr));
    EXPECT_FALSE(vx_add_trigger(ctx.get(), "", "b"));
    EXPECT_TRUE(vx_add_trigger(ctx.get(), "teh", "the"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vx_add_trigger(ctx.get(), "teh", "other"));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(expansion_of(ctx.get(), "teh"), "the");
}

TEST(ExpansionKeys, TriggerTableRecordsTheLastBytes)
{
    Context plain = make_context("", kOn);
    vx_add_trigger(plain.get(), "wxyz!", "");
    const unsigned char *t = plain->triggers;
    EXPECT_EQ(t[static_cast<unsigned char>('!')], 0x01); // distance 0
    EXPECT_EQ(t[static_cast<unsigned char>('z')], 0x04); // distance 1
    EXPECT_EQ(t[static_cast<unsigned char>('y')], 0x10); // distance 2
    EXPECT_EQ(t[static_cast<unsigned char>('x')], 0x40); // distance 3
    EXPECT_EQ(t[static_cast<unsigned char>('w')], 0x00); // not recorded
    vx_add_trigger(plain.get(), "q", "");
    EXPECT_EQ(t[static_cast<unsigned char>('q')], 0x02); // complete at distance 0

    Context delimited = make_context("", kDelimited);
    vx_add_trigger(delimited.get(), "ab", "");
    t = delimited->triggers;
    EXPECT_EQ(t[static_cast<unsigned char>(' ')], 0x01);
    EXPECT_EQ(t[static_cast<unsigned char>('\0')], 0x01);
    EXPECT_EQ(t[static_cast<unsigned char>('b')], 0x04);
    EXPECT_EQ(t[static_cast<unsigned char>('a')], 0x20); // complete at distance 2
}

TEST(ExpansionKeys, HandlersRefuseBadArguments)
{
    Context ctx = make_context("ab", kOn);
    range edit = {2, 0};
    DString *text = d_string_new("x");
    EXPECT_EQ(vx_check_expansion(nullptr, &edit, text), no_range);
    EXPECT_EQ(vx_expansion_may_match(ctx.get(), nullptr, text), no_range);
    EXPECT_EQ(vx_expand_at(ctx.get(), &edit, nullptr), no_range);
    EXPECT_EQ(vx_expand_at(ctx.get(), &edit, text), no_range); // no keys, no run
    range outside = {3, 0};
    EXPECT_EQ(vx_check_expansion(ctx.get(), &outside, text), no_range);
    d_string_free(text, true);
}

TEST(ExpansionKeys, ReplacedText)
{
    Context ctx = make_context("word", kOn);
    EXPECT_STREQ(vx_save_replaced_text(ctx.get(), 1, 2), "or");
    EXPECT_STREQ(vx_save_replaced_text(ctx.get(), 4, 0), "");
    EXPECT_EQ(vx_save_replaced_text(ctx.get(), 3, 5), nullptr);
    EXPECT_EQ(ctx->replaced_text, nullptr);
    vx_save_replaced_text(ctx.get(), 0, 4);
    vx_free_replaced_text(ctx.get());
    EXPECT_EQ(ctx->replaced_text, nullptr);
    vx_free_replaced_text(nullptr);
    EXPECT_EQ(vx_save_replaced_text(nullptr, 0, 0), nullptr);
}

// Placeholders, with the time zone and the locale of dates pinned.
class Placeholders : public testing::Test
{
  protected:
    void SetUp() override
    {
        const char *tz = getenv("TZ");
        saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        saved_locale_ = setlocale(LC_TIME, nullptr);
        setlocale(LC_TIME, "C");
        ctx_ = make_context("", kOn);
        vx_add_trigger(ctx_.get(), "name", "Ann");
        vx_add_trigger(ctx_.get(), "percent", "%");
        vx_add_trigger(ctx_.get(), "backslash", "\\");
    }

    void TearDown() override
    {
        if (saved_tz_)
            setenv("TZ", saved_tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        setlocale(LC_TIME, saved_locale_.c_str());
    }

    std::string fill(const std::string &text)
    {
        DString *s = d_string_new(nullptr);
        d_string_append_bytes(s, text.data(), text.size());
        vx_fill_placeholders(ctx_.get(), s);
        std::string filled(s->text, s->length);
        d_string_free(s, true);
        return filled;
    }

    static std::string now(const char *format)
    {
        time_t t = time(nullptr);
        struct tm parts;
        gmtime_r(&t, &parts);
        char out[64];
        return std::string(out, strftime(out, sizeof out, format, &parts));
    }

    Context ctx_;

  private:
    std::optional<std::string> saved_tz_;
    std::string saved_locale_;
};

TEST_F(Placeholders, FixedTexts)
{
    const std::pair<const char *, const char *> cases[] = {
        {"100%%", "100%"},
        {"%%Y", "%Y"},
        {"\\%Y", "\\%Y"},
        {"a\\%%%", "a\\%%"},
        {"%q and %E", "%q and %E"},
        {"a %| b", "a %| b"},
        {"end %", "end %"},
        {"%n%t", "\n\t"},
        {"%Z %z", "UTC +0000"},
        {"%clipboard", "%clipboard"},
        {"[%replaced]", "[]"},
        {"%snippet:name%", "Ann"},
        {"%snippet:surname%", "Ann"},
        {"(%snippet:nobody%)", "()"},
        {"%snippet:name", "%snippet:name"},
        {"%snippet:name% and %snippet:name", "Ann and %snippet:name"},
        {"%snippet:name %Y", "Y"}, // the name runs to the next "%"
        // A snippet's text is scanned in place, together with what follows.
        {"%snippet:percent%%", "%"},
        {"%snippet:percent%n", "\n"},
        {"%snippet:backslash%%%", "\\%%"},
    };
    for (const auto &[text, filled] : cases)
        EXPECT_EQ(fill(text), filled) << text;
}

TEST_F(Placeholders, DateAndTime)
{
    const char *format = "%Y-%m-%d %a %b %H %p";
    std::string before = now(format);
    std::string filled = fill(format);
    std::string after = now(format);
    EXPECT_TRUE(filled == before || filled == after) << filled;
    EXPECT_EQ(fill("%Y").size(), 4u);
}

bool clipboard_with_placeholder(char **out_text, size_t *out_length)
{
    *out_text = strdup("clip %Y");
    *out_length = strlen(*out_text);
    return true;
}

bool clipboard_empty(char **, size_t *)
{
    return false;
}

bool clipboard_broken(char **out_text, size_t *)
{
    *out_text = nullptr;
    return true;
}

TEST_F(Placeholders, Clipboard)
{
    vx_set_clipboard_callback(ctx_.get(), clipboard_with_placeholder);
    EXPECT_EQ(fill("[%clipboard] %Z"), "[clip %Y] UTC"); // inserted, not scanned
    vx_set_clipboard_callback(ctx_.get(), clipboard_empty);
    EXPECT_EQ(fill("[%clipboard]"), "[%clipboard]");
    vx_set_clipboard_callback(ctx_.get(), clipboard_broken);
    EXPECT_EQ(fill("[%clipboard]"), "[%clipboard]");

    vx_set_clipboard_data(ctx_.get(), 42);
    EXPECT_EQ(ctx_->clipboard_data, 42u);
    EXPECT_EQ(vx_clipboard_reset(ctx_.get()), 0);
    EXPECT_EQ(ctx_->clipboard_callback, nullptr);
    EXPECT_EQ(ctx_->clipboard_data, 0u);
    EXPECT_EQ(fill("%clipboard"), "%clipboard");
    vx_set_clipboard_callback(nullptr, clipboard_empty);
    EXPECT_EQ(vx_clipboard_reset(nullptr), 0);
}

TEST_F(Placeholders, ReplacedTextIsLiteral)
{
    Context ctx = make_context("%replaced %Y", kOn);
    vx_save_replaced_text(ctx.get(), 0, 12);
    DString *s = d_string_new("<%replaced>");
    vx_fill_placeholders(ctx.get(), s);
    EXPECT_STREQ(s->text, "<%replaced %Y>");
    d_string_free(s, true);
}

TEST_F(Placeholders, SelfIncludingSnippetsEnd)
{
    vx_add_trigger(ctx_.get(), "loop", "a%snippet:loop%");
    EXPECT_EQ(fill("%snippet:loop%"), std::string(8, 'a') + "%snippet:loop%");

    // Snippets side by side nest no deeper than one.
    std::string nine, filled_nine;
    for (int i = 0; i < 9; i++) {
        nine += "%snippet:name%";
        filled_nine += "Ann";
    }
    EXPECT_EQ(fill(nine), filled_nine);

    std::string ten;
    for (int i = 0; i < 10; i++)
        ten += "%snippet:ten%";
    vx_add_trigger(ctx_.get(), "ten", ("b" + ten).c_str());
    std::string filled = fill("%snippet:ten%");
    EXPECT_LT(filled.size(), 1000000u);
    EXPECT_EQ(filled.compare(0, 8, "bbbbbbbb"), 0);
}

TEST_F(Placeholders, NullArguments)
{
    DString *s = d_string_new("%%");
    vx_fill_placeholders(nullptr, s);
    EXPECT_STREQ(s->text, "%%");
    vx_fill_placeholders(ctx_.get(), nullptr);
    d_string_free(s, true);
}
} // namespace
