// The token tree operations, the pointer stack, the pair table and the pair
// matcher against a plain model: a vector of nodes with type, flags, ranges,
// partner and an ordered list of children. Free chains hang below holder
// nodes that stand for no token. After every step each live token must carry
// the model's fields, its sibling links, its first child, its chain head's
// tail and its partner exactly; lookups and cursors must answer as the model
// does. The byte classes are checked once against their stated table.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "markup/core/char_class.h"
#include "markup/core/stack.h"
#include "markup/token.h"
#include "markup/token_pair.h"

namespace
{

// Ends the process at once on a failed expectation, so the fuzzer records the input as a crash.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Offsets and lengths are drawn within 0 to source_len, so a token never reaches past the shared
// text; the text array keeps one extra byte that stays zero.
constexpr size_t source_len = 32;
// Token creation stops once this many model tokens are live, which bounds the work in each step.
constexpr size_t max_live = 300;

// Bytes the model drops from the end when trimming trailing whitespace: space, tab, the zero byte,
// LF and CR. The leading trim drops only space and tab.
bool trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
}

// One model token or one holder. Ids are indices into model::nodes and stay valid because nodes
// are never erased.
struct node {
    token *real = nullptr; // NULL for a holder of a free chain
    // True only for nodes that stand for no token and hold one free chain as their kids.
    bool holder = false;
    // Cleared by kill; a dead node stays in the vector so later ids keep their meaning.
    bool alive = true;
    uint16_t type = 0;
    // verify compares these with a token fresh from token_create, so the defaults of 1 are what a
    // new token is expected to carry.
    int16_t may_open = 1, may_close = 1, unpaired = 1;
    size_t start = 0, len = 0, emit_start = 0, emit_len = 0;
    // Index of the holder or token whose kids list holds this node, or -1 before it is placed.
    int parent = -1;
    // Index of the partner node, or -1 when there is none.
    int partner = -1;
    // The chain below this node, in sibling order.
    std::vector<int> kids;
};

// The table as stated: flat u16 entries, flags only ever set.
struct table_model {
    // Sized like the real table, so each add can be compared with memcmp; a zero entry means
    // unset.
    std::vector<uint16_t> entry = std::vector<uint16_t>(TOKEN_PAIR_TABLE_SIZE, 0);
    // Sets the opener flag at o, the closer flag in the second block at c, the pair id in the
    // o-by-c grid, and one option flag per set bit for that pair id. Flags are only set, never
    // cleared. A later rule for the same o and c replaces the pair id.
    void add(uint16_t o, uint16_t c, uint16_t pair, uint16_t options)
    {
        entry[o] = 1;
        entry[230 + c] = 1;
        entry[460 + o * 230 + c] = pair;
        if (options & 1) entry[53360 + pair] = 1;
        if (options & 2) entry[53590 + pair] = 1;
        if (options & 4) entry[53820 + pair] = 1;
    }
    // Returns the pair id for this opener and closer, or 0 when no rule was added.
    uint16_t pair(uint16_t o, uint16_t c) const { return entry[460 + o * 230 + c]; }
};

// Capacity starts at 64 and doubles whenever a push finds the stack full; it never shrinks.
// verify_stack compares it with the real stack's capacity.
struct stack_model {
    std::vector<void *> items;
    size_t capacity = 64;
    void push(void *item)
    {
        if (items.size() == capacity) capacity *= 2;
        items.push_back(item);
    }
};

struct model {
    std::vector<node> nodes;
    std::vector<int> holders;
    // The text that token ranges index into. It is filled once before the steps run; trims and
    // byte splits read it.
    char source[source_len + 1] = {};

    // One past the token's last byte.
    size_t end(int id) const { return nodes[id].start + nodes[id].len; }

    // Appends the node and returns its index as its id.
    int add_node(node n)
    {
        nodes.push_back(std::move(n));
        return static_cast<int>(nodes.size()) - 1;
    }
    // The new node has no real token yet: the step sets it, or adopt finds it later at its place
    // in the tree.
    int new_token(uint16_t type, size_t start, size_t len)
    {
        node n;
        n.type = type;
        n.start = start;
        n.len = len;
        return add_node(n);
    }
    // Adds the holder to the list that verify, adopt and pick_free_head walk.
    int new_holder()
    {
        node n;
        n.holder = true;
        holders.push_back(add_node(n));
        return holders.back();
    }
    // Index of id within its parent's kids, found by linear search; it equals the list size when
    // id is absent.
    size_t pos(int id) const
    {
        const auto &kids = nodes[nodes[id].parent].kids;
        return static_cast<size_t>(std::find(kids.begin(), kids.end(), id) - kids.begin());
    }
    // Climbs parents up to the holder of the free chain that contains id. The steps use it to
    // refuse joining a chain into its own tree.
    int top(int id) const
    {
        while (!nodes[id].holder)
            id = nodes[id].parent;
        return id;
    }
    // Reparents every kid but leaves them in their old parent's list, so callers must remove them
    // there themselves.
    void set_kids(int parent, std::vector<int> kids)
    {
        for (int k : kids)
            nodes[k].parent = parent;
        nodes[parent].kids = std::move(kids);
    }
    // Puts fresh directly after t in t's chain, as the split operations do.
    void insert_after(int t, int fresh)
    {
        auto &kids = nodes[nodes[t].parent].kids;
        kids.insert(kids.begin() + static_cast<long>(pos(t)) + 1, fresh);
        nodes[fresh].parent = nodes[t].parent;
    }
    // Marks the node and its whole subtree dead but leaves it in its parent's list; the caller
    // erases it there.
    void kill(int id)
    {
        std::vector<int> todo{id};
        while (!todo.empty()) {
            int k = todo.back();
            todo.pop_back();
            nodes[k].alive = false;
            for (int c : nodes[k].kids)
                todo.push_back(c);
        }
    }
    // Used once a free chain has moved elsewhere or been destroyed; verify walks only the holders
    // still listed.
    void drop_holder(int h)
    {
        nodes[h].alive = false;
        holders.erase(std::find(holders.begin(), holders.end(), h));
    }
    // All alive tokens in id order, holders excluded; pick_live draws from this.
    std::vector<int> live() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < nodes.size(); i++)
            if (nodes[i].alive && !nodes[i].holder) out.push_back(static_cast<int>(i));
        return out;
    }

    // Wrapping a pair in place: first keeps its identity, a copy of it heads
    // the new children and takes first's old children and partner.
    void wrap_pair(int first, int last, uint16_t type)
    {
        // The copy gets a new id and no real token, so adopt later binds it to whatever real token
        // now sits first below first.
        node copy = nodes[first];
        copy.real = nullptr;
        copy.kids.clear();
        int c = add_node(copy);
        // The old children of first move below the copy.
        set_kids(c, nodes[first].kids);
        auto &chain = nodes[nodes[first].parent].kids;
        // For the chain [x, first, y, last, z] with i = 1 and j = 3, the chain becomes [x, first,
        // z] and first's kids become [copy, y, last].
        size_t i = pos(first), j = pos(last);
        std::vector<int> inner{c};
        inner.insert(inner.end(), chain.begin() + static_cast<long>(i) + 1,
                     chain.begin() + static_cast<long>(j) + 1);
        chain.erase(chain.begin() + static_cast<long>(i) + 1,
                    chain.begin() + static_cast<long>(j) + 1);
        node &f = nodes[first];
        // first takes the pair type and can no longer open or close.
        f.type = type;
        f.may_open = 0;
        f.may_close = 0;
        set_kids(first, inner);
        // first now runs from its own start to the end of last: with first at 4+1 and last at 9+2,
        // its length becomes 7.
        nodes[first].len = end(inner.back()) - nodes[first].start;
        // The old opener is now the copy, so the closer's partner moves to the copy and first is
        // left without one.
        if (nodes[first].partner >= 0) {
            nodes[nodes[first].partner].partner = c;
            nodes[first].partner = -1;
        }
    }

    // Models the pair matcher. Each child chain is matched before its parent token is tried. A
    // token that may close looks down the opener stack for a rule, pairs with the first opener
    // that fits, and pops it with everything above it. A token that may open is then pushed.
    void match(int parent, const table_model &table, stack_model &openers, unsigned depth)
    {
        // At depth 1000 or more nothing at this level or below is matched; the steps draw depths
        // of 998, 999 and 1000 to reach this limit.
        if (depth >= 1000) return;
        // Openers pushed by enclosing levels lie below base. They are never searched here and are
        // left on the stack when this level ends.
        const size_t base = openers.items.size();
        size_t at = 0;
        while (at < nodes[parent].kids.size()) {
            int r = nodes[parent].kids[at];
            // A token's children are matched before the token itself is tried as a closer.
            if (!nodes[r].kids.empty()) match(r, table, openers, depth + 1);
            int walked = r;
            const node rn = nodes[r];
            // A token can close only if its may_close flag is set, its type has the closer flag,
            // and it is still unpaired.
            if (rn.may_close && table.entry[230 + rn.type] && rn.unpaired) {
                for (size_t i = openers.items.size(); i-- > base;) {
                    // The model stack holds node ids cast to pointers.
                    int q = static_cast<int>(reinterpret_cast<intptr_t>(openers.items[i]));
                    uint16_t pair = table.pair(nodes[q].type, rn.type);
                    // No rule for this opener and closer: keep looking further down the stack.
                    if (pair == 0) continue;
                    // Without option 1, an opener that directly precedes the closer and ends where
                    // the closer starts stops the whole search. For example, an opener at 3+1
                    // followed by a closer at 4 pairs with nothing, and deeper openers are not
                    // tried.
                    if (!table.entry[53360 + pair] && pos(r) > 0 &&
                        nodes[parent].kids[pos(r) - 1] == q && end(q) == rn.start)
                        break;
                    // With option 2, opener and closer must have the same length; otherwise the
                    // search moves to a deeper opener.
                    if (table.entry[53590 + pair] && nodes[q].len != rn.len) continue;
                    nodes[q].partner = r;
                    nodes[r].partner = q;
                    nodes[q].unpaired = 0;
                    nodes[r].unpaired = 0;
                    // The opener and every opener above it leave the stack; the ones above stay
                    // unpaired.
                    openers.items.resize(i);
                    // With option 4 the pair is wrapped, and r now lies inside q, so the walk
                    // continues after q.
                    if (table.entry[53820 + pair]) {
                        wrap_pair(q, r, pair);
                        walked = q;
                    }
                    break;
                }
            }
            const node &rr = nodes[r];
            // A token that was just paired as a closer is no longer unpaired, so it is not pushed
            // as an opener.
            if (rr.may_open && table.entry[rr.type] && rr.unpaired)
                openers.push(reinterpret_cast<void *>(static_cast<intptr_t>(r)));
            // The index is recomputed from the node because wrapping removes tokens from this
            // chain.
            at = pos(walked) + 1;
        }
        // Openers left unmatched at this level are dropped before returning.
        openers.items.resize(base);
    }

    // Gives each new model token the real token at its place: its parent's
    // first child or its previous sibling's next. The place must hold a token
    // that no other live model token stands for.
    void adopt()
    {
        // A real token already bound to a live node; if insert fails for a new node's place, two
        // nodes would stand for one token and the check fails.
        std::unordered_set<const token *> known;
        for (const node &n : nodes)
            if (n.alive && n.real) known.insert(n.real);
        std::vector<int> todo(holders.begin(), holders.end());
        while (!todo.empty()) {
            int p = todo.back();
            todo.pop_back();
            const auto &kids = nodes[p].kids;
            for (size_t i = 0; i < kids.size(); i++) {
                node &k = nodes[kids[i]];
                if (!k.real) {
                    // A holder's first kid has no place to look it up from, so it must already
                    // carry its real token; otherwise at is null and the check fails.
                    token *at = i > 0             ? nodes[kids[i - 1]].real->next
                                : nodes[p].holder ? nullptr
                                                  : nodes[p].real->child;
                    check(at != nullptr && known.insert(at).second);
                    k.real = at;
                }
                // Walking depth first from the holders makes every parent and previous sibling
                // bound before the nodes that are looked up through them.
                todo.push_back(kids[i]);
            }
        }
    }

    // Each listed holder must be alive and hold a non-empty chain, which is then compared token by
    // token.
    void verify() const
    {
        for (int h : holders) {
            check(nodes[h].alive && !nodes[h].kids.empty());
            verify_chain(h);
        }
    }

    // Compares the chain below p with the real tokens: the first child link, both sibling links of
    // every token, its type, flags, ranges and partner. It then recurses into each token's own
    // chain.
    void verify_chain(int p) const
    {
        const auto &kids = nodes[p].kids;
        if (!nodes[p].holder)
            check(nodes[p].real->child == (kids.empty() ? nullptr : nodes[kids[0]].real));
        for (size_t i = 0; i < kids.size(); i++) {
            const node &n = nodes[kids[i]];
            const token *t = n.real;
            check(n.alive && n.parent == p && t != nullptr);
            check(t->prev == (i > 0 ? nodes[kids[i - 1]].real : nullptr));
            check(t->next == (i + 1 < kids.size() ? nodes[kids[i + 1]].real : nullptr));
            check(t->type == n.type && t->may_open == n.may_open && t->may_close == n.may_close &&
                  t->unpaired == n.unpaired);
            check(t->start == n.start && t->len == n.len && t->emit_start == n.emit_start &&
                  t->emit_len == n.emit_len);
            check(t->partner == (n.partner < 0 ? nullptr : nodes[n.partner].real));
            verify_chain(kids[i]);
        }
        // Only the chain head's tail is compared; the tails of other tokens in the chain are not
        // checked.
        if (!kids.empty()) check(nodes[kids[0]].real->tail == nodes[kids.back()].real);
    }
};

// Builds the expected class bits for every byte: 0x01 space and tab, 0x02 ASCII punctuation, 0x04
// letters, 0x08 digits, 0x10 the zero byte, LF and CR, 0x20 apostrophe and hyphen, 0x40 upper
// case, 0x80 lower case. Each predicate must hold exactly when any of its bits is set; for
// example, alphanumeric uses 0x0C.
void check_char_classes()
{
    for (unsigned b = 0; b < 256; b++) {
        unsigned want = 0;
        if (b == ' ' || b == '\t') want |= 0x01;
        if ((b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
            (b >= 0x7B && b <= 0x7E))
            want |= 0x02;
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) want |= 0x04;
        if (b >= '0' && b <= '9') want |= 0x08;
        if (b == 0 || b == '\n' || b == '\r') want |= 0x10;
        if (b == '\'' || b == '-') want |= 0x20;
        if (b >= 'A' && b <= 'Z') want |= 0x40;
        if (b >= 'a' && b <= 'z') want |= 0x80;
        check(char_class_table[b] == want);
        const auto c = static_cast<unsigned char>(b);
        check(!char_is_whitespace(c) == !(want & 0x01) &&
              !char_is_punctuation(c) == !(want & 0x02) && !char_is_alpha(c) == !(want & 0x04) &&
              !char_is_digit(c) == !(want & 0x08) && !char_is_alphanumeric(c) == !(want & 0x0C) &&
              !char_is_line_ending(c) == !(want & 0x10) &&
              !char_is_whitespace_or_line_ending(c) == !(want & 0x11) &&
              !char_is_whitespace_or_punctuation(c) == !(want & 0x03) &&
              !char_is_whitespace_line_ending_or_punctuation(c) == !(want & 0x13) &&
              !char_is_alpha_or_intraword(c) == !(want & 0x24) &&
              !char_is_upper(c) == !(want & 0x40) && !char_is_lower(c) == !(want & 0x80));
    }
    // Positions 1 to 7 are tested. The result must be true at both the CR (1) and the LF (2) of
    // the CR LF pair, and false at the lone CR (4) and the lone LF (6).
    const char text[] = "x\r\nx\rx\nx";
    for (size_t i = 1; i + 1 < sizeof text; i++)
        check(char_is_crlf_at(text + i) == (i == 1 || i == 2));
}

// Holds one fuzz run: the model tree, the real pair table and opener stack with their models, and
// a pool whose 16 distinct addresses serve as stack items.
struct run {
    FuzzedDataProvider &in;
    model m;
    table_model table_m;
    // Created during member initialization; the entry point checks that both table and stack are
    // non-null before any step.
    token_pair_table *table = token_pair_table_create();
    stack_model stack_m;
    stack *openers = stack_new(0);
    std::array<int, 16> pool{};

    explicit run(FuzzedDataProvider &provider) : in(provider) {}
    // Frees every free chain still held, through the real token at its head.
    ~run()
    {
        for (int h : m.holders)
            token_chain_destroy(m.nodes[m.nodes[h].kids[0]].real);
        token_pair_table_destroy(table);
        stack_free(openers);
    }

    // Half the time the type is drawn from 1 to 8, the types that pair rules use, so matching and
    // cursors find hits; otherwise from any type below the limit.
    uint16_t any_type()
    {
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(1, 8)
                                : in.ConsumeIntegralInRange<uint16_t>(0, TOKEN_TYPE_LIMIT - 1);
    }
    // Ranges from 0 to source_len inclusive, so a start may sit at the end of the text.
    size_t offset() { return in.ConsumeIntegralInRange<size_t>(0, source_len); }
    // The list must not be empty, because the upper bound would wrap.
    int pick(const std::vector<int> &ids)
    {
        return ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)];
    }
    int pick_live()
    {
        auto ids = m.live();
        return ids.empty() ? -1 : pick(ids);
    }
    // A chain head: the first child of a holder or of a token.
    int pick_head()
    {
        std::vector<int> heads;
        for (size_t i = 0; i < m.nodes.size(); i++)
            if (m.nodes[i].alive && !m.nodes[i].kids.empty()) heads.push_back(m.nodes[i].kids[0]);
        return heads.empty() ? -1 : pick(heads);
    }
    // The first token of a randomly chosen free chain, or -1 when there is none.
    int pick_free_head()
    {
        if (m.holders.empty()) return -1;
        return m.nodes[pick(m.holders)].kids[0];
    }

    // The real stack must match its model in count, capacity and every item.
    void verify_stack()
    {
        check(openers->count == stack_m.items.size() && openers->capacity == stack_m.capacity);
        for (size_t i = 0; i < openers->count; i++)
            check(openers->items[i] == stack_m.items[i]);
    }

    // Each call consumes one operation in the range 0 to 20, where 20 is the stack case. It
    // applies the operation to the model and to the real tokens, then binds new tokens, compares
    // both trees and compares both stacks.
    void step()
    {
        const int live_count = static_cast<int>(m.live().size());
        switch (in.ConsumeIntegralInRange<int>(0, 20)) {
        case 0: { // create
            if (live_count >= static_cast<int>(max_live)) break;
            uint16_t type = any_type();
            size_t start = offset();
            // The length is bounded so that the token ends no later than source_len.
            size_t len = in.ConsumeIntegralInRange<size_t>(0, source_len - start);
            int h = m.new_holder();
            int t = m.new_token(type, start, len);
            m.set_kids(h, {t});
            m.nodes[t].real = token_create(type, start, len);
            // A new token is a chain of one, so it is its own tail.
            check(m.nodes[t].real != nullptr && m.nodes[t].real->tail == m.nodes[t].real);
            break;
        }
        case 1: { // append a free chain to a chain
            int head = pick_head(), t = pick_free_head();
            if (head < 0 || t < 0) break;
            // h is the holder of the free chain being appended.
            int h = m.nodes[t].parent;
            // Refused when the target chain already lies within this free chain's tree.
            if (m.top(head) == h) break;
            auto &kids = m.nodes[m.nodes[head].parent].kids;
            std::vector<int> joined = kids;
            joined.insert(joined.end(), m.nodes[h].kids.begin(), m.nodes[h].kids.end());
            m.set_kids(m.nodes[head].parent, joined);
            m.drop_holder(h);
            token_chain_append(m.nodes[head].real, m.nodes[t].real);
            break;
        }
        case 2: { // add a free chain as children
            int parent = pick_live(), t = pick_free_head();
            if (parent < 0 || t < 0) break;
            int h = m.nodes[t].parent;
            // Also refused when the free chain ends before the parent starts, so the parent's new
            // length below cannot wrap.
            if (m.top(parent) == h || m.end(m.nodes[h].kids.back()) < m.nodes[parent].start) break;
            std::vector<int> joined = m.nodes[parent].kids;
            joined.insert(joined.end(), m.nodes[h].kids.begin(), m.nodes[h].kids.end());
            m.set_kids(parent, joined);
            m.drop_holder(h);
            // The parent now ends where its last child ends: a parent at 2+3 whose children end at
            // 10 gets length 8, and it can shrink the same way.
            m.nodes[parent].len = m.end(joined.back()) - m.nodes[parent].start;
            token_add_child(m.nodes[parent].real, m.nodes[t].real);
            break;
        }
        case 3: { // wrap a free chain, or nothing
            uint16_t type = any_type();
            // Half the time nothing is wrapped, which must give a new empty token at 0+0.
            int first = in.ConsumeBool() ? pick_free_head() : -1;
            if (first < 0) {
                int h = m.new_holder();
                int w = m.new_token(type, 0, 0);
                m.set_kids(h, {w});
                m.nodes[w].real = token_wrap_chain(nullptr, type);
                check(m.nodes[w].real != nullptr);
                break;
            }
            int h = m.nodes[first].parent;
            // Skipped when the chain's last token ends before its first token starts.
            if (m.end(m.nodes[h].kids.back()) < m.nodes[first].start) break;
            // The wrapper spans from the first token's start to the end of the chain's last token.
            int w = m.new_token(type, m.nodes[first].start,
                                m.end(m.nodes[h].kids.back()) - m.nodes[first].start);
            m.set_kids(w, m.nodes[h].kids);
            // The holder keeps only the wrapper, and the whole free chain becomes the wrapper's
            // children.
            m.set_kids(h, {w});
            m.nodes[w].real = token_wrap_chain(m.nodes[first].real, type);
            break;
        }
        case 4: { // wrap a pair in place
            int first = pick_live();
            if (first < 0) break;
            const auto &chain = m.nodes[m.nodes[first].parent].kids;
            size_t i = m.pos(first);
            // last is drawn from first itself or any later token in the same chain.
            int last = chain[in.ConsumeIntegralInRange<size_t>(i, chain.size() - 1)];
            uint16_t type = any_type();
            const size_t last_end = m.end(last);
            const int partner = m.nodes[first].partner;
            // Skipped when last ends before first starts, when first is its own partner, or when
            // its partner has been destroyed.
            if (last_end < m.nodes[first].start || partner == first ||
                (partner >= 0 && !m.nodes[partner].alive))
                break;
            m.wrap_pair(first, last, type);
            // The wrapped token keeps its identity, so the call must return first.
            check(token_wrap_pair(m.nodes[first].real, m.nodes[last].real, type) ==
                  m.nodes[first].real);
            break;
        }
        case 5: { // split a range out
            int t = pick_live();
            if (t < 0) break;
            size_t start = offset(), len = in.ConsumeIntegralInRange<size_t>(0, source_len);
            uint16_t type = any_type();
            node &n = m.nodes[t];
            const size_t old_end = m.end(t);
            // The model changes only when the range lies inside the token; otherwise the real call
            // runs as well and the tree must stay as it was.
            if (start >= n.start && start + len <= old_end) {
                // For a token at 2+8 with start 4 and len 3, the token becomes 2+2, a 4+3 token of
                // the new type follows, and a 7+3 token of the old type follows that.
                if (start > n.start) {
                    n.len = start - n.start;
                    int range = m.new_token(type, start, len);
                    m.insert_after(t, range);
                    if (start + len < old_end)
                        m.insert_after(range, m.new_token(m.nodes[t].type, start + len,
                                                          old_end - start - len));
                } else {
                    // When the range starts at the token's own start, the token itself takes the
                    // new type and length, and any rest becomes a token of the old type.
                    uint16_t old_type = n.type;
                    n.type = type;
                    n.len = len;
                    if (start + len < old_end)
                        m.insert_after(t,
                                       m.new_token(old_type, start + len, old_end - start - len));
                }
            }
            token_split_range(m.nodes[t].real, start, len, type);
            break;
        }
        case 6: { // split on a byte
            int t = pick_live();
            if (t < 0) break;
            const char c = in.PickValueInArray({' ', ',', 'a', '\0', '\n'});
            const size_t end = m.end(t);
            // Only tokens of at least two bytes split. Each match before the last byte ends the
            // current piece and starts a new piece of the same type after it; the byte itself
            // belongs to neither. For example, "ab,ab" at 0+5 split on a comma gives 0+2 and 3+2.
            if (m.nodes[t].len >= 2) {
                int piece = t;
                for (size_t p = m.nodes[t].start; p + 1 < end; p++) {
                    if (m.source[p] != c) continue;
                    m.nodes[piece].len = p - m.nodes[piece].start;
                    int next = m.new_token(m.nodes[t].type, p + 1, end - p - 1);
                    m.insert_after(piece, next);
                    piece = next;
                }
            }
            token_split_on_char(m.nodes[t].real, m.source, c);
            break;
        }
        case 7: { // trims
            int t = pick_live();
            if (t < 0) break;
            // 0 trims leading whitespace, 1 trailing, and 2 both.
            const int which = in.ConsumeIntegralInRange<int>(0, 2);
            node &n = m.nodes[t];
            if (which != 1)
                while (n.len > 0 && (m.source[n.start] == ' ' || m.source[n.start] == '\t')) {
                    n.start++;
                    n.len--;
                }
            if (which != 0)
                while (n.len > 0 && trailing_space(m.source[n.start + n.len - 1]))
                    n.len--;
            if (which == 0) token_trim_leading_whitespace(n.real, m.source);
            if (which == 1) token_trim_trailing_whitespace(n.real, m.source);
            if (which == 2) token_trim_whitespace(n.real, m.source);
            break;
        }
        case 8: { // drop the first or last child, or a chain's tail
            const int which = in.ConsumeIntegralInRange<int>(0, 2);
            if (which == 2) {
                int head = pick_head();
                if (head < 0) break;
                auto &kids = m.nodes[m.nodes[head].parent].kids;
                // The chain's head is never dropped as its tail, so a chain of one stays
                // unchanged.
                if (kids.size() > 1) {
                    m.kill(kids.back());
                    kids.pop_back();
                }
                token_chain_drop_tail(m.nodes[head].real);
                break;
            }
            int parent = pick_live();
            if (parent < 0) break;
            auto &kids = m.nodes[parent].kids;
            // A token without children is left unchanged; dropping children does not change the
            // parent's range.
            if (!kids.empty()) {
                auto it = which == 0 ? kids.begin() : kids.end() - 1;
                m.kill(*it);
                kids.erase(it);
            }
            if (which == 0)
                token_drop_first_child(m.nodes[parent].real);
            else
                token_drop_last_child(m.nodes[parent].real);
            break;
        }
        case 9: { // unlink an inner token
            int t = pick_live();
            if (t < 0) break;
            auto &kids = m.nodes[m.nodes[t].parent].kids;
            size_t i = m.pos(t);
            // Only tokens with siblings on both sides are unlinked. The token becomes a free chain
            // under a new holder and takes its children along.
            if (i == 0 || i + 1 == kids.size()) break;
            kids.erase(kids.begin() + static_cast<long>(i));
            m.set_kids(m.new_holder(), {t});
            token_unlink(m.nodes[t].real);
            break;
        }
        case 10: { // remove an inner range
            int first = pick_live();
            if (first < 0) break;
            auto &kids = m.nodes[m.nodes[first].parent].kids;
            size_t i = m.pos(first);
            // The removed range from i to j never includes the chain's first or last token.
            if (i == 0 || i + 1 >= kids.size()) break;
            size_t j = in.ConsumeIntegralInRange<size_t>(i, kids.size() - 2);
            token *real_first = m.nodes[first].real, *real_last = m.nodes[kids[j]].real;
            for (size_t k = i; k <= j; k++)
                m.kill(kids[k]);
            kids.erase(kids.begin() + static_cast<long>(i),
                       kids.begin() + static_cast<long>(j) + 1);
            token_chain_remove_range(real_first, real_last);
            break;
        }
        case 11: { // destroy a free token or a free chain
            if (m.holders.empty()) break;
            int h = pick(m.holders);
            token *head = m.nodes[m.nodes[h].kids[0]].real;
            const bool whole = in.ConsumeBool();
            // A lone token is destroyed only when it is the whole chain; a longer chain is
            // destroyed only as a whole.
            if (!whole && m.nodes[h].kids.size() != 1) break;
            for (int k : m.nodes[h].kids)
                m.kill(k);
            m.drop_holder(h);
            if (whole)
                token_chain_destroy(head);
            else
                token_destroy(head);
            break;
        }
        case 12: { // partners
            int a = pick_live(), b = pick_live();
            if (a < 0 || a == b) break;
            // Any earlier partners of a or b keep pointing at them in the model, and the real
            // tokens must show the same.
            m.nodes[a].partner = b;
            m.nodes[b].partner = a;
            m.nodes[a].unpaired = m.nodes[b].unpaired = 0;
            token_set_partners(m.nodes[a].real, m.nodes[b].real);
            break;
        }
        case 13: { // flags and output range, as the passes and writers set them
            int t = pick_live();
            if (t < 0) break;
            node &n = m.nodes[t];
            n.may_open = in.ConsumeBool();
            n.may_close = in.ConsumeBool();
            n.unpaired = in.ConsumeBool();
            // The output range is drawn from single bytes, so both values lie between 0 and 255.
            n.emit_start = in.ConsumeIntegral<uint8_t>();
            n.emit_len = in.ConsumeIntegral<uint8_t>();
            n.real->may_open = n.may_open;
            n.real->may_close = n.may_close;
            n.real->unpaired = n.unpaired;
            n.real->emit_start = n.emit_start;
            n.real->emit_len = n.emit_len;
            break;
        }
        case 14: { // duplicate
            int t = pick_live();
            if (t < 0) break;
            token *copy = token_duplicate(m.nodes[t].real);
            // The duplicate must equal the original byte for byte, links included.
            check(copy != nullptr && std::memcmp(copy, m.nodes[t].real, sizeof *copy) == 0);
            // child and next are cleared first, so the destroy call sees a lone token with no
            // children or following siblings.
            copy->child = nullptr;
            copy->next = nullptr;
            token_destroy(copy);
            break;
        }
        case 15: { // lookups among children
            int t = pick_live();
            if (t < 0) break;
            const node &n = m.nodes[t];
            size_t start = offset(), len = in.ConsumeIntegralInRange<size_t>(0, source_len);
            int at = -1, first = -1, last = -1;
            // The offset lookup runs only when the offset lies within the token's range, ends
            // included. It returns the first child that contains the offset and stops at the first
            // child that starts after it.
            if (start >= n.start && start <= m.end(t))
                for (int c : n.kids) {
                    if (m.nodes[c].start > start) break;
                    if (start < m.end(c)) {
                        at = c;
                        break;
                    }
                }
            // Children 0+2, 2+3 and 5+1 with start 3 and len 3 give 2+3 as first and 5+1 as last,
            // since both reach into the span from 3 up to 6.
            auto overlaps = [&](int c) {
                return m.nodes[c].start < start + len && start < m.end(c);
            };
            // The range lookups find nothing when the range ends before the token starts or starts
            // after it ends; touching an end counts as inside.
            if (!(start + len < n.start || start > m.end(t))) {
                for (int c : n.kids) {
                    if (overlaps(c)) {
                        first = c;
                        break;
                    }
                    if (m.nodes[c].start > start) break;
                }
                for (int c : n.kids) {
                    if (overlaps(c)) last = c;
                    if (m.nodes[c].start > start + len) break;
                }
            }
            auto real = [&](int id) { return id < 0 ? nullptr : m.nodes[id].real; };
            check(token_child_at_offset(n.real, start) == real(at));
            check(token_first_child_in_range(n.real, start, len) == real(first));
            check(token_last_child_in_range(n.real, start, len) == real(last));
            break;
        }
        case 16: { // chain cursors
            int t = pick_live();
            if (t < 0) break;
            const auto &chain = m.nodes[m.nodes[t].parent].kids;
            const uint16_t a = any_type(), b = any_type();
            // A count of -1 or 0 accepts no type, 1 accepts type a, and 2 accepts a or b.
            const int count = in.ConsumeIntegralInRange<int>(-1, 2);
            auto is = [&](int id, int n) {
                const uint16_t type = m.nodes[id].type;
                return (n >= 1 && type == a) || (n >= 2 && type == b);
            };
            auto real_at = [&](size_t i) {
                return i < chain.size() ? m.nodes[chain[i]].real : nullptr;
            };
            const size_t i = m.pos(t);
            token *cursor = m.nodes[t].real;
            token *got;
            size_t seek = i;
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            // accept returns the current token and moves the cursor to its next sibling when the
            // type fits; otherwise it returns null and the cursor stays put.
            case 0:
                got = token_chain_accept(&cursor, a);
                check(got == (is(t, 1) ? real_at(i) : nullptr) &&
                      cursor == real_at(is(t, 1) ? i + 1 : i));
                break;
            case 1:
                got = token_chain_accept_any(&cursor, count, static_cast<int>(a),
                                             static_cast<int>(b));
                check(got == (is(t, count) ? real_at(i) : nullptr) &&
                      cursor == real_at(is(t, count) ? i + 1 : i));
                break;
            // seek moves the cursor forward to the first token at or after it whose type fits, or
            // to null past the end of the chain.
            case 2:
                token_chain_seek_type(&cursor, a);
                while (seek < chain.size() && !is(chain[seek], 1))
                    seek++;
                check(cursor == real_at(seek));
                break;
            default:
                token_chain_seek_any(&cursor, count, static_cast<int>(a), static_cast<int>(b));
                while (seek < chain.size() && !is(chain[seek], count))
                    seek++;
                check(cursor == real_at(seek));
                break;
            }
            break;
        }
        case 17: { // a rule in the pair table
            // Openers and closers use types 1 to 8 and pair ids 9 to 12, so added rules can match
            // tokens made by any_type and wrapped pairs get their own types.
            const uint16_t o = in.ConsumeIntegralInRange<uint16_t>(1, 8);
            const uint16_t c = in.ConsumeIntegralInRange<uint16_t>(1, 8);
            const uint16_t pair = in.ConsumeIntegralInRange<uint16_t>(9, 12);
            const uint16_t options = in.ConsumeIntegralInRange<uint16_t>(0, 7);
            table_m.add(o, c, pair, options);
            token_pair_table_add(table, o, c, pair, options);
            // The whole real table must equal the model after each rule.
            check(std::memcmp(table->entry, table_m.entry.data(), sizeof table->entry) == 0);
            break;
        }
        case 18: { // pair matching below a token
            int parent = pick_live();
            if (parent < 0) break;
            // 0 appears twice, so ordinary matching is drawn more often than the depth limit
            // cases.
            const uint16_t depth = in.PickValueInArray<uint16_t>({0, 0, 998, 999, 1000});
            m.match(parent, table_m, stack_m, depth);
            token_pair_match(m.nodes[parent].real, table, openers, depth);
            break;
        }
        case 19: { // stack: push, pop, peek, item at
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                void *item = &pool[in.ConsumeIntegralInRange<size_t>(0, pool.size() - 1)];
                stack_m.push(item);
                check(stack_push(openers, item));
                break;
            }
            case 1: {
                // Popping or peeking an empty stack must return null.
                void *want = stack_m.items.empty() ? nullptr : stack_m.items.back();
                if (!stack_m.items.empty()) stack_m.items.pop_back();
                check(stack_pop(openers) == want);
                break;
            }
            case 2:
                check(stack_peek(openers) ==
                      (stack_m.items.empty() ? nullptr : stack_m.items.back()));
                break;
            default: {
                // Indices up to two past the last item are drawn, and those must return null.
                size_t i = in.ConsumeIntegralInRange<size_t>(0, stack_m.items.size() + 1);
                check(stack_item_at(openers, i) ==
                      (i < stack_m.items.size() ? stack_m.items[i] : nullptr));
                break;
            }
            }
            break;
        }
        default: { // stack: sort, or a new stack
            if (in.ConsumeBool()) {
                // Items are ordered by pointer value; the comparator receives pointers to the
                // stored items.
                std::sort(stack_m.items.begin(), stack_m.items.end(), std::less<>());
                stack_sort(openers, [](const void *a, const void *b) {
                    auto x = *static_cast<const int *const *>(a),
                         y = *static_cast<const int *const *>(b);
                    return x < y ? -1 : (x > y ? 1 : 0);
                });
                break;
            }
            const int initial = in.ConsumeIntegralInRange<int>(-5, 8);
            stack_free(openers);
            openers = stack_new(initial);
            check(openers != nullptr);
            stack_m.items.clear();
            // An initial size of zero or less gives the default capacity of 64.
            stack_m.capacity = initial > 0 ? static_cast<size_t>(initial) : 64;
            break;
        }
        }
        // New model nodes get their real tokens before both trees are compared.
        m.adopt();
        m.verify();
        verify_stack();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The byte classes are checked once, when the fuzzer first calls the target.
    static const bool classes = (check_char_classes(), true);
    (void)classes;
    FuzzedDataProvider in(data, size);
    run r(in);
    check(r.table != nullptr && r.openers != nullptr);
    // The alphabet contains every byte the byte split and trim cases look for, plus two letters.
    static const char alphabet[] = {'a', 'b', ' ', '\t', '\n', '\r', '\0', ','};
    for (size_t i = 0; i < source_len; i++)
        r.m.source[i] = alphabet[in.ConsumeIntegral<uint8_t>() % sizeof alphabet];
    // Each step consumes at least its operation byte while input remains, so the loop ends when
    // the input is used up.
    while (in.remaining_bytes() > 0)
        r.step();
    return 0;
}
