// The block grammar over sequences of line types. Each line is "x\n" with a
// text token and a line end, so the printed shape shows which lines went into
// which block: "#n" is the text of line n, "T#n" a token of type T that
// stands on line n, "T(...)" a block or kept line with its children.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "fuzz/token_tree_check.hpp"
#include "markup/extensions.h"
#include "tests/thread_with_stack.hpp"

namespace
{

using corvelle_test::test_engine;

std::string shape(const token *t)
{
    std::string out;
    for (; t != nullptr; t = t->next) {
        if (t->type == TOKEN_MARK_LINE_END) continue;
        if (!out.empty()) out += ' ';
        const std::string line = "#" + std::to_string(t->start / 2);
        if (t->type == TOKEN_TEXT)
            out += line;
        else if (t->child == nullptr)
            out += std::to_string(t->type) + line;
        else
            out += std::to_string(t->type) + "(" + shape(t->child) + ")";
    }
    return out;
}

class BlockGrammar : public testing::Test
{
  protected:
    // Parses lines of the given types; returns the printed block shape.
    std::string parse(const std::vector<int> &types)
    {
        std::string text;
        for (size_t i = 0; i < types.size(); i++)
            text += "x\n";
        e = std::make_unique<test_engine>(text);
        token *root = token_create(TOKEN_ROOT, 0, 0);
        for (size_t i = 0; i < types.size(); i++) {
            token *line = token_create(static_cast<token_type>(types[i]), 2 * i, 0);
            token_add_child(line, token_create(TOKEN_TEXT, 2 * i, 1));
            token_add_child(line, token_create(TOKEN_MARK_LINE_END, 2 * i + 1, 1));
            token_add_child(root, line);
        }
        e->root = root;
        cvl_block_parse(&e->engine, root);
        EXPECT_EQ(token_tree_check::first_breach(root), "");
        return shape(root->child);
    }

    std::unique_ptr<test_engine> e;
};

struct grammar_case {
    std::vector<int> types;
    const char *blocks;
};

class BlockGrammarCases : public BlockGrammar, public testing::WithParamInterface<grammar_case>
{
};

TEST_P(BlockGrammarCases, GroupsLines)
{
    EXPECT_EQ(parse(GetParam().types), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BlockGrammarCases,
    testing::Values(
        // Paragraphs take plain, indented and table lines as continuations.
        grammar_case{{6, 6, 38, 6}, "77(#0 #1) 60(#2) 77(#3)"},
        grammar_case{{6, 8, 7, 9, 10}, "77(#0 #1 #2 #3 #4)"},
        grammar_case{{37, 6}, "77(#0) 77(#1)"}, grammar_case{{6, 37, 6}, "77(#0 #1 #2)"},
        // Setext underlines, rules and metadata rules; rules of types 1 and 4
        // stay whole lines.
        grammar_case{{6, 2}, "78(#0)"}, grammar_case{{6, 3}, "79(#0)"},
        grammar_case{{3, 2, 1}, "68(#0) 68(#1) 68(1(#2))"},
        grammar_case{{4, 29, 6, 3, 6}, "76(4(#0) 29(#1) 6(#2) 3(#3)) 77(#4)"},
        grammar_case{{4, 6}, "68(4(#0)) 77(#1)"}, grammar_case{{29, 29}, "76(29(#0) 29(#1))"},
        // Headers and tables of contents.
        grammar_case{{13, 18, 27}, "62(#0) 67(#1) 84(27(#2))"},
        // Fences close only on a bare fence at least as long as the opening one.
        grammar_case{{32, 6, 31, 34, 32, 6}, "51(32(153#0) #1 31(#2) 34(#3) 32(153#4)) 77(#5)"},
        grammar_case{{31, 6, 38, 19, 12, 1}, "51(31(153#0) #1 #2 #3 12(#4) 1(#5))"},
        grammar_case{{33, 32, 31, 33}, "51(33(153#0) 32(#1) 31(#2) 33(153#3))"},
        // An info fence of another length ends a shorter fence and opens its own.
        grammar_case{{34, 35, 31}, "51(34(153#0)) 51(35(153#1) 31(#2))"},
        // Tables need their separator line; one body section.
        grammar_case{{9, 10, 9, 9, 38, 9},
                     "80(81(200(201(#0)) 10(201(#1))) 82(200(201(#2)) 200(201(#3)) #4)) 77(#5)"},
        grammar_case{{9, 9}, "77(#0 #1)"},
        grammar_case{{10, 9}, "80(81(10(201(#0))) 82(200(201(#1))))"},
        // HTML blocks and comments.
        grammar_case{{12, 6, 1, 38, 6}, "69(12(#0) #1 1(#2)) 60(#3) 77(#4)"},
        grammar_case{{39, 6, 38, 12, 37, 6}, "69(#0 #1 #2 12(#3) #4) 77(#5)"},
        // Indented code keeps inner blank lines but not trailing ones.
        grammar_case{{8, 7, 38, 8, 38, 38}, "52(#0 #1 #2 #3)"},
        // Link definitions take continuation lines.
        grammar_case{{26, 6, 38}, "59(#0 #1) 60(#2)"}, grammar_case{{26, 26}, "59(#0) 59(#1)"}));

TEST_F(BlockGrammar, HeadersTablesAndDefinitionsArePushedInDocumentOrder)
{
    parse({13, 38, 6, 2, 38, 24, 38, 8, 38, 26, 38, 10, 9, 38, 6, 3});
    const stack *headers = e->engine.header_stack;
    ASSERT_EQ(headers->count, 3u);
    EXPECT_EQ(static_cast<token *>(headers->items[0])->type, TOKEN_BLOCK_H1);
    EXPECT_EQ(static_cast<token *>(headers->items[1])->type, TOKEN_BLOCK_SETEXT_1);
    EXPECT_EQ(static_cast<token *>(headers->items[2])->type, TOKEN_BLOCK_SETEXT_2);
    ASSERT_EQ(e->engine.table_stack->count, 1u);
    EXPECT_EQ(static_cast<token *>(e->engine.table_stack->items[0])->type, TOKEN_BLOCK_TABLE);
    ASSERT_EQ(e->engine.definition_block_stack->count, 2u);
    EXPECT_EQ(static_cast<token *>(e->engine.definition_block_stack->items[0])->type,
              TOKEN_BLOCK_DEF_FOOTNOTE);
    EXPECT_EQ(static_cast<token *>(e->engine.definition_block_stack->items[1])->type,
              TOKEN_BLOCK_DEF_LINK);
}

TEST_F(BlockGrammar, LineWithoutEntryIsDroppedAndFreed)
{
    // 30 is a general form only: no state reads it, so each such line is a
    // syntax error, dropped without a message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({6, 30, 30, 6}), "77(#0) 77(#3)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BlockGrammar, NoLinesFailsWithTheMessage)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({}), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Parser failed to successfully parse.\n");
    EXPECT_EQ(e->engine.root, nullptr);
    EXPECT_EQ(e->engine.recursion_depth, 0);
}

TEST_F(BlockGrammar, FeedingTypesThatAreNoLineTypesDropsTheLines)
{
    test_engine engine("x\n");
    void *parser = cvl_block_parser_alloc(std::malloc);
    ASSERT_NE(parser, nullptr);
    cvl_block_parser_feed(parser, 45, token_create(45, 0, 1), &engine.engine);
    cvl_block_parser_feed(parser, -1, token_create(6, 0, 1), &engine.engine);
    cvl_block_parser_feed(parser, 6, nullptr, &engine.engine);
    cvl_block_parser_feed(parser, 6, token_create(6, 0, 1), &engine.engine);
    cvl_block_parser_feed(parser, 0, nullptr, &engine.engine);
    ASSERT_NE(engine.engine.root, nullptr);
    EXPECT_EQ(engine.engine.root->type, TOKEN_BLOCK_PARA);
    engine.root = engine.engine.root;
    cvl_block_parser_free(parser, std::free);
}

TEST_F(BlockGrammar, ParserFreedMidwayFreesItsLines)
{
    test_engine engine("x\n");
    void *parser = cvl_block_parser_alloc(std::malloc);
    cvl_block_parser_feed(parser, 6, token_create(6, 0, 1), &engine.engine);
    cvl_block_parser_feed(parser, 38, token_create(38, 1, 1), &engine.engine);
    cvl_block_parser_free(parser, std::free); // the sanitizer reports a leak otherwise
    cvl_block_parser_free(nullptr, std::free);
    EXPECT_EQ(cvl_block_parser_alloc([](size_t) -> void * { return nullptr; }), nullptr);
}

// Deep and long documents run on a thread with a large stack, as the
// application's parses do.
void run_with_large_stack(const std::function<void()> &job)
{
    test_support::run_with_stack(256u << 20, job);
}

TEST(BlockDepth, BlockquoteNested1000DeepLeavesItsInnermostContentUnparsed)
{
    run_with_large_stack([] {
        test_engine e(std::string(1005, '>') + " a\n");
        token *block = e.parse()->child;
        int depth = 0;
        while (block->child != nullptr && block->child->type == TOKEN_BLOCK_BLOCKQUOTE) {
            depth++;
            block = block->child;
        }
        EXPECT_EQ(depth, 999); // below the root's own blockquote
        // The innermost content was never parsed as blocks: it still holds its
        // quote marker (reclassified after one was stripped)
        // and the four ">" left over.
        std::vector<int> types;
        for (token *t = block->child; t != nullptr; t = t->next)
            types.push_back(t->type);
        EXPECT_EQ(types, (std::vector<int>{191, 146, 146, 146, 146, 219, 214}));
        EXPECT_EQ(e.engine.recursion_depth, 0);
    });
}

// Plain or table lines after a deeply nested first line continue its
// innermost block, in order, however deep it is, and whatever follows them.
struct lazy_case {
    const char *level;
    int depth;
    const char *first;
    const char *line; // a lazy line, "x" in it the only x of the text
    const char *after;
    int block; // the block that holds the lazy lines
};

class LazyLines : public testing::TestWithParam<lazy_case>
{
};

// The blocks that hold the text "x": in a table, the table part.
void collect_x(const token *parent, const token *part, std::vector<const token *> &holders,
               const char *source)
{
    for (const token *t = parent->child; t != nullptr; t = t->next) {
        if (t->type == TOKEN_TEXT && t->len == 1 && source[t->start] == 'x')
            holders.push_back(part != nullptr ? part : parent);
        const bool is_part = t->type == TOKEN_BLOCK_TABLE_HEAD || t->type == TOKEN_BLOCK_TABLE_BODY;
        collect_x(t, is_part ? t : part, holders, source);
    }
}

TEST_P(LazyLines, ContinueTheInnermostBlock)
{
    const lazy_case c = GetParam();
    run_with_large_stack([&c] {
        std::string text;
        for (int i = 0; i < c.depth; i++)
            text += c.level;
        text += std::string(c.first) + "\n";
        for (int i = 0; i < 5; i++)
            text += std::string(c.line) + "\n";
        const size_t lazy_end = text.size();
        text += c.after;
        test_engine e(text);
        token *root = e.parse();
        EXPECT_EQ(token_tree_check::first_breach(root), "");
        std::vector<const token *> holders;
        collect_x(root, nullptr, holders, text.c_str());
        ASSERT_EQ(holders.size(), 5u);
        for (const token *holder : holders)
            EXPECT_EQ(holder, holders[0]);
        EXPECT_EQ(holders[0]->type, c.block);
        EXPECT_EQ(holders[0]->start + holders[0]->len, lazy_end);
    });
}

INSTANTIATE_TEST_SUITE_P(
    BlockDepth, LazyLines,
    testing::Values(lazy_case{"> ", 60, "a", "x", "", TOKEN_BLOCK_PARA},
                    lazy_case{"> ", 60, "a", "x", "\n\nz\n", TOKEN_BLOCK_PARA},
                    lazy_case{"- ", 60, "a", "x", "", TOKEN_BLOCK_PARA},
                    lazy_case{"1. ", 60, "a", "x", "\n- z\n", TOKEN_BLOCK_PARA},
                    lazy_case{"-\t", 60, "a", "x", "", TOKEN_BLOCK_PARA},
                    lazy_case{"- ", 60, "```", "x", "", TOKEN_BLOCK_CODE_FENCED},
                    lazy_case{"> ", 60, "<div>", "x", "", TOKEN_BLOCK_HTML},
                    lazy_case{"- ", 60, "a | b", "|x|", "", TOKEN_BLOCK_PARA},
                    lazy_case{"> ", 60, "a | b\n|---|---|", "|x|", "\nz\n", TOKEN_BLOCK_TABLE_BODY},
                    lazy_case{"> ", 1001, "a", "x", "", TOKEN_BLOCK_BLOCKQUOTE}));

TEST(BlockDepth, MillionLineDocument)
{
    run_with_large_stack([] {
        const std::string lines[] = {
            "Para *a* [b](c)\n", "\n",          "* item\n", "> quote\n", "    code\n",
            "| a | b |\n",       "|---|---|\n", "# Head\n", "```\n",     "1. one\n"};
        std::string text;
        for (int i = 0; i < 1000000; i++)
            text += lines[(i * 7 + i / 10) % std::size(lines)];
        test_engine e(text);
        token *root = e.parse();
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->child, nullptr);
        EXPECT_EQ(root->len, text.size());
    });
}

} // namespace

namespace
{

struct top_block_case {
    const char *text;
    int type;
};

class TopBlock : public testing::TestWithParam<top_block_case>
{
};

TEST_P(TopBlock, OfText)
{
    test_engine e(GetParam().text);
    EXPECT_EQ(e.parse()->child->type, GetParam().type) << '"' << GetParam().text << '"';
    EXPECT_EQ(token_tree_check::first_breach(e.root), "") << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, TopBlock,
                         testing::Values(
                             // A paragraph that starts with a tag alone on its line, or a comment,
                             // is an HTML block; inline HTML followed by text is not.
                             top_block_case{"<div>\n", TOKEN_BLOCK_HTML},
                             top_block_case{"<span>\nx\n", TOKEN_BLOCK_HTML},
                             top_block_case{"<!-- c -->\nx\n", TOKEN_BLOCK_HTML},
                             top_block_case{"<span>x</span>\n", TOKEN_BLOCK_PARA},
                             top_block_case{"<span>", TOKEN_BLOCK_PARA},
                             // A paragraph line followed by "---" is a setext header, not a rule.
                             top_block_case{"a\n---\n", TOKEN_BLOCK_SETEXT_2},
                             top_block_case{"---\n", TOKEN_BLOCK_HR},
                             top_block_case{"x\n\n---\n", TOKEN_BLOCK_PARA},
                             top_block_case{"    code\n\n", TOKEN_BLOCK_CODE_INDENTED},
                             top_block_case{"{{TOC}}\n", TOKEN_BLOCK_TOC}));

// A paragraph that starts with "<!--" is HTML when its comment closes with
// "-->" (not right after a line break) and a line break follows. The comment
// may run on past later paragraphs, since lines of blanks do not end it;
// each paragraph is judged by its own opener.
TEST(CommentParagraph, IsHtmlWhenTheCommentClosesOnALineEnd)
{
    struct comment_case {
        const char *text;
        std::vector<int> types;
    };
    constexpr int html = TOKEN_BLOCK_HTML;
    constexpr int para = TOKEN_BLOCK_PARA;
    const comment_case cases[] = {
        {"<!-- a\nb -->\n", {html}},
        {"<!-- a -->  \n", {html}},
        {"<!--a-->\n", {html}},
        {"<!--- a -->\n", {para}},
        {"<!-- a -->b\n", {para}},
        {"<!-- a\n-->\n", {para}},
        {"<!-- a -->", {para}},
        {"<!-- a\n \n<!--- b\n \n<!-- c -->\n", {html, para, html}},
        {"<!-- a\n\t\n<!--b-->\n", {html, html}},
        {"<!-- a\n \n<!-- b -->x\n", {para, para}},
        {"<!-- a\n\n<!-- b -->\n", {para, html}},
    };
    for (const comment_case &c : cases) {
        test_engine e(c.text);
        std::vector<int> types;
        for (const token *t = e.parse()->child; t != nullptr; t = t->next)
            if (t->type == html || t->type == para) types.push_back(t->type);
        EXPECT_EQ(types, c.types) << '"' << c.text << '"';
    }
}

// The first child at each level from the root down.
std::vector<int> first_children(const token *root)
{
    std::vector<int> types;
    for (const token *t = root->child; t != nullptr; t = t->child)
        types.push_back(t->type);
    return types;
}

// The types of the innermost blockquote's children.
std::vector<int> innermost_quote_content(const token *root)
{
    const token *quote = root->child;
    while (quote->child->type == TOKEN_BLOCK_BLOCKQUOTE)
        quote = quote->child;
    std::vector<int> types;
    for (const token *t = quote->child; t != nullptr; t = t->next)
        types.push_back(t->type);
    return types;
}

TEST(Blockquote, IndentedQuoteLinesParseAsUnindentedOnes)
{
    // One to three spaces before ">" are skipped: the content loses the
    // indentation and the marker, as it does without them.
    struct Case {
        const char *indented;
        const char *plain;
        std::vector<int> first;
    } cases[] = {
        {"  > a\n", "> a\n", {50, 77, 219}},
        {" > # H\n", "> # H\n", {50, 62, 192}},
        {"   > > a\n", "> > a\n", {50, 50, 77, 219}},
        {"> a\n  > > b\n", "> a\n> > b\n", {50, 77, 219}},
    };
    for (const Case &c : cases) {
        test_engine indented(c.indented), plain(c.plain);
        EXPECT_EQ(first_children(indented.parse()), c.first) << '"' << c.indented << '"';
        EXPECT_EQ(first_children(plain.parse()), c.first) << '"' << c.plain << '"';
        EXPECT_EQ(innermost_quote_content(indented.root), innermost_quote_content(plain.root))
            << '"' << c.indented << '"';
    }
}

TEST(ListItem, IndentedItemsParseAsUnindentedOnes)
{
    // One to three spaces before a bullet or enumerator are skipped: the
    // item's content is parsed without them and the marker, and the marker
    // heads the first block as it does without them.
    struct Case {
        const char *indented;
        const char *plain;
        std::vector<int> first;
    } cases[] = {
        {"  * # H\n", "* # H\n", {70, 74, 62, 198}},
        {" 1. > q\n", "1. > q\n", {72, 74, 50, 199}},
        {"   - a\n\n- b\n", "- a\n\n- b\n", {71, 74, 77, 198}},
        // An item of its marker line alone holds that line unparsed.
        {"  * a\n* b\n", "* a\n* b\n", {70, 75, 20, 198}},
        {" 1. a\n2. b\n", "1. a\n2. b\n", {72, 75, 21, 199}},
    };
    for (const Case &c : cases) {
        test_engine indented(c.indented), plain(c.plain);
        EXPECT_EQ(first_children(indented.parse()), c.first) << '"' << c.indented << '"';
        EXPECT_EQ(first_children(plain.parse()), c.first) << '"' << c.plain << '"';
    }
}

// Types of a chain and its descendants, as "type(children)".
std::string type_tree(const token *t)
{
    std::string out;
    for (; t != nullptr; t = t->next) {
        if (!out.empty()) out += ' ';
        out += std::to_string(t->type);
        if (t->child != nullptr) out += "(" + type_tree(t->child) + ")";
    }
    return out;
}

// Text parsed with the extensions, and the type tree of its top-level blocks.
struct tree_case {
    const char *text;
    unsigned long extensions;
    const char *tree;
};

void expect_top_trees(std::initializer_list<tree_case> cases)
{
    for (const tree_case &c : cases) {
        test_engine e(c.text, c.extensions);
        EXPECT_EQ(type_tree(e.parse()->child), c.tree) << '"' << c.text << '"';
    }
}

TEST(Definition, IndentedDefinitionsParseAsUnindentedOnes)
{
    // One to three spaces before the ":" of a definition are skipped: the
    // colon goes, as it does without them, whether or not the definition's
    // content is parsed again (it is when blank lines follow).
    const char *cases[][2] = {
        {"Term\n  : def\n", "Term\n: def\n"}, {"Term\n : # def\n", "Term\n: # def\n"},
        {"Term\n   : def", "Term\n: def"},    {"Term\n : def", "Term\n: def"},
        {"Term \n : def", "Term \n: def"},
    };
    for (const auto &c : cases) {
        test_engine indented(c[0]), plain(c[1]);
        EXPECT_EQ(type_tree(indented.parse()->child), type_tree(plain.parse()->child))
            << '"' << c[0] << '"';
    }
}

TEST(Definition, EveryLineBeforeTheDefinitionIsATerm)
{
    // Indented and table lines continue the paragraph a definition follows;
    // each becomes a term, as a plain line does, without its indentation.
    const char *cases[][2] = {
        {"}\n|\n:w", "83(209 214) 83(177 214) 54(219)"},
        {"}\n    m\n:3", "83(209 214) 83(219 214) 54(219)"},
        {"}\n\tm\n:3", "83(209 214) 83(219 214) 54(219)"},
        {"Term\nmore\n: def\n", "83(219 214) 83(219 214) 54(77(219 214) 60)"},
        {"}\n\t\tm\n:3", "83(209 214) 83(219 214) 54(219)"},
        {"a\n-|-\n: d\n", "83(219 214) 83(156 177 156 214) 54(77(219 214) 60)"},
    };
    for (const auto &c : cases) {
        test_engine e(c[0]);
        const token *block = e.parse()->child;
        ASSERT_EQ(block->type, TOKEN_BLOCK_DEFLIST) << '"' << c[0] << '"';
        EXPECT_EQ(type_tree(block->child), c[1]) << '"' << c[0] << '"';
    }
}

TEST(FencedCode, FenceLinesStartWithTheirMarker)
{
    // The backtick run of an opening or closing fence is its marker and leads
    // the line, also when one to three spaces stood before it.
    for (const char *text :
         {"```js\ncode\n```\n", "  ```js\ncode\n   ```\n", " ```\ncode\n ```\n"}) {
        test_engine e(text);
        const token *block = e.parse()->child;
        ASSERT_EQ(block->type, TOKEN_BLOCK_CODE_FENCED) << '"' << text << '"';
        const token *fence_lines[] = {block->child, block->child->tail};
        for (const token *line : fence_lines) {
            ASSERT_NE(line->child, nullptr);
            EXPECT_EQ(line->child->type, TOKEN_MARK_FENCE) << '"' << text << '"';
            EXPECT_EQ(std::string(e.source() + line->child->start, line->child->len), "```");
        }
    }
}

TEST(BlockCleanUp, LinesLoseTheirIndentationByBlockKind)
{
    // A dissolved line loses one leading indentation in indented code, none
    // in fenced code and all of them elsewhere; a citation's line continued
    // after a blank line dissolves as a plain line does.
    expect_top_trees({
        {"    a\n        b", 0, "52(219 214 183 219)"},
        {"```\n\t\tb\n```", 0, "51(31(153 214) 182 182 219 214 31(153))"},
        {"a\n\t\tb", 0, "77(219 214 219)"},
        {"[#c]: a\n\n    b", EXT_NOTES, "56(140 219 136 154 219 214 214 219)"},
    });
}

// Blocks of a chain and their nested blocks, as "type[start,end](blocks)".
std::string block_ranges(const token *t)
{
    std::string out;
    for (; t != nullptr; t = t->next) {
        if (t->type < TOKEN_BLOCK_BLOCKQUOTE || t->type > TOKEN_BLOCK_TOC) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(t->type) + "[" + std::to_string(t->start) + "," +
               std::to_string(t->start + t->len) + "]";
        const std::string inner = block_ranges(t->child);
        if (!inner.empty()) out += "(" + inner + ")";
    }
    return out;
}

TEST(BlockCleanUp, ContainersKeepTheRangeOfTheirLines)
{
    // Indented code drops its trailing blank lines, and an HTML block ends
    // with the last token of its lines; the quote, note or definition that
    // holds such a block still covers every line it took, so that no byte
    // between two blocks belongs to none.
    const tree_case cases[] = {
        {"> a\n>\n", 0, "50[0,6](77[0,4] 60[4,6]) 60[6,6]"},
        {"> \t>\n>\n", 0, "50[0,7](52[0,5]) 60[7,7]"},
        {"> \tc\r\n>\r\n", 0, "50[0,9](52[0,6]) 60[9,9]"},
        {"> > \tc\n> >\n>\n", 0, "50[0,13](50[0,11](52[0,7]) 60[11,13]) 60[13,13]"},
        {"> <div>\n> - ", 0, "50[0,12](69[0,11])"},
        {"[^a]: x\n\n\t\tcode\n\n\nb\n", EXT_NOTES,
         "58[0,18](77[0,8] 60[8,9] 52[9,16]) 77[18,20] 60[20,20]"},
        {"Term\n: x\n\n\t\tcode\n\n\nb\n", 0,
         "53[0,19](83[0,5] 54[5,19](77[6,9] 60[9,10] 52[10,17])) 77[19,21] 60[21,21]"},
    };
    for (const tree_case &c : cases) {
        test_engine e(c.text, c.extensions);
        EXPECT_EQ(block_ranges(e.parse()->child), c.tree) << '"' << c.text << '"';
    }
}

TEST(TableRows, RunAfterTheLastSeparatorIsACell)
{
    // A last row without a line end: what follows its last "|" is a cell,
    // and a row ending in "|" has no empty cell after it.
    const char *cases[][2] = {
        {"a|b\n-|-\nc|d", "82(200(201(219) 202 201(219)))"},
        {"a|b\n-|-\nc|", "82(200(201(219) 202))"},
    };
    for (const auto &c : cases) {
        test_engine e(c[0]);
        const token *table = e.parse()->child;
        ASSERT_EQ(table->type, TOKEN_BLOCK_TABLE) << '"' << c[0] << '"';
        EXPECT_EQ(type_tree(table->child->next), c[1]) << '"' << c[0] << '"';
    }
}

TEST(TableRows, AShortIndentOpensNoCell)
{
    // One space before the text's first line is a text token of its own, not
    // the indentation token of a later line; either way it opens no empty
    // first cell, so the columns and their alignment stay those of the rows.
    const char *tree = "80(81(200(202 201(219) 202 201(219) 214) 10(202 201(219 154 156 219) 202 "
                       "201(219 156 154 219) 202 214)) 82(200(202 201(219) 202 201(219) 202 214)))";
    expect_top_trees({
        {"| a | b\n| :-- | --: |\n| c | d |\n", 0, tree},
        {" | a | b\n| :-- | --: |\n| c | d |\n", 0, tree},
        {"  | a | b\n| :-- | --: |\n| c | d |\n", 0, tree},
    });
}

TEST(TableRows, BlanksAfterTheLastSeparatorOpenNoCell)
{
    // Spaces after a row's last "|" go into its line end; a tab there, alone
    // or with spaces, or a lone space or no-break space, opens no empty last
    // cell either, in the head, the separator row or the body. A last cell
    // without a closing "|" keeps its blanks.
    const std::string head =
        "80(81(200(202 201(219) 202 201(219) 202 214) 10(202 201(155) 202 201(155) 202 214)) ";
    const char *cases[][2] = {
        {"| a | b |\t\n|---|---|\t\n| c | d | \t\n", "82(200(202 201(219) 202 201(219) 202 214)))"},
        {"| a | b |\xC2\xA0\n|---|---|\n| c | d |\t\t\n",
         "82(200(202 201(219) 202 201(219) 202 214)))"},
        {"| a | b |\n|---|---|  \t\n| c | d |\t  \n",
         "82(200(202 201(219) 202 201(219) 202 212)))"},
        {"| a | b |\n|---|---|\n| c | d |\t", "82(200(202 201(219) 202 201(219) 202)))"},
        {"| a | b |\n|---|---|\n| c | d | ", "82(200(202 201(219) 202 201(219) 202)))"},
        {"| a | b |\n|---|---|\n| c | d \t\n", "82(200(202 201(219) 202 201(219 184 182) 214)))"},
    };
    for (const auto &c : cases) {
        test_engine e(c[0]);
        EXPECT_EQ(type_tree(e.parse()->child), head + c[1]) << '"' << c[0] << '"';
    }
}

TEST(NestedLines, BlockScannersReadWhatTheMarkersLeave)
{
    // A quote's or list item's lines are classified again once their markers
    // and indentation are gone; the scanners then look at what is left, so a
    // table, a link definition or a note definition nests like a header does.
    expect_top_trees({
        {"> a | b\n> --|--\n", 0,
         "50(80(81(200(201(219) 202 201(219) 214) 10(201(156) 202 201(156) 214)))) 60"},
        {"> [a]: http://x.y\n", 0, "50(59(135 219 136 154 219 154 179 179 219 214)) 60"},
        {"* a\n\n    [a]: http://x.y", 0,
         "70(74(77(198 219 214) 60(214) 59(135 219 136 154 219 154 179 179 219)))"},
        {"- [^1]: b\n  c", EXT_NOTES, "70(75(58(198 77(138 219 136 154 219 214 219))))"},
        // Metadata belongs to the top of the text: a quoted key line or a
        // list item's is text.
        {"Title: x\n> Key: y", 0, "76(29(219 154 219 214)) 50(77(219 154 219))"},
        {"Title: x\n1. Key: y\n    z\n", 0,
         "76(29(219 154 219 214)) 72(74(77(199 219 154 219 214 219 214) 60))"},
    });
}

TEST(NestedLines, SpacesBeforeATabAreOneLevel)
{
    // One to three spaces (or a no-break space) before a tab reach the same
    // tab stop as the tab alone: a list item's or note's re-parse strips
    // them with the tab, and the line nests as it does after a tab.
    struct Case {
        const char *spaced, *tabbed;
        unsigned long extensions;
        const char *tree;
    } cases[] = {
        {"- a\n\n  \tb\n", "- a\n\n\tb\n", 0, "70(74(77(198 219 214) 60(214) 77(219 214) 60))"},
        {"- a\n \t- b\n", "- a\n\t- b\n", 0, "70(74(77(198 219 214) 70(74(77(198 219 214) 60))))"},
        {"1. a\n\xc2\xa0\t> q\n", "1. a\n\t> q\n", 0, "72(74(77(199 219 214) 50(77(219 214)) 60))"},
        {"- a\n\t- b\n\n   \t  \tc\n", "- a\n\t- b\n\n\t\tc\n", 0,
         "70(74(77(198 219 214) 70(74(77(198 219 214) 60(214) 77(219 214) 60))))"},
        {"[^1]: a\n\n  \tb\n", "[^1]: a\n\n\tb\n", EXT_NOTES,
         "58(77(138 219 136 154 219 214) 60(214) 77(219 214) 60)"},
    };
    for (const Case &c : cases) {
        test_engine spaced(c.spaced, c.extensions), tabbed(c.tabbed, c.extensions);
        EXPECT_EQ(type_tree(spaced.parse()->child), c.tree) << '"' << c.spaced << '"';
        EXPECT_EQ(type_tree(tabbed.parse()->child), c.tree) << '"' << c.tabbed << '"';
    }
}

// Items: 74 with a paragraph first, 74 without, and a last item.
token *list_of(token_type list_type, std::initializer_list<std::pair<token_type, token_type>> items)
{
    token *list = token_create(list_type, 0, 0);
    size_t at = 0;
    for (auto [item_type, first_child] : items) {
        token *item = token_create(item_type, at, 1);
        token_add_child(item, token_create(first_child, at, 1));
        token_add_child(list, item);
        at++;
    }
    return list;
}

TEST(ListMarkLoose, ItemsWithParagraphsMakeTheListLoose)
{
    token *list = list_of(TOKEN_BLOCK_LIST_BULLETED, {{TOKEN_BLOCK_LIST_ITEM, TOKEN_BLOCK_PARA},
                                                      {TOKEN_BLOCK_LIST_ITEM, TOKEN_LINE_PLAIN},
                                                      {TOKEN_BLOCK_LIST_ITEM, TOKEN_LINE_PLAIN}});
    cvl_list_mark_loose(list);
    EXPECT_EQ(list->type, TOKEN_BLOCK_LIST_BULLETED_LOOSE);
    EXPECT_EQ(list->child->type, TOKEN_BLOCK_LIST_ITEM);
    EXPECT_EQ(list->child->next->type, TOKEN_BLOCK_LIST_ITEM_TIGHT);
    EXPECT_EQ(list->child->next->next->type, TOKEN_BLOCK_LIST_ITEM); // the last stays
    token_destroy(list);

    // Only the last item holds a paragraph: the list stays tight.
    list = list_of(TOKEN_BLOCK_LIST_ENUMERATED, {{TOKEN_BLOCK_LIST_ITEM_TIGHT, TOKEN_LINE_PLAIN},
                                                 {TOKEN_BLOCK_LIST_ITEM, TOKEN_BLOCK_PARA}});
    cvl_list_mark_loose(list);
    EXPECT_EQ(list->type, TOKEN_BLOCK_LIST_ENUMERATED);
    token_destroy(list);
    cvl_list_mark_loose(nullptr);
}

} // namespace
