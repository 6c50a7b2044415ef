#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

const bloom_config search_cfg{9728, 17, 0.0002f, false, false, true, true};

// The letters of the worked examples stand for these words; "A" stands for
// the tag of a's word.
const std::map<char, std::string> words = {
    {'a', "apple"}, {'b', "berry"}, {'c', "cherry"}, {'d', "date"}};

bool ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Replaces the standalone letters of a pattern by their words ("tag:a" keeps "tag").
std::string spell(const std::string &pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); i++) {
        const char c = pattern[i];
        const bool alone = (i == 0 || !ascii_letter(pattern[i - 1])) &&
                           (i + 1 == pattern.size() || !ascii_letter(pattern[i + 1]));
        out += alone && words.count(c) ? words.at(c) : std::string(1, c);
    }
    return out;
}

// A note holding the words (and tags) that are true under the assignment.
bloom_filter *note_for(unsigned assignment, const std::string &variables)
{
    std::string text;
    for (size_t i = 0; i < variables.size(); i++) {
        if (!(assignment & (1u << i))) continue;
        const char v = variables[i];
        text += v == 'A' ? "#" + words.at('a') + " " : words.at(v) + " ";
    }
    return bloom_from_text(text.c_str(), text.size(), search_cfg);
}

struct evaluation {
    int result;
    std::vector<std::string> tested; // words in the order they were tested
};

// Feeds the query to the parser token by token; a WORD token has been tested
// once its type holds a truth value.
evaluation evaluate(const bloom_filter *filter, const std::string &query)
{
    nidx_token *chain = nidx_query_lex(query.c_str(), query.size());
    std::vector<nidx_token *> pending;
    for (nidx_token *t = chain->next; t; t = t->next)
        if (t->type == NIDX_QUERY_WORD) pending.push_back(t);
    evaluation e{0, {}};
    nidx_query_context context{filter, query.c_str(), false, search_cfg};
    void *parser = nidx_query_parser_new(malloc);
    auto collect = [&] {
        for (auto it = pending.begin(); it != pending.end();) {
            if ((*it)->type == 0 || (*it)->type == 1) {
                e.tested.push_back(query.substr((*it)->start, (*it)->len));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    };
    for (nidx_token *t = chain->next; t; t = t->next) {
        nidx_query_parse(parser, t->type, t, &context);
        collect();
    }
    nidx_query_parse(parser, NIDX_QUERY_END, nullptr, &context);
    collect();
    nidx_query_parser_free(parser, free);
    nidx_token_chain_free(chain);
    e.result = context.result ? 1 : 0;
    return e;
}

using truth = std::function<bool(const std::map<char, bool> &)>;

struct example {
    std::vector<std::string> queries; // in letters
    std::string variables;            // letters the note may hold
    truth expected;
    std::optional<std::string> tested; // letters in test order, when fixed
};

bool v(const std::map<char, bool> &m, char c)
{
    return m.at(c);
}

TEST(QueryLanguage, WorkedExamples)
{
    const truth never = [](const auto &) { return false; };
    const std::vector<example> examples = {
        {{"a b"}, "ab", [](const auto &m) { return v(m, 'a') && v(m, 'b'); }, "ab"},
        {{"a AND b", "a & b", "a && b"},
         "ab",
         [](const auto &m) { return v(m, 'a') && v(m, 'b'); },
         "ab"},
        {{"a OR b", "a | b", "a || b"},
         "ab",
         [](const auto &m) { return v(m, 'a') || v(m, 'b'); },
         "ab"},
        {{"a OR b c"},
         "abc",
         [](const auto &m) { return v(m, 'a') || (v(m, 'b') && v(m, 'c')); },
         "abc"},
        {{"a b OR c"},
         "abc",
         [](const auto &m) { return (v(m, 'a') && v(m, 'b')) || v(m, 'c'); },
         "abc"},
        {{"NOT a b"}, "ab", [](const auto &m) { return !v(m, 'a') && v(m, 'b'); }, "ab"},
        {{"NOT (a b)"}, "ab", [](const auto &m) { return !(v(m, 'a') && v(m, 'b')); }, "ab"},
        {{"NOT NOT a"}, "a", [](const auto &m) { return v(m, 'a'); }, "a"},
        {{"a NOT b"}, "ab", [](const auto &m) { return v(m, 'a') && !v(m, 'b'); }, "ab"},
        {{"a OR NOT b"}, "ab", [](const auto &m) { return v(m, 'a') || !v(m, 'b'); }, "ab"},
        {{"a OR b OR c"}, "abc", [](const auto &m) { return v(m, 'a') || v(m, 'b'); }, "ab"},
        {{"a OR b OR c OR d"}, "abcd", [](const auto &m) { return v(m, 'a') || v(m, 'b'); }, "ab"},
        {{"(a OR b) OR c"},
         "abc",
         [](const auto &m) { return v(m, 'a') || v(m, 'b') || v(m, 'c'); },
         "abc"},
        {{"(a OR b OR c) d"},
         "abcd",
         [](const auto &m) { return (v(m, 'a') || v(m, 'b')) && v(m, 'd'); },
         "abd"},
        {{"a ) b"}, "ab", [](const auto &m) { return v(m, 'a'); }, "a"},
        {{"a OR b ) c"}, "abc", [](const auto &m) { return v(m, 'a') || v(m, 'b'); }, "ab"},
        {{"OR a", "AND a", ") a"}, "a", [](const auto &m) { return v(m, 'a'); }, "a"},
        {{"a AND AND b"}, "ab", [](const auto &m) { return v(m, 'a') && v(m, 'b'); }, "ab"},
        {{"a OR OR b", "a OR AND b"},
         "ab",
         [](const auto &m) { return v(m, 'a') || v(m, 'b'); },
         "ab"},
        {{"a OR", "a AND", "(a", "a (b", "a #", "NOT", "#"}, "ab", never, std::nullopt},
        {{"a ( )", "a () b"}, "ab", never, std::nullopt},
        {{"#a", "# a", "tag:a", "TAG: a", "# NOT a", "# # a", "#(a)"},
         "aA",
         [](const auto &m) { return v(m, 'A'); },
         "a"},
        {{"#a b"}, "aAb", [](const auto &m) { return v(m, 'A') && v(m, 'b'); }, "ab"},
        {{"a#b"},
         "ab",
         [](const auto &) { return false; },
         "ab"}, // the tag b is never in these notes
    };

    for (const example &ex : examples) {
        for (const std::string &pattern : ex.queries) {
            const std::string query = spell(pattern);
            for (unsigned assignment = 0; assignment < (1u << ex.variables.size()); assignment++) {
                std::map<char, bool> m;
                for (size_t i = 0; i < ex.variables.size(); i++)
                    m[ex.variables[i]] = assignment & (1u << i);
                bloom_filter *note = note_for(assignment, ex.variables);
                const evaluation e = evaluate(note, query);
                SCOPED_TRACE(query + " with assignment " + std::to_string(assignment));
                EXPECT_EQ(e.result, ex.expected(m) ? 1 : 0);
                EXPECT_EQ(nidx_query_match(note, query.c_str(), query.size(), search_cfg),
                          e.result);
                if (ex.tested) {
                    std::vector<std::string> expected_order;
                    for (char c : *ex.tested)
                        expected_order.push_back(words.at(c));
                    EXPECT_EQ(e.tested, expected_order);
                }
                bloom_free(note);
            }
        }
    }
}

TEST(QueryLanguage, TagInsideAWord)
{
    // a#b: the word a and the tag b.
    bloom_filter *note = bloom_from_text("apple #berry", static_cast<size_t>(-1), search_cfg);
    EXPECT_EQ(nidx_query_match(note, "apple#berry", static_cast<size_t>(-1), search_cfg), 1);
    EXPECT_EQ(nidx_query_match(note, "berry#apple", static_cast<size_t>(-1), search_cfg), 0);
    bloom_free(note);
}

TEST(QueryLanguage, OperatorsOnlyInCapitals)
{
    bloom_filter *without = bloom_from_text("apple berry", static_cast<size_t>(-1), search_cfg);
    bloom_filter *with =
        bloom_from_text("apple or berry and not", static_cast<size_t>(-1), search_cfg);
    struct {
        const char *query;
        int without, with;
    } const cases[] = {
        {"apple OR zebra", 1, 1},  {"apple or zebra", 0, 0},  {"apple or berry", 0, 1},
        {"apple AND berry", 1, 1}, {"apple and berry", 0, 1}, {"NOT zebra", 1, 1},
        {"not apple", 0, 1},       {"Or apple", 0, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nidx_query_match(without, c.query, static_cast<size_t>(-1), search_cfg),
                  c.without)
            << c.query;
        EXPECT_EQ(nidx_query_match(with, c.query, static_cast<size_t>(-1), search_cfg), c.with)
            << c.query;
    }
    bloom_free(without);
    bloom_free(with);
}

TEST(QueryLanguage, StackOverflowResetsAndFails)
{
    bloom_filter *note = bloom_from_text("apple", static_cast<size_t>(-1), search_cfg);
    const std::string deep = std::string(99, '(') + "apple" + std::string(99, ')');
    EXPECT_EQ(nidx_query_match(note, deep.c_str(), deep.size(), search_cfg), 0);
    // The stack holds the initial entry, the open parentheses and the
    // expression, and then must take the closing parenthesis.
    const std::string fits = std::string(97, '(') + "apple" + std::string(97, ')');
    EXPECT_EQ(nidx_query_match(note, fits.c_str(), fits.size(), search_cfg), 1);
    const std::string too_deep = std::string(98, '(') + "apple" + std::string(98, ')');
    EXPECT_EQ(nidx_query_match(note, too_deep.c_str(), too_deep.size(), search_cfg), 0);
    bloom_free(note);
}

TEST(QueryLanguage, EmptyBlankAndNullQueries)
{
    bloom_filter *note = bloom_from_text("apple", static_cast<size_t>(-1), search_cfg);
    EXPECT_EQ(nidx_query_match(note, "", 0, search_cfg), 1);
    EXPECT_EQ(nidx_query_match(note, "apple", 0, search_cfg), 1);
    EXPECT_EQ(nidx_query_match(note, "   ,;", static_cast<size_t>(-1), search_cfg), 0);
    EXPECT_EQ(nidx_query_match(note, nullptr, 3, search_cfg), -1);
    EXPECT_EQ(nidx_query_match(nullptr, "apple", 5, search_cfg), -1);
    bloom_free(note);
}

TEST(QueryLanguage, WordTests)
{
    bloom_filter *note = bloom_from_text("Café e-mail a-1 #日本 한국어 a—b x\u1112\u1161\u11ABy",
                                         static_cast<size_t>(-1), search_cfg);
    struct {
        const char *query;
        int result;
    } const cases[] = {
        {"café", 1},
        {"CAFE", 1},
        {"caf", 1},
        {"afe", 0},
        {"cafe\u0301", 1}, // the lone mark normalises to nothing: true
        {"e-mail", 1},
        {"a-1", 0}, // a-1 was indexed as the words a and 1
        {"-b", 0},
        {"#日本", 1}, // the tag 日 and the word 本, both read in the note's tag too
        {"#日", 1},
        {"tag:日", 1},
        {"한국", 1},
        {"한국어", 1},
        {"국어", 1},
        {"일본", 0},                 // Hangul, like all CJK text, by character
        {"a—b", 1},                  // asked as three words, indexed as one and as those three
        {"x\u1112\u1161\u11ABy", 1}, // decomposed Hangul after a letter: one word, as indexed
    };
    for (const auto &c : cases)
        EXPECT_EQ(nidx_query_match(note, c.query, static_cast<size_t>(-1), search_cfg), c.result)
            << c.query;
    bloom_free(note);

    EXPECT_TRUE(nidx_query_word_matches(nullptr, "x", 0, search_cfg));
    EXPECT_TRUE(nidx_query_word_matches(nullptr, nullptr, 1, search_cfg));
}

TEST(QueryLanguage, WordsBesideNonLettersAreFoundByTheNotesOwnText)
{
    // The query scanner reads every character from U+0080 up that is no
    // letter as a word of its own: a note is found by its own text and by
    // each word (or tag) of it as the scanner reads them.
    struct {
        const char *note;
        std::vector<std::string> queries; // besides the note's text and its words
    } const cases[] = {
        {"She said “Hello”.", {"hello", "“Hello”"}},
        {"l’amour toujours", {"amour", "l’amour"}},
        {"«\u00A0Bonjour\u00A0»", {"bonjour", "BONJOUR"}},
        {"well—done", {"done", "well—done"}},
        {"10\u00A0km", {"km", "10"}},
        {"¿Qué pasa?", {"que", "QUE pasa"}},
        {"🎉party", {"party"}},
        {"abc日本", {"日本", "abc"}},
        // Letters after CJK characters, which a stemmer reading the whole
        // word would stem with them.
        {"新OS", {"OS"}},
        {"日本ate", {"ate"}},
        {"한국ay", {"ay"}},
        {"#John’s plan", {"#john", "tag:John", "#John’s"}},
    };
    bloom_config unstemmed_whole = search_cfg, stemmed_whole = search_cfg;
    unstemmed_whole.partial = stemmed_whole.partial = false;
    stemmed_whole.stem = stemmed_whole.stop = true;
    for (const bloom_config &cfg : {search_cfg, unstemmed_whole, stemmed_whole}) {
        for (const auto &c : cases) {
            bloom_filter *note = bloom_from_text(c.note, static_cast<size_t>(-1), cfg);
            std::vector<std::string> queries = c.queries;
            queries.emplace_back(c.note);
            // Each word the scanner reads, a tag's with its "#".
            nidx_token *chain = nidx_query_lex(c.note, static_cast<size_t>(-1));
            for (const nidx_token *t = chain->next; t; t = t->next)
                if (t->type == NIDX_QUERY_WORD)
                    queries.push_back((t->prev->type == NIDX_QUERY_TAG ? "#" : "") +
                                      std::string(c.note + t->start, t->len));
            nidx_token_chain_free(chain);
            for (const std::string &q : queries)
                EXPECT_EQ(nidx_query_match(note, q.c_str(), q.size(), cfg), 1)
                    << c.note << " / " << q << " partial " << cfg.partial << " stem " << cfg.stem;
            bloom_free(note);
        }
    }
}

TEST(QueryLanguage, StopWordsAreTrueAndStemmedIndexesStemTheirQueries)
{
    bloom_config cfg = search_cfg;
    cfg.stop = true;
    cfg.stem = true;
    bloom_filter *note =
        bloom_from_text("hopping ponies #happy #Running", static_cast<size_t>(-1), cfg);
    // "the" is a stop word, so true; happy is only a tag, hopping only a word.
    struct {
        const char *query;
        int result;
    } const cases[] = {
        {"the hop", 1}, {"hopping", 1},   {"Hopped", 1}, {"ponies", 1}, {"poni", 1},
        {"#happy", 1},  {"tag:happy", 1}, {"#runs", 1},  {"happy", 0},  {"#hopping", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nidx_query_match(note, c.query, static_cast<size_t>(-1), cfg), c.result)
            << c.query;
    bloom_free(note);
}

TEST(QueryLanguage, StemmedIndexesFindWordsAsWrittenAndStemmed)
{
    // A stemmed index stores "employment" as "employ", which itself stems
    // to "emploi": a word is found as written (a stem or its start) and
    // stemmed (another form of a stored word).
    bloom_config cfg = search_cfg;
    cfg.stem = true;
    const std::map<std::string, std::string> notes = {
        {"employ.md", "Employment contract #employment"},
        {"play.md", "A playful dog"},
        {"pay.md", "Payment due #joyful"},
    };
    struct {
        const char *query;
        std::set<std::string> keys;
    } const cases[] = {
        {"employ", {"employ.md"}},
        {"employment", {"employ.md"}},
        {"employments", {"employ.md"}},
        {"emplo", {"employ.md"}},
        {"play", {"play.md"}},
        {"playfulness", {"play.md"}},
        {"pay", {"pay.md"}},
        {"#employ", {"employ.md"}},
        {"#employment", {"employ.md"}},
        {"#joy", {"pay.md"}},
        {"#joyful", {"pay.md"}},
        {"player", {}},
        {"#emplo", {}},
        {"joy", {}},
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(nidx_db_create(&db, ":memory:"), SQLITE_DONE);
    std::map<std::string, bloom_filter *> filters;
    for (const auto &[key, text] : notes) {
        ASSERT_EQ(nidx_index_text(db, text.c_str(), text.size(), key.c_str(), false, cfg),
                  SQLITE_DONE);
        filters[key] = bloom_from_text(text.c_str(), text.size(), cfg);
    }
    for (const auto &c : cases) {
        std::set<std::string> found;
        stack *keys = nidx_matching_keys(db, c.query, static_cast<size_t>(-1), cfg);
        ASSERT_NE(keys, nullptr);
        for (size_t i = 0; i < keys->count; i++) {
            char *key = static_cast<char *>(stack_item_at(keys, i));
            found.insert(key);
            free(key);
        }
        stack_free(keys);
        EXPECT_EQ(found, c.keys) << c.query;
        // The word and tag tests of one note agree.
        const bool tag = c.query[0] == '#';
        for (const auto &[key, filter] : filters)
            EXPECT_EQ(
                tag ? nidx_query_tag_matches(filter, c.query + 1, static_cast<size_t>(-1), cfg)
                    : nidx_query_word_matches(filter, c.query, static_cast<size_t>(-1), cfg),
                c.keys.count(key) == 1)
                << c.query << " in " << key;
    }
    for (const auto &entry : filters)
        bloom_free(entry.second);
    nidx_db_close(db);
}

TEST(QueryLanguage, FileTagsAreFoundAsTags)
{
    // The note's text, then its file tags as the notebook appends them; a
    // stemmed index stems them as it stems tags written in the text.
    bloom_config stemmed = search_cfg;
    stemmed.stem = true;
    for (const bloom_config &cfg : {search_cfg, stemmed}) {
        bloom_filter *note = bloom_from_text("Meeting notes\n 日本ZZTAGZ WorkZZTAGZ HappyZZTAGZ",
                                             static_cast<size_t>(-1), cfg);
        struct {
            const char *query;
            int result;
        } const cases[] = {
            {"#日", 1}, {"tag:日", 1},   {"#work", 1}, {"#happy", 1},
            {"#本", 0}, {"#meeting", 0}, {"#hap", 0},
        };
        for (const auto &c : cases)
            EXPECT_EQ(nidx_query_match(note, c.query, static_cast<size_t>(-1), cfg), c.result)
                << c.query << " stem " << cfg.stem;
        bloom_free(note);
    }
}

// Whether each note is found by each of its queries under the search settings,
// with whole words only, and stemmed.
struct note_queries {
    std::string note;
    std::vector<std::string> queries;
};

void expect_found(const std::vector<note_queries> &cases)
{
    bloom_config whole = search_cfg, stemmed = search_cfg;
    whole.partial = false;
    stemmed.stem = stemmed.stop = true;
    for (const bloom_config &cfg : {search_cfg, whole, stemmed}) {
        for (const auto &c : cases) {
            bloom_filter *note = bloom_from_text(c.note.c_str(), c.note.size(), cfg);
            for (const std::string &q : c.queries)
                EXPECT_EQ(nidx_query_match(note, q.c_str(), q.size(), cfg), 1)
                    << c.note << " / " << q << " partial " << cfg.partial << " stem " << cfg.stem;
            bloom_free(note);
        }
    }
}

TEST(QueryLanguage, TagsStartingWithCjkAreFoundByTheirOwnText)
{
    // A tag keeps only its first CJK character; a query reads "#日本x" as
    // the tag "日" and the words "本" and "x".
    expect_found({
        {"#日本", {"#日本", "tag:日本", "#日", "本"}},
        {"#日本語", {"#日本語", "本 語"}},
        {"#日本x", {"#日本x", "x"}},
        {"#日x", {"#日x", "x"}},
        {"#日本naïve", {"#日本naïve", "naïve", "NAIVE"}},
        {"#한국어", {"#한국어", "국어"}},
        {"body\nnotes/a.md 日本xZZTAGZ", {"#日本x", "x"}},
    });
}

TEST(QueryLanguage, WordsJoinedByAHyphenBeforeNonAsciiAreFoundWhole)
{
    // The query reads the joined words as one word; each part is found too.
    expect_found({
        {"кто-то", {"кто-то", "кто", "то"}},
        {"vis-à-vis", {"vis-à-vis", "vis", "à-vis"}},
        {"T-シャツ", {"T-シャツ", "シャツ"}},
        {"in Санкт-Петербург.", {"Санкт-Петербург", "петербург"}},
        {"Saint-Étienne", {"Saint-Étienne", "saint-etienne", "Étienne"}},
        {"well-known-кто-то", {"well-known-кто-то", "well-known", "кто"}},
        {"#кто-то", {"#кто-то", "tag:кто-то", "#кто"}},
        {"a-1 well-known", {"well-known", "a", "1"}},
    });
}

TEST(QueryLanguage, DecomposedNotesAreFoundByComposedQueries)
{
    // Notes stored decomposed (NFD), queries typed composed (NFC).
    expect_found({
        {"\u201CZu\u0308rich\u201D", {"Zürich", "Zurich", "“Zürich”"}},
        {"l\u2019e\u0301te\u0301", {"été", "l’été"}},
        {"2024\u1102\u1167\u11AB", {"2024년", "2024"}},
        {"#Mo\u0308bel\u2014x", {"#Möbel", "#Möbel—x"}},
    });
}

TEST(QueryLanguage, FileTagsAreFoundAsTagsWhateverTheirCharacters)
{
    // Tags the word rule splits, or that hold non-ASCII characters, are
    // found as written after "#" or "tag:", as when written in the text.
    std::vector<note_queries> cases;
    for (const std::string tag : {"to_do", "v1.2", "Q&A", "C++", "foo/bar", "a'b",
                                  "Санкт-Петербург", "Mom’s", "x—y", "😀party"})
        cases.push_back({"body\nnotes/a.md " + tag + "ZZTAGZ", {"#" + tag, "tag:" + tag}});
    cases.push_back({"body\nnotes/a.md WorkZZTAGZ to_doZZTAGZ", {"#work", "#to_do"}});
    expect_found(cases);
}

TEST(QueryLanguage, DecomposedNotesAreFoundByComposedQueriesThatFoldToMoreLetters)
{
    // A composed letter with a subscript iota folds to two letters ("ῃ" to
    // "ηι"); the letter and the combining mark fold to one.
    expect_found({
        {"τη\u0345", {"τῃ"}},
        {"τη\u0345 ψυχη\u0345", {"τῃ", "ψυχῃ", "τῃ ψυχῃ"}},
        {"Α\u0345 α\u0313\u0345 ω\u0342\u0345", {"ᾼ", "ᾳ", "ᾀ", "ῷ"}},
        {"#τη\u0345", {"#τῃ", "tag:τῃ"}},
        {"body\nnotes/a.md τη\u0345ZZTAGZ", {"#τῃ"}},
    });
}

TEST(QueryLanguage, FileTagsHoldingBlanksAreFoundAsTags)
{
    // Tags are split at commas only; a query reads "#Important Stuff" as
    // the tag "important" and the word "stuff". The path may hold blanks.
    expect_found({
        {"body\nnotes/a.md Important StuffZZTAGZ",
         {"#Important Stuff", "tag:Important Stuff", "#Important", "#Stuff"}},
        {"body\nnotes/a.md Mom’s listZZTAGZ", {"#Mom’s list", "#Mom’s"}},
        {"body\nMy Notes/plan b.md to do listZZTAGZ WorkZZTAGZ big  to_do\tC++ZZTAGZ",
         {"#to do list", "#to", "#work", "#big  to_do\tC++", "#big"}},
    });
}

TEST(QueryLanguage, WordsBesideAsciiControlCharactersAreFound)
{
    // The tokenizer keeps a control character inside a word; a query skips
    // it and reads the letters on each side as words of their own.
    std::vector<note_queries> cases;
    for (const char control : {'\x01', '\x08', '\x0B', '\x0C', '\x1B', '\x1F', '\x7F'}) {
        const std::string c(1, control);
        cases.push_back({"zq" + c + "wv", {"zq" + c + "wv", "zq", "wv"}});
        cases.push_back({"#ab" + c + "cd", {"#ab" + c + "cd", "#ab"}});
    }
    cases.push_back({"xé\x0Cwv", {"xé\x0Cwv", "wv"}});
    cases.push_back({"body\nnotes/a.md ab\x0C\x1BxyZZTAGZ", {"#ab\x0C\x1Bxy", "#ab"}});
    expect_found(cases);
}

} // namespace
