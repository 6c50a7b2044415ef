#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "markup/api.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/header_label.h"
#include "markup/labels.h"
#include "markup/writer_state.h"
#include "tests/scoped_locale.hpp"

namespace
{

std::string take(char *text)
{
    std::string s = text ? text : "<null>";
    free(text);
    return s;
}

TEST(Label, FromText)
{
    struct Case {
        const char *text;
        const char *label;
    } cases[] = {
        {"Hello World!", "helloworld"},
        {"# \xC3\x9C"
         "ber uns",
         "\xC3\x9C"
         "beruns"},
        {"[^Note 1]", "note1"},
        {"a_b.c-d:e", "a_b.c-d:e"},
        {"Section 2.1: Intro", "section2.1:intro"},
        {"\xC3\x89"
         "COLE",
         "\xC3\x89"
         "cole"},
        {"", ""},
        {" \t\r\n", ""},
        // A lead byte followed by an ASCII byte is a broken sequence: dropped.
        {"a\xC3z", "az"},
        {"\xFF\xFE", ""},
        // An ASCII letter followed by a stray continuation byte passes with it,
        // unlowered.
        {"A\x80Z", "A\x80z"},
        // A four-byte character passes whole.
        {"x\xF0\x9F\x98\x80y", "x\xF0\x9F\x98\x80y"},
        // A truncated sequence at the end keeps what is there.
        {"Q\xE2\x82", "q\xE2\x82"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(take(cvl_label_from_text(c.text)), c.label) << c.text;
    EXPECT_EQ(take(cvl_label_from_text(nullptr)), "");
}

TEST(Label, LowersAsciiWhateverTheLocale)
{
    // The application runs in the user's locale; lowering stays that of the
    // "C" locale: a Turkish "I" still becomes "i", and no byte of a UTF-8
    // sequence is touched (a Latin-1 locale would lower 0xC3 to 0xE3).
    int tried = 0;
    for (const char *name : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "de_DE.ISO-8859-1"}) {
        const test_support::scoped_locale locale(name);
        if (!locale.active()) continue;
        tried++;
        EXPECT_EQ(take(cvl_label_from_text("Section I: Intro")), "sectioni:intro") << name;
        EXPECT_EQ(take(cvl_text_clean("\xC3\x89"
                                      "COLE  Intro",
                                      true)),
                  "\xC3\x89"
                  "cole intro")
            << name;
    }
    if (!tried) GTEST_SKIP() << "none of the locales is installed";
}

TEST(Label, FromTokenRange)
{
    const char source[] = "## My Header ##\nre\0st";
    token *t = token_create(TOKEN_BLOCK_H2, 0, 15);
    EXPECT_EQ(take(cvl_label_from_token(source, t)), "myheader");
    t->start = 3;
    t->len = sizeof source - 1 - 3; // a NUL in the range is dropped, not its end
    EXPECT_EQ(take(cvl_label_from_token(source, t)), "myheaderrest");
    token_destroy(t);
    EXPECT_EQ(cvl_label_from_token(source, nullptr), nullptr);
}

// A NUL inside the source is no part of the page, and ids, keys, titles
// and alt texts made from the source drop it as well: they go on past it.
TEST(Label, NulInsideTheSourceIsDroppedNotTheEnd)
{
    using namespace std::string_literals;
    struct Case {
        std::string source;
        const char *expected;
    } cases[] = {
        {"# A\0B\n"s, "<h1 id=\"ab\">AB</h1>"},
        {"| a |\n|---|\n| b |\n[Cap\0tion]\n"s, "<table id=\"caption\">"},
        // The header's key is "alphabeta", which "[Alpha]" does not find.
        {"# Alpha\0Beta\n\nsee [Alpha]\n"s, "<p>see [Alpha]</p>"},
        {"ABC here\n\n[>ABC]: Alpha\0Beta\n"s,
         "AlphaBeta (<abbr title=\"AlphaBeta\">ABC</abbr>) here"},
        {"x [>(ABC) Alpha\0Beta] y\n"s, "x AlphaBeta (<abbr title=\"AlphaBeta\">ABC</abbr>) y"},
        {"![A\0B](p.png)\n"s, "<img src=\"p.png\" alt=\"AB\" />"},
    };
    for (const Case &c : cases) {
        DString *source = d_string_new(nullptr);
        d_string_append_bytes(source, c.source.data(), c.source.size());
        DString *page = cvl_dstring_convert_to_data(source, EXT_NOTES, OUT_HTML, 0, nullptr);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(std::string(page->text, page->length).find(c.expected), std::string::npos)
            << page->text;
        d_string_free(page, true);
        d_string_free(source, true);
    }
}

TEST(TextClean, Table)
{
    struct Case {
        const char *text;
        bool lowercase;
        const char *clean;
    } cases[] = {
        {"  A  b\\\n  C  ", false, "A b\nC"},
        {"  A  b\\\n  C  ", true, "a b\nc"},
        {"  A  b\\\r\n  C  ", false, "A b\nC"},
        {"a\\b", false, "a\\b"},
        {"a\\", false, "a\\"},
        {" \t\r\n ", false, ""},
        {"", false, ""},
        {"x\\\n", false, "x"}, // an escaped line end at the very end vanishes
        {"one\ttwo\n\nthree", false, "one two three"},
        {"\xC3\x89T\xC3\x89", true, "\xC3\x89t\xC3\x89"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(take(cvl_text_clean(c.text, c.lowercase)), c.clean) << c.text;
    EXPECT_EQ(cvl_text_clean(nullptr, false), nullptr);
}

TEST(TextClean, RangeAndToken)
{
    const char source[] = "Key:  Some   Value \nne\0xt";
    EXPECT_EQ(take(cvl_range_clean(source, 4, 15, true)), "some value");
    token *t = token_create(TOKEN_TEXT, 4, sizeof source - 1 - 4); // past a NUL
    EXPECT_EQ(take(cvl_token_text_clean(source, t, false)), "Some Value next");
    token_destroy(t);
    EXPECT_EQ(cvl_range_clean(nullptr, 0, 1, false), nullptr);
    EXPECT_EQ(cvl_token_text_clean(source, nullptr, false), nullptr);
}

// Every byte a leaf covers is text, however deep the leaf: a bracket nested
// past any depth limit keeps the word inside it.
TEST(TextClean, CoveredRangeOfDeeplyNestedTokens)
{
    const size_t depth = 3000;
    const std::string source = std::string(depth, '[') + "word" + std::string(depth, ']');
    token *root = token_create(TOKEN_BLOCK_PARA, 0, source.size());
    std::vector<token *> brackets{root};
    for (size_t i = 0; i < depth; i++) {
        token *bracket = token_create(TOKEN_SPAN_BRACKET, i, source.size() - 2 * i);
        token_add_child(bracket, token_create(TOKEN_MARK_BRACKET_LEFT, i, 1));
        token_add_child(brackets.back(), bracket);
        brackets.push_back(bracket);
    }
    token_add_child(brackets.back(), token_create(TOKEN_TEXT, depth, 4));
    // Each closer follows what its bracket holds.
    for (size_t i = depth; i > 0; i--)
        token_add_child(brackets[i], token_create(TOKEN_MARK_BRACKET_RIGHT, source.size() - i, 1));
    EXPECT_EQ(take(cvl_covered_range_clean(source.c_str(), root, 0, source.size(), false)), source);
    token_destroy(root);
}

// A pair token over [start, start + len) with an opening marker of open_len
// and, when close_len is nonzero, a closing marker as its partner.
token *make_pair(size_t start, size_t len, size_t open_len, size_t close_len)
{
    token *pair = token_create(TOKEN_SPAN_BRACKET, start, len);
    token *open = token_create(TOKEN_MARK_BRACKET_LEFT, start, open_len);
    token_add_child(pair, open);
    if (close_len) {
        token *close = token_create(TOKEN_MARK_BRACKET_RIGHT, start + len - close_len, close_len);
        token_add_child(pair, close);
        open->partner = close;
        close->partner = open;
    }
    pair->len = len;
    return pair;
}

TEST(PairInnerText, SkipsMarkers)
{
    const char *source = "x [^note] [>ABBR] [ Plain  Text ] [open";
    struct Case {
        size_t start, len, open_len, close_len;
        bool clean;
        const char *inner;
    } cases[] = {
        {2, 7, 2, 1, false, "^note"}, // the closer's length is skipped: "^" stays
        {10, 7, 2, 1, false, ">ABBR"},
        {18, 15, 1, 1, false, " Plain  Text "},
        {18, 15, 1, 1, true, "plain text"},
        {34, 5, 1, 0, false, "ope"}, // unpaired: opener skipped, one byte less
        {2, 1, 1, 1, false, ""},     // markers longer than the pair
    };
    for (const Case &c : cases) {
        token *pair = make_pair(c.start, c.len, c.open_len, c.close_len);
        char *inner = c.clean ? cvl_pair_inner_text_clean(source, pair, true)
                              : cvl_pair_inner_text(source, pair);
        EXPECT_EQ(take(inner), c.inner) << c.start;
        token_destroy(pair);
    }
    token *bare = token_create(TOKEN_SPAN_BRACKET, 0, 3);
    EXPECT_EQ(cvl_pair_inner_text(source, bare), nullptr);
    EXPECT_EQ(cvl_pair_inner_text(nullptr, bare), nullptr);
    EXPECT_EQ(cvl_pair_inner_text_clean(source, nullptr, false), nullptr);
    token_destroy(bare);
}

// A header whose children are bracket pairs and plain tokens, from a
// compact description: "[" a bracket pair, "L" a line end, " " a one-space
// text, "t" other text, "#" a closing header marker, "6" that of level 6.
token *make_header(const std::string &shape)
{
    token *header = token_create(TOKEN_BLOCK_H1, 0, 0);
    token_add_child(header, token_create(TOKEN_MARK_HEADER_1, 0, 2));
    size_t pos = 2;
    for (char c : shape) {
        token *t;
        switch (c) {
        case '[':
            t = make_pair(pos, 3, 1, 1);
            break;
        case '!':
            t = make_pair(pos, 4, 2, 1);
            t->type = TOKEN_SPAN_BRACKET_IMAGE;
            break;
        case 'L':
            t = token_create(TOKEN_MARK_LINE_END, pos, 1);
            break;
        case '#':
            t = token_create(TOKEN_MARK_HEADER_1, pos, 1);
            break;
        case '6':
            t = token_create(TOKEN_MARK_HEADER_6, pos, 6);
            break;
        default:
            t = token_create(TOKEN_TEXT, pos, c == ' ' ? 1 : 5);
        }
        pos += t->len;
        token_add_child(header, t);
    }
    return header;
}

TEST(HeaderManualLabel, OddTrailingBracketRunIsALabel)
{
    // Bytes at the positions make_header uses: one-space texts are spaces.
    std::string source(64, 'x');
    for (size_t i = 0; i < source.size(); i++)
        if (i % 2) source[i] = ' ';
    struct Case {
        const char *shape;
        bool label;
    } cases[] = {
        {"t[", true},     // Title [a]
        {"t[[", false},   // Title [a][b]: a reference link
        {"t[[[", true},   // Title [x][y][a]
        {"t[ L", true},   // a trailing space and the line end are passed over
        {"t[ #L", true},  // so is a closing header marker
        {"t[ 6L", true},  // of any level
        {"t![", false},   // Title ![alt][ref]: a reference image
        {"t![[", true},   // Title ![alt][ref][a]
        {"t! [", true},   // Title ![alt] [a]
        {"t[t", false},   // text after the bracket
        {"[", false},     // # [Intro]: the bracket is the title
        {" [ #L", false}, // blanks and markers around it change nothing
        {"[[[", false},   // # [x][y][a]
        {"t", false},
    };
    for (const Case &c : cases) {
        token *header = make_header(c.shape);
        // Make the one-space text tokens land on a space byte.
        for (token *t = header->child; t; t = t->next)
            if (t->type == TOKEN_TEXT && t->len == 1) t->start = 1;
        token *label = cvl_header_manual_label(header, source.c_str());
        EXPECT_EQ(label != nullptr, c.label) << c.shape;
        if (label) {
            EXPECT_EQ(label->type, TOKEN_SPAN_MANUAL_LABEL);
            // Asked again, the retyped token is found directly.
            EXPECT_EQ(cvl_header_manual_label(header, source.c_str()), label);
        }
        token_destroy(header);
    }
    EXPECT_EQ(cvl_header_manual_label(nullptr, "x"), nullptr);
}

TEST(HeaderLabel, ManualRandomOrFromText)
{
    cvl_engine *e = cvl_engine_from_text("# \xC3\x9C"
                                         "ber uns\n\n## Title [My Label]\n\n"
                                         "### T [a][b]\n\n#### Two ####\n",
                                         0);
    cvl_engine_parse_all(e);
    std::vector<token *> headers;
    for (token *t = e->root->child; t; t = t->next)
        if (t->type >= TOKEN_BLOCK_H1 && t->type <= TOKEN_BLOCK_H6) headers.push_back(t);
    ASSERT_EQ(headers.size(), 4u);
    const char *source = e->source->text;

    cvl_writer_state plain{};
    const char *from_text[] = {("\xC3\x9C"
                                "beruns"),
                               "mylabel", "tab", "two"};
    for (size_t i = 0; i < headers.size(); i++)
        EXPECT_EQ(take(cvl_header_label(source, headers[i], &plain)), from_text[i]) << i;
    EXPECT_EQ(plain.label_count, 0u);

    // Random labels: rand seeded with count + seed, its draw mod 32000 + 1;
    // each one advances the count, a manual label still wins and does not.
    cvl_writer_state random{};
    random.extensions = EXT_RANDOM_LABELS;
    random.label_seed = 4242;
    std::vector<std::string> expected;
    for (unsigned count = 0; count < 3; count++) {
        srand(4242 + count);
        expected.push_back(std::to_string(rand() % 32000 + 1));
    }
    EXPECT_EQ(take(cvl_header_label(source, headers[0], &random)), expected[0]);
    EXPECT_EQ(take(cvl_header_label(source, headers[1], &random)), "mylabel");
    EXPECT_EQ(take(cvl_header_label(source, headers[2], &random)), expected[1]);
    EXPECT_EQ(take(cvl_header_label(source, headers[3], &random)), expected[2]);
    EXPECT_EQ(random.label_count, 3u);
    EXPECT_NE(expected[0], expected[1]);
    random.label_count = 0; // a new export with the same seed repeats them
    EXPECT_EQ(take(cvl_header_label(source, headers[3], &random)), expected[0]);

    EXPECT_EQ(cvl_header_label(source, nullptr, &plain), nullptr);
    cvl_engine_destroy(e, true);
}

// Without header ids the header is written with its bracket, so asking for
// its label must leave the bracket's type.
TEST(HeaderLabel, WithoutLabelsTheBracketIsNotRetyped)
{
    cvl_engine *e = cvl_engine_from_text("## Title [My Label]\n", 0);
    cvl_engine_parse_all(e);
    token *header = e->root->child;
    ASSERT_TRUE(header && header->type == TOKEN_BLOCK_H2);
    token *bracket = nullptr;
    for (token *t = header->child; t; t = t->next)
        if (t->type == TOKEN_SPAN_BRACKET) bracket = t;
    ASSERT_NE(bracket, nullptr);
    const char *source = e->source->text;

    const unsigned long without_labels[] = {EXT_NO_LABELS, EXT_NO_LABELS | EXT_RANDOM_LABELS};
    for (unsigned long extensions : without_labels) {
        cvl_writer_state state{};
        state.extensions = extensions;
        EXPECT_EQ(take(cvl_header_label(source, header, &state)), "mylabel") << extensions;
        EXPECT_EQ(bracket->type, TOKEN_SPAN_BRACKET) << extensions;
    }
    cvl_writer_state plain{};
    EXPECT_EQ(take(cvl_header_label(source, header, &plain)), "mylabel");
    EXPECT_EQ(bracket->type, TOKEN_SPAN_MANUAL_LABEL);
    cvl_engine_destroy(e, true);
}

TEST(WriteSource, EmphasisWritesChildrenWithoutMarkers)
{
    const char *source = "a **b** c";
    token *first = token_create(TOKEN_TEXT, 0, 2);
    token *strong = token_create(TOKEN_SPAN_STRONG, 2, 5);
    token_add_child(strong, token_create(TOKEN_MARK_STRONG_OPEN, 2, 2));
    token_add_child(strong, token_create(TOKEN_TEXT, 4, 1));
    token_add_child(strong, token_create(TOKEN_MARK_STRONG_CLOSE, 5, 2));
    token *consumed = token_create(TOKEN_BLOCK_EMPTY_LINE, 7, 1);
    token *last = token_create(TOKEN_TEXT, 8, 1);
    token_chain_append(first, strong);
    token_chain_append(first, consumed);
    token_chain_append(first, last);

    DString *out = d_string_new(nullptr);
    cvl_chain_write_source(out, source, first);
    EXPECT_STREQ(out->text, "a bc");
    d_string_erase(out, 0, (size_t)-1);
    cvl_token_write_source(out, source, last);
    EXPECT_STREQ(out->text, "c");
    cvl_token_write_source(nullptr, source, last);
    d_string_free(out, true);
    token_chain_destroy(first);
}

TEST(WordAfterToken, Table)
{
    struct Case {
        const char *source;
        size_t start, len;
        const char *word;
    } cases[] = {
        {"[x] \t word next", 0, 3, "word"},
        {"[x]word\nnext", 0, 3, "word"},
        {"[x]   ", 0, 3, "<null>"},
        {"[x]\nnext", 0, 3, "<null>"},
        {"[x]", 0, 3, "<null>"},
        {"```\xC2\xA0python\xC2\xA0x", 0, 3, "python"}, // no-break spaces are blanks
        {"```caf\xC3\xA9 x", 0, 3, "caf\xC3\xA9"},
    };
    for (const Case &c : cases) {
        token *t = token_create(TOKEN_SPAN_BRACKET, c.start, c.len);
        EXPECT_EQ(take(cvl_word_after_token(t, c.source)), c.word) << c.source;
        token_destroy(t);
    }
    EXPECT_EQ(cvl_word_after_token(nullptr, "x"), nullptr);
}

TEST(TrimTrailingWhitespace, KeepsLineEnds)
{
    struct Case {
        const char *text, *trimmed;
    } cases[] = {{"a \t ", "a"}, {"a\n \t", "a\n"}, {" \t", ""}, {"", ""}, {"a", "a"}};
    for (const Case &c : cases) {
        DString *s = d_string_new(c.text);
        cvl_trim_trailing_whitespace(s);
        EXPECT_STREQ(s->text, c.trimmed);
        EXPECT_EQ(s->length, strlen(c.trimmed));
        d_string_free(s, true);
    }
    cvl_trim_trailing_whitespace(nullptr);
}

} // namespace
