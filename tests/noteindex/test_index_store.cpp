#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const bloom_config search_cfg{9728, 17, 0.0002f, false, false, true, true};
const bloom_config similarity_cfg{2048, 5, 0, false, false, false, true};

class IndexStore : public testing::Test
{
  protected:
    sqlite3 *db = nullptr;

    void SetUp() override { ASSERT_EQ(nidx_db_create(&db, ":memory:"), SQLITE_DONE); }
    void TearDown() override { nidx_db_close(db); }

    void index(const std::string &key, const std::string &text, bloom_config cfg = search_cfg)
    {
        ASSERT_EQ(nidx_index_text(db, text.c_str(), text.size(), key.c_str(), false, cfg),
                  SQLITE_DONE);
    }

    std::vector<std::string> column_strings(const std::string &sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt *s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *t = sqlite3_column_text(s, 0);
            out.push_back(t ? reinterpret_cast<const char *>(t) : "NULL");
        }
        sqlite3_finalize(s);
        return out;
    }

    // Keys of the rows whose match flag is set, in table order.
    std::vector<std::string> matched()
    {
        return column_strings("SELECT key FROM BINDEX WHERE match = 1 ORDER BY pk;");
    }

    std::string similarity_of(const std::string &key)
    {
        const auto v = column_strings("SELECT printf('%f', similarity) FROM BINDEX WHERE key = '" +
                                      key + "';");
        return v.empty() ? "none" : v[0];
    }
};

std::vector<std::string> take_keys(stack *keys)
{
    std::vector<std::string> out;
    for (size_t i = 0; keys && i < keys->count; i++) {
        out.push_back(static_cast<char *>(keys->items[i]));
        free(keys->items[i]);
    }
    stack_free(keys);
    return out;
}

TEST_F(IndexStore, CreationWritesTheVersion)
{
    EXPECT_EQ(column_strings("SELECT key || '=' || value FROM METADATA;"),
              (std::vector<std::string>{"version=1.1"}));
    EXPECT_TRUE(nidx_db_has_version(db, "1.1"));
    EXPECT_FALSE(nidx_db_has_version(db, "1.0"));

    sqlite3 *bare = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &bare), SQLITE_OK);
    EXPECT_FALSE(nidx_db_has_version(bare, "1.1"));
    EXPECT_EQ(nidx_db_close(bare), SQLITE_OK);
    EXPECT_EQ(nidx_db_close(nullptr), 0);

    sqlite3 *unopened = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_NE(nidx_db_create(&unopened, "/nonexistent-folder/index.db"), SQLITE_DONE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR creating database: "),
              std::string::npos);
    EXPECT_EQ(unopened, nullptr);

    EXPECT_FALSE(nidx_db_has_version(nullptr, "1.1"));
    EXPECT_FALSE(nidx_db_has_version(db, nullptr));
    // A value that only begins with the version before a NUL is another one.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE METADATA SET value = '1.1' || char(0) || 'x';", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(nidx_db_has_version(db, "1.1"));
    // METADATA without its version row is no index of this format either.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM METADATA;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(nidx_db_has_version(db, "1.1"));
}

// The tables are created with these exact statements: the notebook's other
// readers and the cache files depend on them, and the update rules live in
// their constraint clauses.
TEST_F(IndexStore, SchemaAndItsUpdateRules)
{
    EXPECT_EQ(
        column_strings("SELECT sql FROM sqlite_master WHERE type = 'table' AND name != "
                       "'sqlite_sequence' ORDER BY name;"),
        (std::vector<std::string>{
            "CREATE TABLE `BINDEX` (`pk` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE ON "
            "CONFLICT REPLACE,`key` TEXT NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT "
            "REPLACE,`blob` BLOB NOT NULL ON CONFLICT IGNORE,`match` INTEGER NOT NULL DEFAULT "
            "0,`similarity` REAL DEFAULT 0,`date` INTEGER)",
            "CREATE TABLE `METADATA` (`key` TEXT NOT NULL UNIQUE ON CONFLICT REPLACE,`value` "
            "TEXT DEFAULT NULL)"}));

    // A row without a key is skipped, and that is no error.
    bloom_filter *f = bloom_from_text("words", static_cast<size_t>(-1), search_cfg);
    EXPECT_EQ(nidx_insert_filter(db, f, nullptr, true), SQLITE_DONE);
    bloom_free(f);
    EXPECT_TRUE(column_strings("SELECT pk FROM BINDEX;").empty());

    // Writing the version again replaces the one row.
    sqlite3_exec(db, "INSERT INTO METADATA (key, value) values ('version', '1.0');", nullptr,
                 nullptr, nullptr);
    EXPECT_EQ(column_strings("SELECT key || '=' || value FROM METADATA;"),
              (std::vector<std::string>{"version=1.0"}));
    EXPECT_FALSE(nidx_db_has_version(db, "1.1"));
}

TEST_F(IndexStore, ReindexingAKeyReplacesItsRow)
{
    index("a.md", "first text");
    sqlite3_exec(db, "UPDATE BINDEX SET date = 12345, similarity = 0.5;", nullptr, nullptr,
                 nullptr);
    index("a.md", "second text");
    EXPECT_EQ(column_strings(
                  "SELECT pk || ':' || ifnull(date, 'none') || ':' || similarity FROM BINDEX;"),
              (std::vector<std::string>{"2:none:0.0"}));
    bloom_filter *f = nidx_get_filter(db, "a.md");
    ASSERT_TRUE(f);
    EXPECT_TRUE(bloom_check(f, "second", 6));
    bloom_free(f);
    EXPECT_EQ(nidx_get_filter(db, "missing.md"), nullptr);
}

TEST_F(IndexStore, BadArguments)
{
    EXPECT_EQ(nidx_index_text(db, "text", 0, "k", false, search_cfg), -1);
    EXPECT_EQ(nidx_index_text(db, nullptr, 4, "k", false, search_cfg), -1);
    EXPECT_EQ(nidx_index_text(db, "text", 4, nullptr, false, search_cfg), -1);
    EXPECT_EQ(nidx_index_text(nullptr, "text", 4, "k", false, search_cfg), -1);
    EXPECT_EQ(nidx_index_file(db, "/nonexistent/note.md", "k", nullptr, false, search_cfg), -1);
    // Only regular files are read: a folder, a FIFO (no writer) or /dev/zero
    // is refused at once.
    const test_support::temp_folder folder;
    const std::string fifo = folder / "fifo.md", zero = folder / "zero.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string &path : {folder.path(), fifo, zero})
        EXPECT_EQ(nidx_index_file(db, path.c_str(), "k", " x", false, search_cfg), -1) << path;
    // More hashes than a stored filter may have: it could never be read back.
    bloom_config too_many_hashes = search_cfg;
    too_many_hashes.k = 65;
    EXPECT_EQ(nidx_index_text(db, "text", 4, "k", false, too_many_hashes), -1);
    EXPECT_EQ(nidx_insert_filter(db, nullptr, "k", false), -1);
    EXPECT_EQ(nidx_update_matches(nullptr, "a", 1, search_cfg), -1);
    EXPECT_EQ(nidx_update_matches(db, nullptr, 1, search_cfg), -1);
    EXPECT_EQ(nidx_delete_key(db, nullptr), -1);
    EXPECT_EQ(nidx_update_similarity(db, nullptr), -1);
    EXPECT_EQ(nidx_matching_keys(nullptr, "a", 1, search_cfg), nullptr);
    EXPECT_EQ(nidx_matching_keys(db, nullptr, 1, search_cfg), nullptr);
    EXPECT_EQ(nidx_similar_keys(db, nullptr, 0.0), nullptr);
    EXPECT_TRUE(column_strings("SELECT key FROM BINDEX;").empty());
}

// Without the BINDEX table every operation fails with SQLite's own message.
TEST_F(IndexStore, FailuresReportSqliteMessages)
{
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE BINDEX;", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string select_error = "sqlite3 error: no such table: BINDEX\n\n";
    struct {
        const char *operation;
        std::function<int()> run;
        int result;
        std::string message;
    } const cases[] = {
        {"update matches", [&] { return nidx_update_matches(db, "a", 1, search_cfg); },
         SQLITE_ERROR, select_error},
        {"delete", [&] { return nidx_delete_key(db, "a.md"); }, SQLITE_ERROR, select_error},
        {"matching keys",
         [&] { return nidx_matching_keys(db, "a", 1, search_cfg) == nullptr ? -1 : 0; }, -1,
         select_error},
        {"index",
         [&] {
             return nidx_index_text(db, "a", 1, "a.md", false, search_cfg) == SQLITE_DONE ? 0 : -1;
         },
         -1, "ERROR inserting data: no such table: BINDEX\n\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.run(), c.result) << c.operation;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.operation;
    }
}

// A value SQLite refuses to bind (here longer than the database's limit) is
// a failure, not a row silently skipped by the table's NOT NULL rules.
TEST_F(IndexStore, ValuesTooLongToBindAreFailures)
{
    index("a.md", "old text");
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1000); // below a search filter's blob
    testing::internal::CaptureStderr();
    EXPECT_EQ(nidx_index_text(db, "new words", 9, "a.md", false, search_cfg), SQLITE_TOOBIG);
    EXPECT_EQ(nidx_index_text(db, "brand new", 9, "b.md", false, search_cfg), SQLITE_TOOBIG);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR inserting data: string or blob too big\n\n"
              "ERROR inserting data: string or blob too big\n\n");
    EXPECT_EQ(column_strings("SELECT key FROM BINDEX;"), (std::vector<std::string>{"a.md"}));
    EXPECT_EQ(nidx_delete_key(db, std::string(2000, 'k').c_str()), SQLITE_TOOBIG);
}

// A table that holds keys and filters but no row numbers (a foreign cache
// file): the similarity update cannot walk it and says so.
TEST_F(IndexStore, SimilarityUpdateReportsATableItCannotWalk)
{
    index("a.md", "red green", similarity_cfg);
    const char *rebuild = "CREATE TABLE OLD AS SELECT key, blob FROM BINDEX; DROP TABLE BINDEX; "
                          "ALTER TABLE OLD RENAME TO BINDEX;";
    ASSERT_EQ(sqlite3_exec(db, rebuild, nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nidx_update_similarity(db, "a.md"), SQLITE_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sqlite3 error: no such column: pk\n\n");
}

// Writes that fail inside a walk (here a trigger refuses one row) leave the
// other rows written, and the walk answers with the first failure.
TEST_F(IndexStore, WalksReportFailedWrites)
{
    index("a.md", "red");
    index("b.md", "red green");
    index("c.md", "blue");
    const char *freeze = "CREATE TRIGGER frozen BEFORE UPDATE ON BINDEX WHEN OLD.key = 'b.md' "
                         "BEGIN SELECT RAISE(ABORT, 'b.md is frozen'); END;";
    ASSERT_EQ(sqlite3_exec(db, freeze, nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    EXPECT_EQ(nidx_update_matches(db, "", 0, search_cfg), SQLITE_CONSTRAINT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sqlite3 error: b.md is frozen\n\n");
    EXPECT_EQ(matched(), (std::vector<std::string>{"a.md", "c.md"}));

    testing::internal::CaptureStderr();
    EXPECT_EQ(nidx_update_similarity(db, "a.md"), SQLITE_CONSTRAINT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sqlite3 error: b.md is frozen\n\n");
    EXPECT_EQ(similarity_of("a.md"), "1.000000");
}

// A listing whose walk fails part way gives no list rather than a short one.
TEST_F(IndexStore, ListingsCutShortAreNoAnswer)
{
    for (int i = 0; i < 200; i++)
        index("n" + std::to_string(i) + ".md", "red");
    struct {
        const char *operation;
        std::function<stack *()> list;
    } const cases[] = {
        {"matching keys", [&] { return nidx_matching_keys(db, "", 0, search_cfg); }},
        {"similar keys", [&] { return nidx_similar_keys(db, "n0.md", 0.0); }},
    };
    for (const auto &c : cases) {
        // Interrupts the walk after some hundreds of virtual machine steps.
        int steps = 0;
        sqlite3_progress_handler(
            db, 1, [](void *count) { return ++*static_cast<int *>(count) > 300 ? 1 : 0; }, &steps);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.list(), nullptr) << c.operation;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "sqlite3 error: interrupted\n\n")
            << c.operation;
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
}

TEST_F(IndexStore, IndexingAFileWithExtraText)
{
    const test_support::temp_folder dir;
    const std::string path = dir.write("note.md", "Meeting notes");
    ASSERT_EQ(nidx_index_file(db, path.c_str(), "note.md", " WorkZZTAGZ", false, search_cfg),
              SQLITE_DONE);
    EXPECT_EQ(nidx_update_matches(db, "meeting #work", static_cast<size_t>(-1), search_cfg),
              SQLITE_DONE);
    EXPECT_EQ(matched(), (std::vector<std::string>{"note.md"}));
}

TEST_F(IndexStore, UpdatingMatches)
{
    index("fruit.md", "apple and berry #food");
    index("tree.md", "apple tree");
    index("car.md", "engine");

    EXPECT_EQ(nidx_update_matches(db, "", 0, search_cfg), SQLITE_DONE);
    EXPECT_EQ(matched(), (std::vector<std::string>{"fruit.md", "tree.md", "car.md"}));
    const int changes = sqlite3_total_changes(db);
    EXPECT_EQ(nidx_update_matches(db, "", static_cast<size_t>(-1), search_cfg), SQLITE_DONE);
    EXPECT_EQ(sqlite3_total_changes(db), changes); // nothing left to write

    struct {
        const char *query;
        std::vector<std::string> keys;
    } const cases[] = {
        {"apple", {"fruit.md", "tree.md"}},
        {"apple NOT tree", {"fruit.md"}},
        {"#food OR engine", {"fruit.md", "car.md"}},
        {"tag:food", {"fruit.md"}},
        {"zebra", {}},
        {"apple OR", {}}, // incomplete: no note matches
        {"eng", {"car.md"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nidx_update_matches(db, c.query, static_cast<size_t>(-1), search_cfg),
                  SQLITE_DONE)
            << c.query;
        EXPECT_EQ(matched(), c.keys) << c.query;
        EXPECT_EQ(take_keys(nidx_matching_keys(db, c.query, static_cast<size_t>(-1), search_cfg)),
                  c.keys)
            << c.query;
    }
    EXPECT_EQ(take_keys(nidx_matching_keys(db, "", 0, search_cfg)).size(), 3u);
}

// A search lexes the query once and reuses one parser for every row: each
// row must still get the answer of a fresh evaluation, also after queries
// that fail, overflow the parser's stack or leave tokens unused.
TEST_F(IndexStore, EveryRowGetsTheAnswerOfAFreshEvaluation)
{
    const std::vector<std::string> keys = {"a.md", "b.md", "c.md", "d.md"};
    index(keys[0], "apple berry #food");
    index(keys[1], "berry cherry");
    index(keys[2], "apple cherry date #work");
    index(keys[3], "nothing here");
    const std::string deep = std::string(98, '(') + "apple" + std::string(98, ')');
    for (const std::string query :
         {"apple", "apple OR", ") apple (", "NOT NOT berry", "# # food", "apple (berry OR date)",
          "tag:work OR #food", "cherry NOT apple", "AND OR NOT", deep.c_str(), "berry"}) {
        std::vector<std::string> expected;
        for (const std::string &key : keys) {
            bloom_filter *f = nidx_get_filter(db, key.c_str());
            if (nidx_query_match(f, query.c_str(), query.size(), search_cfg) == 1)
                expected.push_back(key);
            bloom_free(f);
        }
        EXPECT_EQ(take_keys(nidx_matching_keys(db, query.c_str(), query.size(), search_cfg)),
                  expected)
            << query;
        EXPECT_EQ(nidx_update_matches(db, query.c_str(), query.size(), search_cfg), SQLITE_DONE);
        EXPECT_EQ(matched(), expected) << query;
    }
}

// Each filter keeps its own seeds: a search hashes its words under each
// row's pair, not under the pair of the row before.
TEST_F(IndexStore, RowsAreSearchedUnderTheirOwnSeeds)
{
    const std::pair<int32_t, int32_t> seeds[] = {{42, 1000}, {7, 1000}, {42, 7}, {42, 1000}};
    std::vector<std::string> keys;
    for (const auto &[seed1, seed2] : seeds) {
        bloom_filter *f = bloom_new(search_cfg.m, search_cfg.k, true, seed1, seed2);
        nidx_add_token(f, "apple", 5, nullptr, search_cfg);
        keys.push_back("n" + std::to_string(keys.size()));
        ASSERT_EQ(nidx_insert_filter(db, f, keys.back().c_str(), false), SQLITE_DONE);
        bloom_free(f);
    }
    EXPECT_EQ(nidx_update_matches(db, "apple", 5, search_cfg), SQLITE_DONE);
    EXPECT_EQ(matched(), keys);
}

// Every combination of three words and a tag is a note; each search must
// flag exactly the notes whose words satisfy the query, also after a note
// is rewritten and another deleted.
TEST_F(IndexStore, SearchesAgreeWithTheNotesWords)
{
    const char *const vocabulary[] = {"apple", "berry", "cherry", "#food"};
    std::map<std::string, unsigned> notes; // key to the words it holds, one bit each
    for (unsigned held = 0; held < 16; held++) {
        std::string text = "note";
        for (unsigned w = 0; w < 4; w++)
            if (held & (1u << w)) text += std::string(" ") + vocabulary[w];
        notes["n" + std::to_string(held)] = held;
        index("n" + std::to_string(held), text);
    }
    using words = unsigned;
    const auto a = [](words h) { return (h & 1) != 0; };
    const auto b = [](words h) { return (h & 2) != 0; };
    const auto c = [](words h) { return (h & 4) != 0; };
    const auto t = [](words h) { return (h & 8) != 0; };
    const std::vector<std::pair<std::string, std::function<bool(words)>>> queries = {
        {"apple", a},
        {"app", a},
        {"Apple berry", [&](words h) { return a(h) && b(h); }},
        {"apple OR berry cherry", [&](words h) { return a(h) || (b(h) && c(h)); }},
        {"NOT apple", [&](words h) { return !a(h); }},
        {"NOT (apple OR berry)", [&](words h) { return !(a(h) || b(h)); }},
        {"(apple | berry) !cherry", [&](words h) { return (a(h) || b(h)) && !c(h); }},
        {"#food", t},
        {"tag:food AND NOT berry", [&](words h) { return t(h) && !b(h); }},
        {"food", [](words) { return false; }}, // a tag is no word
        {"berry OR cherry OR apple", [&](words h) { return b(h) || c(h); }},
        {"note", [](words) { return true; }},
    };
    const auto check_all = [&](const std::string &stage) {
        for (const auto &[query, holds] : queries) {
            std::vector<std::string> expected;
            for (const auto &[key, held] : notes)
                if (holds(held)) expected.push_back(key);
            EXPECT_EQ(nidx_update_matches(db, query.c_str(), query.size(), search_cfg),
                      SQLITE_DONE);
            std::vector<std::string> got = matched();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << stage << ": " << query;
        }
    };
    check_all("indexed");
    index("n15", "note cherry");
    notes["n15"] = 4;
    ASSERT_EQ(nidx_delete_key(db, "n1"), SQLITE_DONE);
    notes.erase("n1");
    check_all("changed");
}

TEST_F(IndexStore, KeysAndQueriesAreValuesNotSql)
{
    const std::string key = "it's\"; DROP TABLE BINDEX; --.md";
    index(key, "robert");
    EXPECT_EQ(nidx_update_matches(db, "robert'; DELETE FROM BINDEX; --", static_cast<size_t>(-1),
                                  search_cfg),
              SQLITE_DONE);
    EXPECT_EQ(take_keys(nidx_matching_keys(db, "robert", 6, search_cfg)),
              (std::vector<std::string>{key}));
    EXPECT_EQ(nidx_delete_key(db, key.c_str()), SQLITE_DONE);
    EXPECT_TRUE(column_strings("SELECT key FROM BINDEX;").empty());
}

TEST_F(IndexStore, DeletingKeys)
{
    index("a.md", "alpha");
    EXPECT_EQ(nidx_delete_key(db, "missing.md"), SQLITE_DONE);
    EXPECT_EQ(column_strings("SELECT key FROM BINDEX;").size(), 1u);
    EXPECT_EQ(nidx_delete_key(db, "a.md"), SQLITE_DONE);
    EXPECT_TRUE(column_strings("SELECT key FROM BINDEX;").empty());
}

TEST_F(IndexStore, UnreadableBlobsMatchOnlyTheEmptyQuery)
{
    index("a.md", "alpha");
    sqlite3_exec(db, "INSERT INTO BINDEX (key, blob) VALUES ('broken.md', x'0026');", nullptr,
                 nullptr, nullptr);
    EXPECT_EQ(nidx_update_matches(db, "alpha", 5, search_cfg), SQLITE_DONE);
    EXPECT_EQ(matched(), (std::vector<std::string>{"a.md"}));
    EXPECT_EQ(nidx_update_matches(db, "", 0, search_cfg), SQLITE_DONE);
    EXPECT_EQ(matched(), (std::vector<std::string>{"a.md", "broken.md"}));
}

TEST_F(IndexStore, Similarity)
{
    index("a.md", "red green blue yellow", similarity_cfg);
    index("b.md", "red green blue black", similarity_cfg);
    index("c.md", "cat dog", similarity_cfg);
    index("d.md", "one two three", search_cfg); // another size: -1

    EXPECT_EQ(nidx_update_similarity(db, "missing.md"), -1);
    EXPECT_EQ(column_strings("SELECT similarity FROM BINDEX WHERE similarity != 0;").size(), 0u);

    EXPECT_EQ(nidx_update_similarity(db, "a.md"), SQLITE_DONE);
    EXPECT_EQ(similarity_of("a.md"), "1.000000");
    EXPECT_EQ(similarity_of("d.md"), "-1.000000");
    const double ab = std::stod(similarity_of("b.md")), ac = std::stod(similarity_of("c.md"));
    EXPECT_GT(ab, 0.5);
    EXPECT_LT(ac, ab);

    stack *similar = nidx_similar_keys(db, "a.md", 0.5);
    ASSERT_TRUE(similar);
    nidx_sort_similarity_asc(similar);
    ASSERT_EQ(similar->count, 2u);
    const auto *first = static_cast<nidx_similar_entry *>(similar->items[0]);
    const auto *second = static_cast<nidx_similar_entry *>(similar->items[1]);
    EXPECT_STREQ(first->key, "b.md");
    EXPECT_STREQ(second->key, "a.md");
    EXPECT_EQ(second->similarity, 1.0);
    nidx_sort_similarity_desc(similar);
    EXPECT_STREQ(static_cast<nidx_similar_entry *>(similar->items[0])->key, "a.md");
    for (size_t i = 0; i < similar->count; i++) {
        free(static_cast<nidx_similar_entry *>(similar->items[i])->key);
        free(similar->items[i]);
    }
    stack_free(similar);

    EXPECT_EQ(nidx_similarity_rank(db, "a.md", "a.md"), 0);
    EXPECT_EQ(nidx_similarity_rank(db, "a.md", "b.md"), 1); // a itself comes first
    EXPECT_EQ(nidx_similarity_rank(db, "a.md", "zzz.md"),
              3); // absent: every entry of similarity >= 0
}

// The stored similarity is the coefficient as SQLite's printf writes it to
// six decimals and SQLite reads it back: a value halfway between two
// six-decimal numbers rounds up, and the text is read as SQLite reads a
// literal. Filters of the similarity index's size, with the first a bits
// and the first b bits set: c = min(a, b).
TEST_F(IndexStore, StoredSimilarityIsSQLitesSixDecimals)
{
    struct {
        int a, b;
        const char *stored; // 2c / (a + b) to six decimals
    } const cases[] = {
        {255, 1, "0.007813"}, // 2 / 256 = 0.0078125
        {251, 5, "0.039063"}, // 10 / 256 = 0.0390625
        {73, 44, "0.752137"}, // strtod reads this one a unit apart
    };
    for (const auto &c : cases) {
        for (const auto &[key, n] : {std::pair{"a.md", c.a}, std::pair{"b.md", c.b}}) {
            bloom_filter *f = bloom_new(2048, 5, true, NIDX_SEED1, NIDX_SEED2);
            for (int p = 0; p < n; p++)
                f->bits[p / 8] |= static_cast<unsigned char>(1u << (p % 8));
            ASSERT_EQ(nidx_insert_filter(db, f, key, false), SQLITE_DONE);
            bloom_free(f);
        }
        ASSERT_EQ(nidx_update_similarity(db, "a.md"), SQLITE_DONE);
        EXPECT_EQ(column_strings(std::string("SELECT similarity = ") + c.stored +
                                 " FROM BINDEX WHERE key = 'b.md';"),
                  std::vector<std::string>{"1"})
            << c.stored << ", stored " << similarity_of("b.md");
    }
}

TEST_F(IndexStore, EmptyNotesGetZeroSimilarity)
{
    index("x.md", "...", similarity_cfg);
    index("y.md", "---", similarity_cfg);
    sqlite3_exec(db, "UPDATE BINDEX SET similarity = 0.75;", nullptr, nullptr, nullptr);
    EXPECT_EQ(nidx_update_similarity(db, "x.md"), SQLITE_DONE);
    EXPECT_EQ(similarity_of("x.md"), "0.000000");
    EXPECT_EQ(similarity_of("y.md"), "0.000000");
}

TEST_F(IndexStore, ClusterEstimateEnds)
{
    for (int i = 0; i < 6; i++)
        index("n" + std::to_string(i) + ".md", "shared words here plus " + std::to_string(i * 101),
              similarity_cfg);
    testing::internal::CaptureStderr();
    nidx_cluster_estimate(db, "n0.md");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("We may have a cluser sized ", 0), 0u) << out;
}

// An empty active note is missing from its own list, while the other notes'
// lists hold it and each other: their ranks can pass the list's length, and
// the estimate's walk must stay inside the list.
TEST_F(IndexStore, ClusterEstimateOfAnEmptyNoteStaysInItsList)
{
    index("e1.md", "...", similarity_cfg);
    index("e2.md", "---", similarity_cfg);
    for (const char *key : {"n1.md", "n2.md", "n3.md"})
        index(key, std::string("word of ") + key, similarity_cfg);
    testing::internal::CaptureStderr();
    nidx_cluster_estimate(db, "e1.md");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("We may have a cluser sized ", 0), 0u) << out;
}

TEST(KeyOrder, CaseInsensitiveFromZToA)
{
    const char *keys[] = {"apple", "Banana", "cherry", "BANANA2", "a"};
    stack *s = stack_new(0);
    for (const char *k : keys)
        stack_push(s, const_cast<char *>(k));
    nidx_sort_keys_nocase(s);
    std::vector<std::string> sorted;
    for (size_t i = 0; i < s->count; i++)
        sorted.push_back(static_cast<char *>(s->items[i]));
    stack_free(s);
    EXPECT_EQ(sorted, (std::vector<std::string>{"cherry", "BANANA2", "Banana", "apple", "a"}));
}

} // namespace
