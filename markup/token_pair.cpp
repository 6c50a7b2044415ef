#include "markup/token_pair.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <unordered_map>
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

// Whether some pair that t opens needs delimiters of equal length.
bool pairs_by_length(const token_pair_table *table, uint16_t t)
{
    for (uint16_t c = 0; c < TOKEN_TYPE_LIMIT; c++)
        if (option(table, TOKEN_PAIR_EQUAL_LENGTH, pair_type(table, t, c))) return true;
    return false;
}

// The open candidates above the parent's base, chained by type, so that a
// closer visits only the candidates whose type can pair with it, in the same
// top-down order as the plain search. Without it, one long-lived candidate
// that can pair (a lone backtick) under a long run of ones that cannot
// (unclosed parentheses) made every closer walk the whole run. Candidates of
// a type that pairs only at equal lengths are chained by length too, or every
// single backtick would walk the runs of all other lengths. Only long runs
// need it, so it is built when a run first grows long and kept up to date from
// then on; shorter runs pay nothing. When memory runs out the matcher falls
// back to the plain search.
class candidate_index
{
  public:
    bool built() const { return state_ == state::built; }
    bool failed() const { return state_ == state::failed; }

    void build(const token_pair_table *table, const stack *openers, size_t base)
    {
        // On the heap, like everything the index holds: the matcher recurses
        // once per nesting level and keeps one index in every frame.
        try {
            top_.assign(TOKEN_TYPE_LIMIT, none);
            cursor_.resize(TOKEN_TYPE_LIMIT);
            by_length_.resize(TOKEN_TYPE_LIMIT);
        } catch (const std::bad_alloc &) {
            state_ = state::failed;
            return;
        }
        for (uint16_t t = 0; t < TOKEN_TYPE_LIMIT; t++)
            by_length_[t] = pairs_by_length(table, t);
        below_.clear();
        below_same_length_.clear();
        top_of_length_.clear();
        base_ = base;
        state_ = state::built;
        for (size_t i = base; i < openers->count && built(); i++)
            pushed(static_cast<const token *>(openers->items[i]));
    }
    void pushed(const token *q)
    {
        if (!built()) return;
        const size_t at = base_ + below_.size();
        try {
            below_.push_back(top_[q->type]);
            below_same_length_.push_back(none);
            if (by_length_[q->type]) {
                size_t &top = top_of_length_.try_emplace(key(q), none).first->second;
                below_same_length_.back() = top;
                top = at;
            }
        } catch (const std::bad_alloc &) {
            state_ = state::failed;
            below_ = {};
            below_same_length_ = {};
            top_of_length_ = {};
            return;
        }
        top_[q->type] = at;
    }
    void popped(const token *q)
    {
        if (!built()) return;
        top_[q->type] = below_.back();
        if (by_length_[q->type]) top_of_length_.find(key(q))->second = below_same_length_.back();
        below_.pop_back();
        below_same_length_.pop_back();
    }

    // The stack index of r's opener, or none.
    size_t find(const token_pair_table *table, const stack *openers, const token *r)
    {
        // Only the top candidate can be r's previous sibling, the one whose
        // touching refuses r whatever its length; decide it before the length
        // chains pass over it.
        if (openers->count > base_) {
            const size_t top = openers->count - 1;
            switch (consider(table, static_cast<const token *>(openers->items[top]), r)) {
            case verdict::pair:
                return top;
            case verdict::refuse:
                return none;
            case verdict::next:
                break;
            }
        }

        // The topmost candidate of each type that can pair with r, of r's
        // length where the pair asks for equal lengths.
        std::vector<cursor> &cursors = cursor_;
        size_t types = 0;
        for (uint16_t t = 0; t < TOKEN_TYPE_LIMIT; t++) {
            const uint16_t pair = pair_type(table, t, r->type);
            if (top_[t] == none || pair == 0) continue;
            if (by_length_[t] && option(table, TOKEN_PAIR_EQUAL_LENGTH, pair)) {
                const auto same = top_of_length_.find({t, r->len});
                if (same != top_of_length_.end() && same->second != none)
                    cursors[types++] = {same->second, true};
            } else {
                cursors[types++] = {top_[t], false};
            }
        }

        for (;;) {
            cursor *highest = nullptr;
            for (size_t k = 0; k < types; k++)
                if (cursors[k].at != none && (!highest || cursors[k].at > highest->at))
                    highest = &cursors[k];
            if (!highest) return none;
            const token *q = static_cast<const token *>(openers->items[highest->at]);
            switch (consider(table, q, r)) {
            case verdict::pair:
                return highest->at;
            case verdict::refuse:
                return none;
            case verdict::next:
                highest->at =
                    (highest->same_length ? below_same_length_ : below_)[highest->at - base_];
                break;
            }
        }
    }

  private:
    struct length_key {
        uint16_t type;
        size_t len;
        bool operator==(const length_key &) const = default;
    };
    struct length_key_hash {
        size_t operator()(const length_key &k) const
        {
            return std::hash<size_t>()(k.len) * TOKEN_TYPE_LIMIT + k.type;
        }
    };
    static length_key key(const token *q) { return {q->type, q->len}; }

    struct cursor {
        size_t at;
        bool same_length; // walks the chain of one length
    };

    enum class state { unbuilt, built, failed };
    state state_ = state::unbuilt;
    // Stack indices, valid only while built: the topmost candidate of each
    // type, and for each candidate above base the next lower one of its type;
    // for the types in by_length_ also the topmost candidate of each type and
    // length, and the next lower one of its type and length.
    size_t base_ = 0;
    std::vector<size_t> top_;
    std::vector<size_t> below_;
    std::vector<bool> by_length_;
    std::unordered_map<length_key, size_t, length_key_hash> top_of_length_;
    std::vector<size_t> below_same_length_;
    std::vector<cursor> cursor_; // find's scratch, one per type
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
        index.build(table, openers, base);

    const size_t i =
        index.built() ? index.find(table, openers, r) : find_opener(table, openers, base, r);
    if (i == none) return r;

    token *q = static_cast<token *>(openers->items[i]);
    token_set_partners(q, r);
    while (openers->count > i) {
        token *popped = static_cast<token *>(openers->items[--openers->count]);
        index.popped(popped);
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
            index.pushed(r);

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
