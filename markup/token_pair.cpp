#include "markup/token_pair.h"

#include <array>
#include <cstdlib>

#include "markup/token_pair_search.hpp"

namespace
{

constexpr uint16_t max_depth = 1000;
// Above this many open candidates in one parent, a closer first checks the
// per-type counts before walking the stack.
constexpr size_t long_run = 1000;

bool valid_type(uint16_t type)
{
    return type < TOKEN_TYPE_LIMIT;
}

uint16_t may_open(const token_pair_table *table, uint16_t type)
{
    return valid_type(type) ? table->entry[TOKEN_PAIR_MAY_OPEN + type] : 0;
}

uint16_t may_close(const token_pair_table *table, uint16_t type)
{
    return valid_type(type) ? table->entry[TOKEN_PAIR_MAY_CLOSE + type] : 0;
}

uint16_t pair_type(const token_pair_table *table, uint16_t opener, uint16_t closer)
{
    if (!valid_type(opener) || !valid_type(closer)) return 0;
    return table->entry[TOKEN_PAIR_TYPES + opener * TOKEN_TYPE_LIMIT + closer];
}

bool option(const token_pair_table *table, int region, uint16_t pair)
{
    return valid_type(pair) && table->entry[region + pair] != 0;
}

// How many open candidates of each type lie above the parent's base of the
// stack. Only long runs need them, so they are counted when a run first grows
// long and kept up to date from then on; shorter runs pay nothing.
class candidate_counts
{
  public:
    bool counting() const { return counting_; }

    void start(const stack *openers, size_t base)
    {
        counts_.fill(0);
        for (size_t i = base; i < openers->count; i++)
            counts_[static_cast<const token *>(openers->items[i])->type]++;
        counting_ = true;
    }
    void pushed(uint16_t type)
    {
        if (counting_) counts_[type]++;
    }
    void popped(uint16_t type)
    {
        if (counting_) counts_[type]--;
    }

    // Whether any open candidate's type could pair with a closer of this type.
    bool any_pairs_with(const token_pair_table *table, uint16_t closer) const
    {
        for (uint16_t t = 0; t < TOKEN_TYPE_LIMIT; t++)
            if (counts_[t] != 0 && pair_type(table, t, closer) != 0) return true;
        return false;
    }

  private:
    std::array<uint32_t, TOKEN_TYPE_LIMIT> counts_; // valid only while counting
    bool counting_ = false;
};

// Searches the candidates above base for r's opener. Pairs them, drops the
// opener and everything above it from the stack, and wraps the pair when the
// pair type asks for it. Returns the token the walk continues after.
token *close_pair(token *r, const token_pair_table *table, stack *openers, size_t base,
                  candidate_counts &open, corvelle::closer_search search)
{
    if (search == corvelle::closer_search::skip_hopeless && openers->count - base > long_run) {
        if (!open.counting()) open.start(openers, base);
        if (!open.any_pairs_with(table, r->type)) return r;
    }

    for (size_t i = openers->count; i-- > base;) {
        token *q = static_cast<token *>(openers->items[i]);
        uint16_t pair = pair_type(table, q->type, r->type);
        if (pair == 0) continue;
        // A pair that may not be empty ends the search outright when its
        // delimiters touch: r then pairs with nothing.
        if (!option(table, TOKEN_PAIR_EMPTY_ALLOWED, pair) && q == r->prev &&
            q->start + q->len == r->start)
            return r;
        if (option(table, TOKEN_PAIR_EQUAL_LENGTH, pair) && q->len != r->len) continue;

        token_set_partners(q, r);
        while (openers->count > i) {
            token *popped = static_cast<token *>(openers->items[--openers->count]);
            open.popped(popped->type);
        }
        if (option(table, TOKEN_PAIR_WRAP, pair)) {
            token_wrap_pair(q, r, pair);
            return q;
        }
        return r;
    }
    return r;
}

} // namespace

namespace corvelle
{

void token_pair_match(token *parent, const token_pair_table *table, stack *openers, uint16_t depth,
                      closer_search search)
{
    if (parent == nullptr || table == nullptr || openers == nullptr || depth >= max_depth) return;

    const size_t base = openers->count;
    candidate_counts open;

    for (token *r = parent->child; r != nullptr;) {
        if (r->child != nullptr) token_pair_match(r, table, openers, depth + 1, search);

        token *walked = r;
        if (r->may_close && may_close(table, r->type) && r->unpaired)
            walked = close_pair(r, table, openers, base, open, search);

        // A token that may both open and close opens only when closing failed.
        if (r->may_open && may_open(table, r->type) && r->unpaired && stack_push(openers, r))
            open.pushed(r->type);

        r = walked->next;
    }

    // Candidates left open never pair across a parent boundary.
    openers->count = base;
}

} // namespace corvelle

extern "C" {

token_pair_table *token_pair_table_create(void)
{
    return static_cast<token_pair_table *>(std::calloc(1, sizeof(token_pair_table)));
}

void token_pair_table_destroy(token_pair_table *table)
{
    std::free(table);
}

void token_pair_table_add(token_pair_table *table, uint16_t opener, uint16_t closer,
                          uint16_t pair_type, uint16_t options)
{
    if (table == nullptr || !valid_type(opener) || !valid_type(closer) || !valid_type(pair_type))
        return;
    table->entry[TOKEN_PAIR_MAY_OPEN + opener] = 1;
    table->entry[TOKEN_PAIR_MAY_CLOSE + closer] = 1;
    table->entry[TOKEN_PAIR_TYPES + opener * TOKEN_TYPE_LIMIT + closer] = pair_type;
    if (options & PAIR_EMPTY_ALLOWED) table->entry[TOKEN_PAIR_EMPTY_ALLOWED + pair_type] = 1;
    if (options & PAIR_EQUAL_LENGTH) table->entry[TOKEN_PAIR_EQUAL_LENGTH + pair_type] = 1;
    if (options & PAIR_WRAP) table->entry[TOKEN_PAIR_WRAP + pair_type] = 1;
}

void token_pair_match(token *parent, token_pair_table *table, stack *openers, uint16_t depth)
{
    corvelle::token_pair_match(parent, table, openers, depth,
                               corvelle::closer_search::skip_hopeless);
}

void token_set_partners(token *opener, token *closer)
{
    if (opener == nullptr || closer == nullptr) return;
    opener->partner = closer;
    closer->partner = opener;
    opener->unpaired = 0;
    closer->unpaired = 0;
}

} // extern "C"
