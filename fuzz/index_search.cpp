// Indexes a few notes under random settings and searches them with queries
// built from their own words. A small model splits each note into words and
// tags, records its exact entries (with those of the words a query reads in
// a word or tag, as written or composed, that the query scanner cuts where
// the tokenizer does not or that folds to other letters composed, in a run
// of words joined by a hyphen before a non-ASCII byte, in a tag that goes
// on after a first CJK character, and in a file tag
// read as a tag written in the text from each blank before it) and
// builds the filter it must have; then: the built filter equals the
// model's, bit for bit (also for a text cut short); a word or tag the note
// holds, each word a query reads in it when the scanner cuts it, and with
// prefixes on every start of a plain word (of its stem when stemmed), is
// always found; the evaluator agrees with a brute-force evaluator over the
// filter's word answers and with the bare parser; the store hands back the
// filters it was given and flags exactly the rows a fresh evaluation
// matches, also after notes are replaced or deleted and next to rows with
// damaged blobs; similarities are the Dice coefficients; a note file in
// UTF-8 or UTF-16 reads back as its text, and its extra text is indexed
// even after a NUL in the file.
#include <fuzzer/FuzzedDataProvider.h>

#include "noteindex/bloom.h"
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"
#include "noteindex/stemmer.h"

#include <utf8proc.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

using nidx::filter_ptr;

std::string normalized(const std::string &token, nidx_stemmer *stemmer, bloom_config cfg)
{
    char *t = nidx_normalize_token(token.data(), token.size(), stemmer, cfg);
    std::string out = t ? t : "";
    free(t);
    return out;
}

size_t cjk_length(const std::string &s, size_t at)
{
    return static_cast<size_t>(nidx_cjk_char_length(s.c_str() + at));
}

// Separators: NUL, tab, line feed, carriage return, space, ASCII punctuation.
bool separator(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || (c >= '!' && c <= '/') ||
           (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool ascii_letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t word_length(const char *p)
{
    size_t n = 0;
    while (p[n] == '-' ? ascii_letter(static_cast<unsigned char>(p[n + 1]))
                       : !separator(static_cast<unsigned char>(p[n])))
        n++;
    return n;
}

struct raw_token {
    std::string bytes; // as in the note, "#" included for a tag
    bool tag;
    // A run of words that hyphens join, which the tokenizer splits at a
    // hyphen before a byte from 0x80 up: indexed as the query reads it.
    bool joined;
};

// The run of words from the word at w (a tag's when from is its "#") that
// hyphens join, when w starts it and the tokenizer splits it.
void add_joined_run(std::vector<raw_token> &out, const char *begin, const char *from, const char *w)
{
    const char *before = w;
    while (before > begin && before[-1] == '-')
        before--;
    if (before > begin && !separator(static_cast<unsigned char>(before[-1]))) return;
    std::string run;
    bool split = false;
    for (const char *p = w; *p == '-' || !separator(static_cast<unsigned char>(*p)); p++) {
        split = split || (*p == '-' && static_cast<unsigned char>(p[1]) >= 0x80);
        run += *p;
    }
    while (run.back() == '-')
        run.pop_back();
    if (split) out.push_back({std::string(from, w) + run, from < w, true});
}

bool ends_with_file_tag_suffix(const std::string &word)
{
    const std::string suffix = NIDX_TAG_SUFFIX;
    if (word.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); i++)
        if (tolower(static_cast<unsigned char>(word[word.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a query may read the text otherwise than the tokenizer: it holds a
// byte from 0x80 up or an ASCII control character.
bool wide_or_control(const std::string &text)
{
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x7F || b < 0x20) return true;
    }
    return false;
}

std::vector<raw_token> split(const std::string &text, size_t len, bloom_config cfg);

// The tokens a file tag adds, from the text before its suffix back to the
// file tag before it or the line start (own: the length of the tag's part
// of the word). The tag may start at each piece between blanks there: each
// piece is read as "#" and the piece, and after such a piece the last one
// also as words. The last piece as a tag is left out when it is the word's
// own text and a query reads that whole.
void add_file_tag(std::vector<raw_token> &out, const std::string &stretch, size_t own,
                  bloom_config cfg)
{
    std::vector<std::string> pieces;
    std::string last;
    for (char c : stretch) {
        if (!blank(c)) {
            last += c;
            continue;
        }
        if (!last.empty()) pieces.push_back(last);
        last.clear();
    }
    auto add = [&](const std::string &t) {
        for (raw_token &token : split(t, t.size(), cfg))
            out.push_back(std::move(token));
    };
    for (const std::string &piece : pieces)
        add("#" + piece);
    if (last.size() > own || wide_or_control(last)) add("#" + last);
    if (!pieces.empty()) add(last);
}

// The words and tags of a text that start before len and its first NUL;
// the last one runs on to its separator. Each run of words joined by a
// hyphen before a non-ASCII byte follows its first word; a file tag (a word
// ending in the tag suffix) is followed by the tokens it adds.
std::vector<raw_token> split(const std::string &text, size_t len, bloom_config cfg)
{
    std::vector<raw_token> out;
    const char *const begin = text.c_str();
    const char *p = begin;
    const char *tag_from = begin;
    while (*p && p < begin + len) {
        if (separator(static_cast<unsigned char>(*p))) {
            const size_t n = *p == '#' && cfg.tags ? word_length(p + 1) : 0;
            if (*p == '\n' || *p == '\r') tag_from = p + 1;
            if (n) {
                out.push_back({std::string(p, n + 1), true, false});
                add_joined_run(out, begin, p, p + 1);
            }
            p += n + 1;
            continue;
        }
        const size_t n = word_length(p);
        const std::string word(p, n);
        out.push_back({word, false, false});
        add_joined_run(out, begin, p, p);
        if (cfg.tags && ends_with_file_tag_suffix(word)) {
            const size_t own = n - strlen(NIDX_TAG_SUFFIX);
            add_file_tag(out, std::string(tag_from, p + own), own, cfg);
            tag_from = p + n;
        }
        p += n;
    }
    return out;
}

// A tag's entry from its normalised text after the "#": its first character
// alone when that is CJK.
std::string tag_entry(const std::string &tag)
{
    const size_t cjk = cjk_length(tag, 0);
    return (cjk ? tag.substr(0, cjk) : tag) + NIDX_TAG_SUFFIX;
}

// The query's words as the scanner reads them alone: empty unless all are WORDs.
std::vector<std::string> lexed_words(const std::string &text)
{
    std::vector<std::string> words;
    nidx_token *chain = nidx_query_lex(text.c_str(), text.size());
    if (!chain) return words;
    for (const nidx_token *t = chain->next; t; t = t->next) {
        if (t->type != NIDX_QUERY_WORD) {
            words.clear();
            break;
        }
        words.push_back(text.substr(t->start, t->len));
    }
    nidx_token_chain_free(chain);
    return words;
}

// The WORDs the scanner reads in a text; keywords are left out.
std::vector<std::string> scanned_words(const std::string &text)
{
    std::vector<std::string> words;
    nidx_token *chain = nidx_query_lex(text.c_str(), text.size());
    for (const nidx_token *t = chain ? chain->next : nullptr; t; t = t->next)
        if (t->type == NIDX_QUERY_WORD) words.push_back(text.substr(t->start, t->len));
    nidx_token_chain_free(chain);
    return words;
}

// Whether the scanner cuts a word's text (a tag's after the "#") where the
// tokenizer does not: past its leading CJK characters, at a character that
// the scanner does not keep inside a word (an ASCII control character, or
// one from U+0080 up).
bool scanner_cuts(const std::string &text)
{
    size_t at = 0;
    for (size_t n; (n = cjk_length(text, at)) > 0;)
        at += n;
    while (at < text.size()) {
        utf8proc_int32_t cp;
        const auto n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(&text[at]), -1, &cp);
        if (n <= 0) return true; // malformed: the scanner skips the byte
        const std::string c = text.substr(at, static_cast<size_t>(n));
        if (lexed_words("x" + c) != std::vector<std::string>{"x" + c}) return true;
        at += static_cast<size_t>(n);
    }
    return false;
}

// The texts of a token (a tag's after the "#") in which a query's words
// are entries: as written and composed (NFC) when that differs, each when
// the scanner cuts it where the tokenizer does not or it is a tag's that
// goes on after a first CJK character, the composed one also when it folds
// to other letters, and both always for a joined run.
std::vector<std::string> query_texts(const raw_token &token, bloom_config cfg)
{
    const std::string text = token.bytes.substr(token.tag ? 1 : 0);
    bloom_config folding = cfg;
    folding.stop = false;
    std::vector<std::string> forms{text};
    if (char *nfc = reinterpret_cast<char *>(
            utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(text.c_str())))) {
        if (text != nfc) forms.emplace_back(nfc);
        free(nfc);
    }
    // Stemmed whole, the letters after leading CJK characters are stemmed in
    // their company; a query stems them alone, so its reading goes in too.
    const bool split = cfg.stem && cjk_length(token.bytes, 0) > 0;
    std::vector<std::string> out;
    for (const std::string &form : forms)
        if (split || token.joined || scanner_cuts(form) ||
            (token.tag && cjk_length(form, 0) > 0 && cjk_length(form, 0) < form.size()) ||
            (form != text &&
             normalized(form, nullptr, folding) != normalized(text, nullptr, folding)))
            out.push_back(form);
    return out;
}

// A note as the model indexes it: its exact entries and the filter they make.
struct model_note {
    std::set<std::string> entries;
    filter_ptr filter;
    std::set<std::string> prefixed; // words whose prefixes were added

    void add(const std::string &entry)
    {
        if (entry.empty()) return;
        entries.insert(entry);
        bloom_add(filter.get(), entry.data(), entry.size());
    }

    // The token's own entries, then, in its text and its composed text,
    // those of each word a query reads when the scanner cuts it: the first
    // of a tag as the tag. A joined run has only the words a query reads.
    void add_token(const raw_token &token, nidx_stemmer *stemmer, bloom_config cfg)
    {
        if (!token.joined) add_normalized(token.bytes, stemmer, cfg);
        for (const std::string &text : query_texts(token, cfg)) {
            bool first = token.tag;
            for (const std::string &w : scanned_words(text)) {
                add_normalized((first ? "#" : "") + w, stemmer, cfg);
                first = false;
            }
        }
    }

    void add_normalized(const std::string &token, nidx_stemmer *stemmer, bloom_config cfg)
    {
        const std::string t = normalized(token, stemmer, cfg);
        if (cfg.tags && !t.empty() && t[0] == '#') {
            add(tag_entry(t.substr(1)));
            return;
        }
        // A file tag that is stemmed or starts with CJK also gets the entry
        // of its "#" form.
        const std::string suffix = NIDX_TAG_SUFFIX;
        if (cfg.tags && (stemmer || cjk_length(t, 0)) && t.size() >= suffix.size() &&
            t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string as_tag =
                normalized("#" + t.substr(0, t.size() - suffix.size()), stemmer, cfg);
            if (as_tag.size() > 1 && as_tag[0] == '#') add(tag_entry(as_tag.substr(1)));
        }
        size_t at = 0;
        for (size_t n; (n = cjk_length(t, at)) > 0; at += n)
            add(t.substr(at, n));
        const std::string rest = t.substr(at);
        if (cfg.partial && !rest.empty() && prefixed.insert(rest).second)
            for (size_t n = 1; n < rest.size(); n++)
                add(rest.substr(0, n));
        add(rest);
    }
};

model_note index_model(const std::vector<raw_token> &tokens, bloom_config cfg)
{
    std::unique_ptr<nidx_stemmer, void (*)(nidx_stemmer *)> stemmer(
        cfg.stem ? nidx_stemmer_new() : nullptr, nidx_stemmer_free);
    for (uint64_t size = cfg.m;; size *= 2) {
        model_note note{{}, filter_ptr(bloom_new(size, cfg.k, true, NIDX_SEED1, NIDX_SEED2)), {}};
        for (const raw_token &t : tokens)
            note.add_token(t, stemmer.get(), cfg);
        if (cfg.error == 0 || cfg.k == 0 ||
            static_cast<double>(bloom_false_positive_rate(note.filter.get())) <= cfg.error)
            return note;
    }
}

bool same_filter(const bloom_filter *a, const bloom_filter *b)
{
    return a && b && a->m == b->m && a->k == b->k && a->count_bits == b->count_bits &&
           a->bits_set == b->bits_set && a->seed1 == b->seed1 && a->seed2 == b->seed2 &&
           memcmp(a->bits, b->bits, bloom_byte_count(a)) == 0;
}

// The entries a query word or tag asks for: those of the word, or of "#"
// and the word, in the note, stemmed or not.
std::vector<std::string> query_entries(const std::string &word, bool tag, bloom_config cfg,
                                       bool stem)
{
    nidx_stemmer stemmer{};
    nidx_stemmer *stemming = stem ? &stemmer : nullptr;
    if (tag) return {tag_entry(normalized("#" + word, stemming, cfg).substr(1))};
    const std::string t = normalized(word, stemming, cfg);
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t n; (n = cjk_length(t, at)) > 0; at += n)
        out.push_back(t.substr(at, n));
    if (at < t.size()) out.push_back(t.substr(at));
    return out;
}

// A word or tag is present when all its entries as written are, or, when
// the index stems, all its stemmed ones.
bool present(const std::string &word, bool tag, bloom_config cfg,
             const std::function<bool(const std::string &)> &has)
{
    for (bool stem : {false, cfg.stem}) {
        bool all = true;
        for (const std::string &e : query_entries(word, tag, cfg, stem))
            all = all && has(e);
        if (all) return true;
    }
    return false;
}

// A query built from the grammar's well-formed sentences, with its meaning.
struct query_node {
    enum kind { word, tag, negation, conjunction, disjunction } what;
    std::string text;              // word or tag
    std::vector<query_node> parts; // operands
};

struct query_builder {
    FuzzedDataProvider &data;
    const std::vector<std::string> &pool; // candidate words
    int leaves = 0;

    std::string pick_text()
    {
        if (!pool.empty() && data.ConsumeBool()) {
            const std::string &w = pool[data.ConsumeIntegralInRange<size_t>(0, pool.size() - 1)];
            // Sometimes only its start, for prefix searches.
            return data.ConsumeBool()
                       ? w
                       : w.substr(0, data.ConsumeIntegralInRange<size_t>(1, w.size()));
        }
        return data.ConsumeRandomLengthString(12);
    }

    // A leaf: a tag, a word, or a run of words that the scanner splits.
    void leaf(query_node &node, std::string &out)
    {
        leaves++;
        std::string text = pick_text();
        std::vector<std::string> words;
        if (text.find('\0') == std::string::npos) words = lexed_words(text);
        if (words.empty()) words = {text = "x"};
        if (words.size() == 1 && data.ConsumeBool()) {
            static const char *const marks[] = {"#", "# ", "tag:", "TAG: "};
            out += marks[data.ConsumeIntegralInRange<size_t>(0, 3)] + text;
            node = {query_node::tag, words[0], {}};
            return;
        }
        if (words.size() == 1) {
            out += text;
            node = {query_node::word, words[0], {}};
            return;
        }
        out += "(" + text + ")";
        node = {query_node::conjunction, "", {}};
        for (const std::string &w : words)
            node.parts.push_back({query_node::word, w, {}});
    }

    void unary(int depth, query_node &node, std::string &out)
    {
        const int choice = depth > 6 || leaves > 24 ? 0 : data.ConsumeIntegralInRange(0, 4);
        if (choice == 1) {
            out += data.ConsumeBool() ? "NOT " : "!";
            node = {query_node::negation, "", {{}}};
            unary(depth + 1, node.parts[0], out);
            return;
        }
        if (choice == 2) {
            out += "(";
            expr(depth + 1, node, out);
            out += ")";
            return;
        }
        leaf(node, out);
    }

    void conjunction(int depth, query_node &node, std::string &out)
    {
        node = {query_node::conjunction, "", {}};
        static const char *const joins[] = {" ", " AND ", " & ", "&&"};
        const size_t n = data.ConsumeIntegralInRange<size_t>(1, 3);
        for (size_t i = 0; i < n; i++) {
            if (i) out += joins[data.ConsumeIntegralInRange<size_t>(0, 3)];
            node.parts.push_back({});
            unary(depth, node.parts.back(), out);
        }
    }

    void expr(int depth, query_node &node, std::string &out)
    {
        node = {query_node::disjunction, "", {{}}};
        conjunction(depth, node.parts[0], out);
        if (data.ConsumeBool()) {
            static const char *const ors[] = {" OR ", " | ", "||"};
            out += ors[data.ConsumeIntegralInRange<size_t>(0, 2)];
            node.parts.push_back({});
            conjunction(depth, node.parts.back(), out);
        }
    }
};

template <typename Test> bool evaluate(const query_node &n, const Test &test)
{
    switch (n.what) {
    case query_node::word:
        return test(n.text, false);
    case query_node::tag:
        return test(n.text, true);
    case query_node::negation:
        return !evaluate(n.parts[0], test);
    case query_node::conjunction: {
        bool all = true; // every operand is tested: no short cut
        for (const query_node &p : n.parts)
            all = evaluate(p, test) && all;
        return all;
    }
    case query_node::disjunction: {
        bool any = false;
        for (const query_node &p : n.parts)
            any = evaluate(p, test) || any;
        return any;
    }
    }
    return false;
}

void collect_leaves(const query_node &n, std::vector<const query_node *> &out)
{
    if (n.what == query_node::word || n.what == query_node::tag) out.push_back(&n);
    for (const query_node &p : n.parts)
        collect_leaves(p, out);
}

// The word and tag answers of a filter, from the model's entries.
bool filter_has(const bloom_filter *f, const std::string &word, bool tag, bloom_config cfg)
{
    return present(word, tag, cfg,
                   [&](const std::string &e) { return bloom_check(f, e.data(), e.size()); });
}

bool note_has(const model_note &note, const std::string &word, bool tag, bloom_config cfg)
{
    return present(word, tag, cfg, [&](const std::string &e) { return note.entries.count(e); });
}

bloom_config pick_config(FuzzedDataProvider &data)
{
    static const uint64_t sizes[] = {1, 61, 256, 2048, 9728};
    static const uint64_t hashes[] = {0, 1, 3, 5, 17};
    static const double errors[] = {0, 0.0002f, 0.05};
    bloom_config cfg{};
    cfg.m = sizes[data.ConsumeIntegralInRange<size_t>(0, 4)];
    cfg.k = hashes[data.ConsumeIntegralInRange<size_t>(0, 4)];
    cfg.error = errors[data.ConsumeIntegralInRange<size_t>(0, 2)];
    // A tiny filter with one hash and a low bound grows very large.
    if (cfg.k < 3 && cfg.error > 0 && cfg.error < 0.01) cfg.error = 0.05;
    cfg.stem = data.ConsumeBool();
    cfg.stop = data.ConsumeBool();
    cfg.partial = data.ConsumeBool();
    cfg.tags = data.ConsumeBool();
    return cfg;
}

struct store {
    sqlite3 *db = nullptr;
    store() { check(nidx_db_create(&db, ":memory:") == SQLITE_DONE); }
    ~store() { nidx_db_close(db); }

    std::map<std::string, int> flags()
    {
        std::map<std::string, int> out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, match FROM BINDEX;", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out[reinterpret_cast<const char *>(sqlite3_column_text(s, 0))] =
                sqlite3_column_int(s, 1);
        sqlite3_finalize(s);
        return out;
    }

    void put_blob(const std::string &key, const std::string &blob)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BINDEX (key, blob) values (?1, ?2);", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(s) == SQLITE_DONE);
        sqlite3_finalize(s);
    }
};

// The query fed token by token to the parser, each word tested afresh.
int parsed_match(const bloom_filter *f, const std::string &query, bloom_config cfg)
{
    if (query.empty()) return 1;
    nidx_token *chain = nidx_query_lex(query.data(), query.size());
    check(chain != nullptr);
    if (!chain->next) {
        nidx_token_chain_free(chain);
        return 0;
    }
    nidx_query_context context{f, query.c_str(), false, cfg};
    void *parser = nidx_query_parser_new(malloc);
    for (nidx_token *t = chain->next; t; t = t->next)
        nidx_query_parse(parser, t->type, t, &context);
    nidx_query_parse(parser, NIDX_QUERY_END, nullptr, &context);
    nidx_query_parser_free(parser, free);
    nidx_token_chain_free(chain);
    return context.result ? 1 : 0;
}

// The store flags a row exactly when a fresh evaluation of its stored
// filter matches; a row whose blob gives no filter matches only "".
void check_store(store &st, const std::string &query, bloom_config cfg,
                 const std::map<std::string, const bloom_filter *> &expected_filters)
{
    check(nidx_update_matches(st.db, query.data(), query.size(), cfg) == SQLITE_DONE);
    const std::map<std::string, int> flags = st.flags();
    std::set<std::string> expected_keys;
    for (const auto &[key, flag] : flags) {
        filter_ptr stored(nidx_get_filter(st.db, key.c_str()));
        const auto known = expected_filters.find(key);
        if (known != expected_filters.end()) check(same_filter(stored.get(), known->second));
        const int want = query.empty() ? 1
                         : stored ? nidx_query_match(stored.get(), query.data(), query.size(), cfg)
                                  : 0;
        check(!stored || want == parsed_match(stored.get(), query, cfg));
        check(flag == want);
        if (want) expected_keys.insert(key);
    }
    for (const auto &known : expected_filters)
        check(flags.count(known.first) == 1);

    stack *keys = nidx_matching_keys(st.db, query.data(), query.size(), cfg);
    check(keys != nullptr);
    std::set<std::string> listed;
    for (size_t i = 0; i < keys->count; i++) {
        listed.insert(static_cast<const char *>(keys->items[i]));
        free(keys->items[i]);
    }
    check(listed.size() == keys->count && listed == expected_keys);
    stack_free(keys);
}

// A note file holding the text as UTF-8 or UTF-16 with a byte-order mark
// reads back as the same text, and indexing it with extra text builds the
// filter of the text up to any NUL, a line feed and the extra text, whose
// blob written to a file reads back as the same filter.
void check_file(const std::string &text, const std::string &extra, bloom_config cfg, int form)
{
    if (nidx_utf8_invalid_at(text.c_str())) return;
    if (text.find('\0') != std::string::npos) form = 0; // UTF-16 would drop the NUL
    std::string bytes = form == 0 ? "\xEF\xBB\xBF" : form == 1 ? "\xFF\xFE" : "\xFE\xFF";
    if (form == 0) bytes += text;
    for (size_t i = 0; form && i < text.size();) {
        utf8proc_int32_t cp;
        const auto n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(&text[i]), -1, &cp);
        i += static_cast<size_t>(n);
        std::vector<uint16_t> units;
        if (cp >= 0x10000)
            units = {static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                     static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        else
            units = {static_cast<uint16_t>(cp)};
        for (uint16_t u : units) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += form == 1 ? std::string{lo, hi} : std::string{hi, lo};
        }
    }
    FILE *file = tmpfile();
    if (!file) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fflush(file);
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
    DString *read = nidx_read_text_file(path.c_str());
    check(read && std::string(read->text, read->length) == text);
    d_string_free(read, true);

    const std::string whole = text.c_str() + ("\n" + std::string(extra.c_str()));
    filter_ptr from_file(bloom_from_file(path.c_str(), extra.c_str(), cfg));
    filter_ptr from_text(bloom_from_text(whole.c_str(), whole.size(), cfg));
    check(same_filter(from_file.get(), from_text.get()));

    // The filter's blob written to the same file reads back as the filter.
    bloom_write_file(from_text.get(), path.c_str());
    filter_ptr read_back(bloom_read_file(path.c_str()));
    check(same_filter(read_back.get(), from_text.get()));
    fclose(file);
}

// Each row's similarity is the Dice coefficient of its filter with the
// active note's, to six decimals; the active note's own row has 1 unless
// its filter is empty.
void check_similarity(store &st, const std::string &active)
{
    filter_ptr mine(nidx_get_filter(st.db, active.c_str()));
    check(nidx_update_similarity(st.db, active.c_str()) == (mine ? SQLITE_DONE : -1));
    if (!mine) return;
    std::multiset<std::pair<std::string, double>> similar; // rows at least half as similar
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(st.db, "SELECT key, similarity FROM BINDEX;", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        filter_ptr other(nidx_get_filter(st.db, key));
        double want = bloom_dice(mine.get(), other.get());
        if (want >= 0.5) similar.emplace(key, want);
        if (std::isnan(want)) want = 0;
        check(std::fabs(sqlite3_column_double(s, 1) - want) <= 1e-6);
        if (key == active)
            check(want ==
                  (nidx_popcount_bytes(mine->bits, bloom_byte_count(mine.get())) > 0 ? 1.0 : 0.0));
    }
    sqlite3_finalize(s);

    stack *entries = nidx_similar_keys(st.db, active.c_str(), 0.5);
    check(entries != nullptr);
    std::multiset<std::pair<std::string, double>> listed;
    for (size_t i = 0; i < entries->count; i++) {
        auto *e = static_cast<nidx_similar_entry *>(entries->items[i]);
        listed.emplace(e->key, e->similarity);
        free(e->key);
        free(e);
    }
    stack_free(entries);
    check(listed == similar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    FuzzedDataProvider data(input, size);
    const bloom_config cfg = pick_config(data);

    // The notes, each with its model, its built filter and its words.
    const size_t note_count = data.ConsumeIntegralInRange<size_t>(1, 4);
    std::vector<std::string> texts;
    std::vector<model_note> models;
    std::vector<filter_ptr> built;
    std::vector<std::string> pool;
    for (size_t i = 0; i < note_count; i++) {
        texts.push_back(data.ConsumeRandomLengthString(400));
        const std::vector<raw_token> tokens = split(texts.back(), texts.back().size(), cfg);
        models.push_back(index_model(tokens, cfg));
        built.emplace_back(bloom_from_text(texts.back().c_str(), texts.back().size(), cfg));
        check(same_filter(built.back().get(), models.back().filter.get()));

        // Every word and tag of the note is found.
        for (const raw_token &t : tokens) {
            const bloom_filter *f = built.back().get();
            pool.push_back(t.tag ? t.bytes.substr(1) : t.bytes);
            if (!t.joined) {
                check(note_has(models.back(), pool.back(), t.tag, cfg));
                check(t.tag ? nidx_query_tag_matches(f, t.bytes.data() + 1, t.bytes.size() - 1, cfg)
                            : nidx_query_word_matches(f, t.bytes.data(), t.bytes.size(), cfg));
            }
            // So is every word a query reads in a token that the scanner
            // cuts, as written or composed, and in a joined run.
            for (const std::string &text : query_texts(t, cfg)) {
                bool first = t.tag;
                for (const std::string &w : scanned_words(text)) {
                    check(note_has(models.back(), w, first, cfg));
                    check(first ? nidx_query_tag_matches(f, w.data(), w.size(), cfg)
                                : nidx_query_word_matches(f, w.data(), w.size(), cfg));
                    first = false;
                }
            }
            // With prefixes on, so is every start of a plain word, or of
            // its stem when the index stems.
            if (!cfg.partial || t.tag || t.joined || normalized(t.bytes, nullptr, cfg).empty())
                continue;
            bool plain = true;
            for (char c : t.bytes)
                plain = plain && c > 0 && isalnum(static_cast<unsigned char>(c));
            nidx_stemmer stemmer{};
            const std::string stored = cfg.stem ? normalized(t.bytes, &stemmer, cfg) : t.bytes;
            for (size_t n = 1; plain && n < stored.size(); n++)
                check(nidx_query_word_matches(built.back().get(), stored.data(), n, cfg));
        }
    }

    // A text cut short still has its last word whole.
    const size_t cut = data.ConsumeIntegralInRange<size_t>(0, texts[0].size());
    filter_ptr shortened(bloom_from_text(texts[0].c_str(), cut, cfg));
    check(same_filter(shortened.get(), index_model(split(texts[0], cut, cfg), cfg).filter.get()));

    // A well-formed query and its meaning.
    query_builder builder{data, pool};
    query_node meaning;
    std::string query;
    builder.expr(0, meaning, query);
    std::vector<const query_node *> leaves;
    collect_leaves(meaning, leaves);

    store st;
    std::map<std::string, const bloom_filter *> stored;
    for (size_t i = 0; i < note_count; i++) {
        const bloom_filter *f = built[i].get();
        for (const query_node *leaf : leaves) {
            const bool tag = leaf->what == query_node::tag;
            const std::string &w = leaf->text;
            const bool answer = filter_has(f, w, tag, cfg);
            // What the note holds is always found; the public word and tag
            // tests give the same answers.
            check(answer || !note_has(models[i], w, tag, cfg));
            check(answer == (tag ? nidx_query_tag_matches(f, w.data(), w.size(), cfg)
                                 : nidx_query_word_matches(f, w.data(), w.size(), cfg)));
        }
        const bool expected = evaluate(
            meaning, [&](const std::string &w, bool tag) { return filter_has(f, w, tag, cfg); });
        check(nidx_query_match(f, query.data(), query.size(), cfg) == (expected ? 1 : 0));
        const std::string key = "n" + std::to_string(i);
        if (texts[i].empty()) {
            check(nidx_index_text(st.db, texts[i].c_str(), 0, key.c_str(), false, cfg) == -1);
            continue;
        }
        check(nidx_index_text(st.db, texts[i].c_str(), texts[i].size(), key.c_str(), false, cfg) ==
              SQLITE_DONE);
        stored[key] = f;
    }

    const std::string raw = data.ConsumeRandomLengthString(40);
    check_store(st, query, cfg, stored);
    check_store(st, raw, cfg, stored);

    // Replace one note by another's text and delete one; add a damaged blob.
    if (!stored.empty()) {
        const size_t from = data.ConsumeIntegralInRange<size_t>(0, note_count - 1);
        const size_t to = data.ConsumeIntegralInRange<size_t>(0, note_count - 1);
        const std::string key = "n" + std::to_string(to);
        if (!texts[from].empty()) {
            check(nidx_index_text(st.db, texts[from].c_str(), texts[from].size(), key.c_str(), true,
                                  cfg) == SQLITE_DONE);
            stored[key] = built[from].get();
        }
        const std::string gone =
            "n" + std::to_string(data.ConsumeIntegralInRange<size_t>(0, note_count - 1));
        check(nidx_delete_key(st.db, gone.c_str()) == SQLITE_DONE);
        stored.erase(gone);
        check(!filter_ptr(nidx_get_filter(st.db, gone.c_str())));
    }
    if (data.ConsumeBool()) {
        DString *blob = bloom_serialize(built[0].get());
        std::string damaged(blob->text, blob->length);
        d_string_free(blob, true);
        const size_t at = data.ConsumeIntegralInRange<size_t>(0, damaged.size());
        damaged.resize(data.ConsumeBool() ? at : damaged.size());
        if (at < damaged.size()) damaged[at] = static_cast<char>(data.ConsumeIntegral<uint8_t>());
        st.put_blob("damaged", damaged);
    }
    st.put_blob("raw", raw);
    check_store(st, query, cfg, stored);
    check_store(st, raw, cfg, stored);
    for (size_t i = 0; i < note_count; i++)
        check_similarity(st, "n" + std::to_string(i));
    check_similarity(st, "damaged");
    check_similarity(st, "raw");

    check_file(texts[0], raw, cfg, data.ConsumeIntegralInRange(0, 2));
    return 0;
}
