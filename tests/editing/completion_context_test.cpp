/*
 * Tests completion through a Vexlo context, drawing on three sources: words harvested from the
 * document text (SMART_INTERNAL_COMPLETE), words added from outside (SMART_EXTERNAL_COMPLETE), and
 * custom words. Each test opens its context with the fixture's open, asks for fuzzy or prefix
 * lists as LF-separated strings read through take, and leaves freeing to TearDown. Edits, undo and
 * redo must make harvested words stale, even when they happen while the option is off.
 */
#include "editing/completion.h"
#include "editing/vx_context.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "tests/taken_string.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using test_support::take;

constexpr uint64_t both = SMART_INTERNAL_COMPLETE | SMART_EXTERNAL_COMPLETE;

class CompletionContext : public ::testing::Test {
protected:
  // Runs after every test, so no test frees its own context.
  void TearDown() override { vx_free(ctx, 1); }
  void open(const char *text, uint64_t options) {
    ctx = vx_new(text, VX_NONE, options);
    ASSERT_NE(ctx, nullptr);
  }
  Vexlo *ctx = nullptr;
};

TEST_F(CompletionContext, FuzzyAndPrefixFromBothDictionaries) {
  open("alpha albatross al beta", both);
  vx_add_completion_word_list(ctx, "alpine\nbeta2\nAlps");
  // The order follows the scores in completion_test's table: Alps 16, alpha 15, alpine 14,
  // albatross 11. The typed "al", though present in the text, is not offered.
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "al", false)),
            "Alps\nalpha\nalpine\nalbatross");
  // Prefix matching here is case-sensitive, so "Alps" drops out.
  EXPECT_EQ(take(vx_prefix_completions(ctx, "al")), "albatross\nalpha\nalpine");

  vx_disable_options(ctx, SMART_EXTERNAL_COMPLETE);
  EXPECT_EQ(take(vx_prefix_completions(ctx, "al")), "albatross\nalpha\n");
  vx_disable_options(ctx, SMART_INTERNAL_COMPLETE);
  // With neither dictionary switched on, the tests expect the "(null)" reading rather than an
  // empty list.
  EXPECT_EQ(take(vx_prefix_completions(ctx, "al")), "(null)");
}

TEST_F(CompletionContext, TypedWordDoesNotCompleteToItselfAfterAnEdit) {
  open("hello hel", SMART_INTERNAL_COMPLETE);
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "hel", false)), "hello");
  vx_replace(ctx, 9, 0, "p", 1); // now "hello help"
  // "help" is the word being typed, so it is not offered, and "hello" fails at the "p".
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "help", false)), "");
  // Typed with other capitals the word stays; capitals re-case the list.
  vx_replace(ctx, 10, 0, " ", 1);
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "HEL", false)), "HELP\nHELLO");
}

TEST_F(CompletionContext, WholeTypedWordLeavesAnEmptyPrefixList) {
  // The typed word's last node stays for the neighbour beside it (cart), so
  // its path lists no word: an empty list, with no LF after it.
  open("cars cart", SMART_INTERNAL_COMPLETE);
  EXPECT_EQ(take(vx_prefix_completions(ctx, "cars")), "");
}

TEST_F(CompletionContext, UndoAndRedoMakeTheTextsWordsStale) {
  open("", SMART_INTERNAL_COMPLETE | SMART_RECORD_HISTORY);
  vx_replace(ctx, 0, 0, "zebra yak", VX_NONE);
  // Only the harvested "zebra" starts with "z"; "yak" is harvested too but does not match.
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "zebra\n");
  ASSERT_TRUE(vx_undo(ctx));
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "(null)");
  ASSERT_TRUE(vx_redo(ctx));
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "zebra\n");
}

// Words harvested before the option was switched off must not outlive
// edits made while it was off.
TEST_F(CompletionContext, EditsWhileSwitchedOffStillMakeTheWordsStale) {
  open("zebra", SMART_INTERNAL_COMPLETE | SMART_RECORD_HISTORY);
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "zebra\n");
  vx_disable_options(ctx, SMART_INTERNAL_COMPLETE);
  // The expectations below show that "zebra" is gone from the text after this call.
  vx_replace(ctx, 0, VX_NONE, "yak", VX_NONE);
  vx_enable_options(ctx, SMART_INTERNAL_COMPLETE);
  EXPECT_EQ(take(vx_prefix_completions(ctx, "y")), "yak\n");
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "(null)");

  vx_disable_options(ctx, SMART_INTERNAL_COMPLETE);
  ASSERT_TRUE(vx_undo(ctx));
  vx_enable_options(ctx, SMART_INTERNAL_COMPLETE);
  // Undoing while the option is off still makes the harvested words stale, so "zebra" comes back
  // once the option is on again.
  EXPECT_EQ(take(vx_prefix_completions(ctx, "z")), "zebra\n");
}

TEST_F(CompletionContext, RankedCandidatesTakeTheTypedCapitals) {
  open("", SMART_EXTERNAL_COMPLETE);
  vx_add_completion_word(ctx, "apple");
  vx_add_completion_word(ctx, "mApple");
  // The typed word's case class re-cases every candidate: "App" capitalizes, "APP" upper-cases,
  // and the mixed "aPp" leaves candidates as stored.
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "App", false)), "Apple\nMapple");
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "APP", false)), "APPLE\nMAPPLE");
  EXPECT_EQ(take(vx_fuzzy_completions(ctx, "aPp", false)), "apple\nmApple");
}

TEST_F(CompletionContext, ExternalWordsAreReplacedAndErased) {
  open("", SMART_EXTERNAL_COMPLETE);
  // Punctuation ends a word, so "two," is stored as "two".
  vx_add_completion_words_from_text(ctx, "one two, three");
  EXPECT_EQ(take(vx_prefix_completions(ctx, "t")), "three\ntwo");
  vx_replace_completion_words_from_text(ctx, "tea");
  EXPECT_EQ(take(vx_prefix_completions(ctx, "t")), "tea");
  // A word list keeps each line whole, spaces included; the final LF adds no entry.
  vx_replace_completion_word_list(ctx, "tomato soup\n");
  EXPECT_EQ(take(vx_prefix_completions(ctx, "t")), "tomato soup");
  vx_erase_completion_words(ctx);
  EXPECT_EQ(take(vx_prefix_completions(ctx, "t")), "(null)");
}

TEST_F(CompletionContext, CustomCompletions) {
  // Options 0: custom completions need neither smart option.
  open("", 0);
  vx_add_custom_completion_word(ctx, "Project Notes");
  vx_add_custom_completion_word(ctx, "pn");
  EXPECT_EQ(take(vx_fuzzy_custom_completions(ctx, "pn", false)),
            "pn\nProject Notes");
  vx_erase_custom_completions(ctx);
  // Once erased, the custom list comes back empty rather than "(null)".
  EXPECT_EQ(take(vx_fuzzy_custom_completions(ctx, "pn", true)), "");
}

TEST_F(CompletionContext, NullArguments) {
  // A null context or argument makes queries return null and adds return without effect.
  EXPECT_EQ(vx_fuzzy_completions(nullptr, "a", false), nullptr);
  EXPECT_EQ(vx_prefix_completions(nullptr, "a"), nullptr);
  vx_add_completion_word(nullptr, "a");
  open("", both);
  EXPECT_EQ(vx_fuzzy_completions(ctx, nullptr, false), nullptr);
  vx_add_completion_word(ctx, nullptr);
  vx_add_completion_word_list(ctx, nullptr);
}

} // namespace
