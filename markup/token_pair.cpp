#include "markup/token_pair.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "markup/token_pair_search.hpp"

namespace
{

constexpr uint16_t max_depth = 1000;
// Above this many open candidates in one parent, closers search the
// candidates by type instead of walking the stack.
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

// What the search for r's opener does with the candidate q.
enum class verdict {
    next,   // q cannot be r's opener: go on down
    refuse, // r pairs with nothing at all
    pair    // q is r's opener
};

verdict consider(const token_pair_table *table, const token *q, const token *r)
{
    const uint16_t pair = pair_type(table, q->type, r->type);
    if (pair == 0) return verdict::next;
    // A pair that may not be empty ends the search outright when its
    // delimiters touch.
    if (!option(table, TOKEN_PAIR_EMPTY_ALLOWED, pair) && q == r->prev &&
        q->start + q->len == r->start)
        return verdict::refuse;
    if (option(table, TOKEN_PAIR_EQUAL_LENGTH, pair) && q->len != r->len) return verdict::next;
    return verdict::pair;
}

constexpr size_t none = SIZE_MAX;

// The open candidates above the parent's base, chained by type, so that a
// closer visits only the candidates whose type can pair with it, in the same
// top-down order as the plain search. Without it, one long-lived candidate
// that can pair (a lone backtick) under a long run of ones that cannot
// (unclosed parentheses) made every closer walk the whole run. Only long runs
// need it, so it is built when a run first grows long and kept up to date from
// then on; shorter runs pay nothing. When memory runs out the matcher falls
// back to the plain search.
class candidate_index
{
  public:
    bool built() const { return state_ == state::built; }
    bool failed() const { return state_ == state::failed; }

    void build(const stack *openers, size_t base)
    {
        // On the heap, like everything the index holds: the matcher recurses
        // once per nesting level and keeps one index in every frame.
        try {
            top_.assign(TOKEN_TYPE_LIMIT, none);
            cursor_.resize(TOKEN_TYPE_LIMIT);
        } catch (const std::bad_alloc &) {
            state_ = state::failed;
            return;
        }
        below_.clear();
        base_ = base;
        state_ = state::built;
        for (size_t i = base; i < openers->count && built(); i++)
            pushed(static_cast<const token *>(openers->items[i])->type);
    }
    void pushed(uint16_t type)
    {
        if (!built()) return;
        try {
            below_.push_back(top_[type]);
        } catch (const std::bad_alloc &) {
            state_ = state::failed;
            below_ = {};
            return;
        }
        top_[type] = base_ + below_.size() - 1;
    }
    void popped(uint16_t type)
    {
        if (!built()) return;
        top_[type] = below_.back();
        below_.pop_back();
    }

    // The stack index of r's opener, or none.
    size_t find(const token_pair_table *table, const stack *openers, const token *r)
    {
        // The topmost candidate of each type that can pair with r.
        std::vector<size_t> &cursor = cursor_;
        size_t types = 0;
        for (uint16_t t = 0; t < TOKEN_TYPE_LIMIT; t++)
            if (top_[t] != none && pair_type(table, t, r->type) != 0) cursor[types++] = top_[t];

        for (;;) {
            size_t *highest = nullptr;
            for (size_t k = 0; k < types; k++)
                if (cursor[k] != none && (!highest || cursor[k] > *highest)) highest = &cursor[k];
            if (!highest) return none;
            const token *q = static_cast<const token *>(openers->items[*highest]);
            switch (consider(table, q, r)) {
            case verdict::pair:
                return *highest;
            case verdict::refuse:
                return none;
            case verdict::next:
                *highest = below_[*highest - base_];
                break;
            }
        }
    }

  private:
    enum class state { unbuilt, built, failed };
    state state_ = state::unbuilt;
    // Stack indices, valid only while built: the topmost candidate of each
    // type, and for each candidate above base the next lower one of its type.
    size_t base_ = 0;
    std::vector<size_t> top_;
    std::vector<size_t> below_;
    std::vector<size_t> cursor_; // find's scratch, one per type
};

// The stack index of r's opener above base, by the plain top-down search.
size_t find_opener(const token_pair_table *table, const stack *openers, size_t base, const token *r)
{
    for (size_t i = openers->count; i-- > base;) {
        switch (consider(table, static_cast<const token *>(openers->items[i]), r)) {
        case verdict::pair:
            return i;
        case verdict::refuse:
            return none;
        case verdict::next:
            break;
        }
    }
    return none;
}

// Searches the candidates above base for r's opener. Pairs them, drops the
// opener and everything above it from the stack, and wraps the pair when the
// pair type asks for it. Returns the token the walk continues after.
token *close_pair(token *r, const token_pair_table *table, stack *openers, size_t base,
                  candidate_index &index, corvelle::closer_search search)
{
    if (search == corvelle::closer_search::indexed && openers->count - base > long_run &&
        !index.built() && !index.failed())
        index.build(openers, base);

    const size_t i =
        index.built() ? index.find(table, openers, r) : find_opener(table, openers, base, r);
    if (i == none) return r;

    token *q = static_cast<token *>(openers->items[i]);
    token_set_partners(q, r);
    while (openers->count > i) {
        token *popped = static_cast<token *>(openers->items[--openers->count]);
        index.popped(popped->type);
    }
    const uint16_t pair = pair_type(table, q->type, r->type);
    if (option(table, TOKEN_PAIR_WRAP, pair)) {
        token_wrap_pair(q, r, pair);
        return q;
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
    candidate_index index;

    for (token *r = parent->child; r != nullptr;) {
        if (r->child != nullptr) token_pair_match(r, table, openers, depth + 1, search);

        token *walked = r;
        if (r->may_close && may_close(table, r->type) && r->unpaired)
            walked = close_pair(r, table, openers, base, index, search);

        // A token that may both open and close opens only when closing failed.
        if (r->may_open && may_open(table, r->type) && r->unpaired && stack_push(openers, r))
            index.pushed(r->type);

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
    corvelle::token_pair_match(parent, table, openers, depth, corvelle::closer_search::indexed);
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
