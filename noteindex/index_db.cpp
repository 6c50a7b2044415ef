// The index database: schema and version, indexing notes, reading filters
// back and deleting them.
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/statement.hpp"

#include <cstdio>
#include <cstring>

namespace
{

// The update rules live in the constraints: a new row for an existing key
// replaces the old one, a row without key or blob is skipped.
constexpr const char *create_bindex =
    "CREATE TABLE `BINDEX` (`pk` INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE ON CONFLICT "
    "REPLACE,"
    "`key` TEXT NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT REPLACE,"
    "`blob` BLOB NOT NULL ON CONFLICT IGNORE,`match` INTEGER NOT NULL DEFAULT 0,"
    "`similarity` REAL DEFAULT 0,`date` INTEGER);";
// A second row with the key "version" replaces the first, so the table holds one value per key.
constexpr const char *create_metadata = "CREATE TABLE `METADATA` (`key` TEXT NOT NULL UNIQUE ON "
                                        "CONFLICT REPLACE,`value` TEXT DEFAULT NULL);";
constexpr const char *insert_metadata = "INSERT INTO METADATA (key, value) values (?1, ?2);";

// Gives the step result, SQLITE_DONE on success, or the prepare error code when the statement
// could not be built.
int run_once(sqlite3 *db, const char *sql)
{
    nidx::statement s(db, sql);
    return s.ok() ? s.step() : s.prepare_result();
}

} // namespace

extern "C" int nidx_db_create(sqlite3 **db, const char *path)
{
    if (!db || !path) return -1;
    const int rc = sqlite3_open(path, db);
    if (rc != SQLITE_OK) {
        // The message is read from the failed handle before that handle is closed.
        fprintf(stderr, "ERROR creating database: %s\n\n", sqlite3_errmsg(*db));
        // The failed handle is of no use to the caller; do not leak it.
        sqlite3_close_v2(*db);
        *db = nullptr;
        return rc;
    }
    // The BINDEX result is not checked. On a database that already has METADATA, the create fails
    // and the function returns 0 without writing the version.
    run_once(*db, create_bindex);
    if (run_once(*db, create_metadata) != SQLITE_DONE) return 0;
    nidx::statement insert(*db, insert_metadata);
    if (!insert.ok()) return 0;
    insert.bind(1, "version");
    insert.bind(2, NIDX_DB_VERSION);
    // SQLITE_DONE (101) only when the version row was written; any later failure gives 0.
    return insert.step() == SQLITE_DONE ? SQLITE_DONE : 0;
}

extern "C" bool nidx_db_has_version(sqlite3 *db, const char *version)
{
    if (!db || !version) return false;
    nidx::statement s(db, "SELECT value FROM METADATA WHERE key = ?1;");
    if (!s.ok()) return false;
    s.bind(1, "version");
    // A database with no version row does not have the version.
    if (s.step() != SQLITE_ROW) return false;
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
    // The whole value must match: a NUL inside it is no end.
    const size_t length = strlen(version);
    // sqlite3_column_bytes, called after the text is fetched, gives its byte length, so "1.10"
    // does not match "1.1".
    return value && static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)) == length &&
           memcmp(value, version, length) == 0;
}

extern "C" int nidx_db_close(sqlite3 *db)
{
    if (!db) return 0;
    // The optimize result is ignored.
    sqlite3_exec(db, "PRAGMA optimize;", nullptr, nullptr, nullptr);
    return sqlite3_close_v2(db);
}

extern "C" int nidx_insert_filter(sqlite3 *db, const bloom_filter *filter, const char *key,
                                  bool match)
{
    if (!db || !filter) return -1;
    DString *blob = bloom_serialize(filter);
    if (!blob) return -1;
    // For an existing key, REPLACE deletes the old row and inserts a new one. The new row gets a
    // new pk, its similarity falls back to 0 and its date to NULL. A NULL key makes SQLite skip
    // the row while step still returns SQLITE_DONE.
    nidx::statement insert(db, "INSERT INTO BINDEX (key, blob, match) values (?1, ?2, ?3);");
    // rc starts as the prepare code, so a failed prepare is logged and returned like a failed
    // step.
    int rc = insert.prepare_result();
    if (insert.ok()) {
        insert.bind(1, key);
        // The blob is binary, so its length is passed rather than found by a NUL.
        insert.bind(2, blob->text, blob->length);
        insert.bind(3, match ? 1 : 0);
        rc = insert.step();
    }
    if (rc != SQLITE_DONE) fprintf(stderr, "ERROR inserting data: %s\n\n", sqlite3_errmsg(db));
    // The serialized blob is freed on every path once the statement is done with it.
    d_string_free(blob, true);
    return rc;
}

extern "C" int nidx_index_text(sqlite3 *db, const char *text, size_t len, const char *key,
                               bool match, bloom_config cfg)
{
    // Empty text is refused with -1 before any filter is built.
    if (!db || !text || !key || len == 0) return -1;
    bloom_filter *filter = bloom_from_text(text, len, cfg);
    if (!filter) return -1;
    const int rc = nidx_insert_filter(db, filter, key, match);
    bloom_free(filter);
    return rc;
}

extern "C" int nidx_index_file(sqlite3 *db, const char *path, const char *key,
                               const char *extra_text, bool match, bloom_config cfg)
{
    if (!db) return -1;
    bloom_filter *filter = bloom_from_file(path, extra_text, cfg);
    if (!filter) return -1;
    const int rc = nidx_insert_filter(db, filter, key, match);
    bloom_free(filter);
    return rc;
}

extern "C" bloom_filter *nidx_get_filter(sqlite3 *db, const char *key)
{
    if (!db || !key) return nullptr;
    nidx::statement s(db, "SELECT blob FROM BINDEX WHERE key = ?1;");
    if (!s.ok()) return nullptr;
    s.bind(1, key);
    // A key with no row gives nullptr, as does a failed step.
    if (s.step() != SQLITE_ROW) return nullptr;
    const void *blob = sqlite3_column_blob(s.get(), 0);
    const int size = sqlite3_column_bytes(s.get(), 0);
    // A zero-length or NULL blob gives nullptr, as does one bloom_deserialize rejects. Otherwise
    // the caller owns the filter and frees it with bloom_free.
    return size > 0 ? bloom_deserialize(blob, static_cast<size_t>(size)) : nullptr;
}

extern "C" int nidx_delete_key(sqlite3 *db, const char *key)
{
    if (!db || !key) return -1;
    nidx::statement s(db, "DELETE FROM BINDEX WHERE key = ?1;");
    if (!s.ok()) {
        nidx::report_error(db);
        return s.prepare_result();
    }
    s.bind(1, key);
    // SQLITE_DONE even when no row had the key.
    return s.step();
}
