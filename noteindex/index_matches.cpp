// Searching: evaluating a query against every row's filter.
#include "noteindex/bloom_internal.hpp"
#include "noteindex/index_store.h"
#include "noteindex/query_prepared.hpp"
#include "noteindex/statement.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// A row matches when the query is empty or evaluates to exactly 1; a row
// whose blob cannot be read matches only the empty query. The filter is
// tested in place in the row's blob, without a copy.
bool row_matches(sqlite3_stmt *row, int column, nidx::prepared_query &query, size_t len)
{
    if (len == 0) return true;
    const void *blob = sqlite3_column_blob(row, column);
    const int size = sqlite3_column_bytes(row, column);
    bloom_filter view;
    if (size <= 0 || !nidx::read_blob(blob, static_cast<size_t>(size), &view)) return false;
    return query.match(&view) == 1;
}

char *copy_text(const unsigned char *text)
{
    return text ? strdup(reinterpret_cast<const char *>(text)) : nullptr;
}

} // namespace

extern "C" stack *nidx_matching_keys(sqlite3 *db, const char *query, size_t len, bloom_config cfg)
{
    if (!db || !query) return nullptr;
    if (len == static_cast<size_t>(-1)) len = strlen(query);
    nidx::statement select(db, "SELECT key, blob FROM BINDEX;");
    if (!select.ok()) {
        nidx::report_error(db);
        return nullptr;
    }
    stack *keys = stack_new(0);
    if (!keys) return nullptr;
    nidx::prepared_query prepared(query, len, cfg);
    int rc = SQLITE_OK;
    bool complete = true;
    while (complete && (rc = select.step()) == SQLITE_ROW)
        if (row_matches(select.get(), 1, prepared, len)) {
            char *key = copy_text(sqlite3_column_text(select.get(), 0));
            if (!stack_push(keys, key)) {
                free(key);
                complete = false;
            }
        }
    // A list cut short by a failed step or by memory is no answer.
    if (complete && rc == SQLITE_DONE) return keys;
    if (complete) nidx::report_error(db);
    for (size_t i = 0; i < keys->count; i++)
        free(keys->items[i]);
    stack_free(keys);
    return nullptr;
}

extern "C" int nidx_update_matches(sqlite3 *db, const char *query, size_t len, bloom_config cfg)
{
    if (!db || !query) return -1;
    nidx::statement select(db, "SELECT blob, pk, match FROM BINDEX;");
    if (!select.ok()) {
        nidx::report_error(db);
        return select.prepare_result();
    }
    if (len == static_cast<size_t>(-1)) len = strlen(query);

    // Only rows whose flag changes are written, and only once the walk is
    // over: a write under the open select would make SQLite save and seek
    // its cursor again for every changed row.
    std::vector<std::pair<sqlite3_int64, int>> changes;
    nidx::prepared_query prepared(query, len, cfg);
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        const int stored = sqlite3_column_int(select.get(), 2);
        const int wanted = row_matches(select.get(), 0, prepared, len) ? 1 : 0;
        if (stored != wanted) changes.emplace_back(sqlite3_column_int64(select.get(), 1), wanted);
    }
    sqlite3_reset(select.get());

    if (changes.empty()) return rc;
    nidx::statement update(db, "UPDATE BINDEX SET match = ?1 WHERE pk = ?2;");
    if (!update.ok()) {
        nidx::report_error(db);
        return update.prepare_result();
    }
    int failure = SQLITE_OK;
    for (const auto &[pk, wanted] : changes) {
        update.bind(1, wanted);
        update.bind(2, pk);
        nidx::step_in_walk(db, update, failure);
    }
    return failure == SQLITE_OK ? rc : failure;
}
