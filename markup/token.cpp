/*
 * Builds, links, frees and searches the token tree on top of the token memory functions. Every
 * linking step keeps the chain-head invariant: the head's tail names the chain's last token, so
 * appends and tail drops never walk the chain. All freeing goes through free_from, which rotates
 * subtrees instead of recursing; token_destroy first cuts t's next link so only t's subtree is
 * freed. Lookups walk a parent's children in source order and stop early, with range ends
 * saturated so a huge length cannot wrap.
 */
#include "markup/token.h"

#include <cstring>

#include "markup/token_memory.hpp"
#include "markup/token_walk.hpp"

namespace
{

size_t end_of(const token *t)
{
    return t->start + t->len;
}

// Past this many tokens a freed tree settles the thread's spare memory.
constexpr size_t large_tree = 4096;

// Frees t, its next siblings and all their descendants without recursion:
// a token with children is rotated below its first child (the child's
// siblings become the token's children), so the loop only ever frees
// childless tokens. Every rotation moves one token out of the child links,
// so the walk is linear.
void free_from(token *t)
{
    size_t freed = 0;
    while (t) {
        token *child = t->child;
        if (child) {
            t->child = child->next;
            child->next = t;
            t = child;
        } else {
            token *next = t->next;
            corvelle::token_memory_give(t);
            freed++;
            t = next;
        }
    }
    if (freed >= large_tree) corvelle::token_memory_settle();
}

} // namespace

namespace
{

token *made(token *t, token_type type, size_t start, size_t len)
{
    // Fields in declaration order: the three pairing flags start at 1, emit range and links are
    // empty, and tail points at t itself, so a new token heads its own one-token chain and can be
    // appended at once.
    if (t) *t = token{type, 1, 1, 1, start, len, 0, 0, nullptr, nullptr, nullptr, t, nullptr};
    return t;
}

} // namespace

token *token_create(token_type type, size_t start, size_t len)
{
    return made(corvelle::token_memory_take(), type, start, len);
}

token *corvelle::token_create_apart(token_type type, size_t start, size_t len)
{
    return made(corvelle::token_memory_take_apart(), type, start, len);
}

token *token_duplicate(token *t)
{
    if (!t) return nullptr;
    token *copy = corvelle::token_memory_take();
    if (copy) memcpy(copy, t, sizeof *copy);
    return copy;
}

void token_chain_append(token *chain_head, token *t)
{
    if (!chain_head || !t) return;
    // The head's tail finds the end in constant time; t must head its own chain, since its tail
    // becomes the head's new tail.
    token *last = chain_head->tail;
    last->next = t;
    t->prev = last;
    chain_head->tail = t->tail;
}

void token_add_child(token *parent, token *child)
{
    if (!parent || !child) return;
    if (parent->child)
        token_chain_append(parent->child, child);
    else
        parent->child = child;
    // With parent at 10 and a last child at 12 with length 5, the end is 17 and parent->len
    // becomes 7; a child ending before parent->start gives 0.
    size_t end = end_of(parent->child->tail);
    parent->len = end > parent->start ? end - parent->start : 0;
}

token *token_wrap_chain(token *first, token_type type)
{
    if (!first) return token_create(type, 0, 0);
    token *parent = token_create(type, first->start, 0);
    if (!parent) return nullptr;
    token *last = first;
    // The walk is linear in the chain, because only a head's tail is trusted and first need not be
    // a head.
    while (last->next)
        last = last->next;
    // first becomes the head of the parent's child chain, so its prev is cleared and its tail set.
    first->prev = nullptr;
    first->tail = last;
    parent->child = first;
    parent->len = end_of(last) - first->start;
    return parent;
}

token *token_wrap_pair(token *first, token *last, token_type type)
{
    if (!first || !last) return first;
    token *after = last->next;
    token *copy = token_duplicate(first);
    if (!copy) return first;
    // When first is last, the copy alone is the child; otherwise the children run from the copy to
    // last.
    token *last_child = first == last ? copy : last;

    copy->prev = nullptr;
    copy->tail = last_child;
    // The copy inherited first's next, so that sibling must point back to the copy instead of
    // first.
    if (copy->next && copy != last_child) copy->next->prev = copy;

    first->type = type;
    first->child = copy;
    first->len = end_of(last_child) - first->start;
    first->next = after;
    first->may_open = 0;
    first->may_close = 0;

    if (first->partner) {
        first->partner->partner = copy;
        first->partner = nullptr;
    }

    // Ends the child chain; for a single child this also clears the next link the copy inherited.
    last_child->next = nullptr;
    if (after) {
        after->prev = first;
    } else {
        // With nothing after it, first is now its chain's last token, so the chain head's tail
        // moves to it.
        corvelle::chain_head(first)->tail = first;
        first->tail = first;
    }
    return first;
}

void token_destroy(token *t)
{
    if (!t) return;
    // Clearing next confines free_from to t and its descendants.
    t->next = nullptr;
    free_from(t);
}

void token_chain_destroy(token *t)
{
    free_from(t);
}

void token_drop_first_child(token *parent)
{
    if (!parent || !parent->child) return;
    token *first = parent->child;
    token *second = first->next;
    if (second) {
        second->prev = nullptr;
        // The second child becomes the head, so it takes over the chain's tail.
        second->tail = first->tail;
    }
    parent->child = second;
    token_destroy(first);
}

void token_drop_last_child(token *parent)
{
    if (!parent || !parent->child) return;
    token *first = parent->child;
    token *last = first->tail;
    // A lone child, or a tail with no prev, leaves the parent with no children at all.
    if (last == first || !last->prev) {
        parent->child = nullptr;
        token_chain_destroy(first);
        return;
    }
    token *before = last->prev;
    before->next = nullptr;
    first->tail = before;
    token_destroy(last);
}

void token_chain_drop_tail(token *head)
{
    // Nothing is freed when the chain has one token, since the head cannot drop itself.
    if (!head || head->tail == head || !head->tail->prev) return;
    token *last = head->tail;
    token *before = last->prev;
    before->next = nullptr;
    head->tail = before;
    token_destroy(last);
}

void token_unlink(token *t)
{
    if (!t) return;
    if (t->prev) t->prev->next = t->next;
    if (t->next) t->next->prev = t->prev;
    t->next = nullptr;
    t->prev = nullptr;
    // A tail pointing at itself lets t be appended again as a one-token chain.
    t->tail = t;
}

void token_chain_remove_range(token *first, token *last)
{
    if (!first || !last) return;
    token *before = first->prev;
    token *after = last->next;
    if (before) before->next = after;
    if (after) after->prev = before;
    // Bounds the destroy so siblings after last survive.
    last->next = nullptr;
    token_chain_destroy(first);
}

token *token_child_at_offset(token *t, size_t offset)
{
    if (!t || offset < t->start || offset > end_of(t)) return nullptr;
    for (token *c = t->child; c; c = c->next) {
        // Children are in source order, so once one starts past offset no later one can contain
        // it. Children [0,5) and [5,8) with offset 5 return the second.
        if (c->start > offset) return nullptr;
        if (offset < end_of(c)) return c;
    }
    return nullptr;
}

namespace
{

// A range's end; a length past the end of the address space (-1: to the
// end) stops there rather than wrap.
size_t range_end(size_t start, size_t len)
{
    return len > SIZE_MAX - start ? SIZE_MAX : start + len;
}

bool range_misses(const token *t, size_t start, size_t len)
{
    // A range that only touches t at either end still counts as meeting it.
    return range_end(start, len) < t->start || start > end_of(t);
}

bool overlaps(const token *c, size_t start, size_t len)
{
    return c->start < range_end(start, len) && start < end_of(c);
}

} // namespace

token *token_first_child_in_range(token *t, size_t start, size_t len)
{
    if (!t || range_misses(t, start, len)) return nullptr;
    for (token *c = t->child; c; c = c->next) {
        if (overlaps(c, start, len)) return c;
        // Relies on source order: a child starting past start that does not overlap starts at or
        // after the range's end, as will every later child.
        if (c->start > start) return nullptr;
    }
    return nullptr;
}

token *token_last_child_in_range(token *t, size_t start, size_t len)
{
    if (!t || range_misses(t, start, len)) return nullptr;
    token *found = nullptr;
    for (token *c = t->child; c; c = c->next) {
        if (overlaps(c, start, len)) found = c;
        // Keeps the last overlapping child and stops once children begin past the range's end.
        if (c->start > range_end(start, len)) break;
    }
    return found;
}
