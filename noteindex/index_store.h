#ifndef NOTEINDEX_INDEX_STORE_H
#define NOTEINDEX_INDEX_STORE_H

/* The filters of one notebook in an SQLite database: one row per note in
 * BINDEX, the format version in METADATA. Results are SQLite's result codes
 * (100 a row, 101 done) or -1 for missing arguments. Every value from
 * outside reaches SQL as a bound parameter. */

#include <stdbool.h>
#include <stddef.h>

#include <sqlite3.h>

#include "markup/core/stack.h"
#include "noteindex/bloom.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Version of the index format written into METADATA. */
#define NIDX_DB_VERSION "1.1"

/* One result of nidx_similar_keys. */
typedef struct nidx_similar_entry {
    double similarity;
    char *key; /* owned; NULL when the row's key is NULL */
} nidx_similar_entry;

int nidx_db_create(sqlite3 **db, const char *path);
bool nidx_db_has_version(sqlite3 *db, const char *version);
int nidx_db_close(sqlite3 *db);

int nidx_insert_filter(sqlite3 *db, const bloom_filter *filter, const char *key, bool match);
int nidx_index_text(sqlite3 *db, const char *text, size_t len, const char *key, bool match,
                    bloom_config cfg);
int nidx_index_file(sqlite3 *db, const char *path, const char *key, const char *extra_text,
                    bool match, bloom_config cfg);
bloom_filter *nidx_get_filter(sqlite3 *db, const char *key);
int nidx_delete_key(sqlite3 *db, const char *key);

/* Keys (newly allocated strings) of every row whose filter matches. */
stack *nidx_matching_keys(sqlite3 *db, const char *query, size_t len, bloom_config cfg);
int nidx_update_matches(sqlite3 *db, const char *query, size_t len, bloom_config cfg);

int nidx_update_similarity(sqlite3 *db, const char *key);
/* Entries (nidx_similar_entry*) of every row at least threshold similar. */
stack *nidx_similar_keys(sqlite3 *db, const char *key, double threshold);

/* Comparators over stack slots (pointers to the item pointers). */
int nidx_compare_similarity_desc(const void *a, const void *b);
int nidx_compare_similarity_asc(const void *a, const void *b);
void nidx_sort_similarity_desc(stack *entries);
void nidx_sort_similarity_asc(stack *entries);
int nidx_compare_keys_nocase(const void *a, const void *b);
void nidx_sort_keys_nocase(stack *keys);

int nidx_similarity_rank(sqlite3 *db, const char *key_a, const char *key_b);
void nidx_cluster_estimate(sqlite3 *db, const char *key);

#ifdef __cplusplus
}
#endif

#endif
