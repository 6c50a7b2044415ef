// Commands over spans nested far deeper than the call stack could follow by
// recursion: brackets, emphasis and changes nest as deep as the text does.
// The commands must act there as they do at a shallow depth.
#include <gtest/gtest.h>

#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_critic.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_selection_growth.h"
#include "range_command_case.hpp"
#include "vx_test_support.hpp"

namespace
{

constexpr size_t kDeep = 300000;

std::string repeated(const std::string &piece, size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++)
        out += piece;
    return out;
}

std::string nested(const std::string &open, const std::string &inner, const std::string &close,
                   size_t depth = kDeep)
{
    return repeated(open, depth) + inner + repeated(close, depth);
}

const std::string deep_brackets = nested("[", "x", "]");

const RangeCommandCase deep_cases[] = {
    {"a list renumbered past an item of deep brackets",
     vx_cleanup_lists,
     0,
     "3. " + deep_brackets + "\n3. b\n",
     {0, 0},
     "1. " + deep_brackets + "\n2. b\n",
     {0, 0}},
    {"a list toggled past an item of deep brackets",
     vx_toggle_list_type,
     0,
     "* " + deep_brackets + "\n* b\n",
     {0, 0},
     "1. " + deep_brackets + "\n2. b\n",
     {0, 0}},
    {"paragraphs reflowed past a header of deep brackets",
     vx_cleanup_paragraphs,
     0,
     "# " + deep_brackets + "\n\none\ntwo\n",
     {0, deep_brackets.size() + 12},
     "# " + deep_brackets + "\n\none two\n",
     {0, deep_brackets.size() + 12}},
};

INSTANTIATE_TEST_SUITE_P(DeepSpans, RangeCommand, testing::ValuesIn(deep_cases));

TEST(DeepSpans, StrongAroundDeepBrackets)
{
    Context ctx = make_context(deep_brackets, SMART_MULTI_SELECTION);
    vx_set_selected_range(ctx.get(), 0, deep_brackets.size());
    vx_add_strong(ctx.get());
    EXPECT_EQ(text_of(ctx.get()), "**" + deep_brackets + "**");
    EXPECT_EQ(vx_last_selected_range(ctx.get()), vx_range_make(2, deep_brackets.size()));
}

// Emphasis over emphasis nested inside it removes every nested pair.
TEST(DeepSpans, EmphasisOverDeepEmphasis)
{
    for (size_t depth : {size_t{3}, kDeep}) {
        const std::string text = "b " + nested("*a ", "x", " a*", depth);
        Context ctx = make_context(text, SMART_MULTI_SELECTION);
        vx_set_selected_range(ctx.get(), 0, text.size());
        vx_add_emphasis(ctx.get());
        const std::string bare = "b " + repeated("a ", depth) + "x" + repeated(" a", depth);
        EXPECT_EQ(text_of(ctx.get()), "*" + bare + "*") << depth;
    }
}

// The innermost block or span around the caret bounds the sentence; at any
// depth it is the same span, moved by the openers before it.
TEST(DeepSpans, SentenceInsideDeepBrackets)
{
    const size_t shallow = 3;
    const std::string sentence = "one. two x three. four";
    auto sentence_at = [&](size_t depth) {
        const std::string text = nested("[", sentence, "]", depth) + "\n";
        Context ctx = make_context(text);
        return vx_sentence_range(ctx.get(), depth + sentence.find('x'), 0);
    };
    range near = sentence_at(shallow);
    ASSERT_NE(near, no_range);
    EXPECT_EQ(sentence_at(kDeep), vx_range_make(near.location + kDeep - shallow, near.length));
}

// The change under a caret inside changes nested deep is the innermost one.
TEST(DeepSpans, ChangeInsideDeepAdditions)
{
    for (size_t depth : {size_t{3}, kDeep}) {
        const std::string text = nested("{++", "x", "++}", depth);
        Context ctx = make_context(text);
        const uint64_t caret = 3 * depth;
        EXPECT_EQ(vx_critic_change_range(ctx.get(), caret, 0), vx_range_make(caret - 3, 7))
            << depth;
        EXPECT_EQ(vx_critic_change_range(ctx.get(), 0, text.size()), vx_range_make(0, text.size()))
            << depth;
    }
}

} // namespace
