// Searches that must flag the same notes. A few notes of words, tags,
// stop words, inflected and non-ASCII words are indexed three ways: in
// order; in another order; in order, then one note indexed again with its
// own text and one replaced by another note's text and back. Queries are
// random trees of words, tags, NOT, AND and OR, written out in several forms
// that the grammar makes equal: operands of AND and OR swapped, NOT doubled,
// a single operand in parentheses, every spelling of each keyword and
// operator, juxtaposition for AND, spaces around operator characters or
// none. Every form of a query flags the same notes in every store, and the
// similarity to each note is the same in every store.
// Input: the setting picks, the notes, then the query picks.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "noteindex/bloom.h"
#include "noteindex/index_store.h"

#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

const char *const note_words[] = {"apple", "Apple",  "running", "runs", "the",   "café", "CAFE",
                                  "#tag",  "#Apple", "e-mail",  "日本", "naïve", "x1",   "a-1",
                                  "don't", "over",   "-",       "#x",   "and",   "Ñandú"};

// Query words: a tag names its word without "#".
const char *const query_words[] = {"apple", "APPLE", "run",  "running", "the", "café",
                                   "cafe",  "tag",   "mail", "e-mail",  "日",  "naïve",
                                   "x1",    "over",  "x",    "ñandú",   "zzz"};

bloom_config pick_config(Bytes &in)
{
    static const uint64_t sizes[] = {61, 256, 2048};
    static const uint64_t hashes[] = {1, 3, 5};
    static const double errors[] = {0, 0.05};
    bloom_config cfg{};
    cfg.m = sizes[in.pick(3)];
    cfg.k = hashes[in.pick(3)];
    cfg.error = errors[in.pick(2)];
    const unsigned bits = in.pick(16);
    cfg.stem = bits & 1;
    cfg.stop = bits & 2;
    cfg.partial = bits & 4;
    cfg.tags = bits & 8;
    return cfg;
}

struct store {
    sqlite3 *db = nullptr;
    store() { check(nidx_db_create(&db, ":memory:") == SQLITE_DONE); }
    ~store() { nidx_db_close(db); }
    store(const store &) = delete;
    store &operator=(const store &) = delete;

    void index(const std::string &key, const std::string &text, bloom_config cfg)
    {
        check(nidx_index_text(db, text.data(), text.size(), key.c_str(), false, cfg) ==
              SQLITE_DONE);
    }

    // Column by key, as text so that a value left unset compares too.
    std::map<std::string, std::string> column(const char *select)
    {
        std::map<std::string, std::string> out;
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(db, select, -1, &s, nullptr) == SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char *value = sqlite3_column_text(s, 1);
            out[reinterpret_cast<const char *>(sqlite3_column_text(s, 0))] =
                value ? reinterpret_cast<const char *>(value) : "";
        }
        sqlite3_finalize(s);
        return out;
    }

    std::map<std::string, std::string> flags(const std::string &query, bloom_config cfg)
    {
        check(nidx_update_matches(db, query.data(), query.size(), cfg) == SQLITE_DONE);
        return column("SELECT key, match FROM BINDEX;");
    }

    std::map<std::string, std::string> similarity(const std::string &key)
    {
        nidx_update_similarity(db, key.c_str());
        return column("SELECT key, similarity FROM BINDEX;");
    }
};

// A query tree. Leaves are words or tags; NOT has one operand, AND and OR two.
struct node {
    enum kind { word, tag, negation, both, either } k;
    std::string text;
    std::vector<node> operands;
};

node make_query(Bytes &in, unsigned depth)
{
    const unsigned k = depth >= 3 ? in.pick(2) : in.pick(5);
    node n{static_cast<node::kind>(k), {}, {}};
    if (k <= node::tag) n.text = query_words[in.pick(std::size(query_words))];
    for (unsigned i = 0; i < (k == node::negation ? 1u : k > node::negation ? 2u : 0u); ++i)
        n.operands.push_back(make_query(in, depth + 1));
    return n;
}

// The same value by the grammar's rules: swapped operands, a doubled NOT.
node equivalent(Bytes &in, const node &n)
{
    node out = n;
    for (node &operand : out.operands)
        operand = equivalent(in, operand);
    if (out.operands.size() == 2 && in.pick(2)) std::swap(out.operands[0], out.operands[1]);
    if (in.pick(6) == 0) return node{node::negation, {}, {node{node::negation, {}, {out}}}};
    return out;
}

bool is_operator_char(char c)
{
    return std::strchr("!#&()|", c) != nullptr;
}

// Writes the tree as a query of the grammar; levels: 0 expr, 1 and, 2 unary.
struct writer {
    Bytes &in;
    std::string out;

    void token(const std::string &t)
    {
        const bool tight = !out.empty() && (is_operator_char(out.back()) || is_operator_char(t[0]));
        if (!out.empty() && (!tight || in.pick(2))) out += ' ';
        out += t;
    }

    template <size_t N> void one_of(const char *const (&spellings)[N])
    {
        token(spellings[in.pick(N)]);
    }

    void write(const node &n, unsigned level)
    {
        const unsigned own = n.k == node::either ? 0 : n.k == node::both ? 1 : 2;
        const bool parens = own < level || (own == 2 && in.pick(8) == 0);
        if (parens) token("(");
        switch (n.k) {
        case node::word:
            token(n.text);
            break;
        case node::tag: {
            static const char *const tags[] = {"#", "tag:", "TAG:"};
            const std::string mark = tags[in.pick(3)];
            // The tag's word may follow its mark directly.
            if (in.pick(2)) {
                token(mark + n.text);
            } else {
                token(mark);
                out += ' ' + n.text;
            }
            break;
        }
        case node::negation: {
            static const char *const nots[] = {"NOT", "!"};
            one_of(nots);
            write(n.operands[0], 2);
            break;
        }
        case node::both: {
            static const char *const ands[] = {"AND", "&", "&&", ""};
            write(n.operands[0], 1);
            const char *spelling = ands[in.pick(4)];
            if (*spelling) token(spelling);
            write(n.operands[1], 2);
            break;
        }
        case node::either: {
            static const char *const ors[] = {"OR", "|", "||"};
            write(n.operands[0], 1);
            one_of(ors);
            write(n.operands[1], 1);
            break;
        }
        }
        if (parens) token(")");
    }
};

std::string written(Bytes &in, const node &n)
{
    writer w{in, {}};
    w.write(n, 0);
    return w.out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const bloom_config cfg = pick_config(in);

    std::vector<std::string> notes(2 + in.pick(4));
    for (std::string &note : notes) {
        for (unsigned n = 1 + in.pick(8); n > 0; --n)
            note +=
                std::string(note_words[in.pick(std::size(note_words))]) + (in.pick(4) ? " " : "\n");
    }
    auto key = [](size_t i) { return "n" + std::to_string(i); };

    store in_order, reordered, reindexed;
    for (size_t i = 0; i < notes.size(); ++i) {
        in_order.index(key(i), notes[i], cfg);
        reindexed.index(key(i), notes[i], cfg);
    }
    const size_t shift = 1 + in.pick(static_cast<unsigned>(notes.size()));
    for (size_t i = 0; i < notes.size(); ++i) {
        const size_t j = (notes.size() - 1 - i + shift) % notes.size();
        reordered.index(key(j), notes[j], cfg);
    }
    const size_t again = in.pick(static_cast<unsigned>(notes.size()));
    const size_t replaced = in.pick(static_cast<unsigned>(notes.size()));
    reindexed.index(key(again), notes[again], cfg);
    reindexed.index(key(replaced), notes[(replaced + 1) % notes.size()], cfg);
    reindexed.index(key(replaced), notes[replaced], cfg);

    for (unsigned q = 0; q < 3 && in.more(); ++q) {
        const node query = make_query(in, 0);
        const auto expected = in_order.flags(written(in, query), cfg);
        for (unsigned form = 0; form < 3; ++form) {
            const std::string text = written(in, equivalent(in, query));
            check(in_order.flags(text, cfg) == expected);
            check(reordered.flags(text, cfg) == expected);
            check(reindexed.flags(text, cfg) == expected);
        }
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        const auto expected = in_order.similarity(key(i));
        check(reordered.similarity(key(i)) == expected);
        check(reindexed.similarity(key(i)) == expected);
    }
    return 0;
}
