// The engine's life cycle and the whole parse pipeline on real text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/token_tree_check.hpp"
#include "markup/api.h"
#include "markup/block_parser.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/meta.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{

struct EngineDeleter {
    // Lets unique_ptr destroy an engine together with its source string, so every engine is freed
    // on each exit path, including a failed ASSERT.
    void operator()(cvl_engine *e) const { cvl_engine_destroy(e, true); }
};
using Engine = std::unique_ptr<cvl_engine, EngineDeleter>;

Engine make(const char *text, unsigned long extensions = 0)
{
    // The engine comes back unparsed: its root stays null until one of the parse calls runs.
    return Engine(cvl_engine_from_text(text, extensions));
}

// The first descendant (depth first) of the given type, or nullptr.
token *find(token *t, token_type type)
{
    // Walks the chain forward from t, searching each token's children before its next sibling. The
    // first match in pre-order is returned.
    for (; t; t = t->next) {
        if (t->type == type) return t;
        if (token *inside = find(t->child, type)) return inside;
    }
    return nullptr;
}

std::vector<token_type> child_types(const token *t)
{
    std::vector<token_type> types;
    for (const token *c = t->child; c; c = c->next)
        types.push_back(c->type);
    return types;
}

std::string text_of(const cvl_engine *e, const token *t)
{
    // Token offsets are absolute within the engine's source, so the token's text is that slice of
    // the source.
    return std::string(e->source->text + t->start, t->len);
}

TEST(EngineBuild, Defaults)
{
    // A new engine carries exactly the extension bits it was given, no tree, zero language and
    // quote settings, no assets, pair tables already made, and a metadata stack with room for 64.
    // Metadata is allowed unless EXT_COMPATIBILITY or EXT_SKIP_METADATA is set.
    Engine e = make("text", EXT_NOTES);
    ASSERT_TRUE(e);
    EXPECT_STREQ(cvl_engine_source(e.get())->text, "text");
    EXPECT_EQ(cvl_engine_root(e.get()), nullptr);
    EXPECT_EQ(e->extensions, static_cast<unsigned long>(EXT_NOTES));
    EXPECT_EQ(e->recursion_depth, 0);
    EXPECT_TRUE(e->allow_meta);
    EXPECT_EQ(e->language, 0);
    EXPECT_EQ(e->quotes_language, 0);
    EXPECT_EQ(e->assets, nullptr);
    EXPECT_NE(e->critic_pairs, nullptr);
    EXPECT_NE(e->emph_pairs, nullptr);
    EXPECT_EQ(e->metadata_stack->capacity, 64u);
    EXPECT_FALSE(make("x", EXT_COMPATIBILITY)->allow_meta);
    EXPECT_FALSE(make("x", EXT_SKIP_METADATA)->allow_meta);
}

TEST(EngineBuild, OverACallersString)
{
    DString *s = d_string_new("mine");
    // The engine uses the caller's DString itself, as the pointer check shows. For that reason it
    // is destroyed with false, and the text must still be intact afterwards.
    cvl_engine *e = cvl_engine_from_dstring(s, 0);
    EXPECT_EQ(cvl_engine_source(e), s);
    cvl_engine_parse_all(e);
    cvl_engine_destroy(e, false); // the string stays the caller's
    EXPECT_STREQ(s->text, "mine");
    d_string_free(s, true);
}

TEST(EngineLanguage, QuotesFollowTheLanguage)
{
    struct Case {
        short language;
        uint16_t quotes;
    } cases[] = {{0, 0}, {1, 5}, {2, 3}, {3, 2}, {4, 1}, {5, 6}, {6, 0}, {7, 0}, {-1, 0}};
    Engine e = make("");
    for (const Case &c : cases) {
        cvl_engine_set_language(e.get(), c.language);
        EXPECT_EQ(e->language, static_cast<uint16_t>(c.language));
        EXPECT_EQ(e->quotes_language, c.quotes) << c.language;
    }
    // A null engine is ignored.
    cvl_engine_set_language(nullptr, 1);
}

TEST(EngineNull, EveryOperationToleratesNull)
{
    cvl_engine *empty = cvl_engine_from_text(nullptr, 0); // NULL text counts as ""
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->source->length, 0u);
    cvl_engine_destroy(empty, true);
    // Each entry point below is called with null arguments only, and must return without failing.
    cvl_engine_clear(nullptr);
    cvl_engine_destroy(nullptr, true);
    EXPECT_EQ(cvl_engine_source(nullptr), nullptr);
    EXPECT_EQ(cvl_engine_root(nullptr), nullptr);
    EXPECT_EQ(cvl_engine_parse_range(nullptr, 0, 1), nullptr);
    cvl_engine_parse_all(nullptr);
    cvl_assign_open_close(nullptr, nullptr, 0);
    cvl_pair_blocks(nullptr, nullptr, nullptr);
    cvl_pair_emphasis(nullptr);
    cvl_metadata_parse(nullptr, nullptr);
}

TEST(EnginePipeline, EmphasisAndStrong)
{
    Engine e = make("a*b*c **bold** *it*");
    cvl_engine_parse_all(e.get());
    token *para = find(e->root, TOKEN_BLOCK_PARA);
    ASSERT_NE(para, nullptr);
    // In 'a*b*c' the stars inside the word still pair as emphasis, splitting the text around the
    // span. The later spans are separated by text tokens holding the spaces.
    std::vector<token_type> expected = {TOKEN_TEXT,        TOKEN_SPAN_EMPH, TOKEN_TEXT,
                                        TOKEN_SPAN_STRONG, TOKEN_TEXT,      TOKEN_SPAN_EMPH};
    EXPECT_EQ(child_types(para), expected);

    token *b = para->child->next;
    EXPECT_EQ(text_of(e.get(), b), "*b*");
    // The emphasis span holds its open mark, the text and its close mark as three children.
    EXPECT_EQ(child_types(b),
              (std::vector<token_type>{TOKEN_MARK_EMPH_OPEN, TOKEN_TEXT, TOKEN_MARK_EMPH_CLOSE}));
    token *bold = b->next->next;
    EXPECT_EQ(text_of(e.get(), bold), "**bold**");
    EXPECT_EQ(child_types(bold), (std::vector<token_type>{TOKEN_MARK_STRONG_OPEN, TOKEN_TEXT,
                                                          TOKEN_MARK_STRONG_CLOSE}));
    EXPECT_EQ(text_of(e.get(), bold->child->next), "bold");
    token *it = bold->next->next;
    EXPECT_EQ(text_of(e.get(), it), "*it*");
}

TEST(EnginePipeline, WordInnerMarks)
{
    struct Case {
        const char *text;
        unsigned long extensions;
        token_type absent;  // never produced
        token_type present; // produced (0: nothing to check)
    } cases[] = {
        {"snake_case_name", 0, TOKEN_SPAN_EMPH, 0},
        {"don't", 0, TOKEN_MARK_QUOTE_SINGLE, TOKEN_MARK_APOSTROPHE},
        {"1-2", EXT_SMART, 0, TOKEN_MARK_DASH_EN},
        {"a-b", EXT_SMART, TOKEN_MARK_DASH_EN, 0},
        {"H~2~O", 0, 0, TOKEN_SPAN_SUBSCRIPT},
        {"x^2 y", EXT_COMPATIBILITY, TOKEN_MARK_CARET, 0},
        {"a~b~ c", EXT_COMPATIBILITY, TOKEN_SPAN_SUBSCRIPT, 0},
    };
    for (const Case &c : cases) {
        Engine e = make(c.text, c.extensions);
        cvl_engine_parse_all(e.get());
        EXPECT_TRUE(!c.absent || !find(e->root, c.absent)) << c.text;
        EXPECT_TRUE(!c.present || find(e->root, c.present)) << c.text;
    }
}

TEST(EnginePipeline, OneSidedSuperscript)
{
    Engine e = make("x^2 y");
    cvl_engine_parse_all(e.get());
    // '^2' is one-sided: the caret mark spans the caret and the rest of the word, holds one text
    // child '2', and the following ' y' stays outside it as its next sibling.
    token *caret = find(e->root, TOKEN_MARK_CARET);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(text_of(e.get(), caret), "^2");
    ASSERT_NE(caret->child, nullptr);
    EXPECT_EQ(caret->child->type, TOKEN_TEXT);
    EXPECT_EQ(text_of(e.get(), caret->child), "2");
    EXPECT_EQ(caret->child->next, nullptr);
    EXPECT_EQ(text_of(e.get(), caret->next), " y");
}

TEST(EnginePipeline, ExtensionBitsSwitchPairs)
{
    struct Case {
        const char *text;
        unsigned long extensions;
        token_type wanted;
        token_type unwanted;
    } cases[] = {
        {"a {++x++} b", EXT_CRITIC, TOKEN_SPAN_CRITIC_ADD, 0},
        {"a {~~x~>y~~} b", EXT_CRITIC, TOKEN_SPAN_CRITIC_SUB_NEW, TOKEN_CRITIC_SUB_DIVIDER},
        {"a {++x++} b", 0, 0, TOKEN_SPAN_CRITIC_ADD},
        {"see [^a]", EXT_NOTES, TOKEN_SPAN_BRACKET_FOOTNOTE, 0},
        {"see [^a]", 0, TOKEN_SPAN_BRACKET, TOKEN_SPAN_BRACKET_FOOTNOTE},
        {"a $x$ b", 0, TOKEN_SPAN_MATH, 0},
        {"a $x$ b", EXT_COMPATIBILITY, 0, TOKEN_SPAN_MATH},
        {"<!-- c --> x", 0, TOKEN_SPAN_HTML_COMMENT, 0},
        // A block that needs every table and emphasis gets every pass.
        {"{++a++} <!-- c --> [x] \"q\" *b*", EXT_CRITIC, TOKEN_SPAN_EMPH, 0},
    };
    for (const Case &c : cases) {
        Engine e = make(c.text, c.extensions);
        // A length of (size_t)-1 is clipped to the source, so this parses everything. The returned
        // root belongs to the test and is destroyed after the checks.
        token *root = cvl_engine_parse_range(e.get(), 0, static_cast<size_t>(-1));
        EXPECT_TRUE(!c.wanted || find(root, c.wanted)) << c.text;
        EXPECT_TRUE(!c.unwanted || !find(root, c.unwanted)) << c.text;
        token_chain_destroy(root);
    }
}

// The block tokens under root, each as type:start+length, in document order.
std::string block_outline(token *root)
{
    // Types from TOKEN_BLOCK_BLOCKQUOTE to TOKEN_BLOCK_TOC count as blocks, and the callback's
    // answer goes back to walk_tokens. The root is destroyed here, so callers hand over a tree
    // they own.
    std::string outline;
    if (!root) return outline;
    corvelle::walk_tokens(root->child, [&](token *t) {
        if (t->type < TOKEN_BLOCK_BLOCKQUOTE || t->type > TOKEN_BLOCK_TOC) return false;
        outline += std::to_string(t->type) + ":" + std::to_string(t->start) + "+" +
                   std::to_string(t->len) + " ";
        return true;
    });
    token_chain_destroy(root);
    return outline;
}

TEST(EnginePipeline, BlocksAloneReadAsTheWholeParse)
{
    struct Case {
        const char *text;
        unsigned long extensions;
    } cases[] = {
        {"- a\n- b\n\n  c\n> q\n> - r\n", 0},
        {"Title: x\n- a\n\nText", 0},
        {"Title: x\n- a\n\nText", EXT_COMPATIBILITY}, // no metadata: a paragraph
        {"Title: x\n- a\n\nText", EXT_SKIP_METADATA},
        {"```\n# c\n- d\n```\n| a | b |\n|---|---|\n| c | d |\n", EXT_NOTES},
        {"{++ a\n\n- b ++}\n<div>\n- c\n</div>\n", EXT_CRITIC},
        {"term\n: def\n\n[^n]: note\n    - e\n\n    code\n", EXT_NOTES},
    };
    // cvl_engine_parse_blocks must give the same block tokens, offsets and lengths as the full
    // parse. The rows cover a list with a continuation after a blank, metadata under three
    // settings, fences and a table, a critic span across blocks next to HTML, and a definition
    // list with a footnote holding a list and code.
    for (const Case &c : cases) {
        Engine whole = make(c.text, c.extensions), blocks = make(c.text, c.extensions);
        std::string expected =
            block_outline(cvl_engine_parse_range(whole.get(), 0, static_cast<size_t>(-1)));
        EXPECT_FALSE(expected.empty()) << c.text;
        EXPECT_EQ(block_outline(cvl_engine_parse_blocks(blocks.get())), expected) << c.text;
    }
    EXPECT_EQ(cvl_engine_parse_blocks(nullptr), nullptr);
}

TEST(EnginePipeline, DelimitersPairOnlyInsideOneBlock)
{
    // The lines of one paragraph pair across their line end; a blank line
    // or a header's end separates blocks, and nothing pairs across that.
    struct Case {
        const char *text;
        bool pairs;
    } cases[] = {
        {"a [b\nc] d", true},
        {"a [b\n\nc] d", false},
        {"# a [b\nc] d", false},
        {"a *b\n\nc* d", false},
    };
    for (const Case &c : cases) {
        Engine e = make(c.text);
        cvl_engine_parse_all(e.get());
        // A bracket or emphasis span anywhere in the tree means a pair formed.
        EXPECT_EQ(find(e->root, TOKEN_SPAN_BRACKET) != nullptr ||
                      find(e->root, TOKEN_SPAN_EMPH) != nullptr,
                  c.pairs)
            << c.text;
    }
}

// Type and range of each token of a chain and its subtrees, offsets counted
// from base, as "type@start+len(children)".
std::string shape(const token *t, size_t base)
{
    // Offsets are made relative to base, so a tree parsed after a prefix compares equal to one
    // parsed alone; with base 2, a token at 5 prints as '@3'.
    std::string out;
    for (; t; t = t->next) {
        out += std::to_string(t->type) + "@" + std::to_string(t->start - base) + "+" +
               std::to_string(t->len);
        if (t->child) out += "(" + shape(t->child, base) + ")";
        out += " ";
    }
    return out;
}

TEST(EnginePipeline, ListItemsPairAsParagraphsDo)
{
    // The content of a list item is paired once, like a paragraph of its
    // own: a quote or superscript whose opener a pair of emphasis marks
    // passed over stays unpaired, and the emphasis span holds its marks.
    struct Case {
        const char *text;
        unsigned long extensions;
    } cases[] = {
        {"a _b 'c_ d'\n", EXT_SMART}, {"a *b \"c* d\"\n", EXT_SMART}, {"_'_'\n", 0},
        {"a *b ^c* d^\n", 0},         {"a *b ~c* d~\n", 0},           {"[a *b] c*\n", 0},
    };
    for (const Case &c : cases) {
        Engine alone = make(c.text, c.extensions);
        cvl_engine_parse_all(alone.get());
        token *para = find(alone->root, TOKEN_BLOCK_PARA);
        ASSERT_NE(para, nullptr) << c.text;

        // Prefixing '* ' turns the same text into a list item. Its paragraph starts with the
        // bullet mark, and the tokens after it must match the lone paragraph's, shifted by the 2
        // bytes of the prefix.
        Engine item = make((std::string("* ") + c.text).c_str(), c.extensions);
        cvl_engine_parse_all(item.get());
        token *item_para = find(item->root, TOKEN_BLOCK_PARA);
        ASSERT_NE(item_para, nullptr) << c.text;
        ASSERT_NE(item_para->child, nullptr) << c.text;
        EXPECT_EQ(item_para->child->type, TOKEN_MARK_LIST_BULLET) << c.text;
        EXPECT_EQ(shape(item_para->child->next, 2), shape(para->child, 0)) << c.text;
    }
}

std::vector<std::pair<std::string, std::string>> metadata(cvl_engine *e)
{
    std::vector<std::pair<std::string, std::string>> out;
    // Collects key and value in stack order; a null value is shown as '<null>' so the pair can
    // still be compared.
    for (size_t i = 0; i < e->metadata_stack->count; i++) {
        auto *m = static_cast<cvl_meta *>(e->metadata_stack->items[i]);
        out.emplace_back(m->key, m->value ? m->value : "<null>");
    }
    return out;
}

// Every type in a tree, with the type of its parent (TOKEN_TYPE_LIMIT for
// the root's own level), walked without recursion.
std::vector<std::pair<token_type, token_type>> typed_tokens(token *root)
{
    std::vector<std::pair<token_type, token_type>> seen;
    // Uses an explicit stack of chains: each chain is walked along next, and each child chain is
    // pushed with its parent's type. The result is not in document order, but it lists every token
    // reached from the root.
    std::vector<std::pair<token *, token_type>> chains{{root, TOKEN_TYPE_LIMIT}};
    while (!chains.empty()) {
        auto [t, parent] = chains.back();
        chains.pop_back();
        for (; t; t = t->next) {
            seen.push_back({t->type, parent});
            if (t->child) chains.push_back({t->child, t->type});
        }
    }
    return seen;
}

TEST(EnginePipeline, FinishedTreesHoldOnlyCatalogueTypes)
{
    // Texts that produce the pair-only and lexer-only types on the way: star
    // and underscore pairs, a backtick run closed by two apostrophes, line
    // ends and hard breaks followed by one space; then the corpus notes.
    std::vector<std::string> texts = {
        "*a* _b_ **c** __d__ ``quoted'' text\n",
        "hard  \n break\\\n and\n one space\n",
        "- item\n- item  \n next\n\n1. one\n",
    };
    // Each .md file in the corpus directory under JW_TEST_DATA is read in binary and added to the
    // texts; the assertion below fails if none was found.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(JW_TEST_DATA) / "corpus"))
        if (entry.path().extension() == ".md") {
            std::ifstream in(entry.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    ASSERT_GT(texts.size(), 3u) << "the corpus notes were not found";
    // These types must not survive a finished parse: any at or past TOKEN_TYPE_LIMIT or beyond
    // TOKEN_SPAN_MANUAL_LABEL, the named pair types, the space variants of line break and line
    // end, and the types listed here by number.
    auto never_in_a_tree = [](token_type type) {
        return type >= TOKEN_TYPE_LIMIT || (type >= 40 && type <= 49) || type == 61 ||
               type == 104 || type == TOKEN_PAIR_QUOTE_BACKTICK || type == TOKEN_PAIR_STAR ||
               type == TOKEN_PAIR_UNDERSCORE || type == 128 || (type >= 160 && type <= 163) ||
               type == TOKEN_MARK_LINE_BREAK_SPACE || type == TOKEN_MARK_LINE_END_SPACE ||
               type == 218 || type > TOKEN_SPAN_MANUAL_LABEL;
    };
    // Lines the block clean-up keeps whole; any line of a metadata block.
    auto kept_line = [](token_type type, token_type parent) {
        return parent == TOKEN_BLOCK_META || type == TOKEN_LINE_HR ||
               type == TOKEN_LINE_META_RULE || type == TOKEN_LINE_TABLE_SEPARATOR ||
               type == TOKEN_LINE_HTML || type == TOKEN_LINE_TOC ||
               type == TOKEN_LINE_LIST_BULLETED || type == TOKEN_LINE_LIST_ENUMERATED ||
               (type >= TOKEN_LINE_FENCE_BACKTICK_3 && type <= TOKEN_LINE_FENCE_BACKTICK_START_5);
    };
    // Every text is parsed under three settings: no extensions; notes, smart and critic together;
    // and compatibility.
    const unsigned long extension_sets[] = {0, EXT_NOTES | EXT_SMART | EXT_CRITIC,
                                            EXT_COMPATIBILITY};
    for (unsigned long extensions : extension_sets) {
        for (const std::string &text : texts) {
            Engine e = make(text.c_str(), extensions);
            cvl_engine_parse_all(e.get());
            // Both checks return an empty string when they find nothing, so a failure prints what
            // they reported beside the text's first 40 bytes.
            EXPECT_EQ(token_tree_check::first_breach(e->root), "") << text.substr(0, 40);
            EXPECT_EQ(token_tree_check::emphasis_left(e->root), "") << text.substr(0, 40);
            for (auto [type, parent] : typed_tokens(e->root)) {
                EXPECT_FALSE(never_in_a_tree(type)) << type << " in " << text.substr(0, 40);
                // A token typed 1 to 39 may stay only where kept_line accepts it, given its
                // parent's type.
                if (type >= 1 && type <= 39) {
                    EXPECT_TRUE(kept_line(type, parent))
                        << "line " << type << " in " << parent << ": " << text.substr(0, 40);
                }
            }
        }
    }
}

TEST(EngineMetadata, BlockAtTheStartOnly)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    {
        // A single key line without a line end still forms a metadata block, and the key is
        // lowered.
        Engine e = make("Title: Note");
        cvl_engine_parse_all(e.get());
        EXPECT_EQ(e->root->child->type, TOKEN_BLOCK_META);
        EXPECT_EQ(metadata(e.get()), (Entries{{"title", "Note"}}));
    }
    {
        Engine e = make("Title: My Note\nBase Header Level: 2\n\nText");
        cvl_engine_parse_all(e.get());
        // Keys are lowered and their spaces removed, so 'Base Header Level' is stored as
        // 'baseheaderlevel', and entries keep their order.
        EXPECT_EQ(metadata(e.get()), (Entries{{"title", "My Note"}, {"baseheaderlevel", "2"}}));
        testing::internal::CaptureStderr();
        // Prints each pair quoted, one per line, to stderr.
        cvl_metadata_print(e.get());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "'title': 'My Note'\n'baseheaderlevel': '2'\n");
    }
    {
        // A range that starts at offset 10 has no metadata block.
        Engine e = make("0123456789Title: x\n\nText");
        token *root = cvl_engine_parse_range(e.get(), 10, static_cast<size_t>(-1));
        EXPECT_EQ(find(root, TOKEN_BLOCK_META), nullptr);
        EXPECT_TRUE(metadata(e.get()).empty());
        EXPECT_EQ(root->child->type, TOKEN_BLOCK_PARA);
        EXPECT_EQ(e->extensions, 0ul); // restored after the parse
        token_chain_destroy(root);
    }
    {
        // In compatibility mode the same lines are read as an ordinary paragraph, and no metadata
        // is stored.
        Engine e = make("Title: x\n\nText", EXT_COMPATIBILITY);
        cvl_engine_parse_all(e.get());
        EXPECT_EQ(find(e->root, TOKEN_BLOCK_META), nullptr);
        EXPECT_EQ(e->root->child->type, TOKEN_BLOCK_PARA);
        EXPECT_TRUE(metadata(e.get()).empty());
    }
}

// A definition without a term whose content parsed again as a header: the
// header dissolves into the paragraph the definition joins, and leaves the
// list of headers, which the table of contents and the labels read.
TEST(EngineLifecycle, HeaderDissolvedWithANestedDefinitionIsNoLongerListed)
{
    // '{{TOC}}' makes the conversion read the header list; after the parse, '# After' is the only
    // header left on it.
    Engine e = make("{{TOC}}\n\n: d\n    ===\n\n# After\n", EXT_NOTES);
    cvl_engine_parse_all(e.get());
    ASSERT_EQ(e->header_stack->count, 1u);
    EXPECT_EQ(static_cast<token *>(e->header_stack->items[0])->type, TOKEN_BLOCK_H1);
    char *html = cvl_engine_convert(e.get(), OUT_HTML); // reads every listed header
    ASSERT_NE(html, nullptr);
    EXPECT_NE(std::string(html).find("<a href=\"#after\">After</a>"), std::string::npos) << html;
    free(html);
}

TEST(EngineLifecycle, ParseAllKeepsTheTreeAndClearFreesIt)
{
    Engine e = make("Title: x\n\n# Head\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    cvl_engine_parse_all(e.get());
    ASSERT_NE(e->root, nullptr);
    // The root of a full parse spans the whole source.
    EXPECT_EQ(e->root->len, e->source->length);
    EXPECT_EQ(e->header_stack->count, 1u);
    EXPECT_EQ(e->table_stack->count, 1u);
    EXPECT_EQ(e->metadata_stack->count, 1u);
    // clear frees the tree and empties the header, table and metadata stacks, but leaves the
    // source text as it was.
    cvl_engine_clear(e.get());
    EXPECT_EQ(e->root, nullptr);
    EXPECT_EQ(e->header_stack->count, 0u);
    EXPECT_EQ(e->table_stack->count, 0u);
    EXPECT_EQ(e->metadata_stack->count, 0u);
    EXPECT_STREQ(e->source->text, "Title: x\n\n# Head\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
}

TEST(EngineLifecycle, ReturnedRootBelongsToTheCaller)
{
    Engine e = make("a *b*");
    token *first = cvl_engine_parse_range(e.get(), 0, static_cast<size_t>(-1));
    token *second = cvl_engine_parse_range(e.get(), 2, 3); // the clear leaves first alone
    // Neither range tree is stored in the engine, so e->root stays null and each returned tree
    // must be destroyed by the caller.
    EXPECT_EQ(e->root, nullptr);
    EXPECT_EQ(second->start, 2u);
    EXPECT_EQ(second->len, 3u);
    token_chain_destroy(first);
    token_chain_destroy(second);
}

TEST(EngineLifecycle, RangesBeyondTheSourceAreClipped)
{
    Engine e = make("abc");
    // A length of 100 from offset 2 is clipped to the 3-byte source, so the root ends at 3; a
    // start of 50, past the end, is accepted too.
    token *root = cvl_engine_parse_range(e.get(), 2, 100);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->start + root->len, 3u);
    token_chain_destroy(root);
    root = cvl_engine_parse_range(e.get(), 50, static_cast<size_t>(-1));
    token_chain_destroy(root);
}

TEST(EngineLifecycle, RangeEndingInsideAWordKeepsMarksInside)
{
    // A one-sided superscript or subscript mark covers its word only up to
    // the end of the range; the rest of the word lies outside the tree.
    struct Case {
        const char *text;
        size_t len;
        const char *mark;
    } cases[] = {
        {"x^2y z", 3, "^2"},
        {"H~2O", 3, "~2"},
        {"a ^bc", 3, "^"},
    };
    for (const Case &c : cases) {
        Engine e = make(c.text);
        token *root = cvl_engine_parse_range(e.get(), 0, c.len);
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(token_tree_check::first_breach(root), "") << c.text;
        token *mark = find(root, TOKEN_MARK_CARET);
        if (!mark) mark = find(root, TOKEN_MARK_TILDE);
        ASSERT_NE(mark, nullptr) << c.text;
        EXPECT_EQ(text_of(e.get(), mark), c.mark) << c.text;
        token_chain_destroy(root);
    }
}

TEST(EngineLifecycle, RangeParsesAsTheRangeAlone)
{
    // A range after a prefix gives the tree that its text alone gives,
    // offsets moved by the prefix; nothing before the range is read into it.
    // A definition line without a term keeps its colon, so the colon before
    // the range is not added to it.
    struct Case {
        const char *prefix, *text;
    } cases[] = {
        {":", "::"}, {":", ":: a\nb\n"}, {"x", "::"}, {"a\n", "- > q\n"}, {":\n", "*a* ``b''\n"},
    };
    for (const Case &c : cases) {
        // The reference parse skips metadata, because the text parsed alone sits at offset 0 where
        // a metadata block may start, while the range starts later and never reads one.
        Engine alone = make(c.text, EXT_SKIP_METADATA);
        cvl_engine_parse_all(alone.get());
        Engine e = make((std::string(c.prefix) + c.text).c_str());
        const size_t start = std::string(c.prefix).size();
        token *range = cvl_engine_parse_range(e.get(), start, static_cast<size_t>(-1));
        ASSERT_NE(range, nullptr) << c.text;
        EXPECT_EQ(token_tree_check::first_breach(range), "") << c.text;
        EXPECT_EQ(shape(range->child, start), shape(alone->root->child, 0)) << c.text;
        token_chain_destroy(range);
    }
}

TEST(EngineLifecycle, RepeatedParseClearDestroyCycles)
{
    const char *texts[] = {
        "Title: x\nAuthor: y\n\n# H [l]\n\n* a *b*\n* c\n\n> q **s**\n",
        "[^n]: note\n\n[l]: /u \"t\"\n\ntext [^n] [l] ![i](/x.png) {++a++}",
        "```\ncode *x*\n```\n\nTerm\n: def\n\n| a |\n|---|\n| b |\n",
        "a~>b ~~ ^^ __ ** $$ `` '' \"\" - -- ---",
        "",
    };
    const unsigned long modes[] = {0, EXT_COMPATIBILITY, EXT_SMART | EXT_NOTES | EXT_CRITIC,
                                   EXT_SKIP_METADATA};
    // Refills the same engine's source in place, then parses, parses a range from offset 1 and
    // frees it, parses again and clears, for three rounds in each mode. The empty text makes
    // offset 1 lie past the end. Nothing is compared: the calls must only follow one another
    // without failing.
    for (unsigned long ext : modes) {
        Engine e = make("", ext);
        for (int round = 0; round < 3; round++) {
            for (const char *text : texts) {
                d_string_erase(e->source, 0, static_cast<size_t>(-1));
                d_string_append(e->source, text);
                cvl_engine_parse_all(e.get());
                token_chain_destroy(cvl_engine_parse_range(e.get(), 1, static_cast<size_t>(-1)));
                cvl_engine_parse_all(e.get());
                cvl_engine_clear(e.get());
            }
        }
    }
}

TEST(EngineImport, OutlineSourcesAreParsedUnchangedWithANotice)
{
    const unsigned long imports[] = {EXT_OPML_SOURCE, EXT_ITMZ_SOURCE};
    for (unsigned long bit : imports) {
        Engine e = make("<opml>x</opml>", bit);
        testing::internal::CaptureStderr();
        // With an outline import bit set, the parse prints a single-line notice that import is not
        // available, leaves the source unchanged, and still builds a tree from it.
        cvl_engine_parse_all(e.get());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(e->source->text, "<opml>x</opml>");
        EXPECT_NE(err.find("import is not available"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_NE(e->root, nullptr);
    }
}

} // namespace
