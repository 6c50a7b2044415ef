/*
 * Tests token pairing. token_pair_match walks a token tree, pushes possible openers on a shared
 * stack and pairs each closer with an opener as a token_pair_table directs. The table is one flat
 * uint16_t array: may-open and may-close flags for each token type, a pair type for each opener
 * and closer, and three option rows for each pair type (empty pairs, equal lengths, wrapping). The
 * tests build trees by hand, run the match and compare a printed shape. Other tests check that the
 * indexed search used past 1000 open candidates pairs exactly as the plain search does, and that
 * an engine's four tables hold exactly the listed rows.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/token_pair.h"
#include "markup/token_pair_search.hpp"

namespace
{

// A token to create, given by its type and length; its start follows from the pieces before it.
struct piece {
    uint16_t type;
    size_t len;
};

// A parent over consecutive tokens; pieces of type 219 are text.
token *parent_of(const std::vector<piece> &pieces, size_t start = 0)
{
    // The parent starts with length 0, and each child begins where the previous one ended.
    token *parent = token_create(TOKEN_BLOCK_PARA, start, 0);
    size_t at = start;
    for (const piece &p : pieces) {
        token_add_child(parent, token_create(p.type, at, p.len));
        at += p.len;
    }
    return parent;
}

// The bracket, code and brace rows of the engine's tables, and the emphasis star.
struct tables {
    // Options are bit flags: 1 allows an empty pair, 2 requires equal lengths, and 4 wraps the
    // pair in a new token of the pair type.
    token_pair_table *table = token_pair_table_create();
    tables()
    {
        token_pair_table_add(table, TOKEN_MARK_BRACKET_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                             TOKEN_SPAN_BRACKET, 5);
        token_pair_table_add(table, TOKEN_MARK_BRACKET_FOOTNOTE_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                             TOKEN_SPAN_BRACKET_FOOTNOTE, 5);
        token_pair_table_add(table, TOKEN_MARK_BRACKET_IMAGE_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                             TOKEN_SPAN_BRACKET_IMAGE, 5);
        token_pair_table_add(table, TOKEN_MARK_PAREN_LEFT, TOKEN_MARK_PAREN_RIGHT, TOKEN_SPAN_PAREN,
                             5);
        token_pair_table_add(table, TOKEN_MARK_BACKTICKS, TOKEN_MARK_BACKTICKS, TOKEN_SPAN_CODE, 6);
        token_pair_table_add(table, TOKEN_MARK_BRACE_LEFT, TOKEN_MARK_BRACE_RIGHT, TOKEN_SPAN_BRACE,
                             4);
        token_pair_table_add(table, TOKEN_MARK_CARET, TOKEN_MARK_CARET, TOKEN_SPAN_SUPERSCRIPT, 4);
        // The star row has no options, so star pairs are partnered but not wrapped and may not be
        // empty.
        token_pair_table_add(table, TOKEN_MARK_STAR, TOKEN_MARK_STAR, TOKEN_PAIR_STAR, 0);
        token_pair_table_add(table, TOKEN_CRITIC_ADD_OPEN, TOKEN_CRITIC_ADD_CLOSE,
                             TOKEN_SPAN_CRITIC_ADD, 5);
    }
    ~tables() { token_pair_table_destroy(table); }
};

// Every token as "type@start+len", with "=start" of its partner and its
// children in brackets.
std::string shape(const token *t)
{
    // A wrapped bracket pair over six characters prints as 107@0+6p, followed by its children in
    // brackets; the p marks a token whose unpaired flag is clear.
    std::string out;
    for (; t != nullptr; t = t->next) {
        out +=
            std::to_string(t->type) + "@" + std::to_string(t->start) + "+" + std::to_string(t->len);
        if (t->partner != nullptr) out += "=" + std::to_string(t->partner->start);
        if (!t->unpaired) out += "p";
        if (t->child != nullptr) out += "[" + shape(t->child) + "]";
        out += " ";
    }
    return out;
}

class TokenPair : public testing::Test
{
  protected:
    void TearDown() override
    {
        token_destroy(parent);
        stack_free(openers);
    }

    std::string match(const std::vector<piece> &pieces)
    {
        parent = parent_of(pieces);
        token_pair_match(parent, t.table, openers, 0);
        // Every opener pushed during the match must have been popped by the end.
        EXPECT_EQ(openers->count, 0u);
        return shape(parent->child);
    }

    tables t;
    stack *openers = stack_new(0);
    token *parent = nullptr;
};

// The text type, 219, under a short name for the piece lists below.
constexpr uint16_t text = TOKEN_TEXT;

TEST(TokenPairTable, AddSetsFlagsAndOptionsAndNeverClearsThem)
{
    token_pair_table *table = token_pair_table_create();
    ASSERT_NE(table, nullptr);
    // A new table starts with every cell zero.
    for (uint16_t v : table->entry)
        ASSERT_EQ(v, 0);
    // Options 3 set the empty and equal-length flags but not wrap.
    token_pair_table_add(table, 152, 164, 120, 3);
    EXPECT_EQ(table->entry[TOKEN_PAIR_MAY_OPEN + 152], 1);
    EXPECT_EQ(table->entry[TOKEN_PAIR_MAY_CLOSE + 164], 1);
    // 460 + opener*230 + closer is the pair-type cell. 53360 = 460 + 230*230 starts the three
    // 230-wide option rows: empty at 53360, equal length at 53590, wrap at 53820. Type 230 lies
    // past the last row.
    EXPECT_EQ(table->entry[460 + 152 * 230 + 164], 120);
    EXPECT_EQ(table->entry[53360 + 120], 1);
    EXPECT_EQ(table->entry[53590 + 120], 1);
    EXPECT_EQ(table->entry[53820 + 120], 0);
    // A second row for pair 120 with option 4 adds wrap and leaves the earlier flags set.
    token_pair_table_add(table, 158, 158, 120, 4);
    EXPECT_EQ(table->entry[53360 + 120], 1);
    EXPECT_EQ(table->entry[53820 + 120], 1);
    token_pair_table_add(table, 230, 1, 2, 7); // out of range: ignored
    EXPECT_EQ(table->entry[TOKEN_PAIR_MAY_CLOSE + 1], 0);
    token_pair_table_destroy(table);
    token_pair_table_destroy(nullptr);
}

TEST(TokenPairTable, SetPartnersLinksBothAndIgnoresNull)
{
    token *a = token_create(135, 0, 1), *b = token_create(136, 1, 1);
    // A null partner leaves a marked unpaired.
    token_set_partners(a, nullptr);
    EXPECT_EQ(a->unpaired, 1);
    token_set_partners(a, b);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
    EXPECT_EQ(a->unpaired + b->unpaired, 0);
    token_destroy(a);
    token_destroy(b);
}

TEST_F(TokenPair, CloserDiscardsCandidatesAboveItsOpener)
{
    // [a (b] c)
    EXPECT_EQ(match({{135, 1}, {text, 2}, {143, 1}, {text, 1}, {136, 1}, {text, 2}, {144, 1}}),
              "107@0+6p[135@0+1=5p 219@1+2 143@3+1 219@4+1 136@5+1=0p ] 219@6+2 144@8+1 ");
}

TEST_F(TokenPair, EmptyBracketsPair)
{
    // Brackets allow empty pairs, so adjacent markers pair and are wrapped.
    EXPECT_EQ(match({{135, 1}, {136, 1}}), "107@0+2p[135@0+1=1p 136@1+1=0p ] ");
}

TEST_F(TokenPair, BacktickRunsPairOnlyWithEqualLengths)
{
    // ``a`
    EXPECT_EQ(match({{152, 2}, {text, 1}, {152, 1}}), "152@0+2 219@2+1 152@3+1 ");
}

TEST_F(TokenPair, UnequalBacktickRunInsideIsDiscarded)
{
    // ``a`b``
    EXPECT_EQ(match({{152, 2}, {text, 1}, {152, 1}, {text, 1}, {152, 2}}),
              "106@0+7p[152@0+2=5p 219@2+1 152@3+1 219@4+1 152@5+2=0p ] ");
}

TEST_F(TokenPair, TouchingPairWithoutEmptyOptionEndsTheSearch)
{
    // {x{}: the "}" touches the inner "{" and pairs with nothing, not even the outer "{".
    EXPECT_EQ(match({{208, 1}, {text, 1}, {208, 1}, {209, 1}}), "208@0+1 219@1+1 208@2+1 209@3+1 ");
}

TEST_F(TokenPair, TouchingCloserIsPushedAsOpener)
{
    // ^^a^: the second caret cannot close the first, opens instead and pairs with the last.
    EXPECT_EQ(match({{180, 1}, {180, 1}, {text, 1}, {180, 1}}),
              "180@0+1 123@1+3p[180@1+1=3p 219@2+1 180@3+1=1p ] ");
}

TEST_F(TokenPair, StarClosesBeforeItOpensAndIsNotWrapped)
{
    // *a*b*: the middle star closes the first; the last finds no opener.
    EXPECT_EQ(match({{129, 1}, {text, 1}, {129, 1}, {text, 1}, {129, 1}}),
              "129@0+1=2p 219@1+1 129@2+1=0p 219@3+1 129@4+1 ");
}

TEST_F(TokenPair, CriticAdditionWrapsIntoItsPairType)
{
    // {++a++}
    EXPECT_EQ(match({{85, 3}, {text, 1}, {86, 3}}), "98@0+7p[85@0+3=4p 219@3+1 86@4+3=0p ] ");
}

TEST_F(TokenPair, NoPairAcrossParents)
{
    // Two paragraph children under one root; the opener in the first must not reach the closer in
    // the second.
    parent = token_create(TOKEN_ROOT, 0, 0);
    token_add_child(parent, parent_of({{135, 1}, {text, 1}}, 0));
    token_add_child(parent, parent_of({{text, 1}, {136, 1}}, 2));
    token_pair_match(parent, t.table, openers, 0);
    EXPECT_EQ(shape(parent->child), "77@0+2[135@0+1 219@1+1 ] 77@2+2[219@2+1 136@3+1 ] ");
}

TEST_F(TokenPair, NothingPairsBelowDepth1000)
{
    parent = token_create(TOKEN_ROOT, 0, 2);
    token *level = parent;
    // 1000 nested block quotes below the root put the last level at depth 1000.
    for (int depth = 1; depth <= 1000; depth++) {
        token *inner = token_create(TOKEN_BLOCK_BLOCKQUOTE, 0, 2);
        token_add_child(level, inner);
        level = inner;
    }
    token_add_child(level, token_create(135, 0, 1));
    token_add_child(level, token_create(136, 1, 1));
    token_pair_match(parent, t.table, openers, 0);
    EXPECT_EQ(shape(level->child), "135@0+1 136@1+1 "); // at depth 1000

    token *shallower = level;
    // Walks down from the root until the child is level, leaving shallower as its parent at depth
    // 999.
    for (token *up = parent; up->child != level; up = up->child)
        shallower = up->child;
    // The new markers follow the deep child, at offsets 2 and 3.
    token_add_child(shallower, token_create(135, 2, 1));
    token_add_child(shallower, token_create(136, 3, 1));
    // A second match over the same tree must pair the markers at depth 999.
    token_pair_match(parent, t.table, openers, 0);
    EXPECT_EQ(shallower->child->next->type, TOKEN_SPAN_BRACKET); // at depth 999
}

// The shortcut above 1000 open candidates must decide exactly as the plain search.
std::string matched(const std::vector<piece> &pieces, const tables &t,
                    corvelle::closer_search search)
{
    token *root = token_create(TOKEN_ROOT, 0, 0);
    token *para = parent_of(pieces);
    // Nest a copy one level down too, so that levels share the openers stack.
    token *nested = parent_of(pieces, para->len);
    token_add_child(para, nested);
    token_add_child(root, para);
    stack *openers = stack_new(0);
    // Only the search mode differs between the two calls each test compares.
    corvelle::token_pair_match(root, t.table, openers, 0, search);
    std::string out = shape(root->child);
    stack_free(openers);
    token_destroy(root);
    return out;
}

TEST(TokenPairShortcut, UnclosedParenthesesGiveTheSameResult)
{
    tables t;
    // 1001 unclosed parentheses push the candidates past the threshold before the bracket closer
    // and the two backticks arrive.
    std::vector<piece> pieces(1001, piece{143, 1});
    pieces.push_back({text, 1});
    pieces.push_back({136, 1});
    pieces.push_back({152, 1});
    pieces.push_back({152, 1});
    EXPECT_EQ(matched(pieces, t, corvelle::closer_search::plain),
              matched(pieces, t, corvelle::closer_search::indexed));
}

TEST(TokenPairShortcut, RandomDelimiterRunsGiveTheSameResults)
{
    tables t;
    const piece kinds[] = {{135, 1}, {136, 1}, {143, 1}, {144, 1}, {152, 1}, {152, 2},  {208, 1},
                           {209, 1}, {180, 1}, {129, 1}, {85, 3},  {86, 3},  {text, 1}, {text, 2}};
    // A fixed seed makes every round the same on each run.
    std::mt19937 random(20261212);
    for (int round = 0; round < 40; round++) {
        std::vector<piece> pieces;
        // Enough unmatched openers of one kind to pass the threshold.
        const piece opener = round % 2 ? piece{143, 1} : piece{135, 1};
        // 990 to 1029 leading pieces, three in four of them the round's opener, so some rounds
        // pass 1000 open candidates and some stay near it.
        const size_t run = 990 + random() % 40;
        for (size_t i = 0; i < run; i++)
            pieces.push_back(random() % 4 ? opener : kinds[random() % std::size(kinds)]);
        const size_t tail = 50 + random() % 400;
        for (size_t i = 0; i < tail; i++)
            pieces.push_back(kinds[random() % std::size(kinds)]);
        ASSERT_EQ(matched(pieces, t, corvelle::closer_search::plain),
                  matched(pieces, t, corvelle::closer_search::indexed))
            << "round " << round;
    }
}

// Past the threshold closers visit only the candidates of types that can pair
// with them: several opener types of one closer are taken topmost first, and a
// code span's runs of other lengths are passed over, as the plain search does.
TEST(TokenPairShortcut, SearchByTypeUnderUnclosedParenthesesGivesTheSameResults)
{
    tables t;
    const piece kinds[] = {{135, 1}, {138, 2}, {141, 2}, {136, 1}, {136, 1},  {152, 1}, {152, 2},
                           {152, 3}, {143, 1}, {144, 1}, {180, 1}, {text, 1}, {text, 2}};
    std::mt19937 random(20261214);
    for (int round = 0; round < 40; round++) {
        // 1001 to 1020 parentheses, then a random tail of 100 to 699 pieces.
        std::vector<piece> pieces(1001 + random() % 20, piece{143, 1});
        const size_t tail = 100 + random() % 600;
        for (size_t i = 0; i < tail; i++)
            pieces.push_back(kinds[random() % std::size(kinds)]);
        ASSERT_EQ(matched(pieces, t, corvelle::closer_search::plain),
                  matched(pieces, t, corvelle::closer_search::indexed))
            << "round " << round;
    }
}

// Code spans pair only at equal lengths: past the threshold a closer goes
// straight to the runs of its own length, yet a run it touches still refuses
// it whatever the length. Random runs of many lengths, some touching, among
// parentheses.
TEST(TokenPairShortcut, BacktickRunsOfManyLengthsGiveTheSameResults)
{
    tables t;
    std::mt19937 random(20270114);
    for (int round = 0; round < 40; round++) {
        std::vector<piece> pieces(1001 + random() % 20, piece{143, 1});
        for (size_t i = 0; i < 1000; i++) {
            // Half the runs are 1 to 3 long, so lengths repeat and pair often; the rest range up
            // to 400 and mostly stay unclosed.
            const size_t most = random() % 2 ? 3 : 400;
            pieces.push_back({152, 1 + random() % most});
            // Half the time a one-character piece follows, three in four of them text and
            // otherwise type 144; with no piece, the next run touches this one.
            if (random() % 2) pieces.push_back({random() % 4 ? text : uint16_t{144}, 1});
        }
        ASSERT_EQ(matched(pieces, t, corvelle::closer_search::plain),
                  matched(pieces, t, corvelle::closer_search::indexed))
            << "round " << round;
    }
}

// Single backticks pairing above unclosed runs of every other length pair
// as the plain search pairs them, past the length chains of the other runs.
// The parentheses put the runs past the threshold from the first.
TEST(TokenPairShortcut, SingleBackticksPairOverRunsOfOtherLengths)
{
    tables t;
    std::vector<piece> pieces(1001, piece{143, 1});
    // Runs of lengths 2 to 1199 occur once each, separated by text, so none of them can pair.
    for (size_t len = 2; len < 1200; len++) {
        pieces.push_back({152, len});
        pieces.push_back({text, 1});
    }
    // 2000 single backticks then pair in consecutive twos above those runs.
    for (int i = 0; i < 2000; i++) {
        pieces.push_back({152, 1});
        pieces.push_back({text, 1});
    }
    EXPECT_EQ(matched(pieces, t, corvelle::closer_search::indexed),
              matched(pieces, t, corvelle::closer_search::plain));
}

// The four tables an engine builds hold exactly these rows: opener, closer,
// pair type, options.
struct pair_row {
    uint16_t opener, closer, pair, options;
};

std::vector<pair_row> critic_rows(unsigned long extensions)
{
    // Critic rows exist only with EXT_CRITIC.
    if (!(extensions & EXT_CRITIC)) return {};
    return {{85, 86, 98, 5},  {87, 88, 99, 5},  {89, 90, 100, 5},
            {91, 93, 102, 5}, {94, 95, 101, 5}, {96, 97, 103, 5}};
}

std::vector<pair_row> bracket_rows(unsigned long extensions)
{
    const bool notes = extensions & EXT_NOTES;
    // Four openers take their pair type from EXT_NOTES; when the flag is clear, each falls back to
    // 107, the type of the first row.
    std::vector<pair_row> rows = {{135, 136, 107, 5},
                                  {140, 136, uint16_t(notes ? 111 : 107), 5},
                                  {138, 136, uint16_t(notes ? 109 : 107), 5},
                                  {139, 136, uint16_t(notes ? 110 : 107), 5},
                                  {137, 136, uint16_t(notes ? 108 : 107), 5},
                                  {142, 136, 113, 5},
                                  {141, 136, 112, 5},
                                  {143, 144, 117, 5},
                                  {145, 146, 105, 5},
                                  {147, 148, 127, 5},
                                  {152, 152, 106, 6}};
    // EXT_COMPATIBILITY removes these rows; it adds none.
    if (!(extensions & EXT_COMPATIBILITY))
        rows.insert(
            rows.end(),
            {{170, 171, 116, 5}, {172, 173, 116, 5}, {174, 174, 116, 5}, {175, 175, 116, 5}});
    return rows;
}

std::vector<pair_row> emphasis_rows(unsigned long extensions)
{
    std::vector<pair_row> rows = {{129, 129, 124, 0},
                                  {130, 130, 126, 0},
                                  {152, 164, 120, 3},
                                  {158, 158, 118, 5},
                                  {159, 159, 119, 5}};
    // Under EXT_COMPATIBILITY these four rows are left out as well.
    if (!(extensions & EXT_COMPATIBILITY))
        rows.insert(
            rows.end(),
            {{180, 180, 123, 4}, {181, 181, 122, 4}, {208, 209, 114, 4}, {207, 209, 121, 4}});
    return rows;
}

void expect_rows(const token_pair_table *table, const std::vector<pair_row> &rows, const char *name)
{
    std::vector<uint16_t> expected(TOKEN_PAIR_TABLE_SIZE, 0);
    for (const pair_row &r : rows) {
        expected[TOKEN_PAIR_MAY_OPEN + r.opener] = 1;
        expected[TOKEN_PAIR_MAY_CLOSE + r.closer] = 1;
        // Rows may share a pair type; the option cells then hold the flags of the last such row.
        expected[TOKEN_PAIR_TYPES + r.opener * 230 + r.closer] = r.pair;
        expected[TOKEN_PAIR_EMPTY_ALLOWED + r.pair] = (r.options & 1) != 0;
        expected[TOKEN_PAIR_EQUAL_LENGTH + r.pair] = (r.options & 2) != 0;
        expected[TOKEN_PAIR_WRAP + r.pair] = (r.options & 4) != 0;
    }
    // Every cell is compared, so an extra row in an engine table fails the test just as a missing
    // one does.
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(table->entry[i], expected[i]) << name << " entry " << i;
}

TEST(EnginePairTables, HoldExactlyTheirRows)
{
    const unsigned long modes[] = {0, EXT_NOTES, EXT_CRITIC, EXT_COMPATIBILITY,
                                   EXT_NOTES | EXT_CRITIC | EXT_COMPATIBILITY};
    for (unsigned long extensions : modes) {
        SCOPED_TRACE(extensions);
        cvl_engine *e = cvl_engine_from_text("", extensions);
        ASSERT_NE(e, nullptr);
        expect_rows(e->critic_pairs, critic_rows(extensions), "critic");
        // The HTML comment table holds its single row under every flag set.
        expect_rows(e->html_comment_pairs, {{167, 168, 169, 5}}, "html comment");
        expect_rows(e->bracket_pairs, bracket_rows(extensions), "brackets");
        expect_rows(e->emph_pairs, emphasis_rows(extensions), "emphasis");
        cvl_engine_destroy(e, true);
    }
}

} // namespace
