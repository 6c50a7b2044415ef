// The note index against SQLite's FTS5 on the same generated notebook:
// indexing throughput, and the latency of one search over 10,000 notes.
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

// One configuration is used for indexing, searching and bloom_from_text, so the filters written
// and the queries tested agree.
const bloom_config search_cfg{9728, 17, 0.0002f, false, false, true, true};
// Used both to generate the notes and to report items processed.
constexpr int note_count = 10000;

// The tags are kept apart from the text so that FTS5 can store them in their own column.
struct note {
    std::string key, text, tags; // tags: space-separated names
};

// Pseudo-words with Zipf-like frequencies, notes of 80 to 400 words in
// sentences, and up to two tags each: a notebook of ordinary prose.
class notebook
{
  public:
    std::vector<std::string> vocabulary;
    std::vector<note> notes;

    notebook()
    {
        // A fixed seed gives every run the same notebook.
        std::mt19937 rng(20240611);
        const char *syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "sa",  "to",
                                   "vi",  "den", "mar", "sol", "tin", "ber", "qua",
                                   "fen", "rio", "las", "pon", "gre", "hul"};
        std::uniform_int_distribution<int> syllable(0, 19), syllable_count(1, 4);
        // Makes 8000 words of one to four syllables. Nothing rejects repeats, so a word can appear
        // at more than one rank.
        while (vocabulary.size() < 8000) {
            std::string w;
            for (int n = syllable_count(rng); n > 0; n--)
                w += syllables[syllable(rng)];
            vocabulary.push_back(w);
        }
        std::vector<double> weights;
        // Word i weighs 1/(i+1)^1.05: word 0 weighs 1, word 1 about 0.483 and word 99 about
        // 0.0079, so early words dominate.
        for (size_t i = 0; i < vocabulary.size(); i++)
            weights.push_back(1.0 / std::pow(double(i + 1), 1.05));
        std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
        std::uniform_int_distribution<int> length(80, 400), sentence(6, 18), tag_count(0, 2),
            tag(0, 49);

        for (int i = 0; i < note_count; i++) {
            note n;
            // i % 40 spreads the notes over 40 folders of 250 notes each.
            n.key = "folder" + std::to_string(i % 40) + "/note" + std::to_string(i) + ".md";
            n.text = "# " + vocabulary[pick(rng)] + " " + vocabulary[pick(rng)] + "\n\n";
            for (int words = length(rng), in_sentence = 0; words > 0; words--) {
                std::string w = vocabulary[pick(rng)];
                // Every syllable starts with a lowercase ASCII letter, so this capitalizes the
                // first word of a sentence.
                if (in_sentence == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
                n.text += w;
                if (++in_sentence == sentence(rng)) {
                    n.text += ". ";
                    in_sentence = 0;
                } else {
                    n.text += " ";
                }
            }
            // Each tag appears in the text as "#projectN" and in the tags field, from 50 possible
            // names. A note may draw the same tag twice.
            for (int t = tag_count(rng); t > 0; t--) {
                const std::string name = "project" + std::to_string(tag(rng));
                n.text += " #" + name;
                n.tags += name + " ";
            }
            notes.push_back(std::move(n));
        }
    }

    // Counts only the note texts, not keys or tags, so both indexers report the same bytes.
    size_t bytes() const
    {
        size_t total = 0;
        for (const note &n : notes)
            total += n.text.size();
        return total;
    }
};

// The function-local static builds the notebook once, on first use, and every benchmark shares it.
const notebook &the_notebook()
{
    static const notebook book;
    return book;
}

sqlite3 *bloom_index()
{
    sqlite3 *db = nullptr;
    nidx_db_create(&db, ":memory:");
    return db;
}

void index_bloom(sqlite3 *db, const notebook &book)
{
    // A single transaction around all notes spares SQLite a commit per statement. The FTS5 path
    // does the same, so the two compare fairly.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (const note &n : book.notes)
        nidx_index_text(db, n.text.c_str(), n.text.size(), n.key.c_str(), false, search_cfg);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
}

sqlite3 *fts5_index()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The key is stored but not indexed. The text and tags columns are searchable, and tags can be
    // queried by column.
    sqlite3_exec(db, "CREATE VIRTUAL TABLE notes USING fts5(key UNINDEXED, text, tags);", nullptr,
                 nullptr, nullptr);
    return db;
}

void index_fts5(sqlite3 *db, const notebook &book)
{
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // The statement is prepared once. SQLITE_STATIC is valid because the strings outlive each
    // step, and the reset readies the statement for the next note.
    sqlite3_prepare_v2(db, "INSERT INTO notes (key, text, tags) VALUES (?1, ?2, ?3);", -1, &insert,
                       nullptr);
    for (const note &n : book.notes) {
        sqlite3_bind_text(insert, 1, n.key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, n.text.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, n.tags.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
}

// The same four searches in both languages, over words of middling
// frequency: one word, two words, a phrase with OR and NOT, and a tag. The
// index matches a query word at the start of longer words, so the FTS5
// queries ask for prefixes too.
struct search {
    const char *name;
    std::string bloom, fts5;
};

std::vector<search> searches()
{
    const auto &v = the_notebook().vocabulary;
    // Ranks 400, 150, 900 and 60 in the Zipf order pick words that are neither the most common nor
    // rare.
    const std::string a = v[400], b = v[150], c = v[900], d = v[60];
    return {
        {"one word", a, a + "*"},
        {"two words", b + " " + d, b + "* " + d + "*"},
        {"OR and NOT", a + " OR " + c + " NOT " + d, a + "* OR (" + c + "* NOT " + d + "*)"},
        {"tag", "#project7", "tags:project7"},
    };
}

void BM_IndexNotes_Bloom(benchmark::State &state)
{
    const notebook &book = the_notebook();
    for (auto _ : state) {
        // Creating the database and indexing are both timed; only closing it is left out.
        sqlite3 *db = bloom_index();
        index_bloom(db, book);
        state.PauseTiming();
        nidx_db_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * note_count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(book.bytes()));
}

void BM_IndexNotes_Fts5(benchmark::State &state)
{
    const notebook &book = the_notebook();
    for (auto _ : state) {
        sqlite3 *db = fts5_index();
        index_fts5(db, book);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * note_count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(book.bytes()));
}

// A search sets the match flag of every note; each run starts from a list
// where no note is flagged, as after a different search.
void BM_Search_Bloom(benchmark::State &state)
{
    // The index is built on the first call and reused by all four search arguments for the life of
    // the process.
    static sqlite3 *db = [] {
        sqlite3 *d = bloom_index();
        index_bloom(d, the_notebook());
        return d;
    }();
    // range(0), from 0 to 3, selects one of the four searches.
    const search s = searches()[static_cast<size_t>(state.range(0))];
    state.SetLabel(s.name);
    int matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "UPDATE BINDEX SET match = 0;", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // Only the flag update is timed. The count that follows is untimed and feeds the matches
        // counter.
        nidx_update_matches(db, s.bloom.c_str(), s.bloom.size(), search_cfg);
        state.PauseTiming();
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM BINDEX WHERE match = 1;", -1, &count, nullptr);
        sqlite3_step(count);
        matches = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        state.ResumeTiming();
    }
    // Reports the match count of the last iteration.
    state.counters["matches"] = matches;
}

void BM_Search_Fts5(benchmark::State &state)
{
    static sqlite3 *db = [] {
        sqlite3 *d = fts5_index();
        index_fts5(d, the_notebook());
        return d;
    }();
    const search s = searches()[static_cast<size_t>(state.range(0))];
    state.SetLabel(s.name);
    sqlite3_stmt *select = nullptr;
    // Prepared once. Each iteration binds the query, steps through every row and resets the
    // statement, so retrieving each match is part of the time.
    sqlite3_prepare_v2(db, "SELECT rowid FROM notes WHERE notes MATCH ?1;", -1, &select, nullptr);
    int matches = 0;
    for (auto _ : state) {
        sqlite3_bind_text(select, 1, s.fts5.c_str(), -1, SQLITE_STATIC);
        matches = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            matches++;
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    state.counters["matches"] = matches;
}

// One word without separators (a Thai paragraph, a pasted digest): every
// prefix is an entry, so this follows how the prefixes are hashed.
void BM_IndexLongWord(benchmark::State &state)
{
    std::string word;
    // Hex digits chosen by (i * 7 + i / 3) % 16: i = 0, 1, 2, 3 give '0', '7', 'e', '6'. The i / 3
    // term keeps the word from repeating every 16 characters.
    for (int64_t i = 0; i < state.range(0); i++)
        word += "0123456789abcdef"[(i * 7 + i / 3) % 16];
    for (auto _ : state) {
        // Builds and frees one filter per iteration from the single long word.
        bloom_filter *f = bloom_from_text(word.c_str(), word.size(), search_cfg);
        benchmark::DoNotOptimize(f);
        bloom_free(f);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_IndexNotes_Bloom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexNotes_Fts5)->Unit(benchmark::kMillisecond);
// With the default factor of 8, the word lengths are 4096, 32768 and 65536.
BENCHMARK(BM_IndexLongWord)->Range(4096, 65536)->Unit(benchmark::kMillisecond);
// DenseRange runs each of the four searches as its own benchmark.
BENCHMARK(BM_Search_Bloom)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Fts5)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
