/* Byte trie with failure links (Aho-Corasick): finds every occurrence of a
 * set of keys in one pass over a text, each key tagged with a caller-chosen
 * 16-bit match type.  Build it, insert the keys, prepare once, search. */
#ifndef JW_MARKUP_TRIE_H
#define JW_MARKUP_TRIE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Node 0 is the root; index 0 also stands for "no node". */
typedef struct trie_node {
    char c;              /* byte on the edge into this node */
    uint16_t match_type; /* nonzero when a key ends here */
    uint16_t key_length; /* bytes of the key that ends here */
    size_t child[256];   /* child index per byte value, 0 for none */
    size_t fail;         /* failure link, 0 = root */
} trie_node;

typedef struct trie {
    size_t used;     /* nodes in use, 1 after creation */
    size_t capacity; /* node slots allocated */
    trie_node *node; /* owned */
    size_t *output;  /* owned; per node, the nearest node on its failure chain
                        where a key ends (0 none); made by trie_prepare, NULL
                        until then and after a later insert */
} trie;

/* One match; lists are doubly linked behind an empty head record. */
typedef struct trie_match {
    size_t start;
    size_t len;
    uint16_t match_type;
    struct trie_match *next;
    struct trie_match *prev;
} trie_match;

/* Keys longer than this are refused: the node fields hold 16 bits. */
#define TRIE_KEY_LENGTH_MAX 0xFFFFu

trie *trie_create(size_t capacity);
void trie_destroy(trie *t);

bool trie_insert(trie *t, const char *key, uint16_t match_type);
bool trie_insert_from(trie *t, size_t state, const char *key, uint16_t match_type,
                      uint16_t length_so_far);
void trie_prepare(trie *t);

size_t trie_find(trie *t, const char *key);
size_t trie_find_from(trie *t, size_t state, const char *key);
uint16_t trie_key_match_type(trie *t, const char *key);

trie_match *trie_search_all(trie *t, const char *text, size_t start, size_t len);
void trie_matches_keep_leftmost_longest(trie_match *head);
trie_match *trie_search_leftmost_longest(trie *t, const char *text, size_t start, size_t len);

trie_match *trie_match_new(size_t start, size_t len, uint16_t match_type);
trie_match *trie_match_append(trie_match *tail, size_t start, size_t len, uint16_t match_type);
void trie_match_remove(trie_match *m);
void trie_match_list_destroy(trie_match *m);
uint32_t trie_match_count(trie_match *head);

void trie_match_print(trie_match *m, const char *text);
void trie_match_list_print(trie_match *head, const char *text);
void trie_print_state(trie *t, size_t state);
void trie_print_graph(trie *t);

#ifdef __cplusplus
}
#endif

#endif
