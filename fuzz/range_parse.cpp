// Range parses against the parse of the same bytes on their own. The first
// byte picks extension bits, the second the range's start, the third its
// length; the rest is the text. A range is tokenized from its own start and
// its tokens keep source offsets, so with nothing before it that the
// open/close decisions read differently (the text's start, or a space, tab,
// LF or CR before it), the range parses exactly as a copy of the text from
// that start (metadata left out when the start is not 0), its tokens shifted
// by the start: the copy keeps the bytes after the range, which the lexer
// may look at, and drops them where the range ends at a line end that no
// token reaches over. Every range parse must leave the engine's root empty and its
// extensions as they were, fill the token stacks with tokens of its own
// tree in document order, start no token before the range and, at the end
// of the text, end none after it; a root the caller owns must outlive later
// parses and clears on the engine unchanged; the whole parse must equal the
// range over the whole text; and parsing again, after a clear or not, must
// give the same tree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "markup/engine.h"
#include "markup/meta.h"
#include "token_tree_check.hpp"

namespace
{

const unsigned long extension_choices[] = {
    0,
    EXT_COMPATIBILITY,
    EXT_NOTES,
    EXT_SMART,
    EXT_NOTES | EXT_CRITIC,
    EXT_SKIP_METADATA,
    EXT_SMART | EXT_NOTES | EXT_CRITIC,
    EXT_COMPATIBILITY | EXT_NOTES | EXT_CRITIC,
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    __builtin_trap();
}

// One token in preorder, offsets relative to a base, its partner as an index.
struct node {
    int type, may_open, may_close, unpaired;
    size_t start, len, depth, children;
    long partner;
    bool operator==(const node &) const = default;
};

struct meta_entry {
    std::string key, value;
    size_t start;
    bool operator==(const meta_entry &) const = default;
};

// A tree with what the parse left on the engine, all without pointers.
struct picture {
    std::vector<node> nodes;
    std::vector<long> headers, tables, definitions; // preorder indexes
    std::vector<meta_entry> metadata;
    bool operator==(const picture &) const = default;
};

std::vector<long> stack_indexes(const stack *s,
                                const std::unordered_map<const token *, long> &index,
                                const char *name)
{
    std::vector<long> out;
    for (size_t i = 0; i < s->count; i++) {
        const auto found = index.find(static_cast<const token *>(s->items[i]));
        if (found == index.end()) fail(std::string(name) + " stack holds a token outside the tree");
        out.push_back(found->second);
    }
    return out;
}

picture take(const token *root, const cvl_engine *engine, size_t base)
{
    picture p;
    std::unordered_map<const token *, long> index;
    std::vector<const token *> order;
    struct frame {
        const token *t;
        size_t depth;
    };
    std::vector<frame> todo;
    if (root) todo.push_back({root, 0});
    while (!todo.empty()) {
        const frame f = todo.back();
        todo.pop_back();
        const token *t = f.t;
        index.emplace(t, static_cast<long>(order.size()));
        order.push_back(t);
        size_t children = 0;
        for (const token *c = t->child; c; c = c->next)
            children++;
        if (t->start < base) fail(token_tree_check::describe("token before the range", t));
        p.nodes.push_back({t->type, t->may_open, t->may_close, t->unpaired, t->start - base, t->len,
                           f.depth, children, -1});
        // Children pushed in reverse so that they are taken in order.
        std::vector<const token *> kids;
        for (const token *c = t->child; c; c = c->next)
            kids.push_back(c);
        for (auto k = kids.rbegin(); k != kids.rend(); ++k)
            todo.push_back({*k, f.depth + 1});
    }
    for (size_t i = 0; i < order.size(); i++)
        if (const token *partner = order[i]->partner) {
            const auto found = index.find(partner);
            if (found == index.end()) fail("partner outside the tree");
            p.nodes[i].partner = found->second;
        }
    p.headers = stack_indexes(engine->header_stack, index, "header");
    p.tables = stack_indexes(engine->table_stack, index, "table");
    p.definitions = stack_indexes(engine->definition_block_stack, index, "definition block");
    for (size_t i = 0; i < engine->metadata_stack->count; i++) {
        const auto *m = static_cast<const cvl_meta *>(engine->metadata_stack->items[i]);
        if (m->start < base) fail("metadata entry before the range");
        p.metadata.push_back({m->key ? m->key : "", m->value ? m->value : "", m->start - base});
    }
    return p;
}

// The stacks list blocks of their kinds in document order.
void check_stacks(const picture &p)
{
    const auto kinds = [&](const std::vector<long> &items, auto is_kind, const char *name) {
        size_t last = 0;
        for (long i : items) {
            const node &n = p.nodes[static_cast<size_t>(i)];
            if (!is_kind(n.type))
                fail(std::string(name) + " stack holds a type " + std::to_string(n.type));
            if (n.start < last) fail(std::string(name) + " stack out of document order");
            last = n.start;
        }
    };
    kinds(
        p.headers,
        [](int t) {
            return (t >= TOKEN_BLOCK_H1 && t <= TOKEN_BLOCK_H6) || t == TOKEN_BLOCK_SETEXT_1 ||
                   t == TOKEN_BLOCK_SETEXT_2;
        },
        "header");
    kinds(
        p.tables, [](int t) { return t == TOKEN_BLOCK_TABLE; }, "table");
    kinds(
        p.definitions,
        [](int t) { return t >= TOKEN_BLOCK_DEF_ABBREVIATION && t <= TOKEN_BLOCK_DEF_LINK; },
        "definition block");
}

void check_sound(const token *root)
{
    const std::string breach = token_tree_check::first_breach(root);
    if (!breach.empty()) fail(breach);
}

// A range parse on the engine: the tree, sound and within the range, with
// the engine left as the parse must leave it.
token *parse_range(cvl_engine *engine, size_t start, size_t len, picture &out)
{
    const unsigned long extensions = engine->extensions;
    token *root = cvl_engine_parse_range(engine, start, len);
    if (!root) fail("no root");
    if (engine->root) fail("a range parse left a root on the engine");
    if (engine->extensions != extensions) fail("a range parse left its extensions changed");
    check_sound(root);
    const size_t length = engine->source->length;
    const size_t end = len == static_cast<size_t>(-1) ? length : start + len;
    std::vector<const token *> todo{root};
    while (!todo.empty()) {
        const token *t = todo.back();
        todo.pop_back();
        for (; t; t = t->next) {
            // The lexer returns a token that starts inside the range whole,
            // so only at the end of the text is the range's end a limit.
            if (t->start < start)
                fail(token_tree_check::describe("token starting before the range", t));
            if (end == length && t->start + t->len > length)
                fail(token_tree_check::describe("token past the end of the text", t));
            if (start != 0 && t->type == TOKEN_BLOCK_META)
                fail("metadata block in a range inside the text");
            if (t->child) todo.push_back(t->child);
        }
    }
    out = take(root, engine, start);
    check_stacks(out);
    if (start != 0 && !out.metadata.empty()) fail("metadata entries from a range inside the text");
    return root;
}

void expect_same(const picture &a, const picture &b, const char *what)
{
    if (a == b) return;
    size_t i = 0;
    while (i < a.nodes.size() && i < b.nodes.size() && a.nodes[i] == b.nodes[i])
        i++;
    std::fprintf(stderr, "%s: trees differ at preorder %zu of %zu and %zu\n", what, i,
                 a.nodes.size(), b.nodes.size());
    const auto show = [](const std::vector<node> &nodes, size_t k) {
        if (k >= nodes.size()) return;
        const node &n = nodes[k];
        std::fprintf(
            stderr, "  type %d open %d close %d unpaired %d at %zu+%zu depth %zu partner %ld\n",
            n.type, n.may_open, n.may_close, n.unpaired, n.start, n.len, n.depth, n.partner);
    };
    show(a.nodes, i);
    show(b.nodes, i);
    if (a.nodes == b.nodes) std::fprintf(stderr, "  the engine's stacks or metadata differ\n");
    __builtin_trap();
}

bool space_before(const std::string &text, size_t start)
{
    if (start == 0) return true;
    const char c = text[start - 1];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    const unsigned long extensions = extension_choices[data[0] % std::size(extension_choices)];
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
    const size_t length = text.size();

    // Starts after a space come first; the high bit picks any offset.
    size_t start = 0;
    if (data[1] & 0x80) {
        start = (data[1] & 0x7f) * (length + 1) / 128;
    } else {
        std::vector<size_t> starts;
        for (size_t i = 0; i <= length; i++)
            if (space_before(text, i)) starts.push_back(i);
        start = starts[data[1] % starts.size()];
    }
    const size_t rest = length - start;
    size_t len = static_cast<size_t>(-1);
    if (data[2] != 0xff)
        len = data[2] & 0x80 ? rest - std::min<size_t>(rest, data[2] & 0x7f)
                             : std::min<size_t>(rest, data[2]);

    cvl_engine *engine = cvl_engine_from_text(text.c_str(), extensions);
    if (!engine) return 0;
    // The engine's source holds the text up to its first NUL.
    if (engine->source->length != length) {
        cvl_engine_destroy(engine, true);
        return 0;
    }

    picture range;
    token *owned = parse_range(engine, start, len, range);
    // A range to the end is the same whether its length is given or -1.
    const size_t len_again = len == static_cast<size_t>(-1) ? rest
                             : len == rest                  ? static_cast<size_t>(-1)
                                                            : len;
    picture again;
    token *second = parse_range(engine, start, len_again, again);
    expect_same(range, again, "a second range parse");

    // The bytes from the start on their own. A run of exactly two
    // backticks at the start of the text may not close; it may inside it.
    const bool backticks_at_start =
        text.compare(start, 2, "``") == 0 && (start + 2 == length || text[start + 2] != '`');
    // Cut after a line feed, the bytes after the range matter no more: no
    // token but a line end with one space after it reaches over a line
    // feed. Two tests read on into the next line: the strict link
    // definition scanner, which serves compatibility mode and, with notes
    // off, lines that open with a note's bracket (any such bracket in the
    // last line is taken for one, which only skips a comparison), and the
    // HTML test of a paragraph that opens with "<" (any "<" in the range).
    const size_t end = start + std::min(len, rest);
    std::string last_line = text.substr(start, end > start ? end - start - 1 : 0);
    last_line.erase(0, last_line.rfind('\n') + 1); // npos + 1 keeps it whole
    const auto has = [&last_line](const char *bracket) {
        return last_line.find(bracket) != std::string::npos;
    };
    const bool strict_definition =
        (extensions & EXT_COMPATIBILITY) ||
        (!(extensions & EXT_NOTES) && (has("[^") || has("[>") || has("[#") || has("[?")));
    const bool html_test = text.find('<', start) < end;
    const bool cut_at_line = end < length && end > start && text[end - 1] == '\n' &&
                             text[end] != ' ' && !strict_definition && !html_test;
    if (space_before(text, start) && !(start != 0 && backticks_at_start)) {
        const unsigned long copy_extensions = extensions | (start != 0 ? EXT_SKIP_METADATA : 0);
        for (const bool cut : {false, true}) {
            if (cut && !cut_at_line) continue;
            const std::string bytes = text.substr(start, cut ? end - start : std::string::npos);
            cvl_engine *copy = cvl_engine_from_text(bytes.c_str(), copy_extensions);
            if (!copy) fail("no engine");
            picture alone;
            token *root = parse_range(copy, 0, len, alone);
            expect_same(range, alone,
                        cut ? "the range against its bytes alone"
                            : "the range against its bytes to the end of the text");
            token_chain_destroy(root);
            cvl_engine_destroy(copy, true);
        }
    }

    // The whole parse is the range over the whole text, kept by the engine.
    picture whole_range;
    token *whole_owned = parse_range(engine, 0, length, whole_range);
    cvl_engine_parse_all(engine);
    if (!engine->root) fail("no root after the whole parse");
    check_sound(engine->root);
    expect_same(whole_range, take(engine->root, engine, 0), "the whole parse against the range");

    cvl_engine_clear(engine);
    if (engine->root || engine->header_stack->count || engine->table_stack->count ||
        engine->definition_block_stack->count || engine->metadata_stack->count)
        fail("a clear left parts of the parse");
    picture after_clear;
    token *third = parse_range(engine, start, len, after_clear);
    expect_same(range, after_clear, "a range parse after a clear");
    cvl_engine_parse_all(engine);

    // The caller's roots came through the later parses and clears.
    cvl_engine_destroy(engine, true);
    const cvl_engine *empty = cvl_engine_from_text("", 0);
    if (!empty) fail("no engine");
    const auto tree_only = [&](const token *root, size_t base) {
        picture p = take(root, empty, base);
        return p.nodes;
    };
    if (tree_only(owned, start) != range.nodes) fail("a caller's range root changed");
    if (tree_only(second, start) != range.nodes) fail("a caller's second range root changed");
    if (tree_only(whole_owned, 0) != whole_range.nodes) fail("a caller's whole range root changed");
    cvl_engine_destroy(const_cast<cvl_engine *>(empty), true);
    for (token *root : {owned, second, whole_owned, third})
        token_chain_destroy(root);
    return 0;
}
