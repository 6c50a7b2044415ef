/* The token tree: the syntax tree that the parser builds and the writers,
 * the highlighter and the editing library read.
 *
 * Siblings form a doubly linked chain; a parent points at its first child
 * only. The head of a chain (a first child, or the head of a free chain) keeps
 * tail at the chain's last token so that appending costs nothing; tail of the
 * other tokens is stale and never read. A token owns its children: destroying
 * it destroys its subtree. Chains are destroyed explicitly. */
#ifndef JW_MARKUP_TOKEN_H
#define JW_MARKUP_TOKEN_H

#include <stddef.h>
#include <stdint.h>

#include "markup/token_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct token token;

struct token {
    token_type type;   /* below TOKEN_TYPE_LIMIT */
    int16_t may_open;  /* may open a pair; 1 at creation */
    int16_t may_close; /* may close a pair; 1 at creation */
    int16_t unpaired;  /* 1 until pairing gives the token a partner */
    size_t start;      /* byte range in the source */
    size_t len;
    size_t emit_start; /* byte range of its HTML output; 0 until written */
    size_t emit_len;
    token *next;
    token *prev;
    token *child;   /* first child */
    token *tail;    /* for a chain's head: the chain's last token */
    token *partner; /* the matching opener or closer, NULL when unpaired */
};

/* Construction and links. Creation returns NULL when memory runs out; the
 * linking operations ignore NULL arguments. */

token *token_create(token_type type, size_t start, size_t len);
/* A copy of every field, links included. */
token *token_duplicate(token *t);
/* Links t (and the chain it heads) after the head's tail. */
void token_chain_append(token *chain_head, token *t);
/* Appends child (and its chain) to parent's children, then makes parent end
 * where the new last child ends. */
void token_add_child(token *parent, token *child);
/* A new parent of the type over first and its following siblings; with NULL
 * first, an empty token of the type at offset 0. */
token *token_wrap_chain(token *first, token_type type);
/* Turns first, in place, into a parent of the type over first..last: first
 * keeps its identity and place, a copy of it becomes the first child and
 * first's partner is redirected to that copy. Returns first. */
token *token_wrap_pair(token *first, token *last, token_type type);

/* Removal and destruction. None of them recurses on the native stack, so
 * chains and trees of any length or depth can be freed. */

/* Frees t and its descendants, not its siblings. */
void token_destroy(token *t);
/* Frees t, every following sibling, and all their descendants. */
void token_chain_destroy(token *t);
void token_drop_first_child(token *parent);
void token_drop_last_child(token *parent);
/* Frees the chain's last token; nothing when the head is its own tail. */
void token_chain_drop_tail(token *head);
/* Takes t out of its chain. The parent's child and the chain head's tail are
 * not adjusted: unlink only inner tokens, or fix those links yourself. */
void token_unlink(token *t);
/* Joins the sibling before first to the one after last, then frees
 * first..last with their subtrees. */
void token_chain_remove_range(token *first, token *last);

/* Lookup among children, which are in source order. */

/* The child containing offset; NULL outside t (t's end itself is accepted but
 * no child contains it). */
token *token_child_at_offset(token *t, size_t offset);
token *token_first_child_in_range(token *t, size_t start, size_t len);
token *token_last_child_in_range(token *t, size_t start, size_t len);

/* Chain cursors: *cursor is advanced along next links. */

/* When the token at the cursor has the type: advances and returns it. */
token *token_chain_accept(token **cursor, token_type type);
/* The same with count types passed as ints. */
token *token_chain_accept_any(token **cursor, int count, ...);
/* Advances until a token of the type, or NULL. */
void token_chain_seek_type(token **cursor, token_type type);
/* Advances until a token of one of count types (ints); count < 1 runs to NULL. */
void token_chain_seek_any(token **cursor, int count, ...);

/* Range edits: only offsets change, never the text. */

/* Skips spaces and tabs. */
void token_trim_leading_whitespace(token *t, const char *source);
/* Drops trailing spaces, tabs, NULs, LFs and CRs. */
void token_trim_trailing_whitespace(token *t, const char *source);
void token_trim_whitespace(token *t, const char *source);
/* Cuts [start, start + len) out of t as a token of the type, t keeping what
 * lies before and a new token of t's type what lies after. Nothing happens
 * when the range does not lie inside t. */
void token_split_range(token *t, size_t start, size_t len, token_type type);
/* Splits t at every byte c except its last; the separators belong to no
 * piece. */
void token_split_on_char(token *t, const char *source, char c);

/* Diagnostics, on standard error. */

/* depth tabs, "* (type) start:len\t'text'", then the children at depth + 1. */
void token_print(token *t, uint16_t depth, const char *source);
void token_print_tree(token *t, const char *source);
void token_print_siblings(token *t, uint16_t depth, const char *source);
/* The token and its following siblings between "=====>" and "<=====". */
void token_print_chain(token *t, const char *source);

#ifdef __cplusplus
}
#endif

#endif
