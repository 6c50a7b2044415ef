/* Delimiter pairing. A token_pair_table says which token types may open and
 * close a pair and which opener-closer combinations form a pair of which pair
 * type, with three options per pair type. token_pair_match walks a parent's
 * children and links matching delimiters as partners. */
#ifndef JW_MARKUP_TOKEN_PAIR_H
#define JW_MARKUP_TOKEN_PAIR_H

#include <stdint.h>

#include "markup/core/stack.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Option bits of a pair type. */
enum token_pair_option {
    PAIR_EMPTY_ALLOWED = 1, /* opener and closer may touch */
    PAIR_EQUAL_LENGTH = 2,  /* opener and closer must have the same len */
    PAIR_WRAP = 4           /* a found pair becomes a parent of the pair type */
};

/* One flat array, so that each opener-closer lookup is one index: may-open
 * flags by type, may-close flags, the pair type of every combination, then
 * the three option flags by pair type. */
enum {
    TOKEN_PAIR_MAY_OPEN = 0,
    TOKEN_PAIR_MAY_CLOSE = 230,
    TOKEN_PAIR_TYPES = 460,
    TOKEN_PAIR_EMPTY_ALLOWED = 53360,
    TOKEN_PAIR_EQUAL_LENGTH = 53590,
    TOKEN_PAIR_WRAP = 53820,
    TOKEN_PAIR_TABLE_SIZE = 54050
};

typedef struct token_pair_table {
    uint16_t entry[TOKEN_PAIR_TABLE_SIZE];
} token_pair_table;

/* All zero; NULL when out of memory. */
token_pair_table *token_pair_table_create(void);
void token_pair_table_destroy(token_pair_table *table);

/* Lets opener and closer form a pair of pair_type. Option flags are only
 * ever set, never cleared. Types at or above TOKEN_TYPE_LIMIT are ignored. */
void token_pair_table_add(token_pair_table *table, uint16_t opener, uint16_t closer,
                          uint16_t pair_type, uint16_t options);

/* Pairs the delimiters among parent's children, descending into children that
 * have children; nothing below depth 1000. openers holds the open candidates
 * and is shared by all levels of one run; it is left as it was found. */
void token_pair_match(token *parent, token_pair_table *table, stack *openers, uint16_t depth);

/* Links opener and closer as partners and marks both paired. */
void token_set_partners(token *opener, token *closer);

#ifdef __cplusplus
}
#endif

#endif
