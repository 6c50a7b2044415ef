#ifndef JW_EDITING_TST_H
#define JW_EDITING_TST_H

/* Ternary search tree: the string dictionary of the completion words (keys
   read forwards) and of the expansion keys (stored back to front, so that the
   longest key ending at the caret is a walk backwards from it). Bytes compare
   as signed chars. The tree stores payload pointers as given and never copies
   keys; an empty tree is NULL. Listings are newly allocated LF-joined texts
   that the caller frees with free. */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vx_tst_node {
    signed char c; /* signed everywhere: non-ASCII bytes order before ASCII */
    void *payload; /* non-NULL where a stored key ends */
    struct vx_tst_node *lo;
    struct vx_tst_node *eq;
    struct vx_tst_node *hi;
} vx_tst_node;

vx_tst_node *vx_tst_node_new(char c, void *payload);
/* Frees the node and every node below it; payloads are left alone. */
void vx_tst_free(vx_tst_node *node);
/* Frees the node, every node below it and each payload with free. */
void vx_tst_free_all(vx_tst_node *node);
bool vx_tst_is_leaf(const vx_tst_node *node);

/* Stores the key with the payload (replacing an existing one); returns the
   node of the key's last byte, NULL for an empty key. */
vx_tst_node *vx_tst_insert(vx_tst_node **tree, const char *key, void *payload);
/* Stores the key back to front; false for an empty key, and false with a
   message on standard error when the key already has a payload (kept). */
bool vx_tst_insert_reversed(vx_tst_node **tree, const char *key, void *payload);
/* The same for the key text[position] down to text[0]. */
bool vx_tst_insert_reversed_at(vx_tst_node **tree, const char *text, void *payload,
                               size_t position);
/* Removes the key and returns its payload (NULL when not stored). */
void *vx_tst_delete(vx_tst_node **tree, const char *key);

vx_tst_node *vx_tst_find(vx_tst_node *tree, const char *key);
void *vx_tst_get(vx_tst_node *tree, const char *key);
void *vx_tst_get_reversed(vx_tst_node *tree, const char *key);
void *vx_tst_get_reversed_at(vx_tst_node *tree, const char *text, size_t position);

/* Payload of the longest stored key that is a prefix of the text; its length
   in *out_length. NULL when none. */
void *vx_tst_longest_prefix(vx_tst_node *tree, const char *text, size_t *out_length);
/* Over a tree of reversed keys: payload of the longest key that is a suffix of
   the text (or of its part ending at position), its start in *out_start. */
void *vx_tst_longest_suffix(vx_tst_node *tree, const char *text, size_t *out_start);
void *vx_tst_longest_suffix_at(vx_tst_node *tree, const char *text, size_t position,
                               size_t *out_start);

/* Stored words that start with the prefix; "" when its path holds no word,
   NULL when the path does not exist or the prefix is empty. */
char *vx_tst_list_prefix(vx_tst_node *tree, const char *prefix);
/* Stored words that hold the pattern's bytes in order (ASCII letters without
   regard to case); "" when none. */
char *vx_tst_list_subsequence(vx_tst_node *tree, const char *pattern);

/* Newly allocated copy with the bytes in reverse order. */
char *vx_reverse_copy(const char *text);
/* Frees *buffer and allocates a NUL-filled one for the strlen(text) - start
   bytes from the start, with room for the whole text. */
void vx_reverse_buffer_reset(char **buffer, const char *text, size_t start);
/* Stores the byte at strlen(text) - 1 - i of *buffer; returns strlen(text). */
size_t vx_reverse_buffer_put(char **buffer, const char *text, size_t i, char byte);

#ifdef __cplusplus
}
#endif

#endif
