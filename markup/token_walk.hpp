// A walk over a token chain and its descendants that keeps its path on the
// heap: pairs nest as deep as the text does, far deeper than the call stack
// could follow by recursion.
#pragma once

#include <vector>

#include "markup/token.h"

namespace corvelle
{

// The first token of t's chain, which keeps the chain's last in its tail.
inline token *chain_head(token *t)
{
    while (t->prev)
        t = t->prev;
    return t;
}

// Links t right after prev. When prev ended its chain, the chain's head learns
// its new last token, so later appends still land at the end.
inline void link_after(token *prev, token *t)
{
    t->prev = prev;
    t->next = prev->next;
    if (prev->next)
        prev->next->prev = t;
    else
        chain_head(prev)->tail = t;
    prev->next = t;
}

// Links the chain from first (whose tail holds its last token) right after
// prev, as link_after links one token.
inline void link_chain_after(token *prev, token *first)
{
    token *last = first->tail ? first->tail : first;
    token *after = prev->next;
    if (after)
        after->prev = last;
    else
        chain_head(prev)->tail = last;
    last->next = after;
    prev->next = first;
    first->prev = prev;
}

// Visits the chain from first in document order. enter(t) runs before t's
// descendants and says whether to walk them; leave(t) runs after them, for
// every token that enter let in (also when it has no children).
template <typename Enter, typename Leave> void walk_tokens(token *first, Enter enter, Leave leave)
{
    std::vector<token *> path;
    token *t = first;
    for (;;) {
        while (!t) {
            if (path.empty()) return;
            token *parent = path.back();
            path.pop_back();
            leave(parent);
            t = parent->next;
        }
        if (enter(t)) {
            path.push_back(t);
            t = t->child;
        } else {
            t = t->next;
        }
    }
}

template <typename Enter> void walk_tokens(token *first, Enter enter)
{
    walk_tokens(first, enter, [](token *) {});
}

// The first token of the chain from first, or among its descendants, in
// document order for which is_wanted holds; NULL when there is none.
template <typename Wanted> token *find_token(token *first, Wanted is_wanted)
{
    std::vector<token *> resume;
    token *t = first;
    for (;;) {
        while (!t) {
            if (resume.empty()) return nullptr;
            t = resume.back();
            resume.pop_back();
        }
        if (is_wanted(t)) return t;
        if (t->child) {
            resume.push_back(t->next);
            t = t->child;
        } else {
            t = t->next;
        }
    }
}

} // namespace corvelle
