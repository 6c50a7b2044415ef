/* The lookup tables of the writer state: links, notes of one kind and
 * metadata entries, each by string key. Iteration by index visits the
 * entries in the order they were entered. The tables belong to the writer
 * state; what they hold belongs to the engine (links and notes are entered
 * as small records that point at the engine's). */
#ifndef JW_MARKUP_WRITER_TABLES_H
#define JW_MARKUP_WRITER_TABLES_H

#include <stddef.h>

#include "markup/link.h"
#include "markup/meta.h"
#include "markup/note.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cvl_link_table cvl_link_table;
typedef struct cvl_note_table cvl_note_table;
typedef struct cvl_meta_table cvl_meta_table;

/* A note table's entry: a pointer to the engine's note. */
typedef struct cvl_note_entry {
    cvl_note *note;
} cvl_note_entry;

/* A new record with the label, label_form, clean_form, url, title and
 * attributes of link, sharing their storage (free it with free(), never with
 * cvl_link_destroy); its kind is 0. NULL for NULL or when memory runs out. */
cvl_link *cvl_link_copy(const cvl_link *link);
/* A new entry holding note; NULL when memory runs out. */
cvl_note_entry *cvl_note_entry_new(cvl_note *note);

/* The entry under exactly this key, or NULL. */
cvl_link *cvl_link_table_find(const cvl_link_table *table, const char *key);
size_t cvl_link_table_count(const cvl_link_table *table);
cvl_link *cvl_link_table_at(const cvl_link_table *table, size_t index);

cvl_note *cvl_note_table_find(const cvl_note_table *table, const char *key);
size_t cvl_note_table_count(const cvl_note_table *table);
cvl_note *cvl_note_table_at(const cvl_note_table *table, size_t index);

cvl_meta *cvl_meta_table_find(const cvl_meta_table *table, const char *key);
size_t cvl_meta_table_count(const cvl_meta_table *table);
cvl_meta *cvl_meta_table_at(const cvl_meta_table *table, size_t index);

#ifdef __cplusplus
}
#endif

#endif
