/* CriticMarkup accept and reject on raw source text.
 *
 * Additions "{++ ++}", deletions "{-- --}", substitutions "{~~ old ~> new ~~}",
 * highlights "{== ==}" and comments "{>> <<}" are found with a small tokenizer
 * of their own and paired; accepting keeps the proposed text, rejecting the
 * text as it was, and both drop markers, comments and highlight markup.
 * Escapes such as "\{" keep their backslash and never start a marker. */
#ifndef JW_MARKUP_CRITIC_H
#define JW_MARKUP_CRITIC_H

#include <stddef.h>

#include "markup/core/d_string.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Types of the tokens in the trees below. They are private to these trees
 * and unrelated to the engine's token types; the root has type 0. */
enum critic_token_type {
    CRITIC_ADD_OPEN = 1,        /* "{++" */
    CRITIC_ADD_CLOSE = 2,       /* "++}" */
    CRITIC_DEL_OPEN = 3,        /* "{--" */
    CRITIC_DEL_CLOSE = 4,       /* "--}" */
    CRITIC_SUB_OPEN = 5,        /* "{~~" */
    CRITIC_SUB_ARROW = 6,       /* "~>" */
    CRITIC_SUB_CLOSE = 7,       /* "~~}" */
    CRITIC_HIGHLIGHT_OPEN = 8,  /* "{==" */
    CRITIC_HIGHLIGHT_CLOSE = 9, /* "==}" */
    CRITIC_COMMENT_OPEN = 10,   /* "{>>" */
    CRITIC_COMMENT_CLOSE = 11,  /* "<<}" */
    CRITIC_ADDITION = 12,       /* pairs, parents of opener .. closer */
    CRITIC_DELETION = 13,
    CRITIC_SUBSTITUTION = 14,
    CRITIC_HIGHLIGHT = 15,
    CRITIC_COMMENT = 16,
    CRITIC_TEXT = 17 /* the text between markers, or an escape */
};

/* A root whose children cover text[start, start + len) in order (offsets
 * are into the whole text), or NULL when the range holds no marker or escape.
 * The caller destroys it with token_destroy. */
token *cvl_critic_tokenize(const char *text, size_t start, size_t len);
/* The same with the markers paired: each pair becomes the parent of its
 * opener, what lies between and its closer. */
token *cvl_critic_parse(const char *text, size_t start, size_t len);

/* Resolve the changes found in s[start, start + len) in place; markers
 * outside the range are not seen. len == (size_t)-1 runs to the end. */
void cvl_critic_accept_range(DString *s, size_t start, size_t len);
void cvl_critic_reject_range(DString *s, size_t start, size_t len);
void cvl_critic_accept_all(DString *s);
void cvl_critic_reject_all(DString *s);

/* Apply the accept or reject rule to one token of a parsed tree. Erasures
 * stay inside the token's range, so tokens before it keep their offsets. */
void cvl_critic_accept_token(DString *s, token *t);
void cvl_critic_reject_token(DString *s, token *t);

#ifdef __cplusplus
}
#endif

#endif
