// Checks the query language against a reference built here from its rules
// alone: a scanner of the four character classes, and an LR parser made
// from the grammar's twelve rules that shifts where it can, otherwise takes
// the state's reduction whatever the lookahead, drops a token it can neither
// shift nor reduce on, fails on an incomplete end, drops everything after
// the query is reduced and empties its 100-entry stack on an overflowing
// shift. Random queries of keywords, operators, words and characters of
// every class must lex to the reference's tokens, and evaluate to its value
// over notes that hold a random part of the query's words: through the bare
// parser (whose words are tested when the reference tests them), a one-off
// match, and a store search that reuses one parser for every note. An ASCII
// word or tag is tested lower-cased and, when the index stems, also stemmed
// (a tag with its "#"), either form sufficing, and is true when it is a stop
// word and stop words are on.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include "noteindex/bloom.h"
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"
#include "noteindex/stopwords.h"

#include "fuzz/stop_words_model.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// ---- Scanner ----

enum char_class { word_char, single_char, skipped_char };

// Characters past ASCII with their class: letters of Unicode 7.0 outside the
// CJK ranges are word characters; other code points up to U+2FA1F (the CJK
// ranges, non-letters, code points unassigned in 7.0) are single; later
// ones are skipped.
struct sample_char {
    char32_t code_point;
    char_class what;
};

const sample_char samples[] = {
    {0xE9, word_char},     // é
    {0xDF, word_char},     // ß
    {0x1C5, word_char},    // ǅ, title case
    {0x2B0, word_char},    // ʰ, modifier letter
    {0x37F, word_char},    // Greek yot, new in 7.0
    {0x436, word_char},    // ж
    {0x5D0, word_char},    // א
    {0xE01, word_char},    // Thai ko kai
    {0x1100, word_char},   // conjoining jamo: not in a CJK range
    {0xA722, word_char},   // just past U+A700-U+A71F
    {0xD7B0, word_char},   // just past U+AC00-U+D7AF
    {0xFB00, word_char},   // just past U+F900-U+FAFF
    {0xFE70, word_char},   // Arabic form, past U+FE30-U+FE4F
    {0x10300, word_char},  // Old Italic
    {0x1D400, word_char},  // mathematical bold A
    {0x2A700, word_char},  // CJK extension C lies outside the ranges
    {0x80, single_char},   // a control
    {0xA0, single_char},   // no-break space
    {0xAB, single_char},   // «
    {0xAD, single_char},   // soft hyphen
    {0x301, single_char},  // combining acute
    {0x378, single_char},  // unassigned
    {0x663, single_char},  // Arabic-Indic three
    {0x1C90, single_char}, // Georgian capital: a letter only after 7.0
    {0x2014, single_char}, // em dash
    {0x20AC, single_char}, // euro sign
    {0x2E80, single_char},   {0x3000, single_char},
    {0x3042, single_char},   {0x65E5, single_char},
    {0x672C, single_char},   {0x9FFF, single_char},
    {0xA700, single_char},   {0xA71F, single_char},
    {0xAB70, single_char}, // Cherokee small letter: a letter only after 7.0
    {0xAC00, single_char},   {0xD55C, single_char},
    {0xD7AF, single_char},   {0xF8FF, single_char},
    {0xF900, single_char},   {0xFE30, single_char},
    {0xFF21, single_char},   {0xFFEF, single_char},
    {0x1F600, single_char},  {0x20000, single_char},
    {0x2A6DF, single_char},  {0x2B820, single_char}, // CJK extension E: after 7.0
    {0x2F800, single_char},  {0x2FA1F, single_char},
    {0x2FA20, skipped_char}, {0x30000, skipped_char},
    {0xE0041, skipped_char}, {0x10FFFF, skipped_char},
};

std::string utf8(char32_t cp)
{
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
    return std::string(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// Class and byte length of the character at p; nothing for a character
// past ASCII that is not a sample.
std::optional<std::pair<char_class, size_t>> classify(const char *p)
{
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        return std::pair{word ? word_char : skipped_char, size_t{1}};
    }
    for (const sample_char &s : samples) {
        const std::string bytes = utf8(s.code_point);
        if (strncmp(p, bytes.c_str(), bytes.size()) == 0) return std::pair{s.what, bytes.size()};
    }
    return std::nullopt;
}

// Queries hold only ASCII and the sample characters.
bool classified(const std::string &query)
{
    for (size_t at = 0; at < query.size();) {
        const auto c = classify(query.c_str() + at);
        if (!c) return false;
        at += c->second;
    }
    return true;
}

struct ref_token {
    int type;
    size_t start, len;
    bool operator==(const ref_token &o) const
    {
        return type == o.type && start == o.start && len == o.len;
    }
};

// The longest token at each position before len, a keyword winning over a
// word of its length; a token runs on past len to its end.
std::vector<ref_token> scan(const std::string &query, size_t len)
{
    std::vector<ref_token> out;
    const char *q = query.c_str();
    size_t at = 0;
    while (at < len) {
        const char c = q[at];
        const auto two = [&](int type) {
            const size_t n = q[at + 1] == c ? 2 : 1;
            out.push_back({type, at, n});
            at += n;
        };
        const auto one = [&](int type) { out.push_back({type, at++, 1}); };
        if (c == '|')
            two(NIDX_QUERY_OR);
        else if (c == '&')
            two(NIDX_QUERY_AND);
        else if (c == '!')
            one(NIDX_QUERY_NOT);
        else if (c == '#')
            one(NIDX_QUERY_TAG);
        else if (c == '(')
            one(NIDX_QUERY_LPAREN);
        else if (c == ')')
            one(NIDX_QUERY_RPAREN);
        else {
            const auto [what, n] = *classify(q + at);
            if (what == skipped_char) {
                at += n;
                continue;
            }
            size_t end = at + n;
            while (what == word_char && classify(q + end)->first == word_char)
                end += classify(q + end)->second;
            const std::string run(q + at, end - at);
            int type = NIDX_QUERY_WORD;
            if ((run == "tag" || run == "TAG") && q[end] == ':')
                type = NIDX_QUERY_TAG, end++;
            else if (run == "OR")
                type = NIDX_QUERY_OR;
            else if (run == "AND")
                type = NIDX_QUERY_AND;
            else if (run == "NOT")
                type = NIDX_QUERY_NOT;
            out.push_back({type, at, end - at});
            at = end;
        }
    }
    return out;
}

// ---- Parser ----

enum nonterminal { query_sym = 8, expr_sym, and_sym, unary_sym, start_sym };

struct rule {
    int lhs;
    std::vector<int> rhs;
};

// Rule 0 is the augmented start; 1 to 12 are the grammar's rules.
const std::vector<rule> rules = {
    {start_sym, {query_sym}},
    {query_sym, {expr_sym}},
    {expr_sym, {and_sym, NIDX_QUERY_OR, and_sym}},
    {expr_sym, {and_sym}},
    {and_sym, {and_sym, NIDX_QUERY_AND, unary_sym}},
    {and_sym, {and_sym, unary_sym}},
    {and_sym, {unary_sym, NIDX_QUERY_AND, unary_sym}},
    {and_sym, {unary_sym, unary_sym}},
    {and_sym, {unary_sym}},
    {unary_sym, {NIDX_QUERY_NOT, unary_sym}},
    {unary_sym, {NIDX_QUERY_LPAREN, expr_sym, NIDX_QUERY_RPAREN}},
    {unary_sym, {NIDX_QUERY_WORD}},
    {unary_sym, {NIDX_QUERY_TAG, NIDX_QUERY_WORD}},
};

struct lr_state {
    std::map<int, int> next; // shifts and gotos
    int reduction = -1;      // the state's one completed rule, if any
    bool accepts = false;    // the query has been reduced
};

// The LR(0) states of the grammar (LALR merges nothing further); no state
// completes two rules, so "reduce on anything not shifted" is well defined.
std::vector<lr_state> build_automaton()
{
    using item = std::pair<int, size_t>; // rule, dot
    const auto closure = [](std::set<item> items) {
        for (bool grew = true; grew;) {
            grew = false;
            for (const item &i : std::set<item>(items)) {
                const std::vector<int> &rhs = rules[i.first].rhs;
                if (i.second == rhs.size()) continue;
                for (size_t r = 0; r < rules.size(); r++)
                    if (rules[r].lhs == rhs[i.second] && items.insert({int(r), 0}).second)
                        grew = true;
            }
        }
        return items;
    };
    std::vector<std::set<item>> sets = {closure({{0, 0}})};
    std::map<std::set<item>, int> known = {{sets[0], 0}};
    std::vector<lr_state> states(1);
    for (size_t s = 0; s < sets.size(); s++) {
        std::map<int, std::set<item>> moves;
        for (const item &i : sets[s]) {
            const std::vector<int> &rhs = rules[i.first].rhs;
            if (i.second < rhs.size()) {
                moves[rhs[i.second]].insert({i.first, i.second + 1});
            } else if (i.first == 0) {
                states[s].accepts = true;
            } else {
                check(states[s].reduction < 0);
                states[s].reduction = i.first;
            }
        }
        for (const auto &[symbol, kernel] : moves) {
            const std::set<item> target = closure(kernel);
            auto found = known.find(target);
            if (found == known.end()) {
                found = known.emplace(target, int(sets.size())).first;
                sets.push_back(target);
                states.emplace_back();
            }
            states[s].next[symbol] = found->second;
        }
    }
    return states;
}

const std::vector<lr_state> &automaton()
{
    static const std::vector<lr_state> states = build_automaton();
    return states;
}

// The reference parse of a token list; leaf(i, tag) answers the word test of
// token i (as a tag when tag is set).
struct reference_parse {
    struct entry {
        int state;
        bool value;
        size_t token;
    };
    static constexpr size_t stack_limit = 100;

    std::function<bool(size_t, bool)> leaf;
    std::vector<entry> stack{{0, false, 0}};
    bool result = false;
    std::vector<size_t> tested_at; // per token: the feed that tested it, or 0
    size_t feeds = 0;

    void test(size_t token)
    {
        check(tested_at[token] == 0);
        tested_at[token] = feeds;
    }

    void reduce(int r)
    {
        const size_t n = rules[r].rhs.size();
        const entry *e = &stack[stack.size() - n];
        bool v = e[0].value;
        switch (r) {
        case 2:
            v = e[0].value || e[2].value;
            break;
        case 4:
        case 6:
            v = e[0].value && e[2].value;
            break;
        case 5:
        case 7:
            v = e[0].value && e[1].value;
            break;
        case 9:
            v = !e[1].value;
            break;
        case 10:
            v = e[1].value;
            break;
        case 11:
            test(e[0].token);
            v = leaf(e[0].token, false);
            break;
        case 12:
            test(e[1].token);
            v = leaf(e[1].token, true);
            break;
        }
        if (r == 1) result = v;
        stack.resize(stack.size() - n);
        stack.push_back({automaton()[stack.back().state].next.at(rules[r].lhs), v, 0});
    }

    // Feeds one token (code 0: the end of input).
    void feed(int code, size_t token)
    {
        feeds++;
        for (;;) {
            const lr_state &s = automaton()[stack.back().state];
            if (s.accepts) return; // later tokens are dropped, the end accepts
            const auto shift = s.next.find(code);
            if (code != NIDX_QUERY_END && shift != s.next.end()) {
                if (stack.size() == stack_limit)
                    stack.resize(1);
                else
                    stack.push_back({shift->second, false, token});
                return;
            }
            if (s.reduction >= 0) {
                reduce(s.reduction);
                continue;
            }
            if (code == NIDX_QUERY_END) stack.resize(1); // incomplete: fails
            return;
        }
    }
};

// ---- Queries ----

const char *const ascii_words[] = {
    "a",   "b",    "c",    "apple", "e-mail", "-",    "--",   "x-",    "-b",    "42",
    "or",  "and",  "not",  "Or",    "ORANGE", "ORx",  "OR1",  "OR-x",  "NOTa",  "ANDy",
    "Tag", "tags", "xtag", "TAGx",  "the",    "CAFE", "café", "naïve", "ñandú", "tag",
};
const char *const operators[] = {"OR", "AND", "NOT", "|",    "||",   "&",    "&&",    "!",
                                 "#",  "(",   ")",   "tag:", "TAG:", "Tag:", "tags:", "TAG"};
const char *const separators[] = {" ", " ", " ", "", "", "\t", ",", ":", "'", "\n"};

template <typename T, size_t N> const T &pick(FuzzedDataProvider &data, const T (&list)[N])
{
    return list[data.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

std::string piece(FuzzedDataProvider &data)
{
    switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1:
        return pick(data, ascii_words);
    case 2:
    case 3:
        return pick(data, operators);
    case 4:
        return utf8(pick(data, samples).code_point);
    case 5:
        return std::string(1, static_cast<char>(data.ConsumeIntegralInRange(0, 127)));
    case 6: { // a long run, often near the depth of the parser's stack
        const std::string unit =
            data.ConsumeBool() ? pick(data, operators) : pick(data, ascii_words);
        const int count = data.ConsumeBool() ? data.ConsumeIntegralInRange(95, 101)
                                             : data.ConsumeIntegralInRange(1, 110);
        std::string out;
        for (int n = count; n > 0; n--)
            out += unit + pick(data, separators);
        if (unit == "(" && data.ConsumeBool())
            out += pick(data, ascii_words) + std::string(count, ')');
        return out;
    }
    default:
        return data.ConsumeRandomLengthString(6);
    }
}

const std::set<std::string> stop_words(std::begin(fuzz_support::stop_words),
                                       std::end(fuzz_support::stop_words));

// The stem of a lower-case word, or the word with stemming off.
std::string stemmed(std::string word, bloom_config cfg)
{
    if (!cfg.stem || word.empty()) return word;
    nidx_stemmer stemmer{};
    word.resize(static_cast<size_t>(
        nidx_stem(&stemmer, word.data(), static_cast<int>(word.size()) - 1) + 1));
    return word;
}

// The test of an ASCII word or tag: its lower-case form, or that form
// stemmed when the index stems (a tag's with its "#"), is looked up, a tag's
// followed by the suffix; a stop word, with stop words on, is true.
std::optional<bool> ascii_word_test(const bloom_filter *f, const std::string &word, bool tag,
                                    bloom_config cfg)
{
    std::string entry;
    for (char c : word) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        entry += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The stop-word length is that of the longest stop word it starts with.
    size_t longest = 0;
    for (const std::string &w : stop_words)
        if (entry.compare(0, w.size(), w) == 0) longest = std::max(longest, w.size());
    check(nidx_stopword_length(entry.c_str()) == longest);
    if (!tag && cfg.stop && stop_words.count(entry)) return true;
    const std::string written = tag ? entry + NIDX_TAG_SUFFIX : entry;
    const std::string stem =
        tag ? stemmed("#" + entry, cfg).substr(1) + NIDX_TAG_SUFFIX : stemmed(entry, cfg);
    return bloom_check(f, written.data(), written.size()) ||
           bloom_check(f, stem.data(), stem.size());
}

using nidx::filter_deleter;

// The parser fed the library's tokens one by one; tested_at records after
// which feed each WORD token had its truth value written.
int bare_parse(const bloom_filter *f, const std::string &query, size_t len, bloom_config cfg,
               std::vector<size_t> &tested_at)
{
    nidx_token *chain = nidx_query_lex(query.c_str(), len);
    std::vector<nidx_token *> words; // WORD tokens, null for the others
    for (nidx_token *t = chain->next; t; t = t->next)
        words.push_back(t->type == NIDX_QUERY_WORD ? t : nullptr);
    tested_at.assign(words.size(), 0);
    const auto note_tested = [&](size_t feed) {
        for (size_t i = 0; i < words.size(); i++)
            if (words[i] && !tested_at[i] && words[i]->type != NIDX_QUERY_WORD) tested_at[i] = feed;
    };
    nidx_query_context context{f, query.c_str(), false, cfg};
    void *parser = nidx_query_parser_new(malloc);
    size_t feed = 0;
    for (nidx_token *t = chain->next; t; t = t->next) {
        nidx_query_parse(parser, t->type, t, &context);
        note_tested(++feed);
    }
    nidx_query_parse(parser, NIDX_QUERY_END, nullptr, &context);
    note_tested(++feed);
    nidx_query_parser_free(parser, free);
    nidx_token_chain_free(chain);
    return context.result ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    FuzzedDataProvider data(input, size);
    bloom_config cfg{9728, 17, 0.0002f, false, false, true, true};
    // Small filters grow to different sizes, so one search meets several.
    if (data.ConsumeBool()) cfg.m = 64;
    cfg.stem = data.ConsumeBool();
    cfg.stop = data.ConsumeBool();
    cfg.partial = data.ConsumeBool();

    std::string query;
    for (int n = data.ConsumeIntegralInRange(0, 30); n > 0; n--)
        query += piece(data) + pick(data, separators);
    if (!classified(query)) return 0;
    // Sometimes only a start of the text is the query.
    const size_t len =
        data.ConsumeBool() ? query.size() : data.ConsumeIntegralInRange<size_t>(0, query.size());

    // The scanner's tokens.
    const std::vector<ref_token> tokens = scan(query, len);
    nidx_token *chain = nidx_query_lex(query.c_str(), len);
    check(chain && chain->type == 0 && chain->start == 0 && chain->len == len);
    std::vector<ref_token> lexed;
    const nidx_token *last = chain;
    for (const nidx_token *t = chain->next; t; last = t, t = t->next) {
        check(t->prev == last && t->tail == t && !t->child);
        lexed.push_back({t->type, t->start, t->len});
    }
    check(chain->tail == last);
    nidx_token_chain_free(chain);
    check(lexed == tokens);

    // Notes, each holding a random part of the query's words and tags.
    std::vector<std::string> words;
    for (const ref_token &t : tokens)
        if (t.type == NIDX_QUERY_WORD) words.push_back(query.substr(t.start, t.len));
    sqlite3 *db = nullptr;
    check(nidx_db_create(&db, ":memory:") == SQLITE_DONE);
    std::vector<std::unique_ptr<bloom_filter, filter_deleter>> notes;
    for (int n = data.ConsumeIntegralInRange(1, 3); n > 0; n--) {
        std::string text = "qqq0";
        for (const std::string &w : words) {
            if (data.ConsumeBool()) text += " " + w;
            if (data.ConsumeBool()) text += " #" + w;
        }
        notes.emplace_back(bloom_from_text(text.c_str(), text.size(), cfg));
        const std::string key = std::to_string(notes.size() - 1);
        check(nidx_index_text(db, text.c_str(), text.size(), key.c_str(), false, cfg) ==
              SQLITE_DONE);
    }

    std::set<std::string> expected_keys;
    for (size_t i = 0; i < notes.size(); i++) {
        const bloom_filter *f = notes[i].get();
        reference_parse ref;
        ref.leaf = [&](size_t t, bool tag) {
            const char *w = query.c_str() + tokens[t].start;
            const bool value = tag ? nidx_query_tag_matches(f, w, tokens[t].len, cfg)
                                   : nidx_query_word_matches(f, w, tokens[t].len, cfg);
            const auto model = ascii_word_test(f, std::string(w, tokens[t].len), tag, cfg);
            check(!model || *model == value);
            return value;
        };
        ref.tested_at.assign(tokens.size(), 0);
        for (size_t t = 0; t < tokens.size(); t++)
            ref.feed(tokens[t].type, t);
        ref.feed(NIDX_QUERY_END, 0);
        const int expected = len == 0 ? 1 : ref.result ? 1 : 0;

        std::vector<size_t> tested_at;
        const int bare = bare_parse(f, query, len, cfg, tested_at);
        if (len) check(bare == expected && tested_at == ref.tested_at);
        check(nidx_query_match(f, query.c_str(), len, cfg) == expected);
        // Up to the NUL: the length is taken after the test for 0.
        if (len == query.size() && strlen(query.c_str()) == len)
            check(nidx_query_match(f, query.c_str(), static_cast<size_t>(-1), cfg) ==
                  (ref.result ? 1 : 0));
        if (expected) expected_keys.insert(std::to_string(i));
    }

    // One search over all notes reuses its parser from note to note.
    stack *keys = nidx_matching_keys(db, query.c_str(), len, cfg);
    check(keys != nullptr);
    std::set<std::string> listed;
    for (size_t i = 0; i < keys->count; i++) {
        listed.insert(static_cast<const char *>(keys->items[i]));
        free(keys->items[i]);
    }
    stack_free(keys);
    check(listed == expected_keys);
    nidx_db_close(db);
    return 0;
}
