// The highlight tree: which blocks an edit touches and which range of whole
// blocks the host must highlight again, on hand-built chains and on the
// engine's own parses.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "editing/vx_highlight.h"
#include "editing/vx_replace.h"
#include "editing/vx_utf16.h"
#include "markup/engine.h"
#include "markup/token.h"
#include "markup/token_types.h"
#include "vx_test_support.hpp"

namespace
{
using namespace std::string_literals;

const range whole = {0, VX_NONE};

struct block {
    uint16_t type;
    size_t start;
    size_t length;
};

token *chain_of(std::initializer_list<block> blocks)
{
    token *head = nullptr;
    for (const block &b : blocks) {
        token *t = token_create(b.type, b.start, b.length);
        if (head)
            token_chain_append(head, t);
        else
            head = t;
    }
    return head;
}

token *nth(token *head, int n)
{
    while (n-- > 0 && head)
        head = head->next;
    return head;
}

// "one\n" "\n" "two two\n" "\n" "three\n": three paragraphs between blank lines.
const std::string three_paragraphs = "one\n\ntwo two\n\nthree\n";

token *three_paragraph_chain()
{
    return chain_of({{TOKEN_BLOCK_PARA, 0, 4},
                     {TOKEN_BLOCK_BLANK_LINES, 4, 1},
                     {TOKEN_BLOCK_PARA, 5, 8},
                     {TOKEN_BLOCK_BLANK_LINES, 13, 1},
                     {TOKEN_BLOCK_PARA, 14, 6}});
}

Context with_chain(const std::string &text, token *chain, uint64_t offset = 0)
{
    Context ctx = make_context(text);
    vx_set_highlight_tree(ctx.get(), chain, offset);
    return ctx;
}

TEST(HighlightTree, StateAndOwnership)
{
    Context ctx = make_context("abc");
    EXPECT_FALSE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_tree, nullptr);
    EXPECT_TRUE(vx_options_enabled(ctx.get(), SMART_DISPLAY_COPY));

    token *first = three_paragraph_chain();
    vx_set_highlight_tree(ctx.get(), first, 7);
    EXPECT_TRUE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_cursor, first);
    EXPECT_EQ(ctx->highlight_offset, 7u);
    // Handing the same chain back keeps it; a new one replaces (and frees) it.
    vx_set_highlight_tree(ctx.get(), first, 7);
    vx_set_highlight_tree(ctx.get(), three_paragraph_chain(), 3);

    token *taken = vx_take_highlight_tree(ctx.get());
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_tree, nullptr);
    EXPECT_EQ(ctx->highlight_cursor, nullptr);
    EXPECT_EQ(ctx->highlight_offset, 3u);
    token_chain_destroy(taken);

    // The context frees a chain it still holds.
    vx_set_highlight_tree(ctx.get(), three_paragraph_chain(), 0);

    vx_set_cvl_extensions(ctx.get(), EXT_NOTES | EXT_CRITIC);
    vx_set_cvl_language(ctx.get(), 3);
    EXPECT_EQ(ctx->cvl_extensions, static_cast<uint64_t>(EXT_NOTES | EXT_CRITIC));
    EXPECT_EQ(ctx->cvl_language, 3);

    // NULL contexts are ignored.
    vx_set_highlight_tree(nullptr, nullptr, 0);
    vx_set_cvl_extensions(nullptr, 1);
    vx_set_cvl_language(nullptr, 1);
    vx_reparse(nullptr, true);
    vx_highlight_free(nullptr);
    EXPECT_EQ(vx_take_highlight_tree(nullptr), nullptr);
    EXPECT_EQ(vx_highlight_range_for_edit(nullptr, 0, 0, 1), whole);
    EXPECT_FALSE(vx_display_range_has_fence(nullptr, 0, 10));
}

TEST(HighlightTree, BlocksForRange)
{
    Context ctx = with_chain(three_paragraphs, three_paragraph_chain());
    token *head = ctx->highlight_tree;
    struct {
        uint64_t location, length;
        int first, last; // indexes into the chain, -1 for none
    } const cases[] = {
        {6, 0, 2, 2},   // inside a paragraph
        {6, 2, 2, 2},   // a range inside it
        {13, 0, 2, 3},  // at its end: the next block too
        {6, 7, 2, 3},   // reaching its end
        {6, 8, 2, 4},   // past its end: the block after the one reached
        {6, 9, 2, 4},   // reaching the final block: that block
        {6, 14, 2, 4},  // to the end of the chain: the last block
        {6, 15, 2, -1}, // past the chain
        {21, 0, -1, -1},
    };
    for (const auto &c : cases) {
        token *first = nullptr;
        token *last = nullptr;
        ctx->highlight_cursor = head;
        vx_highlight_blocks_for_range(ctx.get(), c.location, c.length, &first, &last);
        EXPECT_EQ(first, c.first < 0 ? nullptr : nth(head, c.first))
            << c.location << "+" << c.length;
        EXPECT_EQ(last, c.last < 0 ? nullptr : nth(head, c.last)) << c.location << "+" << c.length;
    }

    // From a cursor further on, the search walks back.
    token *first = nullptr;
    token *last = nullptr;
    ctx->highlight_cursor = nth(head, 4);
    vx_highlight_blocks_for_range(ctx.get(), 1, 0, &first, &last);
    EXPECT_EQ(first, head);
    ctx->highlight_cursor = nth(head, 4);
    vx_highlight_blocks_for_range(ctx.get(), 16, 0, &first, &last);
    EXPECT_EQ(first, nth(head, 4));

    // Without a cursor the search starts at the head, only while valid.
    ctx->highlight_cursor = nullptr;
    vx_highlight_blocks_for_range(ctx.get(), 6, 0, &first, &last);
    EXPECT_EQ(first, nth(head, 2));
    ctx->highlight_valid = 0;
    vx_highlight_blocks_for_range(ctx.get(), 6, 0, &first, &last);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);
    vx_highlight_blocks_for_range(ctx.get(), 6, 0, nullptr, &last); // no crash
}

TEST(HighlightTree, RangeForEditOnHandBuiltChains)
{
    // Edits as the host reports them after the replace: old location and
    // length, new length. The search starts from the cursor block.
    struct {
        const char *what;
        int cursor;
        uint64_t location, old_length, new_length;
        range expected;
    } const cases[] = {
        {"typing inside the middle paragraph", 0, 7, 0, 1, {5, 9}},
        {"a replacement inside it", 2, 6, 3, 1, {5, 6}},
        {"typing at the end of the first paragraph", 0, 4, 0, 1, {0, 14}},
        {"typing at the end of the middle one", 0, 13, 0, 1, {5, 16}},
        {"deleting the middle paragraph but its line end", 2, 5, 7, 0, {0, 13}},
        {"the same, found from the blank line before it", 0, 5, 7, 0, {0, 13}},
        {"deleting the first paragraph but its line end", 0, 0, 3, 0, whole},
        {"deleting the last paragraph but its line end", 4, 14, 5, 0, whole},
        {"typing past the cached blocks", 0, 30, 0, 1, whole},
    };
    for (const auto &c : cases) {
        Context ctx = with_chain(three_paragraphs, three_paragraph_chain());
        ctx->highlight_cursor = nth(ctx->highlight_tree, c.cursor);
        EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), c.location, c.old_length, c.new_length),
                  c.expected)
            << c.what;
    }
}

TEST(HighlightTree, RangeMovesTheCursor)
{
    Context ctx = with_chain(three_paragraphs, three_paragraph_chain());
    token *head = ctx->highlight_tree;
    EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 15, 0, 1), vx_range_make(14, 7));
    EXPECT_EQ(ctx->highlight_cursor, nth(head, 4));
    // A blank first block gives way to the block before it.
    EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 4, 1, 1), vx_range_make(0, 13));
    EXPECT_EQ(ctx->highlight_cursor, head);
}

TEST(HighlightTree, NoAnswerFromTheCache)
{
    Context none = make_context(three_paragraphs);
    EXPECT_EQ(vx_highlight_range_for_edit(none.get(), 6, 0, 1), whole);

    // The chain covers only the range the host parsed last.
    Context later = with_chain(three_paragraphs,
                               chain_of({{TOKEN_BLOCK_PARA, 5, 8},
                                         {TOKEN_BLOCK_BLANK_LINES, 13, 1},
                                         {TOKEN_BLOCK_PARA, 14, 6}}),
                               5);
    EXPECT_EQ(vx_highlight_range_for_edit(later.get(), 2, 0, 1), whole);
    EXPECT_EQ(vx_highlight_range_for_edit(later.get(), 7, 0, 1), vx_range_make(5, 9));

    // An edit that reaches the end of the chain's final block needs the
    // block after it, which a chain that stops short of the text lacks.
    Context short_chain = with_chain(three_paragraphs, chain_of({{TOKEN_BLOCK_PARA, 0, 4},
                                                                 {TOKEN_BLOCK_BLANK_LINES, 4, 1},
                                                                 {TOKEN_BLOCK_PARA, 5, 8}}));
    EXPECT_EQ(vx_highlight_range_for_edit(short_chain.get(), 13, 0, 1), whole);
    EXPECT_EQ(vx_highlight_range_for_edit(short_chain.get(), 10, 3, 0), whole);
    EXPECT_EQ(vx_highlight_range_for_edit(short_chain.get(), 7, 0, 1), vx_range_make(5, 9));

    // Blank lines at the end of the chain that do not end the text.
    Context open_end = with_chain(
        "one\n\n\ntwo\n", chain_of({{TOKEN_BLOCK_PARA, 0, 4}, {TOKEN_BLOCK_BLANK_LINES, 4, 2}}));
    EXPECT_EQ(vx_highlight_range_for_edit(open_end.get(), 4, 0, 1), whole);

    // A chain that starts with blank lines past the text's start lacks the
    // block above them.
    Context blank_first = with_chain(three_paragraphs,
                                     chain_of({{TOKEN_BLOCK_BLANK_LINES, 4, 1},
                                               {TOKEN_BLOCK_PARA, 5, 8},
                                               {TOKEN_BLOCK_BLANK_LINES, 13, 1},
                                               {TOKEN_BLOCK_PARA, 14, 6}}),
                                     4);
    EXPECT_EQ(vx_highlight_range_for_edit(blank_first.get(), 4, 1, 1), whole);

    // A line made indented code at the chain's start past the text's start
    // may join code above it that the chain lacks; code the chain starts
    // with was parsed whole.
    Context made_code = with_chain("    x\n\n    end\n", chain_of({{TOKEN_BLOCK_PARA, 7, 4}}), 7);
    EXPECT_EQ(vx_highlight_range_for_edit(made_code.get(), 7, 0, 4), whole);
    Context typed_in_code =
        with_chain("p\n\n    cxode\n", chain_of({{TOKEN_BLOCK_CODE_INDENTED, 3, 9}}), 3);
    EXPECT_EQ(vx_highlight_range_for_edit(typed_in_code.get(), 8, 0, 1), vx_range_make(3, 10));

    // So may a line made a list item at either end of the chain join a list
    // of its kind beyond it.
    Context item_above = with_chain("- a\n\n- p\n", chain_of({{TOKEN_BLOCK_PARA, 5, 2}}), 5);
    EXPECT_EQ(vx_highlight_range_for_edit(item_above.get(), 5, 0, 2), whole);
    Context item_below = with_chain("- p\n\n- b\n", chain_of({{TOKEN_BLOCK_PARA, 0, 2}}));
    EXPECT_EQ(vx_highlight_range_for_edit(item_below.get(), 0, 0, 2), whole);
}

TEST(HighlightTree, BlankLinesEndingTheText)
{
    // "one\n" then two blank lines that end the text; the host has already
    // typed "X" at the paragraph's end.
    Context ctx = make_context("one\nX\n\n");
    vx_set_highlight_tree(ctx.get(),
                          chain_of({{TOKEN_BLOCK_PARA, 0, 4}, {TOKEN_BLOCK_BLANK_LINES, 4, 2}}), 0);
    EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 4, 0, 1), vx_range_make(0, 7));
}

TEST(HighlightTree, IndentedCodeAfterTheLastBlock)
{
    const std::string text = "para\n\n    code\n";
    for (bool with_blank : {true, false}) {
        token *chain =
            with_blank ? chain_of({{TOKEN_BLOCK_PARA, 0, 5},
                                   {TOKEN_BLOCK_BLANK_LINES, 5, 1},
                                   {TOKEN_BLOCK_CODE_INDENTED, 6, 9}})
                       : chain_of({{TOKEN_BLOCK_PARA, 0, 6}, {TOKEN_BLOCK_CODE_INDENTED, 6, 9}});
        Context ctx = with_chain(text, chain);
        EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 2, 0, 1), vx_range_make(0, 16))
            << with_blank;
    }
}

TEST(HighlightTree, ListEndingInBlankLines)
{
    // "- a\n" "- b\n\n\n" "para\n": the last item ends in a run of blank lines,
    // whose line ends are left to the blocks that follow.
    const std::string text = "- a\n- b\n\n\npara\n";
    token *list = token_create(TOKEN_BLOCK_LIST_BULLETED, 0, 10);
    token *first_item = token_create(TOKEN_BLOCK_LIST_ITEM_TIGHT, 0, 4);
    token *last_item = token_create(TOKEN_BLOCK_LIST_ITEM, 4, 6);
    token *para = token_create(TOKEN_BLOCK_PARA, 4, 4);
    token *blank = token_create(TOKEN_BLOCK_BLANK_LINES, 8, 2);
    token_add_child(blank, token_create(TOKEN_MARK_LINE_END, 8, 1));
    token_add_child(blank, token_create(TOKEN_MARK_LINE_END, 9, 1));
    token_add_child(last_item, para);
    token_add_child(last_item, blank);
    token_add_child(list, first_item);
    token_add_child(list, last_item);
    token_chain_append(list, token_create(TOKEN_BLOCK_PARA, 10, 5));

    Context ctx = with_chain(text, list);
    EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 1, 0, 1), vx_range_make(0, 9));

    // Any other token in the blank lines starts the run again.
    token_add_child(blank, token_create(TOKEN_TEXT, 10, 0));
    ctx->highlight_cursor = list;
    EXPECT_EQ(vx_highlight_range_for_edit(ctx.get(), 1, 0, 1), vx_range_make(0, 11));
}

TEST(HighlightTree, CodeFences)
{
    Context ctx = make_context("a ``` b\n\n```x");
    EXPECT_TRUE(vx_display_range_has_fence(ctx.get(), 0, 3));
    EXPECT_TRUE(vx_display_range_has_fence(ctx.get(), 0, 5));
    EXPECT_FALSE(vx_display_range_has_fence(ctx.get(), 2, 2));  // 2 or less: never scanned
    EXPECT_FALSE(vx_display_range_has_fence(ctx.get(), 3, 4));  // starts before the range
    EXPECT_TRUE(vx_display_range_has_fence(ctx.get(), 7, 3));   // may reach past its end
    EXPECT_FALSE(vx_display_range_has_fence(ctx.get(), 11, 5)); // would run past the text
    EXPECT_FALSE(vx_display_range_has_fence(ctx.get(), 40, 5));
    EXPECT_TRUE(vx_display_range_has_fence(ctx.get(), 3, VX_NONE)); // to the end

    Context fenced = with_chain("one ``` x\n\ntwo\n", chain_of({{TOKEN_BLOCK_PARA, 0, 10},
                                                                {TOKEN_BLOCK_BLANK_LINES, 10, 1},
                                                                {TOKEN_BLOCK_PARA, 11, 4}}));
    EXPECT_EQ(vx_highlight_range_for_edit(fenced.get(), 2, 0, 1), whole);
    EXPECT_EQ(vx_highlight_range_for_edit(fenced.get(), 12, 0, 1), vx_range_make(11, 5));
}

// The host's side of one keystroke: replace, ask for the range, take the old
// chain, parse the range of the display copy and hand its blocks back.
class HostHighlighter
{
  public:
    explicit HostHighlighter(const std::string &text) : ctx_(make_context(text))
    {
        vx_reparse(ctx_.get(), true);
    }

    // location and length in UTF-16 units, as the host counts them.
    range type(uint64_t location, uint64_t length, const std::string &text)
    {
        range bytes;
        vx_byte_range_from_char_range(ctx_.get(), location, length, &bytes);
        vx_replace(ctx_.get(), bytes.location, bytes.length, text.c_str(), text.size());
        range answer = vx_highlight_range_for_edit(ctx_.get(), location, length,
                                                   vx_utf16_length(text.c_str(), text.size()));
        token_chain_destroy(vx_take_highlight_tree(ctx_.get()));
        DString *display = vx_display_text(ctx_.get());
        uint64_t start = answer.location;
        uint64_t count = answer.length == VX_NONE ? display->length : answer.length;
        cvl_engine *engine = cvl_engine_from_dstring(display, 0);
        token *root = cvl_engine_parse_range(engine, start, count);
        token *blocks = root->child;
        root->child = nullptr;
        token_destroy(root);
        cvl_engine_destroy(engine, false);
        vx_set_highlight_tree(ctx_.get(), blocks, start);
        return answer;
    }

    Vexlo *get() { return ctx_.get(); }

  private:
    Context ctx_;
};

TEST(HighlightTree, TypingInAThreeParagraphNote)
{
    HostHighlighter host("First paragraph.\n\nSecond one here.\n\nThird and last.\n");
    // Each keystroke in the middle paragraph re-highlights that paragraph alone.
    EXPECT_EQ(host.type(24, 0, "x"), vx_range_make(18, 18));
    EXPECT_EQ(host.type(25, 0, "y"), vx_range_make(18, 19));
    EXPECT_EQ(host.type(25, 1, ""), vx_range_make(18, 18));
    EXPECT_EQ(text_of(host.get()), "First paragraph.\n\nSecondx one here.\n\nThird and last.\n");
}

TEST(HighlightTree, RealParsesAtBlockEdgesAndDeletions)
{
    const std::string text = "One.\n\nTwo two.\n\nThree.\n";
    {
        // At a block's end: the blank line after it and the paragraph beyond.
        HostHighlighter host(text);
        EXPECT_EQ(host.type(5, 0, "x"), vx_range_make(0, 16));
    }
    {
        // A paragraph deleted but for its line end: both neighbours come in.
        HostHighlighter host(text);
        EXPECT_EQ(host.type(6, 8, ""), vx_range_make(0, 15));
    }
    {
        // The same for the first paragraph: everything.
        HostHighlighter host(text);
        EXPECT_EQ(host.type(0, 4, ""), whole);
    }
    {
        // Typing at the very end of the text takes in the empty end block.
        HostHighlighter host(text);
        EXPECT_EQ(host.type(23, 0, "x"), vx_range_make(16, 8));
    }
    {
        // An edit near a fence: everything.
        const std::string fenced = "One.\n\n```\ncode\n```\n\nTwo.\n";
        EXPECT_EQ(HostHighlighter(fenced).type(0, 0, "x"), vx_range_make(0, 6));
        EXPECT_EQ(HostHighlighter(fenced).type(12, 0, "x"), whole);
    }
    {
        // Typing in an empty list item: the line end of the marker's line is
        // not one of the blank lines that end the list.
        HostHighlighter host("1. \n\nnext\n");
        EXPECT_EQ(host.type(3, 0, "x"), vx_range_make(0, 5));
    }
    {
        // Text typed into the blank lines that end a list: the line ends of
        // the lines it reached stay in the answer.
        EXPECT_EQ(HostHighlighter("- a\n\n").type(4, 0, "b"), vx_range_make(0, 6));
        EXPECT_EQ(HostHighlighter("- a\n\n\n").type(4, 1, "b"), vx_range_make(0, 6));
    }
    {
        // A setext header's block ends before its underline: the answer
        // takes the underline in, and an edit in it changes the header.
        EXPECT_EQ(HostHighlighter("Title\n===\n\npara\n").type(2, 0, "x"), vx_range_make(0, 11));
        EXPECT_EQ(HostHighlighter("Title\n===\npara\n").type(8, 1, ""), vx_range_make(0, 14));
        // The underline's line ends at a lone CR or at CR LF, not at the
        // next LF (which here lies in a table whose head row would be cut).
        EXPECT_EQ(HostHighlighter("A\r===\r\r| a | b |\n|---|---|\n").type(1, 0, "x"),
                  vx_range_make(0, 7));
        EXPECT_EQ(HostHighlighter("A\r\n===\r\n\r\nB\n===\n").type(1, 0, "x"), vx_range_make(0, 9));
        // So does a block quote that ends in a setext header, nested or not.
        EXPECT_EQ(HostHighlighter("> Title\n> ---\n\npara\n").type(4, 0, "x"),
                  vx_range_make(0, 15));
        EXPECT_EQ(HostHighlighter("> > Title\n> > ---\n\npara\n").type(5, 0, "x"),
                  vx_range_make(0, 19));
        EXPECT_EQ(HostHighlighter("intro\n\n> Title\n> ===\n").type(10, 1, ""),
                  vx_range_make(7, 13));
        EXPECT_EQ(HostHighlighter("> Title\r\n> ---\r\n\r\npara\r\n").type(4, 0, "x"),
                  vx_range_make(0, 17));
    }
    {
        // Code after a backslash line: the engine's blank lines set it apart,
        // and the next edit, above the re-parsed code, needs the whole text.
        HostHighlighter host("> quote\n\\\n    code\n");
        EXPECT_EQ(host.type(14, 0, "x"), vx_range_make(10, 10));
        EXPECT_EQ(host.type(9, 1, ""), whole);
    }
    {
        // A paragraph followed by a blank line and indented code.
        HostHighlighter host("para\n\n    code\n\nnext\n");
        EXPECT_EQ(host.type(1, 0, "x"), vx_range_make(0, 16));
    }
    {
        // Positions are display positions: UTF-16 units of the text.
        HostHighlighter host("\xC3\xA9t\xC3\xA9.\n\n\xF0\x9F\x98\x80 two.\n");
        EXPECT_EQ(host.type(12, 0, "x"), vx_range_make(6, 9));
        EXPECT_EQ(text_of(host.get()), "\xC3\xA9t\xC3\xA9.\n\n\xF0\x9F\x98\x80 twox.\n");
    }
}

// A block's type and start; runs of blank lines are left out, as they hold
// nothing to style.
struct placed {
    uint16_t type;
    uint64_t start;
    bool operator==(const placed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const placed &b)
{
    return out << b.type << "@" << b.start;
}

std::vector<placed> placed_blocks(const token *chain)
{
    std::vector<placed> blocks;
    for (const token *t = chain; t; t = t->next)
        if (t->type != TOKEN_BLOCK_BLANK_LINES) blocks.push_back({t->type, t->start});
    return blocks;
}

TEST(HighlightTree, BlocksThatTouchAreReparsedTogether)
{
    // An edit can make a block join the one above it or turn the one below
    // it into something else when no blank line sets them apart. The blocks
    // kept before the answer, those of a parse of the answer alone and those
    // kept after it must be the blocks of a parse of the whole text.
    struct {
        std::string text;
        uint64_t location, old_length;
        const char *inserted;
        range expected;
    } const cases[] = {
        {"# a\n---\n", 0, 2, "", {0, 6}},                // the rule becomes an underline
        {"# Title\n---\nText\n", 0, 1, "", {0, 16}},     // and takes the text after it
        {"p\n\n- a\n---\n", 4, 0, "x", {3, 9}},          // an item becomes a line
        {"p\n\n## Notes\n===\nq\n", 4, 0, "x", {3, 16}}, // and a header too
        {"> a\n---", 0, 2, "", {0, 5}},
        {"- a\n---", 0, 2, "", {0, 5}},
        {"a\n# b\n", 3, 1, "", {0, 5}}, // the header joins the paragraph above
        {"*a\n# b*\n", 4, 1, "", {0, 7}},
        {"a\n- b\n", 3, 1, "", {0, 5}},
        {"a\n<div>\nb\n", 3, 0, "x", {0, 11}},
        {"one\n\ntwo\n# a\n---\n\nthree\n", 11, 0, "x", {5, 13}}, // up to the blank lines
        // A list item takes in the indented code after the touching blocks,
        // and the text touching that code.
        {"# a\nb\n\n    code\n", 0, 1, "-", {0, 16}},
        {"a\n\n    code\npara\n", 0, 0, "- ", {0, 19}},
        // Text typed into the blank lines that close a list, or a line end
        // deleted before them, joins what follows to the list; a blank line
        // left wholly after the edit keeps it apart.
        {"- a\n\nb\n", 4, 0, "x", {0, 8}},
        {"- a\n\nb\n", 3, 1, "", {0, 6}},
        {"1. a\n\nb\n", 5, 0, "x", {0, 9}},
        {"- a\r\n\r\nb\r\n", 5, 0, "x", {0, 11}},
        {"- a\n\n\nb\n", 4, 1, "x", {0, 8}},
        {"- a\n\n\nb\n", 5, 0, "x", {0, 9}}, // the paragraph of "x" takes "b" in
        {"- a\n\n\nb\n", 4, 0, "x", {0, 6}},
        // A blank line holding a tab starts before its line end: the line
        // end deleted before it joins it, and what follows, to the item.
        {"1. b\n\t\nbaabb", 3, 2, "", {0, 10}},
        {"1. b\r\n\t\r\nbaabb", 3, 3, "", {0, 11}},
        {"1. b\r\t\rbaabb", 3, 2, "", {0, 10}},
        // A line holding only a backslash is blank lines to the engine: the
        // code after it is apart from the quote above.
        {"> quote\n\\\n    code\n", 14, 0, "x", {10, 10}},
        // A final block that ends short of an empty list marker ending the
        // text: the marker's line comes in.
        {"</div>\nb\n- ", 0, 1, "", {0, 10}},
        {"<div>\n1. ", 1, 0, "p", {0, 10}},
        // A comment block opened, or a fence's backquotes taken away, runs on
        // over blank lines.
        {"a\n\n\nb\n\nc\n", 3, 0, "<!--", whole},
        {"a\n\n\nb\n\nc\n", 3, 0, "   <!-- ", whole},
        {"```\na\n\n ```x\nb\n", 8, 3, "", whole},
        {"```\na\n\n ```x\nb\n", 9, 1, "", whole},
        // A line that becomes indented code joins the code above it across
        // the blank lines between.
        {"    x\n\nend\n", 7, 0, "    ", {0, 15}},
        {"    x\n\nend\n", 7, 0, "\t", {0, 12}},
        {"p\n\n    x\n\n\nend\nmore\n", 11, 0, "  \t", {3, 20}},
        {"    x\n\nend\n", 7, 3, "\n    y", {0, 14}}, // after a line left blank
        // A line that becomes a list item joins the list of its kind below
        // or above it across the blank lines between, and so does a list
        // whose items change kind.
        {"p\n\n- b\n", 0, 0, "- ", {0, 9}},
        {"p\n\n1. b\n", 0, 0, "1. ", {0, 11}},
        {"1. a\n\n- b\n", 0, 2, "-", {0, 9}},
        {"- a\n\n*p\n", 6, 0, " ", {0, 9}},
        {"1. a\n\n\n2.p\n- b\n", 9, 0, " ", {0, 16}},
        {"- a\n\n xy\n\n- b\n", 6, 2, "", {0, 12}}, // a line left blank between
        // A comment block set apart by a blank line stays out.
        {"<!--\nx\n-->\n\npara\n", 14, 0, "x", {12, 6}},
        // A NUL inside the text is a character, not a line end: a line that
        // starts with one is text, and sets no block apart.
        {"\0abc\n- -"s, 6, 1, "", {0, 7}},            // the rule becomes an underline
        {"# h\n\0x"s, 0, 1, "-", {0, 6}},             // the line continues the item
        {"    x\n\n\0end\n"s, 7, 0, "    ", {0, 16}}, // made code, it joins the code above
    };
    for (const auto &c : cases) {
        HostHighlighter host(c.text);
        const std::vector<placed> before = placed_blocks(host.get()->highlight_tree);
        const range answer = host.type(c.location, c.old_length, c.inserted);
        EXPECT_EQ(answer, c.expected) << c.text;
        const std::vector<placed> reparsed = placed_blocks(host.get()->highlight_tree);
        vx_reparse(host.get(), true);
        const std::vector<placed> whole = placed_blocks(host.get()->highlight_tree);

        const uint64_t answer_end = answer.location + answer.length;
        const int64_t growth =
            static_cast<int64_t>(std::strlen(c.inserted)) - static_cast<int64_t>(c.old_length);
        std::vector<placed> spliced;
        for (const placed &b : before)
            if (b.start < answer.location) spliced.push_back(b);
        spliced.insert(spliced.end(), reparsed.begin(), reparsed.end());
        for (const placed &b : before) {
            const uint64_t moved = b.start + growth;
            if (b.start >= c.location + c.old_length && moved >= answer_end)
                spliced.push_back({b.type, moved});
        }
        EXPECT_EQ(spliced, whole) << c.text;
    }
}

TEST(HighlightTree, ReparseUsesTheDialectSettings)
{
    const std::string fence = "```\ncode\n```\n";
    Context ctx = make_context(fence);
    vx_reparse(ctx.get(), false);
    ASSERT_NE(ctx->highlight_tree, nullptr);
    EXPECT_EQ(ctx->highlight_tree->type, TOKEN_BLOCK_CODE_FENCED);
    EXPECT_TRUE(ctx->highlight_valid);
    EXPECT_EQ(ctx->highlight_offset, 0u);
    EXPECT_EQ(ctx->highlight_cursor, ctx->highlight_tree);

    vx_set_cvl_extensions(ctx.get(), EXT_COMPATIBILITY);
    vx_reparse(ctx.get(), false);
    EXPECT_EQ(ctx->highlight_tree->type, TOKEN_BLOCK_PARA);

    // The text, not the display copy: byte positions.
    Context wide = make_context("\xF0\x9F\x98\x80\n\nb\n");
    vx_reparse(wide.get(), false);
    EXPECT_EQ(nth(wide->highlight_tree, 2)->start, 6u);
    vx_reparse(wide.get(), true);
    EXPECT_EQ(nth(wide->highlight_tree, 2)->start, 4u);
}

TEST(HighlightTree, LibraryParsesNeverRewriteTheText)
{
    // Source conversion would replace the parsed string in place; the
    // library's own parses leave the context's text and display copy alone.
    const std::string text = "<opml><body><outline text=\"a\"/></body></opml>\n";
    Context ctx = make_context(text);
    vx_set_cvl_extensions(ctx.get(), EXT_OPML_SOURCE | EXT_ITMZ_SOURCE);
    vx_reparse(ctx.get(), false);
    vx_reparse(ctx.get(), true);
    EXPECT_EQ(text_of(ctx.get()), text);
    EXPECT_EQ(display_of(ctx.get()), text);
}

} // namespace
