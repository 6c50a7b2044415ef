// Similarity between notes: the Dice coefficient of their filters.
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/index_store.h"
#include "noteindex/statement.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using nidx::filter_ptr;

filter_ptr row_filter(sqlite3_stmt *row, int column)
{
    const int size = sqlite3_column_bytes(row, column);
    return filter_ptr(
        size > 0 ? bloom_deserialize(sqlite3_column_blob(row, column), static_cast<size_t>(size))
                 : nullptr);
}

// The stored similarity is the coefficient written to six decimals by
// SQLite's printf (which rounds halves up) and read back as SQLite reads the
// text, so it equals the literal a formatted UPDATE would hold. A similarity
// that is not a number (two empty filters) is stored as 0 rather than left
// from an earlier note. Empty when memory runs out: that row is not written.
std::string stored_similarity(double d)
{
    char *text = sqlite3_mprintf("%f", std::isnan(d) ? 0.0 : d);
    std::string out = text ? text : "";
    sqlite3_free(text);
    return out;
}

void free_entries(stack *entries)
{
    for (size_t i = 0; i < entries->count; i++) {
        auto *e = static_cast<nidx_similar_entry *>(entries->items[i]);
        free(e->key);
        free(e);
    }
    stack_free(entries);
}

} // namespace

extern "C" int nidx_update_similarity(sqlite3 *db, const char *key)
{
    if (!db || !key) return -1;
    filter_ptr active(nidx_get_filter(db, key));
    if (!active) return -1;
    nidx::statement select(db, "SELECT blob, pk FROM BINDEX;");
    if (!select.ok()) {
        nidx::report_error(db);
        return select.prepare_result();
    }
    // Every row is written, once the walk is over (see the match walk).
    std::vector<std::pair<sqlite3_int64, std::string>> values;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        const filter_ptr other = row_filter(select.get(), 0);
        values.emplace_back(sqlite3_column_int64(select.get(), 1),
                            stored_similarity(bloom_dice(active.get(), other.get())));
    }
    sqlite3_reset(select.get());

    nidx::statement update(db, "UPDATE BINDEX SET similarity = CAST(?1 AS REAL) WHERE pk = ?2;");
    if (!update.ok()) {
        nidx::report_error(db);
        return update.prepare_result();
    }
    int failure = SQLITE_OK;
    for (const auto &[pk, similarity] : values) {
        if (similarity.empty()) continue;
        update.bind(1, similarity.c_str());
        update.bind(2, pk);
        nidx::step_in_walk(db, update, failure);
    }
    return failure == SQLITE_OK ? rc : failure;
}

extern "C" stack *nidx_similar_keys(sqlite3 *db, const char *key, double threshold)
{
    if (!db || !key) return nullptr;
    filter_ptr active(nidx_get_filter(db, key));
    if (!active) return nullptr;
    nidx::statement select(db, "SELECT key, blob FROM BINDEX;");
    if (!select.ok()) {
        nidx::report_error(db);
        return nullptr;
    }
    stack *entries = stack_new(0);
    if (!entries) return nullptr;
    int rc = SQLITE_OK;
    bool complete = true;
    while (complete && (rc = select.step()) == SQLITE_ROW) {
        const filter_ptr other = row_filter(select.get(), 1);
        const double d = bloom_dice(active.get(), other.get());
        if (!(d >= threshold)) continue;
        auto *e = static_cast<nidx_similar_entry *>(malloc(sizeof(nidx_similar_entry)));
        const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0));
        if (e) {
            e->similarity = d;
            e->key = k ? strdup(k) : nullptr;
        }
        if (!e || !stack_push(entries, e)) {
            if (e) free(e->key);
            free(e);
            complete = false;
        }
    }
    // A list cut short by a failed step or by memory is no answer.
    if (complete && rc == SQLITE_DONE) return entries;
    if (complete) nidx::report_error(db);
    free_entries(entries);
    return nullptr;
}

extern "C" int nidx_similarity_rank(sqlite3 *db, const char *key_a, const char *key_b)
{
    if (!db || !key_a || !key_b) return -1;
    if (strcmp(key_a, key_b) == 0) return 0;
    stack *entries = nidx_similar_keys(db, key_a, 0.0);
    if (!entries) return -1;
    nidx_sort_similarity_asc(entries);
    int rank = 0;
    for (size_t i = entries->count; i-- > 0; rank++) {
        const auto *e = static_cast<const nidx_similar_entry *>(entries->items[i]);
        if (e->key && strcmp(e->key, key_b) == 0) break;
    }
    free_entries(entries);
    return rank;
}

extern "C" void nidx_cluster_estimate(sqlite3 *db, const char *key)
{
    stack *entries = nidx_similar_keys(db, key, 0.0);
    if (!entries) return;
    nidx_sort_similarity_desc(entries);
    const int n = static_cast<int>(entries->count);
    int estimate = 2;
    // A pass that leaves the estimate unchanged would repeat unchanged.
    for (bool changed = true; estimate < n && changed;) {
        changed = false;
        for (int i = 1; i < estimate && i < n; i++) {
            const auto *e = static_cast<const nidx_similar_entry *>(entries->items[i]);
            const int rank = e->key ? nidx_similarity_rank(db, e->key, key) : -1;
            if (rank > estimate) {
                estimate = rank;
                changed = true;
            }
        }
    }
    fprintf(stderr, "We may have a cluser sized %d\n", estimate);
    free_entries(entries);
}
