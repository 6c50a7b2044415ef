/* Metadata entries: one "key: value" line of a document's metadata block,
 * owned by the engine's metadata stack. */
#ifndef JW_MARKUP_META_H
#define JW_MARKUP_META_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cvl_meta {
    char *key;    /* label form of the key text: "Base Header Level" is baseheaderlevel */
    char *value;  /* cleaned value text, not lowered; NULL until set */
    size_t start; /* byte offset of the key text in the source */
} cvl_meta;

/* A new entry keyed by the label form of len bytes at start (copying stops
 * at a NUL); NULL when memory runs out or source is NULL. */
cvl_meta *cvl_meta_create(const char *source, size_t start, size_t len);
/* Replaces the value with the cleaned text; NULL text changes nothing. */
void cvl_meta_set_value(cvl_meta *meta, const char *text);
void cvl_meta_destroy(cvl_meta *meta);

#ifdef __cplusplus
}
#endif

#endif
