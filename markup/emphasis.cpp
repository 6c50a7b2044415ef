// The emphasis pass: paired "*" and "_" runs become emphasis (115) and
// strong (125) spans. Pairing only linked them, unwrapped, for this.
#include "markup/engine.h"
#include "markup/parse_passes.hpp"
#include "markup/token_walk.hpp"

namespace
{

size_t end_of(const token *t)
{
    return t->start + t->len;
}

bool is_emphasis_mark(const token *t)
{
    return t->type == TOKEN_MARK_STAR || t->type == TOKEN_MARK_UNDERSCORE;
}

// Unlinks t from the middle of a chain (it has neighbours on both sides) and
// frees it.
void drop_inner(token *t)
{
    t->prev->next = t->next;
    t->next->prev = t->prev;
    t->next = nullptr;
    t->prev = nullptr;
    token_destroy(t);
}

// p opens and q closes; when the marks right inside them pair as well and
// touch them, the four make one strong span.
void wrap_pair(token *p, token *q)
{
    token *r = p->next;
    token *s = r ? r->partner : nullptr;
    if (r && r != q && r->type == p->type && s && s->next == q && end_of(p) == r->start &&
        end_of(s) == q->start) {
        p->type = TOKEN_MARK_STRONG_OPEN;
        p->len = 2;
        q->type = TOKEN_MARK_STRONG_CLOSE;
        q->start -= 1;
        q->len = 2;
        drop_inner(r);
        drop_inner(s);
        token_wrap_pair(p, q, TOKEN_SPAN_STRONG);
    } else {
        p->type = TOKEN_MARK_EMPH_OPEN;
        q->type = TOKEN_MARK_EMPH_CLOSE;
        token_wrap_pair(p, q, TOKEN_SPAN_EMPH);
    }
}

// Pairs p when it opens and says whether its children take part; spans nest
// as deep as the text, so the walks below keep their path on the heap.
bool pair_here(token *p)
{
    if (is_emphasis_mark(p) && p->partner && p->partner->start > p->start) wrap_pair(p, p->partner);
    return p->type != TOKEN_SPAN_CODE && p->type != TOKEN_SPAN_MATH;
}

} // namespace

void cvl_pair_emphasis(token *first)
{
    corvelle::walk_tokens(first, pair_here);
}

void corvelle::pair_emphasis_token(token *p)
{
    if (pair_here(p) && p->child) cvl_pair_emphasis(p->child);
}
