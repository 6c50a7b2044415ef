/*
 * Exercises the token tree: each token has a [start, start+len) span, next/prev links in which the
 * first token's tail points at the last, and a child chain. make_chain builds chains by appending
 * through the head, and walk reads them back while checking every prev link. The tests cover
 * creation defaults, appending, wrapping a chain or a matched marker pair into a parent, dropping
 * and removing tokens, offset and range lookups, cursor matching, trimming, splitting, and
 * destroying very long chains and deep trees. The last tests free trees on other threads and check
 * that reused memory comes back with creation defaults and never overlaps live tokens.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "markup/token.h"
#include "markup/token_memory.hpp"

namespace
{

// Creates a chain of tokens from (type, start, len) triples.
std::vector<token *> make_chain(std::initializer_list<std::array<size_t, 3>> specs)
{
    // Each new token is appended through the first one, so only that head's tail must stay
    // current. The vector keeps the tokens in chain order for direct indexing.
    std::vector<token *> tokens;
    for (const auto &s : specs) {
        token *t = token_create(static_cast<token_type>(s[0]), s[1], s[2]);
        if (!tokens.empty()) token_chain_append(tokens.front(), t);
        tokens.push_back(t);
    }
    return tokens;
}

// The tokens reached from first through next, checking the prev links.
std::vector<token *> walk(token *first)
{
    // For each token with a successor, it checks that the successor points back. A broken prev
    // link fails the calling test but does not stop the walk.
    std::vector<token *> seen;
    for (token *t = first; t; t = t->next) {
        if (t->next) {
            EXPECT_EQ(t->next->prev, t);
        }
        seen.push_back(t);
    }
    return seen;
}

TEST(TokenTree, CreateAndAppend)
{
    token *head = token_create(TOKEN_TEXT, 3, 4);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->type, TOKEN_TEXT);
    EXPECT_EQ(head->start, 3u);
    EXPECT_EQ(head->len, 4u);
    // A fresh token may both open and close and counts as unpaired, with zeroed emit fields and
    // itself as its own tail.
    EXPECT_EQ(head->may_open, 1);
    EXPECT_EQ(head->may_close, 1);
    EXPECT_EQ(head->unpaired, 1);
    EXPECT_EQ(head->emit_start, 0u);
    EXPECT_EQ(head->emit_len, 0u);
    EXPECT_EQ(head->tail, head);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(head->prev, nullptr);
    EXPECT_EQ(head->child, nullptr);
    EXPECT_EQ(head->partner, nullptr);

    token *a = token_create(TOKEN_TEXT, 7, 1);
    token *b = token_create(TOKEN_TEXT, 8, 1);
    token_chain_append(head, a);
    token_chain_append(head, b);
    EXPECT_EQ(head->tail, b);
    EXPECT_EQ(walk(head), (std::vector<token *>{head, a, b}));
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(a->prev, head);

    // Appending a chain moves the tail to that chain's tail.
    auto more = make_chain({{{TOKEN_TEXT, 9, 1}}, {{TOKEN_TEXT, 10, 1}}});
    // Passing the first token of a two-token chain links both: 3 tokens plus 2 gives 5, and the
    // head's tail jumps to more[1].
    token_chain_append(head, more[0]);
    EXPECT_EQ(head->tail, more[1]);
    EXPECT_EQ(walk(head).size(), 5u);

    // A null on either side must be accepted without crashing.
    token_chain_append(nullptr, a);
    token_chain_append(head, nullptr);
    token_chain_destroy(head);
}

TEST(TokenTree, DuplicateCopiesEveryField)
{
    token *t = token_create(TOKEN_SPAN_EMPH, 1, 2);
    t->emit_start = 40;
    // A self-partner gives a non-null pointer field that the byte comparison below must find
    // copied.
    t->partner = t;
    token *copy = token_duplicate(t);
    // Comparing the whole struct bytewise requires every field, links included, to match the
    // original.
    EXPECT_EQ(memcmp(copy, t, sizeof *t), 0);
    token_destroy(copy);
    token_destroy(t);
    EXPECT_EQ(token_duplicate(nullptr), nullptr);
}

TEST(TokenTree, AddChildSetsTheParentEndToTheLastChildEnd)
{
    // The initial len of 100 is replaced. After the first child the end is 5+5 = 10, so len is
    // 10-5 = 5. After the second the end is 10+10 = 20, so len is 15.
    token *parent = token_create(TOKEN_BLOCK_PARA, 5, 100);
    token *first = token_create(TOKEN_TEXT, 5, 5);
    token_add_child(parent, first);
    EXPECT_EQ(parent->child, first);
    EXPECT_EQ(parent->len, 5u);
    token_add_child(parent, token_create(TOKEN_TEXT, 10, 10));
    EXPECT_EQ(parent->len, 15u);
    // Children form one chain, and its head's tail follows the newest child.
    EXPECT_EQ(first->tail->start, 10u);
    token_add_child(nullptr, first);
    token_add_child(parent, nullptr);
    token_destroy(parent);
}

TEST(TokenTree, WrapChain)
{
    auto chain = make_chain({{{TOKEN_TEXT, 4, 2}}, {{TOKEN_TEXT, 6, 3}}, {{TOKEN_TEXT, 9, 1}}});
    // The parent spans from the first token's start to the last token's end, 4 to 9+1 = 10, so its
    // len is 6.
    token *parent = token_wrap_chain(chain[0], TOKEN_BLOCK_PARA);
    EXPECT_EQ(parent->type, TOKEN_BLOCK_PARA);
    EXPECT_EQ(parent->start, 4u);
    EXPECT_EQ(parent->len, 6u);
    EXPECT_EQ(parent->child, chain[0]);
    // chain[0] becomes the first child, so it must have no prev.
    EXPECT_EQ(chain[0]->prev, nullptr);
    token_destroy(parent);

    // An empty chain still yields a parent, with a zero span and no children.
    token *empty = token_wrap_chain(nullptr, TOKEN_ROOT);
    EXPECT_EQ(empty->start, 0u);
    EXPECT_EQ(empty->len, 0u);
    EXPECT_EQ(empty->child, nullptr);
    token_destroy(empty);
}

TEST(TokenTree, WrapPairKeepsTheOpenerAndRedirectsThePartner)
{
    token *block = token_create(TOKEN_BLOCK_PARA, 0, 0);
    auto chain = make_chain({{{TOKEN_TEXT, 0, 10}},
                             {{TOKEN_MARK_STAR, 10, 1}},
                             {{TOKEN_TEXT, 11, 3}},
                             {{TOKEN_MARK_STAR, 14, 1}},
                             {{TOKEN_TEXT, 15, 5}}});
    token_add_child(block, chain[0]);
    token *a = chain[0], *opener = chain[1], *x = chain[2], *closer = chain[3], *b = chain[4];
    // Sets up opener and closer as a matched pair, each partnered to the other and no longer
    // unpaired.
    opener->partner = closer;
    closer->partner = opener;
    opener->unpaired = closer->unpaired = 0;

    // The opener itself becomes the span parent, which keeps its place in block's chain. A copy of
    // it heads the inner chain (copy, x, closer), and the closer's partner is redirected to that
    // copy.
    token *parent = token_wrap_pair(opener, closer, TOKEN_SPAN_EMPH);
    EXPECT_EQ(parent, opener);
    EXPECT_EQ(parent->type, TOKEN_SPAN_EMPH);
    // The span runs from the opener's start 10 to the closer's end 14+1 = 15, so its len is 5.
    EXPECT_EQ(parent->start, 10u);
    EXPECT_EQ(parent->len, 5u);
    // The converted opener is no longer a marker: it can neither open nor close and has no
    // partner.
    EXPECT_EQ(parent->may_open, 0);
    EXPECT_EQ(parent->may_close, 0);
    EXPECT_EQ(parent->unpaired, 0);
    EXPECT_EQ(parent->partner, nullptr);
    EXPECT_EQ(walk(block->child), (std::vector<token *>{a, parent, b}));
    EXPECT_EQ(block->child->tail, b);

    token *copy = parent->child;
    ASSERT_NE(copy, opener);
    EXPECT_EQ(copy->type, TOKEN_MARK_STAR);
    EXPECT_EQ(copy->start, 10u);
    EXPECT_EQ(copy->len, 1u);
    EXPECT_EQ(copy->prev, nullptr);
    // The copy heads the inner chain, so its tail must be the closer, not the opener's old tail.
    EXPECT_EQ(copy->tail, closer);
    EXPECT_EQ(walk(copy), (std::vector<token *>{copy, x, closer}));
    EXPECT_EQ(closer->partner, copy);
    EXPECT_EQ(copy->partner, closer);
    token_destroy(block);
}

TEST(TokenTree, WrapPairAtTheEndOfAChainMovesTheHeadTail)
{
    auto chain = make_chain({{{TOKEN_TEXT, 0, 2}},
                             {{TOKEN_MARK_STAR, 2, 1}},
                             {{TOKEN_TEXT, 3, 1}},
                             {{TOKEN_MARK_STAR, 4, 1}}});
    token *parent = token_wrap_pair(chain[1], chain[3], TOKEN_SPAN_EMPH);
    // The closer was the chain's last token. The parent now stands in that place, so the head's
    // tail must move to it.
    EXPECT_EQ(chain[0]->tail, parent);
    EXPECT_EQ(parent->tail, parent);
    EXPECT_EQ(parent->next, nullptr);
    // The span runs from 2 to the closer's end 4+1 = 5, so its len is 3.
    EXPECT_EQ(parent->len, 3u);
    EXPECT_EQ(walk(chain[0]), (std::vector<token *>{chain[0], parent}));
    token_chain_destroy(chain[0]);
}

TEST(TokenTree, WrapPairOfASingleToken)
{
    auto chain = make_chain({{{TOKEN_MARK_CARET, 0, 1}}, {{TOKEN_TEXT, 1, 4}}});
    token *inner = token_create(TOKEN_TEXT, 1, 1);
    token_add_child(chain[0], inner); // the copy takes over the subtree
    // With opener and closer the same token, the inner chain is just the copy, and chain[1] stays
    // outside as the parent's next.
    token *parent = token_wrap_pair(chain[0], chain[0], TOKEN_SPAN_SUPERSCRIPT);
    token *copy = parent->child;
    EXPECT_EQ(copy->tail, copy);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->child, inner);
    EXPECT_EQ(parent->next, chain[1]);
    EXPECT_EQ(chain[1]->prev, parent);
    // token_add_child had already stretched the caret to end at inner's end, 1+1 = 2. The span
    // from 0 to the closer's end is therefore 2 long.
    EXPECT_EQ(parent->len, 2u);

    // A null opener returns null. A null closer returns the opener unchanged, and it keeps its
    // text type.
    EXPECT_EQ(token_wrap_pair(nullptr, chain[1], TOKEN_SPAN_EMPH), nullptr);
    EXPECT_EQ(token_wrap_pair(chain[1], nullptr, TOKEN_SPAN_EMPH), chain[1]);
    EXPECT_EQ(chain[1]->type, TOKEN_TEXT);
    token_chain_destroy(parent);
}

TEST(TokenTree, DropAndRemove)
{
    token *parent = token_create(TOKEN_BLOCK_PARA, 0, 0);
    token_add_child(parent, token_create(TOKEN_TEXT, 0, 1));
    token_drop_last_child(parent);
    EXPECT_EQ(parent->child, nullptr);
    // Dropping from a childless parent must be harmless at either end.
    token_drop_last_child(parent);
    token_drop_first_child(parent);

    for (size_t i = 0; i < 5; i++)
        token_add_child(parent, token_create(TOKEN_TEXT, i, 1));
    // Dropping the first child promotes the second to head. The new head must have a null prev and
    // inherit the tail, which still starts at 4.
    token_drop_first_child(parent);
    EXPECT_EQ(parent->child->start, 1u);
    EXPECT_EQ(parent->child->prev, nullptr);
    EXPECT_EQ(parent->child->tail->start, 4u);
    token_drop_last_child(parent);
    EXPECT_EQ(parent->child->tail->start, 3u);
    EXPECT_EQ(parent->child->tail->next, nullptr);
    EXPECT_EQ(walk(parent->child).size(), 3u);

    // This call takes the chain head rather than the parent and removes its last token, so 3
    // children become 2.
    token_chain_drop_tail(parent->child);
    EXPECT_EQ(parent->child->tail->start, 2u);
    EXPECT_EQ(walk(parent->child).size(), 2u);
    token *single = token_create(TOKEN_TEXT, 0, 1);
    token_chain_drop_tail(single); // its own tail: nothing
    EXPECT_EQ(single->tail, single);
    token_destroy(single);

    // Children 1, 2; add 3..6 and take 3..5 out: 1, 2, 6 remain.
    for (size_t i = 3; i < 7; i++)
        token_add_child(parent, token_create(TOKEN_TEXT, i, 1));
    auto kids = walk(parent->child);
    // Both ends of the range are taken out along with everything between them.
    token_chain_remove_range(kids[2], kids[4]);
    std::vector<size_t> starts;
    for (token *t : walk(parent->child))
        starts.push_back(t->start);
    EXPECT_EQ(starts, (std::vector<size_t>{1, 2, 6}));

    token *middle = parent->child->next;
    // Unlinking makes the token stand alone as its own tail and joins its former neighbours
    // directly.
    token_unlink(middle);
    EXPECT_EQ(middle->next, nullptr);
    EXPECT_EQ(middle->prev, nullptr);
    EXPECT_EQ(middle->tail, middle);
    EXPECT_EQ(parent->child->next->start, 6u);
    EXPECT_EQ(parent->child->next->prev, parent->child);
    token_destroy(middle);
    token_destroy(parent);
}

TEST(TokenTree, ChildLookup)
{
    token *parent = token_create(TOKEN_BLOCK_PARA, 10, 0);
    token_add_child(parent, token_create(TOKEN_TEXT, 10, 5)); // [10, 15)
    token_add_child(parent, token_create(TOKEN_TEXT, 15, 3)); // [15, 18)
    token_add_child(parent, token_create(TOKEN_TEXT, 20, 5)); // [20, 25), gap before
    // The parent's end follows the last child, 25, so its len is 25 - 10 = 15, with the gap at
    // 18..20 included.
    ASSERT_EQ(parent->len, 15u);

    // Spans are half-open, so offset 15 belongs to the second child and not the first. Offsets 18
    // and 19 fall in the gap and find no child.
    struct Case {
        size_t offset;
        int child; // index, -1 for none
    } at_offset[] = {{9, -1},  {10, 0},  {14, 0}, {15, 1},  {17, 1},
                     {18, -1}, {19, -1}, {24, 2}, {25, -1}, {26, -1}};
    auto kids = walk(parent->child);
    for (const Case &c : at_offset)
        EXPECT_EQ(token_child_at_offset(parent, c.offset), c.child < 0 ? nullptr : kids[c.child])
            << c.offset;

    // A child is in the range when the two overlap. {16,5} covers [16,21) and touches children 1
    // and 2. {18,2} covers [18,20), only the gap. {0,10} ends exactly where child 0 begins.
    struct RangeCase {
        size_t start, len;
        int first, last;
    } ranges[] = {
        {0, 5, -1, -1},
        {0, 10, -1, -1},
        {12, 1, 0, 0},
        {12, 5, 0, 1},
        {12, 20, 0, 2},
        {18, 2, -1, -1},
        {18, 3, 2, 2},
        {16, 5, 1, 2},
        {26, 3, -1, -1},
        {24, 10, 2, 2},
        // A length of -1 reaches to the end; the range's end never wraps.
        {12, SIZE_MAX, 0, 2},
        {0, SIZE_MAX - 5, 0, 2},
        {16, SIZE_MAX - 10, 1, 2},
    };
    for (const RangeCase &c : ranges) {
        EXPECT_EQ(token_first_child_in_range(parent, c.start, c.len),
                  c.first < 0 ? nullptr : kids[c.first])
            << c.start << "+" << c.len;
        EXPECT_EQ(token_last_child_in_range(parent, c.start, c.len),
                  c.last < 0 ? nullptr : kids[c.last])
            << c.start << "+" << c.len;
    }
    // A null parent yields null.
    EXPECT_EQ(token_child_at_offset(nullptr, 0), nullptr);
    token_destroy(parent);
}

TEST(TokenTree, ChainCursors)
{
    auto chain = make_chain({{{TOKEN_MARK_STAR, 0, 1}},
                             {{TOKEN_TEXT, 1, 1}},
                             {{TOKEN_MARK_COLON, 2, 1}},
                             {{TOKEN_MARK_LINE_END, 3, 1}}});
    token *cursor = chain[0];
    // accept consumes only on a type match, returning the token and advancing the cursor. On a
    // mismatch it returns null and leaves the cursor where it was.
    EXPECT_EQ(token_chain_accept(&cursor, TOKEN_TEXT), nullptr);
    EXPECT_EQ(cursor, chain[0]);
    EXPECT_EQ(token_chain_accept(&cursor, TOKEN_MARK_STAR), chain[0]);
    EXPECT_EQ(cursor, chain[1]);
    // accept_any takes a count followed by that many types, so a count of 0 can match nothing.
    EXPECT_EQ(token_chain_accept_any(&cursor, 0, TOKEN_TEXT), nullptr);
    EXPECT_EQ(token_chain_accept_any(&cursor, 2, TOKEN_MARK_COLON, TOKEN_MARK_STAR), nullptr);
    // Only the first count types are read.
    EXPECT_EQ(token_chain_accept_any(&cursor, 1, TOKEN_MARK_COLON, TOKEN_TEXT), nullptr);
    EXPECT_EQ(token_chain_accept_any(&cursor, 2, TOKEN_MARK_COLON, TOKEN_TEXT), chain[1]);
    EXPECT_EQ(cursor, chain[2]);

    cursor = chain[0];
    // seek moves the cursor forward to a token of the type. It never goes back, so searching for
    // text from chain[2] runs off the end to null.
    token_chain_seek_type(&cursor, TOKEN_MARK_COLON);
    EXPECT_EQ(cursor, chain[2]);
    token_chain_seek_type(&cursor, TOKEN_TEXT);
    EXPECT_EQ(cursor, nullptr);

    cursor = chain[0];
    token_chain_seek_any(&cursor, 2, TOKEN_MARK_LINE_END, TOKEN_MARK_COLON);
    EXPECT_EQ(cursor, chain[2]);
    token_chain_seek_any(&cursor, 1, TOKEN_MARK_LINE_END);
    EXPECT_EQ(cursor, chain[3]);
    // With no types to look for, the cursor runs to the end. Seeking from a null cursor leaves it
    // null.
    token_chain_seek_any(&cursor, 0);
    EXPECT_EQ(cursor, nullptr);
    token_chain_seek_any(&cursor, 1, TOKEN_TEXT);
    EXPECT_EQ(cursor, nullptr);
    token_chain_destroy(chain[0]);
}

TEST(TokenTree, TrimWhitespace)
{
    // The span passed in covers all 11 bytes plus the terminating NUL, 12 in all.
    const char source[] = "  \tab c \t\r\n";
    struct Case {
        void (*trim)(token *, const char *);
        size_t start, len;
    } cases[] = {
        {token_trim_leading_whitespace, 3, 9},
        {token_trim_trailing_whitespace, 0, 7},
        {token_trim_whitespace, 3, 4},
    };
    for (const Case &c : cases) {
        token *t = token_create(TOKEN_TEXT, 0, sizeof source); // the NUL included
        c.trim(t, source);
        EXPECT_EQ(t->start, c.start);
        EXPECT_EQ(t->len, c.len);
        token_destroy(t);
    }
    token *blank = token_create(TOKEN_TEXT, 0, 3);
    // An all-blank span collapses to zero length at its end, 0+3.
    token_trim_whitespace(blank, source);
    EXPECT_EQ(blank->len, 0u);
    EXPECT_EQ(blank->start, 3u);
    token_destroy(blank);
}

// Captures one token's type and span as a comparable value, so a whole chain can be checked with
// one equality.
struct Piece {
    token_type type;
    size_t start, len;
    bool operator==(const Piece &) const = default;
};

std::vector<Piece> pieces(token *first)
{
    std::vector<Piece> out;
    for (token *t : walk(first))
        out.push_back({t->type, t->start, t->len});
    return out;
}

// gtest picks up this overload to print Pieces in failure messages.
void PrintTo(const Piece &p, std::ostream *os)
{
    *os << "(" << p.type << " " << p.start << ":" << p.len << ")";
}

TEST(TokenTree, SplitRange)
{
    // R is the type given to the split-out piece, and N is a following token that must stay linked
    // after the split.
    const token_type T = TOKEN_TEXT, R = TOKEN_MARK_ESCAPE, N = TOKEN_MARK_LINE_END;
    struct Case {
        size_t start, len;
        std::vector<Piece> expected;
    } cases[] = {
        {12, 3, {{T, 10, 2}, {R, 12, 3}, {T, 15, 5}, {N, 20, 1}}},
        {15, 5, {{T, 10, 5}, {R, 15, 5}, {N, 20, 1}}},
        {10, 4, {{R, 10, 4}, {T, 14, 6}, {N, 20, 1}}},
        {10, 10, {{R, 10, 10}, {N, 20, 1}}},
        {12, 9, {{T, 10, 10}, {N, 20, 1}}}, // runs past the end: nothing
        {9, 2, {{T, 10, 10}, {N, 20, 1}}},  // starts before: nothing
    };
    for (const Case &c : cases) {
        auto chain = make_chain({{{T, 10, 10}}, {{N, 20, 1}}});
        token_split_range(chain[0], c.start, c.len, R);
        EXPECT_EQ(pieces(chain[0]), c.expected) << c.start << "+" << c.len;
        // Every split here happens before N, so the head's tail must stay on N.
        EXPECT_EQ(chain[0]->tail, chain[1]);
        token_chain_destroy(chain[0]);
    }
}

TEST(TokenTree, SplittingTheLastTokenKeepsTheHeadTail)
{
    auto chain = make_chain({{{TOKEN_TEXT, 0, 2}}, {{TOKEN_TEXT, 2, 5}}});
    // Splitting 3:1 out of 2:5 gives 2:1, 3:1 and 4:3. chain[1] was last, so the head's tail must
    // move to the 4:3 piece, or the append below would land mid-chain.
    token_split_range(chain[1], 3, 1, TOKEN_MARK_ESCAPE);
    EXPECT_EQ(chain[0]->tail->start, 4u);
    token_chain_append(chain[0], token_create(TOKEN_MARK_LINE_END, 7, 1));
    EXPECT_EQ(pieces(chain[0]).back(), (Piece{TOKEN_MARK_LINE_END, 7, 1}));
    // The head, the three pieces and the appended token make 5.
    EXPECT_EQ(pieces(chain[0]).size(), 5u);
    token_chain_destroy(chain[0]);
}

TEST(TokenTree, SplitOnChar)
{
    struct Case {
        const char *text;
        std::vector<std::pair<size_t, size_t>> expected; // start, len
    } cases[] = {
        {"a b c", {{0, 1}, {2, 1}, {4, 1}}},
        {"ab ", {{0, 3}}}, // the last byte is not examined
        {" ab", {{0, 0}, {1, 2}}},
        {"a  b", {{0, 1}, {2, 0}, {3, 1}}},
        {"a", {{0, 1}}},
    };
    for (const Case &c : cases) {
        token *t = token_create(TOKEN_TEXT, 0, strlen(c.text));
        // With may_open cleared on the original, the check below can tell that new pieces get the
        // creation default of 1 rather than a copy.
        t->may_open = 0;
        token_split_on_char(t, c.text, ' ');
        std::vector<std::pair<size_t, size_t>> got;
        for (token *p : walk(t)) {
            got.push_back({p->start, p->len});
            EXPECT_EQ(p->type, TOKEN_TEXT);
            if (p != t) {
                EXPECT_EQ(p->may_open, 1);
            }
        }
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(t->tail, walk(t).back());
        token_chain_destroy(t);
    }
}

TEST(TokenTree, SplitOnCharAtTheEndOfALongChain)
{
    // Every piece lands at the chain's end: linking them must not look for
    // the head again each time (that took minutes for a long line).
    std::string text;
    for (int i = 0; i < 200000; i++)
        text += "a ";
    text += "a";
    // The head sits before t, so the pieces must extend the head's tail, not just t's.
    token *head = token_create(TOKEN_LINE_PLAIN, 0, 0);
    token *t = token_create(TOKEN_TEXT, 0, text.size());
    token_chain_append(head, t);
    token_split_on_char(t, text.c_str(), ' ');
    EXPECT_EQ(head->tail->start, text.size() - 1);
    EXPECT_EQ(head->tail->next, nullptr);
    // 200001 letters become 200001 pieces, plus the head makes 200002. The last piece starts at
    // size-1 = 400000.
    EXPECT_EQ(walk(head).size(), 200002u);
    token_chain_destroy(head);
}

TEST(TokenTree, DestroysLongChainsAndDeepTreesWithoutRecursion)
{
    token *head = token_create(TOKEN_TEXT, 0, 1);
    // The chain length and, below, the nesting depth are large enough that destroying by recursion
    // per link or per level could exhaust the stack.
    for (size_t i = 1; i < 1000000; i++)
        token_chain_append(head, token_create(TOKEN_TEXT, i, 1));
    token_chain_destroy(head);

    for (size_t depth : {1000, 200000}) {
        token *root = token_create(TOKEN_ROOT, 0, 0);
        token *t = root;
        for (size_t i = 0; i < depth; i++) {
            token *child = token_create(TOKEN_BLOCK_BLOCKQUOTE, 0, 0);
            token_add_child(t, child);
            token_add_child(t, token_create(TOKEN_TEXT, 0, 0)); // a sibling at each level
            t = child;
        }
        token_destroy(root);
    }
}

TEST(TokenTree, DestroyLeavesSiblingsAlone)
{
    auto chain = make_chain({{{TOKEN_TEXT, 0, 1}}, {{TOKEN_TEXT, 1, 1}}});
    token_add_child(chain[0], token_create(TOKEN_TEXT, 0, 1));
    token *second = chain[1];
    // second is unlinked first, so destroying chain[0] frees only it and its child. Reading second
    // afterwards checks that it was left alone.
    token_unlink(second);
    token_destroy(chain[0]);
    EXPECT_EQ(second->start, 1u);
    token_destroy(second);
    // Destroying a null token or chain must be harmless.
    token_destroy(nullptr);
    token_chain_destroy(nullptr);
}

} // namespace

// Trees are built on one thread and freed on another (the application frees
// old parse trees on a background queue); reused token memory must come back
// with the creation defaults, and duplicates may be destroyed like any token.
TEST(TokenTree, TreesFreedOnAnotherThreadAreReusedClean)
{
    constexpr size_t tokens_per_tree = 20000;
    for (int round = 0; round < 20; ++round) {
        token *root = token_create(TOKEN_BLOCK_PARA, 0, 0);
        for (size_t i = 0; i < tokens_per_tree; ++i) {
            token *t = token_create(TOKEN_TEXT, i, 1);
            // Every child gets non-default fields, so memory reused without a reset would show
            // them in fresh below.
            t->emit_start = 7;
            t->partner = root;
            t->may_open = 0;
            token_add_child(root, t);
        }
        token *lone = token_create(TOKEN_TEXT, tokens_per_tree, 1);
        // A duplicate goes into the tree, so freeing duplicated tokens on another thread is
        // covered too.
        token_add_child(root, token_duplicate(lone));
        token_destroy(lone);
        // Joined at once: freeing finishes before fresh is created, so fresh may reuse the memory
        // just released.
        std::thread freeing([root] { token_destroy(root); });
        freeing.join();
        token *fresh = token_create(TOKEN_TEXT, 3, 4);
        EXPECT_EQ(fresh->emit_start, 0u);
        EXPECT_EQ(fresh->partner, nullptr);
        EXPECT_EQ(fresh->child, nullptr);
        EXPECT_EQ(fresh->may_open, 1);
        EXPECT_EQ(fresh->tail, fresh);
        token_destroy(fresh);
    }
}

// Memory of trees built on threads that have ended, and freed on others,
// must never be handed out again while a token in it is still alive; the
// same for tokens made apart, alone or as the children of a large tree.
TEST(TokenTree, LiveTokensSurviveTreesBuiltAndFreedOnOtherThreads)
{
    constexpr size_t tokens_per_tree = 60000;
    auto build = [](token_type type) {
        token *root = token_create(TOKEN_ROOT, 0, 0);
        for (size_t i = 0; i < tokens_per_tree; ++i)
            token_add_child(root, token_create(type, i, 1));
        return root;
    };
    // True only if the tree has exactly tokens_per_tree children and each still has the type,
    // start i and length 1 that build gave it.
    auto intact = [](token *root, token_type type) {
        size_t i = 0;
        for (token *t = root->child; t; t = t->next, ++i)
            if (t->type != type || t->start != i || t->len != 1) return false;
        return i == tokens_per_tree;
    };

    token *kept = build(TOKEN_TEXT);
    std::vector<token *> trees(4);
    std::vector<token *> singles(trees.size());
    std::vector<std::thread> threads;
    // Each thread builds a tree and a single token apart, then ends, so their memory outlives the
    // threads that made it.
    for (size_t k = 0; k < trees.size(); ++k)
        threads.emplace_back([&, k] {
            trees[k] = build(TOKEN_MARK_COLON);
            singles[k] = corvelle::token_create_apart(TOKEN_MARK_PIPE, k, 1);
        });
    for (auto &t : threads)
        t.join();
    threads.clear();
    // Each freeing thread also destroys the single made by another builder, so tokens are freed
    // away from their owner.
    for (size_t k = 0; k < trees.size(); ++k)
        threads.emplace_back([&, k] {
            EXPECT_TRUE(intact(trees[k], TOKEN_MARK_COLON));
            token_destroy(trees[k]);
            token_destroy(singles[(k + 1) % singles.size()]);
        });
    for (auto &t : threads)
        t.join();
    // These trees may reuse the memory just freed. kept must still read intact afterwards.
    for (int round = 0; round < 3; ++round)
        token_destroy(build(TOKEN_MARK_PIPE));
    EXPECT_TRUE(intact(kept, TOKEN_TEXT));
    for (token *t = kept->child; t; t = t->next)
        t->child = corvelle::token_create_apart(TOKEN_LINE_PLAIN, t->start, 0);
    token_destroy(kept);
}

#if JW_TOKEN_CHUNKS
// A chunk whose tokens have all come back is cut again from its start, and
// never while one of its tokens is alive. A fresh thread starts a chunk of
// its own, and tokens made apart go straight back to their chunk.
TEST(TokenTree, AChunkIsReusedOnlyOnceAllItsTokensCameBack)
{
    // Runs on a fresh thread so the tokens come from a chunk that thread starts itself.
    std::thread([] {
        auto made = [] { return corvelle::token_create_apart(TOKEN_TEXT, 0, 1); };
        // Rounds an address down to a multiple of token_chunk_bytes. The mask needs that size to
        // be a power of two.
        auto chunk_of = [](const token *t) {
            return reinterpret_cast<uintptr_t>(t) & ~(corvelle::token_chunk_bytes - 1);
        };
        token *first = made();
        // Counts the tokens that fit from first to its chunk's end. Since first opens a fresh
        // chunk, that count is the chunk's capacity.
        size_t per_chunk =
            (chunk_of(first) + corvelle::token_chunk_bytes - reinterpret_cast<uintptr_t>(first)) /
            sizeof(token);
        std::vector<token *> all{first};
        while (all.size() < per_chunk)
            all.push_back(made());
        // Tokens are cut consecutively, so the last one sits per_chunk-1 slots after first.
        EXPECT_EQ(all.back(), first + per_chunk - 1);
        for (token *t : all)
            token_destroy(t);

        all.assign(1, made());
        // With every token back, the chunk is cut again from its start, so first's address
        // returns.
        EXPECT_EQ(all[0], first);
        while (all.size() < per_chunk)
            all.push_back(made());
        token *kept = all[per_chunk / 2];
        for (token *t : all)
            if (t != kept) token_destroy(t);
        // One token still alive keeps its chunk out of reuse, so the next token must come from
        // another chunk.
        token *next = made();
        EXPECT_NE(chunk_of(next), chunk_of(kept));
        // kept must still read as it was made after its neighbours were destroyed and a new token
        // was cut.
        EXPECT_EQ(kept->type, TOKEN_TEXT);
        token_destroy(next);
        token_destroy(kept);
    }).join();
}
#endif
