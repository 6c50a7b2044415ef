/*
 * Tests the editor's case commands (title, sentence, lower and upper case) as they act on the
 * selections of a Vexlo context. Each test opens a context over a text with chosen selections and
 * options, runs one command, then checks the text, the selection list and the last selected or
 * edited ranges. The fixture holds one context at a time: open creates it and TearDown frees it.
 * The table-driven tests free the context and reset the pointer to null after each row, so the
 * next open starts fresh. Options switch multi-selection and tracked changes on, and a gate on the
 * pipeline can refuse edits.
 */
#include "editing/case_conversion.h"
#include "editing/vx_context.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "markup/critic.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using span = std::pair<uint64_t, uint64_t>;

// Turns a range into a (location, length) pair so EXPECT_EQ can compare and print it.
span pair(range r) { return {r.location, r.length}; }

// Both fields VX_NONE: what the last ranges read when a command records nothing.
const span none{VX_NONE, VX_NONE};

class CaseCommands : public ::testing::Test {
protected:
  void TearDown() override { vx_free(ctx, 1); }

  void open(const char *text, std::vector<range> selections,
            uint64_t options = SMART_MULTI_SELECTION) {
    ctx = vx_new(text, VX_NONE, options);
    ASSERT_NE(ctx, nullptr);
    vx_set_selected_ranges(ctx, selections.data(), selections.size());
  }

  std::string text() const { return vx_text(ctx)->text; }

  // Reads the context's selection list directly, in its stored order.
  std::vector<span> selections() const {
    std::vector<span> out;
    for (uint64_t i = 0; i < ctx->selections->count; i++)
      out.push_back(pair(ctx->selections->ranges[i]));
    return out;
  }

  Vexlo *ctx = nullptr;
};

// The selection ends after "the", but " store" follows it, so "the" is not the title's last word
// and stays lower case; the caret lands at 11, the selection's end.
TEST_F(CaseCommands, TitleCaseSeesTheTextAfterTheSelection) {
  open("come to the store", {{0, 11}});
  vx_title_case(ctx);
  EXPECT_EQ(text(), "Come to the store");
  EXPECT_EQ(pair(vx_last_selected_range(ctx)), span(11, 0));
  EXPECT_EQ(selections(), (std::vector<span>{{11, 0}}));
}

TEST_F(CaseCommands, TitleCaseReadsADecomposedAccentAsPartOfTheWord) {
  open("une cre\u0300me", {{4, 7}});
  vx_title_case(ctx);
  EXPECT_EQ(text(), "une Cre\u0300me");
}

TEST_F(CaseCommands, SentenceCase) {
  open("THE LORD. OF THE RINGS", {{0, 22}});
  vx_sentence_case(ctx);
  EXPECT_EQ(text(), "The lord. Of the rings");
}

TEST_F(CaseCommands, LowerAndUpperCaseChangeAsciiLettersOnly) {
  open("\xC3\x89"
       "COLE | \xC3\xA9"
       "cole",
       {{0, 6}, {9, 6}});
  vx_lower_case(ctx);
  EXPECT_EQ(text(), "\xC3\x89"
                    "cole | \xC3\xA9"
                    "cole");
  vx_set_selected_ranges(ctx, std::vector<range>{{9, 6}}.data(), 1);
  vx_upper_case(ctx);
  EXPECT_EQ(text(), "\xC3\x89"
                    "cole | \xC3\xA9"
                    "COLE");
}

// Each selection collapses to a caret at its end: 0+2=2 and 5+6=11, since the converted words keep
// their byte lengths.
TEST_F(CaseCommands, TwoSelectionsEndAsCaretsWithTheLaterShifted) {
  open("ab x the cd", {{0, 2}, {5, 6}});
  vx_title_case(ctx);
  EXPECT_EQ(text(), "Ab x The Cd");
  EXPECT_EQ(selections(), (std::vector<span>{{2, 0}, {11, 0}}));
  EXPECT_EQ(vx_last_edit_range_before(ctx).location, 0u);
}

// Worked row: "  ab  x  cd  " over {0, 13} ends with the caret at 11, just after "cd", and the
// outer blanks are kept; a selection of blanks only, {1, 4}, is left as it was.
TEST_F(CaseCommands, BlanksAtTheSelectionsEdgesStay) {
  // The conversion trims them; the text must not lose them.
  struct Case {
    const char *text;
    range selection;
    const char *expected;
    span caret;
  } cases[] = {
      {"the lord of the rings next", {0, 22}, "The Lord of the Rings next", {21, 0}},
      {"one two three", {3, 4}, "one Two three", {7, 0}},
      {"  ab  x  cd  ", {0, 13}, "  Ab  X  Cd  ", {11, 0}},
      {"a \t  b", {1, 4}, "a \t  b", {1, 4}},
  };
  for (const Case &c : cases) {
    open(c.text, {c.selection});
    vx_title_case(ctx);
    EXPECT_EQ(text(), c.expected) << c.text;
    EXPECT_EQ(selections(), (std::vector<span>{c.caret})) << c.text;
    vx_free(ctx, 1);
    ctx = nullptr;
  }
}

TEST_F(CaseCommands, ALeadingBlankShapesTheFirstToken) {
  // A space before a slash or backslash starts a path, kept as written; a
  // space, a quote and a space open a title, whose next word is a first word.
  struct Case {
    const char *text;
    range selection;
    void (*command)(Vexlo *);
    const char *expected;
  } cases[] = {
      {"see /usr/local/bin", {3, 15}, vx_title_case, "see /usr/local/bin"},
      {"see /usr/local/bin", {3, 15}, vx_sentence_case, "see /usr/local/bin"},
      {"see \\ab\\cd-e", {3, 9}, vx_title_case, "see \\ab\\cd-e"},
      {"x \" the end", {1, 10}, vx_title_case, "x \" The End"},
      {"x ' the end", {1, 10}, vx_title_case, "x ' The End"},
  };
  for (const Case &c : cases) {
    open(c.text, {c.selection});
    c.command(ctx);
    EXPECT_EQ(text(), c.expected) << c.text;
    vx_free(ctx, 1);
    ctx = nullptr;
  }
}

// The caret lands at 0+5=5, past the space and the newline.
TEST_F(CaseCommands, LowerAndUpperCaseKeepTheWholeSelection) {
  // Nothing is trimmed: the caret ends after the blanks and the line end.
  open("ABC \nx", {{0, 5}});
  vx_lower_case(ctx);
  EXPECT_EQ(text(), "abc \nx");
  EXPECT_EQ(selections(), (std::vector<span>{{5, 0}}));
}

// "{~~hello~>" is 10 bytes and "Hello" is 5 more, so the caret at 15 sits just after the new text,
// before "~~}".
TEST_F(CaseCommands, TrackedChangeLeavesTheCaretWhereTypingGoesOn) {
  open("hello world", {{0, 5}}, SMART_MULTI_SELECTION | SMART_TRACK_CHANGES);
  vx_title_case(ctx);
  const std::string tracked = text();
  ASSERT_EQ(tracked.rfind("{~~hello~>Hello~~}", 0), 0u) << tracked;
  const range caret = vx_last_selected_range(ctx);
  EXPECT_EQ(pair(caret), span(15, 0));
  // Typing there is accepted, unlike inside the struck-out text.
  EXPECT_NE(vx_replace(ctx, caret.location, 0, "!", 1).location, VX_NONE);
}

// A later selection's tracked change, widened over the backslash before it
// to read back, would take in the end of the selection before, whose own
// change was then lost: it goes in untracked instead, and both land.
TEST_F(CaseCommands, TrackedWideningTakesNoBytesOfTheSelectionBefore) {
  // The selections "ab\" and "cd" touch at byte 3; accepting every change must give "AB\CD", so
  // neither selection's change is lost.
  open("ab\\cd", {{0, 3}, {3, 2}}, SMART_MULTI_SELECTION | SMART_TRACK_CHANGES);
  vx_upper_case(ctx);
  DString *accepted = d_string_new(text().c_str());
  cvl_critic_accept_all(accepted);
  EXPECT_STREQ(accepted->text, "AB\\CD") << text();
  d_string_free(accepted, true);
}

TEST_F(CaseCommands, WithoutMultiSelectionOnlyClearsTheLastRanges) {
  open("the end", {{0, 7}}, 0);
  vx_title_case(ctx);
  EXPECT_EQ(text(), "the end");
  EXPECT_EQ(pair(vx_last_selected_range(ctx)), none);
  EXPECT_EQ(pair(vx_last_edit_range_after(ctx)), none);
}

// Matches the edit gate's signature and rejects every replacement.
bool refuse(Vexlo *, uint64_t, uint64_t, const char *, uint64_t) {
  return false;
}

// With every replacement refused, the text, the selection and the dirty flag all stay as they
// were.
TEST_F(CaseCommands, RefusedReplacementKeepsTheSelection) {
  open("the end", {{0, 7}}, SMART_MULTI_SELECTION | SMART_TRACK_CHANGES);
  ctx->pipeline.edit_gate = refuse;
  vx_upper_case(ctx);
  EXPECT_EQ(text(), "the end");
  EXPECT_EQ(selections(), (std::vector<span>{{0, 7}}));
  EXPECT_FALSE(vx_is_dirty(ctx));
}

// Commands given a null context return without acting; an empty selection list leaves the text
// unchanged.
TEST_F(CaseCommands, NullContextAndEmptyList) {
  vx_title_case(nullptr);
  vx_lower_case(nullptr);
  open("abc", {});
  vx_upper_case(ctx);
  EXPECT_EQ(text(), "abc");
}

} // namespace
