// CriticMarkup editing: the delimiter scanner and span tree, the edit gate,
// tracked typing and deleting, the stamp, and the comment and highlight
// commands.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_critic.hpp"
#include "editing/vx_expansion.h"
#include "editing/vx_history.h"
#include "markup/critic.h"
#include "typing_support.hpp"

namespace
{
using typing::backspace;

constexpr uint64_t tracking = SMART_TRACK_CHANGES;

// A context over marked text with a fixed stamp, so that results are exact.
struct Tracked {
    Context ctx;
    range selection;
};

Tracked tracked(const std::string &marked, const char *stamp = "S", uint64_t options = tracking)
{
    typing::Marked m = typing::parse(marked);
    Tracked t{make_context(m.text, options), m.selection};
    vx_set_critic_stamp_format(t.ctx.get(), stamp);
    return t;
}

std::string type_keys(Tracked &t, const std::vector<std::string> &keys)
{
    range selection = t.selection;
    for (const std::string &key : keys)
        selection = typing::press(t.ctx.get(), selection, key);
    return typing::render(t.ctx.get(), selection);
}

TEST(CriticScanner, FindsEveryDelimiterAndHonoursEscapes)
{
    const std::string text = "{++a++}{--b--}{>>c<<}{~~d~>e~~}{==f==} \\{++ {+- ~~> x\\\n{++";
    vx_critic_scanner state = {text.data(), text.data()};
    std::vector<std::pair<int, size_t>> found;
    int code;
    while ((code = vx_critic_next_token(&state, text.data() + text.size())) != 0)
        found.emplace_back(code, static_cast<size_t>(state.token_start - text.data()));
    const std::vector<std::pair<int, size_t>> expected = {
        {7, 0},   {8, 4},   {9, 7},   {10, 11}, {11, 14}, {12, 18}, {13, 21},
        {14, 25}, {15, 28}, {16, 31}, {17, 35}, {14, 49}, {7, 55}, // a backslash before a line feed
                                                                   // escapes only itself
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(state.position, text.data() + text.size());
    EXPECT_EQ(vx_critic_next_token(&state, text.data() + text.size()), 0);
    EXPECT_EQ(vx_critic_next_token(nullptr, text.data()), 0);
}

// A candidate that fails at its second or third byte gives nothing, and the
// scan goes on from the byte after its first.
TEST(CriticScanner, FailedCandidatesResumeOneByteLater)
{
    const struct {
        std::string text;
        std::vector<std::pair<int, size_t>> found;
    } cases[] = {
        {"aa} {aa {{{ }}} {}} {++ +}", {{7, 20}}},
        {"x{{++y+++}", {{7, 2}, {8, 7}}},
        {"~~~} {{~~", {{15, 1}, {13, 6}}},
    };
    for (const auto &c : cases) {
        vx_critic_scanner state = {c.text.data(), c.text.data()};
        std::vector<std::pair<int, size_t>> found;
        int code;
        while ((code = vx_critic_next_token(&state, c.text.data() + c.text.size())) != 0)
            found.emplace_back(code, static_cast<size_t>(state.token_start - c.text.data()));
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(CriticTree, PairsSpansAndKeepsStrayDelimiters)
{
    Context ctx = make_context("a{++++}b++}{~~x~>y~~}{--z", tracking);
    const token *root = ctx->critic_tree;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, 0);
    EXPECT_EQ(root->start, 0u);
    EXPECT_EQ(root->len, 24u) << "the root ends with the last delimiter";
    struct {
        int type;
        size_t start, len;
        bool has_children;
    } const expected[] = {
        {VX_CRITIC_ADDITION, 1, 6, true}, // empty pairs are allowed
        {VX_CRITIC_ADD_CLOSE, 8, 3, false},
        {VX_CRITIC_SUBSTITUTION, 11, 10, true},
        {VX_CRITIC_DEL_OPEN, 21, 3, false},
    };
    const token *t = root->child;
    for (const auto &e : expected) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->type, e.type);
        EXPECT_EQ(t->start, e.start);
        EXPECT_EQ(t->len, e.len);
        EXPECT_EQ(t->child != nullptr, e.has_children);
        t = t->next;
    }
    EXPECT_EQ(t, nullptr);
    const token *sub = root->child->next->next;
    EXPECT_EQ(sub->child->type, VX_CRITIC_SUB_OPEN);
    EXPECT_EQ(sub->child->partner->type, VX_CRITIC_SUB_CLOSE);
    EXPECT_EQ(sub->child->next->type, VX_CRITIC_SUB_DIVIDER);

    Context plain = make_context("{++a++}");
    EXPECT_EQ(plain->critic_tree, nullptr) << "no tree without tracking at creation";
}

TEST(CriticTree, PairTableIsMadeOnceAcrossThreads)
{
    std::vector<token_pair_table *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); i++)
        threads.emplace_back([&seen, i] {
            Context ctx = make_context("{++a++}", tracking);
            seen[i] = vexlo_critic::pair_table();
            EXPECT_EQ(ctx->critic_tree->child->type, VX_CRITIC_ADDITION);
        });
    for (std::thread &t : threads)
        t.join();
    for (token_pair_table *table : seen) {
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(table, seen[0]);
    }
}

TEST(CriticGate, EditStateInsideEachKindOfSpan)
{
    // Caret ("‸") or selection in the text, typing one letter. Accepting and
    // rejecting split a substitution at its last divider: the new text
    // follows that one.
    struct {
        const char *marked;
        int state;
    } const cases[] = {
        {"ab‸c", -1},           {"{++a‸b++}", 1},       {"{>>a‸b<<}", 1},
        {"{--a‸b--}", 0},       {"{==a‸b==}", 0},       {"{~~o‸ld~>new~~}", 0},
        {"{~~old~>n‸ew~~}", 1}, {"{~~old~‸>new~~}", 0}, {"{~~old‸~>new~~}", 0},
        {"{‸++ab++}", 0},       {"{++ab+‸+}", 0},       {"‸{++ab++}", -1},
        {"{++ab++}‸", -1},      {"{++ab++}a‸", -1},     {"x++‸}", -1},
        {"«a{++b»++}", 0},      {"{++«a»b++}", 1},      {"«~> {--o»ld--}", 0},
        {"«~> »{--old--}", -1}, {"«~> {--old--}»", 0},  {"{~~o~>n‸~>m~~}", 0},
        {"{~~o~>‸n~>m~~}", 0},  {"{~~o~>n~>m‸~~}", 1},
    };
    for (const auto &c : cases) {
        typing::Marked m = typing::parse(c.marked);
        Context ctx = make_context(m.text, tracking);
        EXPECT_EQ(vx_critic_edit_state(ctx.get(), m.selection.location, m.selection.length, "x", 1),
                  c.state)
            << c.marked;
        EXPECT_EQ(
            vx_critic_edit_allowed(ctx.get(), m.selection.location, m.selection.length, "x", 1),
            c.state != 0)
            << c.marked;
    }
    Context off = make_context("{--ab--}");
    EXPECT_EQ(vx_critic_edit_state(off.get(), 4, 0, "x", 1), 1) << "tracking off";
    Context on = make_context("{--ab--}", tracking);
    EXPECT_EQ(vx_critic_edit_state(on.get(), 4, 0, "", 0), 1) << "an empty edit";
    EXPECT_FALSE(vx_critic_edit_allowed(nullptr, 0, 0, "x", 1));
    EXPECT_FALSE(vx_critic_substitution_edit_allowed(nullptr, 0, 0));
}

// The text with every change accepted, or with every change rejected.
std::string resolved(const std::string &text, bool accept)
{
    DString *s = d_string_new(text.c_str());
    accept ? cvl_critic_accept_all(s) : cvl_critic_reject_all(s);
    std::string result = s->text;
    d_string_free(s, true);
    return result;
}

// A change nested in an addition, a comment or a substitution's new text
// guards its delimiters and text as it does at the top: no edit or command
// cuts into it, so accepting every change still gives what it gave before.
// Taken whole, it goes as plain text would.
TEST(CriticGate, NestedChangesAreGuardedAsTopLevelOnes)
{
    struct {
        const char *text;
        uint64_t closer; // where the nested change's closer starts
    } const holders[] = {
        {"{++a{==b==}c++}", 8},
        {"{>>a{--b--}c<<}", 8},
        {"{~~o~>a{>>b<<}c~~}", 11},
    };
    struct {
        const char *what;
        void (*act)(Vexlo *, uint64_t closer);
    } const actions[] = {
        {"delete across the closer",
         [](Vexlo *ctx, uint64_t at) { vx_delete_range(ctx, at - 1, 5); }},
        {"type inside the closer",
         [](Vexlo *ctx, uint64_t at) { vx_replace(ctx, at + 1, 0, "x", 1); }},
        {"highlight across the closer",
         [](Vexlo *ctx, uint64_t at) {
             vx_set_selected_range(ctx, at - 1, 5);
             vx_critic_highlight(ctx);
         }},
        {"comment across the closer",
         [](Vexlo *ctx, uint64_t at) {
             vx_set_selected_range(ctx, at - 1, 5);
             vx_critic_comment(ctx);
         }},
    };
    for (const auto &h : holders)
        for (const auto &a : actions) {
            Context ctx = make_context(h.text, tracking);
            vx_set_critic_stamp_format(ctx.get(), "S");
            a.act(ctx.get(), h.closer);
            EXPECT_EQ(text_of(ctx.get()), h.text) << h.text << ": " << a.what;
            EXPECT_EQ(resolved(text_of(ctx.get()), true), resolved(h.text, true))
                << h.text << ": " << a.what;
        }

    struct {
        const char *marked;
        std::string key;
        const char *expected;
    } const edits[] = {
        {"{++a{--b‸--}c++}", "x", "{++a{--b--}c++} [no selection]"},       // struck-out text
        {"{++a{~~o‸~>n~~}c++}", "x", "{++a{~~o~>n~~}c++} [no selection]"}, // old text
        {"{++a{~~o~>n‸~~}c++}", "x", "{++a{~~o~>nx‸~~}c++}"},              // new text
        {"{++a«{==b==}»c++}", "x", "{++ax‸c++}"},                          // taken whole
        {"{>>a«{--b--}»c<<}", backspace, "{>>a‸c<<}"},
    };
    for (const auto &e : edits) {
        Tracked t = tracked(e.marked);
        EXPECT_EQ(type_keys(t, {e.key}), e.expected) << e.marked;
    }
}

TEST(CriticTracking, TypingDeletingAndReplacing)
{
    struct {
        const char *marked;
        std::vector<std::string> keys;
        const char *expected;
    } const cases[] = {
        {"x‸y", {"a", "b", "c"}, "x{++abc‸++}{>>S<<}y"},
        {"a «old» b", {"n"}, "a {~~old~>n‸~~}{>>S<<} b"},
        {"a «old» b", {"n", "e", "w"}, "a {~~old~>new‸~~}{>>S<<} b"},
        {"ab‸c", {backspace}, "a‸{--b--}{>>S<<}c"},
        {"a«bc»d", {backspace}, "a‸{--bc--}{>>S<<}d"},
        {"ab‸{--x--}{>>S<<}", {backspace}, "a‸{--bx--}{>>S<<}"},
        {"ab‸{--x--}", {backspace, backspace}, "‸{--abx--}"},
        {"«ab»{~~x~>y~~}", {backspace}, "‸{~~abx~>y~~}"},
        {"{--x--}«a»b", {backspace}, "{--xa--}‸b"},
        {"{++x‸++}", {"y"}, "{++xy‸++}"},
        {"{>>x‸<<}", {"y"}, "{>>xy‸<<}"},
        {"{~~old~>n‸~~}", {"e"}, "{~~old~>ne‸~~}"},
        {"{~~o~>n‸~>m~~}", {"z"}, "{~~o~>n~>m~~} [no selection]"}, // before the last divider
        {"{~~o~>n~>m‸~~}", {"z"}, "{~~o~>n~>mz‸~~}"},
        {"{--x‸--}", {"y"}, "{--x--} [no selection]"},
        {"{==x‸==}", {"y"}, "{==x==} [no selection]"},
        {"{~~o‸ld~>n~~}", {"y"}, "{~~old~>n~~} [no selection]"},
        {"{‸++x++}", {"y"}, "{++x++} [no selection]"},
        {"{++x++‸}", {backspace}, "{++x++} [no selection]"},
        {"\\{++a‸", {"b"}, "\\{++a{++b‸++}{>>S<<}"},
        {"a«++}»", {backspace}, "a‸"}, // a stray delimiter goes untracked
        {"a«b»c", {"b"}, "ab‸c"},      // the same text again is no change
    };
    for (const auto &c : cases) {
        Tracked t = tracked(c.marked);
        EXPECT_EQ(type_keys(t, c.keys), c.expected) << c.marked;
    }
}

// A backslash escapes the byte after it, and a "{" opens a change with the
// two bytes after it, so neither may stand at an edge of a change's markup:
// before its opener, or ending its old or new text or the bytes a deletion
// joins to a change. The change then takes in the character beside that
// edge, in both its old and new text; at the text's end, or against another
// change, it cannot, and the edit goes in untracked. Rejecting every change
// gives the text before the edit, accepting every change the text as edited.
TEST(CriticTracking, NoEscapeOrOpenerRunsAcrossAChangesEdge)
{
    struct {
        const char *text;
        uint64_t location, length;
        const char *with;
        const char *expected;
        uint64_t caret;
    } const cases[] = {
        // A backslash before the opener.
        {"a\\b", 2, 0, "x", "a{~~\\b~>\\xb~~}{>><<}", 10},
        {"a\\bc", 2, 1, "", "a{~~\\bc~>\\c~~}{>><<}", 1},
        {"\\a", 1, 1, "A", "{~~\\a~>\\A~~}{>><<}", 9},
        {"line\\", 5, 0, "\n", "line\\\n", 6},
        // A backslash, "{" or "{" and the delimiter's sign ending the old text.
        {"a\\b", 0, 2, "x", "{~~a\\b~>xb~~}{>><<}", 9},
        {"a\\b", 1, 1, "", "a{~~\\b~>b~~}{>><<}", 1},
        {"a{b", 1, 1, "", "a{~~{b~>b~~}{>><<}", 1},
        {"a{-b", 1, 2, "", "a{~~{-b~>b~~}{>><<}", 1},
        {"a{~b", 1, 2, "x", "a{~~{~b~>xb~~}{>><<}", 10},
        {"a\\", 0, 2, "A\\", "A\\", 2},
        // The same ending the new text.
        {"ab", 1, 0, "\\", "a{~~b~>\\b~~}{>><<}", 8},
        {"ab", 1, 0, "{", "a{~~b~>{b~~}{>><<}", 8},
        {"ab", 1, 0, "{+", "a{~~b~>{+b~~}{>><<}", 9},
        {"ab", 0, 1, "{~", "{~~ab~>{~b~~}{>><<}", 9},
        {"f {\n", 0, 3, "\tf {", "{~~f {\n~>\tf {\n~~}{>><<}", 13},
        {"f {", 0, 3, "\tf {", "\tf {", 4},
        {"ab~~c", 2, 0, "{", "ab{~~c", 3}, // "{~~" is no change's text
        // Deleted bytes that would read across the change they join.
        {"a~{~~>x~>y~~}", 1, 1, "", "a{--~--}{~~>x~>y~~}", 1},
        {"{--a~--}>b", 8, 1, "", "{--a~--}{-->--}b", 8},
        {"{--a--}\\b", 7, 1, "", "{--a--}{~~\\b~>b~~}{>><<}", 7},
        {"{----}\\", 6, 1, "", "{----}", 6},
        // Safe edges keep their plain form.
        {"x{y", 0, 2, "z", "{~~x{~>z~~}{>><<}y", 8},
        {"a-b", 1, 1, "", "a{-----}b", 1},
        {"ab", 1, 0, "~", "a{++~++}b", 5},
        {"{--a--}b", 7, 1, "", "{--ab--}", 8},
    };
    for (const auto &c : cases) {
        Context plain = make_context(c.text);
        vx_replace(plain.get(), c.location, c.length, c.with, std::strlen(c.with));
        Context ctx = make_context(c.text, tracking);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        const range caret =
            vx_replace(ctx.get(), c.location, c.length, c.with, std::strlen(c.with));
        const std::string text = text_of(ctx.get());
        EXPECT_EQ(text, c.expected) << c.text << " " << c.location;
        EXPECT_EQ(caret, (range{c.caret, 0})) << c.text << " " << c.location;
        if (text == text_of(plain.get())) continue; // untracked
        EXPECT_EQ(resolved(text, false), resolved(c.text, false)) << c.text << " " << c.location;
        EXPECT_EQ(resolved(text, true), resolved(text_of(plain.get()), true))
            << c.text << " " << c.location;
    }
}

// A change never takes in a NUL beside it to read back: undo could not keep
// it. The backslash goes in untracked, and the steps before it stay.
TEST(CriticTracking, WideningStopsAtANul)
{
    using namespace std::string_literals;
    Context ctx = make_context("ab\0c"s, tracking | SMART_RECORD_HISTORY);
    vx_set_critic_stamp_format(ctx.get(), nullptr);
    vx_replace(ctx.get(), 0, 0, "q", 1);
    const std::string before = text_of(ctx.get());
    const uint64_t at = before.find('\0');
    vx_replace(ctx.get(), at, 0, "\\", 1);
    EXPECT_EQ(text_of(ctx.get()), before.substr(0, at) + "\\" + before.substr(at));
    ASSERT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), before);
    EXPECT_TRUE(vx_can_undo(ctx.get(), 1));
}

// An edit inside an addition or a substitution's new text that would leave a
// backslash or the start of a delimiter against the change's closer is made
// just after the change and its stamp, tracked as typing there is: over the
// character after it; at the text's end, where it could not be tracked, it is
// refused. The change's text from the edit on, and bytes before it that would
// still read across, go with it. Accepting every change gives the text as
// seen, rejecting every change the original.
TEST(CriticTracking, EditInsideAChangeKeepsItsCloserReadable)
{
    struct {
        const char *marked;
        std::vector<std::string> keys;
        const char *expected;
        const char *accepted, *rejected;
    } const cases[] = {
        {"‸", {"a", "{"}, "{++a++}{>>S<<} [no selection]", "a", ""},
        {"‸b", {"a", "{"}, "{++a++}{>>S<<}{~~b~>{‸b~~}{>>S<<}", "a{b", "b"},
        {"‸b", {"a", "\\"}, "{++a++}{>>S<<}{~~b~>\\‸b~~}{>>S<<}", "a\\b", "b"},
        {"«old» x", {"n", "{"}, "{~~old~>n~~}{>>S<<}{~~ ~>{‸ ~~}{>>S<<}x", "n{ x", "old x"},
        {"{++a«c»++}{>>S<<}b", {"\\"}, "{++a++}{>>S<<}{~~b~>\\‸b~~}{>>S<<}", "a\\b", "b"},
        // Bytes after the edit, and a "{" that Backspace leaves, go too.
        {"{++a‸+++}b", {"{"}, "{++a++}{~~b~>{‸+b~~}{>>S<<}", "a{+b", "b"},
        {"‸b", {"\\n", backspace}, "{++++}{>>S<<}{~~b~>\\‸b~~}{>>S<<}", "\\b", "b"},
        {"{++a{b‸++}c", {backspace}, "{++a++}{~~c~>{‸c~~}{>>S<<}", "a{c", "c"},
        // Out of a nested change, and on out of the one holding it when
        // its closer follows.
        {"{++x{++a‸++}y++}", {"{"}, "{++x{++a++}{‸y++}", "xa{y", ""},
        {"{++x{++a‸++}++}b", {"{"}, "{++x{++a++}++}{~~b~>{‸b~~}{>>S<<}", "xa{b", "b"},
    };
    for (const auto &c : cases) {
        Tracked t = tracked(c.marked);
        EXPECT_EQ(type_keys(t, c.keys), c.expected) << c.marked;
        EXPECT_EQ(resolved(text_of(t.ctx.get()), true), c.accepted) << c.marked;
        EXPECT_EQ(resolved(text_of(t.ctx.get()), false), c.rejected) << c.marked;
    }
}

// An edit inside a change judges the change's text as the edit leaves it,
// up to the delimiter after the edit. Where that would join bytes into a
// delimiter of the change or of one around it (one of a pair it holds whole
// is its own) or read across the next one (a run of backslashes escapes only
// when odd), typed text moves past the change, and on past the one around it
// where it still would; a deletion (nothing to move), an edit before a nested
// change or a stray delimiter, one in a comment (whose text would be kept on
// accepting), or one whose moved text could not be tracked after the change
// is refused and the text stays as it was.
TEST(CriticTracking, EditInsideAChangeNeverFormsItsDelimiters)
{
    struct {
        const char *text;
        uint64_t location, length;
        const char *with;
        const char *expected; // nullptr: refused
        const char *accepted, *rejected;
    } const cases[] = {
        {"{++\\++}x++}", 3, 1, "", nullptr, "\\++}x", ""},
        {"{++a+b+}++}", 5, 1, "", nullptr, "a+b+}", ""},
        {"{++a+}b++}", 4, 0, "+", "{++a++}{~~~>++}b~~}{>>S<<}", "a++}b", ""},
        {"{~~o~>a~}b~~}", 7, 0, "~", "{~~o~>a~~}{++~~}b++}{>>S<<}", "a~~}b", "o"},
        {"{++a{--b++}", 4, 0, "++}", nullptr, "a{--b", ""},
        {"{++a{==h==}b++}", 4, 0, "++}", nullptr, "ahb", ""},
        {"{~~o~>a++}b~~}", 7, 0, "~~}", nullptr, "a++}b", "o"},
        {"{>>cm<<} ab", 5, 0, "\\", nullptr, " ab", " ab"},
        {"{>>cm<<} ab", 5, 0, "<<}", nullptr, " ab", " ab"},
        {"{>>cm<<} ab", 4, 0, "{>>", nullptr, " ab", " ab"},
        {"{>>\\S<<}", 4, 1, "", nullptr, "", ""},
        {"{++a{>>++S<<}b++} z", 9, 0, "}", nullptr, "ab z", " z"},
        {"{~~o~>{++ab++}~~} z", 10, 0, "~~}", "{~~o~>{++a++}~~}{++~~}b++}{>>S<<} z", "a~~}b z",
         "o z"},
        {"{++a\\\\++} z", 5, 1, "", "{++a++}{~~ ~>\\ ~~}{>>S<<}z", "a\\ z", " z"},
        {"{>>a\\\\<<} z", 5, 1, "", nullptr, " z", " z"},
        {"{++ab++}", 5, 0, "{", nullptr, "ab", ""},
        {"{>>x{++a++}<<}", 8, 0, "\\", nullptr, "", ""},
        // What leaves the change readable goes in as typed.
        {"{>>cm<<} ab", 4, 0, "x", "{>>cxm<<} ab", " ab", " ab"},
        {"{++a{==h==}b++}", 4, 0, "+", "{++a+{==h==}b++}", "a+hb", ""},
        {"{>>b<<}", 3, 1, "{>>b - S<<}", "{>>{>>b - S<<}<<}", "", ""},
        {"{>>ab<<} z", 5, 0, "\\\\", "{>>ab\\\\<<} z", " z", " z"},
        {"{++a{==h==}b++} z", 4, 0, "\\\\", "{++a\\\\{==h==}b++} z", "a\\\\hb z", " z"},
        // The nested change's own closer drops an opener of an outer kind
        // left open in it, and an arrow splits only its own substitution.
        {"{++a{>>cm<<}b++}", 8, 0, "{++", "{++a{>>c{++m<<}b++}", "ab", ""},
        {"{~~o~>a{>>c<<}~~}", 11, 0, "~>", "{~~o~>a{>>c~><<}~~}", "a", "o"},
        {"{++a{~~o~>nw~~}b++}", 11, 0, "{++", "{++a{~~o~>n{++w~~}b++}", "an{++wb", ""},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, tracking);
        vx_set_critic_stamp_format(ctx.get(), "S");
        const range result =
            vx_replace(ctx.get(), c.location, c.length, c.with, std::strlen(c.with));
        const std::string text = text_of(ctx.get());
        EXPECT_EQ(text, c.expected ? c.expected : c.text) << c.text << " " << c.location;
        if (!c.expected) {
            EXPECT_EQ(result, no_range) << c.text << " " << c.location;
        }
        EXPECT_EQ(resolved(text, true), c.accepted) << c.text << " " << c.location;
        EXPECT_EQ(resolved(text, false), c.rejected) << c.text << " " << c.location;
    }
}

void type_z(Vexlo *ctx)
{
    vx_replace_selections(ctx, "Z", 1);
}

void paste_zz(Vexlo *ctx)
{
    vx_replace_selections(ctx, "ZZ", 2);
}

// With several selections, a change widened to read back takes in no byte of
// the selection before it, which is edited next: where it would have to, the
// edit goes in untracked, and the earlier selection's edit, widened over it,
// still lands. Accepting every change gives the text as edited.
TEST(CriticTracking, WideningTakesNoBytesOfTheSelectionBefore)
{
    struct {
        const char *text;
        std::vector<range> selections;
        void (*edit)(Vexlo *);
        const char *expected, *rejected;
        std::vector<range> after;
    } const cases[] = {
        {"\\\\a",
         {{0, 1}, {1, 1}},
         vx_delete_backward,
         "{~~\\a~>a~~}{>><<}",
         "\\a",
         {{0, 0}, {17, 0}}},
        {"a\\bc",
         {{1, 0}, {2, 0}},
         vx_delete_forward,
         "a{~~\\c~>c~~}{>><<}",
         "a\\c",
         {{1, 0}, {18, 0}}},
        {"a\\b", {{1, 1}, {2, 1}}, type_z, "a{~~\\Z~>ZZ~~}{>><<}", "a\\Z", {{9, 0}, {19, 0}}},
        {"ab\\cd",
         {{0, 3}, {3, 0}},
         type_z,
         "{~~ab\\Z~>ZZ~~}{>><<}cd",
         "ab\\Zcd",
         {{10, 0}, {20, 0}}},
        {"a\\b", {{1, 1}, {2, 1}}, paste_zz, "a{~~\\Z~>ZZZ~~}{>><<}Z", "a\\ZZ", {{10, 0}, {21, 0}}},
        // Bytes between the selections are taken in as before.
        {"a\\bc",
         {{2, 0}, {3, 0}},
         type_z,
         "a{~~\\b~>\\Zb~~}{>><<}{++Z++}c",
         "a\\bc",
         {{10, 0}, {24, 0}}},
    };
    for (const auto &c : cases) {
        Context plain = make_context(c.text, SMART_MULTI_SELECTION);
        vx_set_selected_ranges(plain.get(), c.selections.data(), c.selections.size());
        c.edit(plain.get());
        Context ctx = make_context(c.text, tracking | SMART_MULTI_SELECTION);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        c.edit(ctx.get());
        const std::string text = text_of(ctx.get());
        EXPECT_EQ(text, c.expected) << c.text;
        EXPECT_EQ(resolved(text, true), text_of(plain.get())) << c.text;
        EXPECT_EQ(resolved(text, false), c.rejected) << c.text;
        EXPECT_EQ(selections_of(ctx.get()), c.after) << c.text;
    }
}

// Pasted text holding a change's own delimiters would close or reopen the
// change written around it, so it goes in a change whose delimiters it does
// not hold: an insertion as a substitution with no old text, a replacement
// as a deletion followed by an addition. Rejecting every change then gives
// the text before the paste, accepting every change the text as pasted, and
// typing on stays inside the change. Holding the delimiters of both kinds,
// it goes in untracked.
TEST(CriticTracking, PastedDelimitersNeverCloseTheirChange)
{
    struct {
        const char *marked, *pasted;
        const char *expected; // after the paste and a typed "z"
        const char *accepted, *rejected;
    } const cases[] = {
        {"x‸y", "a++}b", "x{~~~>a++}bz‸~~}{>>S<<}y", "xa++}bzy", "xy"},
        {"x‸y", "{++a", "x{~~~>{++az‸~~}{>>S<<}y", "x{++azy", "xy"},
        {"x‸y", "{++a++}", "x{~~~>{++a++}z‸~~}{>>S<<}y", "xazy", "xy"},
        {"x«y»", "a~~}b", "x{--y--}{++a~~}bz‸++}{>>S<<}", "xa~~}bz", "xy"},
        {"x«y»", "{~~a", "x{--y--}{++{~~az‸++}{>>S<<}", "x{~~az", "xy"},
        {"x«y»", "a~>b", "x{--y--}{++a~>bz‸++}{>>S<<}", "xabz", "xy"},
        // Delimiters of another kind keep the usual form.
        {"x‸y", "a~~}b", "x{++a~~}bz‸++}{>>S<<}y", "xa~~}bzy", "xy"},
        {"x«y»", "a++}b", "x{~~y~>a++}bz‸~~}{>>S<<}", "xa++}bz", "xy"},
        // Pasted into a change whose delimiters it holds: made after it.
        {"{++a‸b++}{>>S<<} z", "x++}y", "{++a++}{>>S<<}{~~~>x++}yz‸b~~}{>>S<<} z", "ax++}yzb z",
         " z"},
        {"{~~q~>a‸b~~}{>>S<<} z", "{~~x", "{~~q~>a~~}{>>S<<}{++{~~xz‸b++}{>>S<<} z", "a{~~xzb z",
         "q z"},
        // No form fits.
        {"x‸y", "a++}~>b", "xa++}~>b{++z‸++}{>>S<<}y", "xa++}bzy", "xa++}by"},
        {"x«y»", "{++~~}b", "x{++~~}b{++z‸++}{>>S<<}", "x{++~~}bz", "x{++~~}b"},
    };
    for (const auto &c : cases) {
        Tracked t = tracked(c.marked);
        const std::string typed = type_keys(t, {c.pasted, "z"});
        EXPECT_EQ(typed, c.expected) << c.marked << " " << c.pasted;
        EXPECT_EQ(resolved(text_of(t.ctx.get()), true), c.accepted) << c.marked << " " << c.pasted;
        EXPECT_EQ(resolved(text_of(t.ctx.get()), false), c.rejected) << c.marked << " " << c.pasted;
    }
}

// A stray delimiter in front of a change does not hide it from the gate: an
// edit that runs on over the change is refused, as it is without the stray;
// over strays alone it goes in untracked.
TEST(CriticTracking, StrayDelimiterDoesNotHideTheChangeAfterIt)
{
    const char *stray = "a ~> b {--old--} c";
    struct {
        const char *text;
        uint64_t location, length;
        const char *with;
        const char *expected;
        range result;
    } const cases[] = {
        {stray, 2, 14, "", stray, no_range},
        {stray, 2, 9, "", stray, no_range},
        {stray, 2, 14, "n", stray, no_range},
        {"a  b {--old--} c", 2, 12, "n", "a  b {--old--} c", no_range},
        {"i++} {==key==} end", 1, 12, "X", "i++} {==key==} end", no_range},
        {"i++} {++new++} end", 1, 8, "X", "i++} {++new++} end", no_range},
        {stray, 2, 3, "", "a b {--old--} c", {2, 0}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, tracking | SMART_RECORD_HISTORY);
        const range result =
            vx_replace(ctx.get(), c.location, c.length, c.with, std::strlen(c.with));
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.text << " " << c.location;
        EXPECT_EQ(result, c.result) << c.text << " " << c.location;
    }
}

// A typing handler's edit is tracked as the bytes it changes (a header tidied
// beside a change adds its blank line); one that changes guarded text (a
// table tab moved into struck-out text) cannot be tracked: the key goes in as
// typed. An edit that goes in untracked keeps the handler's caret.
TEST(CriticTracking, TypingHandlersNeverSlipPastTheGate)
{
    const uint64_t header = tracking | SMART_ENTER | SMART_ENTER_HEADER;
    const uint64_t table = tracking | SMART_PAIRS | SMART_PERIOD;
    struct {
        const char *marked;
        uint64_t options;
        const char *key;
        const char *expected;
        const char *rejected; // every change rejected, when there are any
    } const cases[] = {
        {"# he{++b++}‸ad", header, "\n", "# he{++b++}{++\n\n‸++}ad", "# head"},
        {"## the title{++s‸++}", header | SMART_ENTER_HEADER_TC, "\n", "## the title{++s\n‸++}",
         "## the title"},
        {"## a ~> b‸", header, "\n", "## a ~> b{++\n\n‸++}", nullptr},
    };
    for (const auto &c : cases) {
        Tracked t = tracked(c.marked, nullptr, c.options);
        EXPECT_EQ(type_keys(t, {c.key}), c.expected) << c.marked;
        if (!c.rejected) continue;
        DString *text = d_string_new(text_of(t.ctx.get()).c_str());
        cvl_critic_reject_all(text);
        EXPECT_STREQ(text->text, c.rejected) << c.marked;
        d_string_free(text, true);
    }
    // Tab at a list item's end right after a tab indents the item from its
    // line start, here inside the deleted "\n1. ".
    Tracked t = tracked("x\n1. a‸", nullptr, table);
    vx_delete_range(t.ctx.get(), 1, 4);
    vx_replace(t.ctx.get(), 0, 0, "\t", 1);
    ASSERT_EQ(text_of(t.ctx.get()), "{++\t++}x{--\n1. --}a");
    vx_replace(t.ctx.get(), 19, 0, "\t", 1);
    EXPECT_EQ(text_of(t.ctx.get()), "{++\t++}x{--\n1. --}a{++\t++}");
}

TEST(CriticTracking, EmptyTemplateLeavesEmptyCommentOnSubstitutionsOnly)
{
    Tracked sub = tracked("«old»", "");
    EXPECT_EQ(type_keys(sub, {"n"}), "{~~old~>n‸~~}{>><<}");
    Tracked add = tracked("‸", nullptr);
    EXPECT_EQ(type_keys(add, {"n"}), "{++n‸++}");
    Tracked del = tracked("a‸", "");
    EXPECT_EQ(type_keys(del, {backspace}), "‸{--a--}");
}

TEST(CriticTracking, DefaultStampIsTheLocalDateAndTime)
{
    Context ctx = make_context("", tracking);
    range caret = {0, 0};
    for (const char *key : {"a", "b", "c"})
        caret = vx_replace(ctx.get(), caret.location, caret.length, key, 1);
    EXPECT_EQ(caret, vx_range_make(6, 0));
    EXPECT_TRUE(std::regex_match(
        text_of(ctx.get()), std::regex(R"(\{\+\+abc\+\+\}\{>>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d<<\})")))
        << text_of(ctx.get());
}

TEST(CriticTracking, StampGoesThroughThePlaceholderFillerWithItsNestingBound)
{
    Context ctx = make_context("", tracking);
    ASSERT_TRUE(vx_add_trigger(ctx.get(), "me", "<%snippet:me%>"));
    vx_set_critic_stamp_format(ctx.get(), "by %snippet:me%, 100%%");
    vx_replace(ctx.get(), 0, 0, "a", 1);
    std::string text = text_of(ctx.get());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        text, m, std::regex(R"(\{\+\+a\+\+\}\{>>by (<+)(?:%snippet:me%)?(>+), 100%<<\})")))
        << text;
    EXPECT_EQ(m[1].length(), m[2].length());
    EXPECT_GE(m[1].length(), 1);
    EXPECT_LE(m[1].length(), 8) << "a snippet that includes itself stops at the nesting bound";
}

TEST(CriticTracking, StampFormatSetToItself)
{
    Context ctx = make_context("", tracking);
    vx_set_critic_stamp_format(ctx.get(), "by me");
    vx_set_critic_stamp_format(ctx.get(), ctx->stamp_template);
    vx_replace(ctx.get(), 0, 0, "a", 1);
    EXPECT_EQ(text_of(ctx.get()), "{++a++}{>>by me<<}");
}

// Edits made with tracking cleared in the option word itself (not through the
// setters, which read the tree again when tracking comes back on) leave the
// span tree where the changes were; once tracking is on again, a deletion
// next to where a change stood must not take the bytes now there for that
// change's delimiters.
TEST(CriticTracking, StaleTreeNeverSwallowsText)
{
    struct {
        const char *text;
        range plain_edit; // made with tracking off
        const char *plain_text;
        uint64_t deleted; // the byte then deleted with tracking on
        const char *expected;
    } const cases[] = {
        // The tree still holds {--x--} at 0-6: the byte before 7 was its end.
        {"{--x--}abc", {0, 0}, "ZZZ", 7, "ZZZ{--x{-----}-}abc"},
        // The tree still holds {--x--} at 3-9: the byte after 2 was its start.
        {"ab {--x--}", {0, 3}, "", 2, "{-{-----}x--}"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, tracking);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        ctx->options &= ~tracking;
        vx_replace(ctx.get(), c.plain_edit.location, c.plain_edit.length, c.plain_text, VX_NONE);
        ctx->options |= tracking;
        vx_delete_range(ctx.get(), c.deleted, 1);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.text;
    }
}

// Edits made while tracking is off move the changes; once tracking is on
// again, the gate and the tracked edits find them where they now stand.
TEST(CriticTracking, EditsMadeWhileTrackingIsOffAreSeenOnceItIsOn)
{
    struct {
        const char *text;
        range plain_edit; // made with tracking off
        const char *plain_text;
        range edit; // then made with tracking on
        const char *typed;
        const char *expected;
    } const cases[] = {
        // Where {--x--} stood is now plain text: the typing is tracked.
        {"{--x--}abc", {0, 0}, "ZZZ", {1, 0}, "Y", "Z{++Y++}ZZ{--x--}abc"},
        // The byte before the deleted one closes {--x--}: the deletion joins it.
        {"ab {--x--}cd", {0, 3}, "", {7, 1}, "", "{--xc--}d"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, tracking);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        vx_disable_options(ctx.get(), tracking);
        vx_replace(ctx.get(), c.plain_edit.location, c.plain_edit.length, c.plain_text, VX_NONE);
        vx_enable_options(ctx.get(), tracking);
        vx_replace(ctx.get(), c.edit.location, c.edit.length, c.typed, VX_NONE);
        EXPECT_EQ(text_of(ctx.get()), c.expected) << c.text;
    }
}

// However tracking is switched on, the span tree is read at once, so the
// first edit already sees the changes in the text: typing inside a deletion
// is refused, as it is with tracking on from the start.
TEST(CriticTracking, SwitchedOnLaterTheFirstEditSeesTheChanges)
{
    struct {
        const char *what;
        void (*switch_on)(Vexlo *);
    } const cases[] = {
        {"toggled", [](Vexlo *ctx) { vx_toggle_options(ctx, tracking); }},
        {"enabled", [](Vexlo *ctx) { vx_enable_options(ctx, tracking); }},
        {"set", [](Vexlo *ctx) { vx_set_options(ctx, vx_get_options(ctx) | tracking); }},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("Keep {--old--} end", 0);
        vx_set_critic_stamp_format(ctx.get(), nullptr);
        c.switch_on(ctx.get());
        EXPECT_EQ(vx_replace(ctx.get(), 9, 0, "NEW", 3), no_range) << c.what;
        EXPECT_EQ(text_of(ctx.get()), "Keep {--old--} end") << c.what;
        EXPECT_EQ(vx_replace(ctx.get(), 18, 0, "!", 1), vx_range_make(22, 0)) << c.what;
        EXPECT_EQ(text_of(ctx.get()), "Keep {--old--} end{++!++}") << c.what;
    }
}

TEST(CriticTracking, UndoRebuildsTheTree)
{
    Context ctx = make_context("ab", tracking | SMART_RECORD_HISTORY);
    vx_set_critic_stamp_format(ctx.get(), nullptr);
    vx_replace(ctx.get(), 2, 0, "c", 1);
    EXPECT_EQ(text_of(ctx.get()), "ab{++c++}");
    ASSERT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(text_of(ctx.get()), "ab");
    EXPECT_EQ(ctx->critic_tree->child, nullptr);
    EXPECT_EQ(vx_replace(ctx.get(), 1, 0, "x", 1), vx_range_make(5, 0));
    EXPECT_EQ(text_of(ctx.get()), "a{++x++}b");
}

TEST(CriticStamp, WrapKinds)
{
    Context ctx = make_context("");
    struct {
        const char *text;
        int kind;
        const char *stamp;
        const char *expected;
    } const cases[] = {
        {"t", VX_CRITIC_ADDITION, "S", "{++t++}{>>S<<}"},
        {"t", VX_CRITIC_DELETION, "S", "{--t--}{>>S<<}"},
        {"t", VX_CRITIC_HIGHLIGHT, "S", "{==t==}{>>S<<}"},
        {"t", VX_CRITIC_COMMENT, "S", "{>>t - S<<}"},
        {"", VX_CRITIC_COMMENT, "S", "{>>S<<}"},
        {"t", VX_CRITIC_COMMENT, "", "{>>t<<}"},
        {"t", VX_CRITIC_ADDITION, nullptr, "{++t++}"},
        {"t", VX_CRITIC_SUBSTITUTION, "S", "t"},
    };
    for (const auto &c : cases) {
        vx_set_critic_stamp_format(ctx.get(), c.stamp);
        DString *s = d_string_new(c.text);
        vx_critic_wrap(ctx.get(), s, c.kind);
        EXPECT_STREQ(s->text, c.expected);
        d_string_free(s, true);
    }
    vx_critic_stamp_default(ctx.get());
    EXPECT_STREQ(ctx->stamp_template, "%Y-%m-%d %H:%M:%S");
    vx_set_critic_stamp_format(nullptr, "x");
    vx_critic_wrap(nullptr, nullptr, VX_CRITIC_ADDITION);
}

// A stamp is plain text of its comment: a delimiter in it gets a backslash
// and an odd run of backslashes at its end one more, so the comment closes
// where it was written and accepting or rejecting removes it whole.
TEST(CriticStamp, StampNeverEscapesOrClosesItsComment)
{
    Context ctx = make_context("");
    struct {
        const char *stamp;
        int kind;
        const char *expected;
        const char *accepted, *rejected; // with "x" after the markup
    } const cases[] = {
        {"me\\", VX_CRITIC_ADDITION, "{++t++}{>>me\\\\<<}", "tx", "x"},
        {"me\\", VX_CRITIC_COMMENT, "{>>t - me\\\\<<}", "x", "x"},
        {"me\\\\", VX_CRITIC_ADDITION, "{++t++}{>>me\\\\<<}", "tx", "x"},
        {"a<<}b", VX_CRITIC_DELETION, "{--t--}{>>a\\<<}b<<}", "x", "tx"},
        {"{>>a~>b", VX_CRITIC_COMMENT, "{>>t - \\{>>a\\~>b<<}", "x", "x"},
        {"a\\<<}", VX_CRITIC_ADDITION, "{++t++}{>>a\\<<}<<}", "tx", "x"}, // escaped already
    };
    for (const auto &c : cases) {
        vx_set_critic_stamp_format(ctx.get(), c.stamp);
        DString *s = d_string_new("t");
        vx_critic_wrap(ctx.get(), s, c.kind);
        const std::string wrapped = s->text;
        d_string_free(s, true);
        EXPECT_EQ(wrapped, c.expected) << c.stamp;
        EXPECT_EQ(resolved(wrapped + "x", true), c.accepted) << c.stamp;
        EXPECT_EQ(resolved(wrapped + "x", false), c.rejected) << c.stamp;
    }
}

// The comment and highlight commands over the marked selections.
struct CommandCase {
    std::string text;
    std::vector<range> selections;
    uint64_t options;
};

std::string run_command(void (*command)(Vexlo *), const CommandCase &c, range *caret)
{
    Context ctx = make_context(c.text, c.options);
    vx_set_critic_stamp_format(ctx.get(), "S");
    vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
    command(ctx.get());
    *caret = vx_last_selected_range(ctx.get());
    return text_of(ctx.get());
}

TEST(CriticCommands, CommentAndHighlight)
{
    struct {
        void (*command)(Vexlo *);
        CommandCase input;
        const char *expected;
        range caret;
    } const cases[] = {
        {vx_critic_comment, {"a word b", {{2, 4}}, 0}, "a {>>word - S<<} b", {9, 0}},
        {vx_critic_comment, {"ab", {{1, 0}}, 0}, "a{>>S<<}b", {4, 0}},
        {vx_critic_comment, {"ab", {{1, 0}}, tracking}, "a{>>S<<}b", {4, 0}},
        {vx_critic_comment, {"x y", {{0, 1}, {2, 1}}, 0}, "{>>x - S<<} {>>y - S<<}", {4, 0}},
        {vx_critic_comment, {"{--ab--}", {{4, 1}}, tracking}, "{--ab--}", no_range},
        {vx_critic_comment, {"{>>b<<}", {{3, 1}}, tracking}, "{>>{>>b - S<<}<<}", {7, 0}},
        {vx_critic_highlight, {"a word b", {{2, 4}}, 0}, "a {==word==}{>>S<<} b", {19, 0}},
        {vx_critic_highlight, {"a word b", {{2, 4}}, tracking}, "a {==word==}{>>S<<} b", {19, 0}},
        {vx_critic_highlight,
         {"x {--ab--}", {{0, 1}, {4, 1}}, tracking},
         "{==x==}{>>S<<} {--ab--}",
         {14, 0}},
        // A stray "~>" first does not let either command cut the deletion.
        {vx_critic_comment,
         {"a ~> b {--old--} c", {{2, 9}}, tracking},
         "a ~> b {--old--} c",
         no_range},
        {vx_critic_highlight,
         {"a ~> b {--old--} c", {{2, 9}}, tracking},
         "a ~> b {--old--} c",
         no_range},
        // A delimiter of the command's own kind that the selection does not
        // hold whole would pair with the markup's: the selection is skipped.
        {vx_critic_highlight, {"a ==} b", {{0, 7}}, tracking}, "a ==} b", no_range},
        {vx_critic_highlight, {"==}x", {{0, 4}}, 0}, "==}x", no_range},
        {vx_critic_highlight, {"{==a b", {{0, 6}}, 0}, "{==a b", no_range},
        {vx_critic_comment, {"<<}x", {{0, 4}}, 0}, "<<}x", no_range},
        {vx_critic_comment, {"{>>a b", {{0, 6}}, tracking}, "{>>a b", no_range},
        {vx_critic_highlight,
         {"a ==} b c", {{0, 7}, {8, 1}}, 0},
         "a ==} b {==c==}{>>S<<}",
         {22, 0}},
        {vx_critic_comment, {"{>>a<<}b", {{0, 8}}, 0}, "{>>{>>a<<}b - S<<}", {11, 0}},
        // An edge inside a delimiter no change pairs would split it and make
        // a live one of the bytes after the markup.
        {vx_critic_highlight, {"{~~x{~~}", {{5, 3}}, tracking}, "{~~x{~~}", no_range},
        {vx_critic_comment, {"{~~x{~~}", {{5, 3}}, tracking}, "{~~x{~~}", no_range},
        {vx_critic_highlight, {"{--x{--}", {{5, 3}}, 0}, "{--x{--}", no_range},
        {vx_critic_highlight, {"{~~>>", {{1, 3}}, tracking}, "{~~>>", no_range},
    };
    for (const auto &c : cases) {
        range caret;
        EXPECT_EQ(run_command(c.command, c.input, &caret), c.expected) << c.input.text;
        EXPECT_EQ(caret, c.caret) << c.input.text;
    }
    vx_critic_comment(nullptr);
    vx_critic_highlight(nullptr);
}

// Markup written beside a backslash or the start of an opener would not read
// back: a caret's markup goes before the backslash, a selection widens over
// it or over the next character, and one that cannot widen is left alone.
// Rejecting every change gives back the text, accepting it what was meant.
TEST(CriticCommands, MarkupReadsBackBesideBackslashesAndOpeners)
{
    struct {
        void (*command)(Vexlo *);
        CommandCase input;
        const char *stamp;
        const char *expected;
        const char *accepted;
    } const cases[] = {
        {vx_critic_highlight, {"a\\b", {{2, 0}}, tracking}, "S", "a{====}{>>S<<}\\b", "a\\b"},
        {vx_critic_comment, {"a\\b", {{2, 0}}, tracking}, nullptr, "a{>><<}\\b", "a\\b"},
        {vx_critic_comment, {"a\\\\\\b", {{4, 0}}, 0}, "S", "a{>>S<<}\\\\\\b", "a\\\\\\b"},
        {vx_critic_comment, {"a\\\\b", {{3, 0}}, 0}, "S", "a\\\\{>>S<<}b", "a\\\\b"},
        {vx_critic_highlight, {"a\\b", {{2, 1}}, 0}, nullptr, "a{==\\b==}", "a\\b"},
        {vx_critic_comment,
         {"a\\b", {{2, 1}}, tracking},
         "S",
         "a{~~\\b~>{>>\\b - S<<}~~}{>>S<<}",
         "a"},
        {vx_critic_highlight,
         {"f(x) {y", {{5, 1}}, tracking},
         "S",
         "f(x) {=={y==}{>>S<<}",
         "f(x) {y"},
        {vx_critic_highlight, {"a {= b", {{2, 2}}, tracking}, nullptr, "a {=={= ==}b", "a {= b"},
        {vx_critic_comment,
         {"a\\ b", {{0, 2}}, tracking},
         nullptr,
         "{~~a\\ ~>{>>a\\ <<}~~}{>><<}b",
         "b"},
        {vx_critic_highlight,
         {"a\\b", {{0, 1}, {2, 0}}, tracking},
         nullptr,
         "{==a==}{====}\\b",
         "a\\b"},
        // Nothing to widen over, or only a delimiter.
        {vx_critic_highlight, {"f(x) {", {{5, 1}}, tracking}, "S", "f(x) {", "f(x) {"},
        {vx_critic_comment, {"a\\", {{0, 2}}, tracking}, nullptr, "a\\", "a\\"},
        {vx_critic_highlight, {"x{{++a++}", {{0, 2}}, tracking}, "S", "x{{++a++}", "x{a"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.input.text, c.input.options);
        vx_set_critic_stamp_format(ctx.get(), c.stamp);
        vx_set_selected_ranges(ctx.get(), c.input.selections.data(), c.input.selections.size());
        c.command(ctx.get());
        const std::string text = text_of(ctx.get());
        EXPECT_EQ(text, c.expected) << c.input.text;
        EXPECT_EQ(resolved(text, true), c.accepted) << c.input.text;
        EXPECT_EQ(resolved(text, false), resolved(c.input.text, false)) << c.input.text;
    }
}

TEST(CriticCommands, NoCommentOrHighlightSplitsADelimiterWhileTracking)
{
    struct {
        void (*command)(Vexlo *);
        std::string text;
        uint64_t caret;
    } const cases[] = {
        {vx_critic_highlight, "a{>>note<<}", 10}, // between "<<" and "}"
        {vx_critic_comment, "{++a++}b", 1},       // between "{" and "++"
        {vx_critic_highlight, "{~~a~>b~~}", 5},   // inside the arrow
        {vx_critic_comment, "{++x{--a--}++}", 9}, // a closer inside an addition
    };
    for (const auto &c : cases) {
        range caret;
        EXPECT_EQ(run_command(c.command, {c.text, {{c.caret, 0}}, tracking}, &caret), c.text)
            << c.text;
    }
    range caret;
    EXPECT_EQ(run_command(vx_critic_highlight, {"{++ab++}", {{4, 0}}, tracking}, &caret),
              "{++a{====}{>>S<<}b++}")
        << "a caret inside the change's text";
}

// With tracking off, a selection taking part of a change's markers is left
// alone: markup around it would tear the change. Changes taken whole, and
// text inside a change, are still wrapped; a highlight keeps its text
// whether the changes are accepted or rejected.
TEST(CriticCommands, NoCommentOrHighlightTearsAChange)
{
    struct {
        void (*command)(Vexlo *);
        std::string text;
        std::vector<range> selections;
        const char *expected;
    } const cases[] = {
        {vx_critic_highlight, "{~~a~>b~~}", {{3, 4}}, "{~~a~>b~~}"},
        {vx_critic_highlight, "{~~a~>b~~}", {{3, 3}}, "{~~a~>b~~}"},
        {vx_critic_highlight, "b{--a--}", {{0, 5}}, "b{--a--}"},
        {vx_critic_highlight, "{++a++}b", {{3, 5}}, "{++a++}b"},
        {vx_critic_highlight, "x{>>note<<}", {{0, 4}}, "x{>>note<<}"},
        {vx_critic_comment, "{++a++}b", {{3, 5}}, "{++a++}b"},
        {vx_critic_comment, "{++x{--a--}y++}", {{3, 5}}, "{++x{--a--}y++}"}, // nested
        {vx_critic_highlight, "{++a++}b", {{0, 8}}, "{=={++a++}b==}{>>S<<}"},
        {vx_critic_highlight, "{~~a~>bc~~}", {{6, 1}}, "{~~a~>{==b==}{>>S<<}c~~}"},
        {vx_critic_comment, "{++x{--a--}y++}", {{3, 9}}, "{++{>>x{--a--}y - S<<}++}"},
        // Each selection against the text as read before any wrap.
        {vx_critic_highlight,
         "{++a b++} {--c--}",
         {{3, 1}, {5, 1}, {10, 4}},
         "{++{==a==}{>>S<<} {==b==}{>>S<<}++} {--c--}"},
    };
    for (const auto &c : cases) {
        range caret;
        const std::string text = run_command(c.command, {c.text, c.selections, 0}, &caret);
        EXPECT_EQ(text, c.expected) << c.text;
        if (c.command != vx_critic_highlight) continue;
        for (bool accept : {true, false})
            EXPECT_EQ(resolved(text, accept), resolved(c.text, accept)) << c.text << accept;
    }
}

// A comment that change tracking refuses leaves its selection as it was;
// the others take the caret their comment left.
TEST(CriticCommands, RefusedCommentKeepsItsSelection)
{
    struct {
        std::string text;
        std::vector<range> selections, expected;
    } const cases[] = {
        {"{--ab--}", {{4, 1}}, {{4, 1}}},
        {"x {--ab--}", {{0, 1}, {6, 1}}, {{17, 0}, {32, 1}}},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text, tracking);
        vx_set_critic_stamp_format(ctx.get(), "S");
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        vx_critic_comment(ctx.get());
        EXPECT_EQ(selections_of(ctx.get()), c.expected) << c.text;
    }
}

// A selection the command skips made no edit: the ranges an earlier command
// left at its index must not widen the last edit ranges.
TEST(CriticCommands, SkippedSelectionAddsNoEditRange)
{
    struct {
        void (*command)(Vexlo *);
        std::vector<range> selections; // the first is skipped
        range before, after;
    } const cases[] = {
        {vx_critic_highlight, {{3, 1}, {23, 1}}, {23, 1}, {23, 14}}, // struck-out text
        {vx_critic_comment, {{1, 0}, {24, 0}}, {24, 0}, {24, 7}},    // inside "{--"
    };
    for (const auto &c : cases) {
        Context ctx = make_context("{--c--} a b", tracking);
        vx_set_critic_stamp_format(ctx.get(), "S");
        vx_set_selected_range(ctx.get(), 8, 1);
        vx_critic_highlight(ctx.get());
        ASSERT_EQ(text_of(ctx.get()), "{--c--} {==a==}{>>S<<} b");
        vx_set_selected_ranges(ctx.get(), c.selections.data(), c.selections.size());
        c.command(ctx.get());
        EXPECT_EQ(vx_last_edit_range_before(ctx.get()), c.before);
        EXPECT_EQ(vx_last_edit_range_after(ctx.get()), c.after);
    }
}

TEST(CriticCommands, TrackedCommentLeavesTheCaretWhereTypingGoesOn)
{
    Context ctx = make_context("a word b", tracking | SMART_RECORD_HISTORY);
    vx_set_critic_stamp_format(ctx.get(), "S");
    vx_set_selected_range(ctx.get(), 2, 4);
    vx_critic_comment(ctx.get());
    const std::string commented = "a {~~word~>{>>word - S<<}~~}{>>S<<} b";
    EXPECT_EQ(text_of(ctx.get()), commented);
    range caret = vx_last_selected_range(ctx.get());
    EXPECT_EQ(caret, vx_range_make(commented.find("~~}"), 0)) << "just after the comment";
    EXPECT_EQ(vx_replace(ctx.get(), caret.location, 0, "!", 1),
              vx_range_make(caret.location + 1, 0));
    EXPECT_EQ(text_of(ctx.get()), "a {~~word~>{>>word - S<<}!~~}{>>S<<} b");
}

TEST(CriticCommands, EachCommandIsOneUndoStep)
{
    for (void (*command)(Vexlo *) : {vx_critic_comment, vx_critic_highlight}) {
        Context ctx = make_context("x y", tracking | SMART_RECORD_HISTORY);
        vx_set_selected_range(ctx.get(), 2, 1);
        command(ctx.get());
        EXPECT_NE(text_of(ctx.get()), "x y");
        ASSERT_TRUE(vx_undo(ctx.get()));
        EXPECT_EQ(text_of(ctx.get()), "x y");
        EXPECT_EQ(ctx->critic_tree->child, nullptr);
    }
}

} // namespace
