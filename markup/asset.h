/* Assets: every resource an export refers to, mapped onto a generated file
 * name under which packagers store it. The table lives in the writer state
 * during an export and in the engine afterwards, until the engine is
 * cleared. */
#ifndef JW_MARKUP_ASSET_H
#define JW_MARKUP_ASSET_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cvl_asset {
    char *url;         /* the resource as the document names it; the table key */
    char *stored_name; /* a random version-4 UUID text of 36 characters */
} cvl_asset;

/* A new asset with a copy of url and a new UUID name; NULL when url is NULL
 * or memory runs out. */
cvl_asset *cvl_asset_create(const char *url);
void cvl_asset_destroy(cvl_asset *asset);

/* Assets keyed by url (compared byte for byte), iterated in insertion order.
 * Memory exhaustion inside the table ends the process with status -1. */
typedef struct cvl_asset_table cvl_asset_table;

cvl_asset_table *cvl_asset_table_create(void);
/* Destroys every asset, then the table. */
void cvl_asset_table_destroy(cvl_asset_table *table);
/* Takes the asset over; false (the asset untouched) when its url is already
 * in the table. */
bool cvl_asset_table_add(cvl_asset_table *table, cvl_asset *asset);
/* The asset for exactly this url, or NULL. */
cvl_asset *cvl_asset_table_find(const cvl_asset_table *table, const char *url);
/* Whether an asset of the table is stored under this name. */
bool cvl_asset_table_has_name(const cvl_asset_table *table, const char *stored_name);
size_t cvl_asset_table_count(const cvl_asset_table *table);
/* The index-th asset in insertion order, or NULL. */
cvl_asset *cvl_asset_table_at(const cvl_asset_table *table, size_t index);

#ifdef __cplusplus
}
#endif

#endif
