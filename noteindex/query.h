#ifndef NOTEINDEX_QUERY_H
#define NOTEINDEX_QUERY_H

/* The search query language: words, tags ("#", "tag:", "TAG:"), AND, OR,
 * NOT and parentheses, evaluated against one note's bloom filter. Tokens the
 * grammar cannot use are discarded; an incomplete query is false. */

#include <stdbool.h>
#include <stddef.h>

#include "noteindex/bloom.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Token codes of the scanner and the parser; 0 is the end of input. */
enum {
    NIDX_QUERY_END = 0,
    NIDX_QUERY_OR = 1,  /* "OR", "|", "||" */
    NIDX_QUERY_AND = 2, /* "AND", "&", "&&" */
    NIDX_QUERY_NOT = 3, /* "NOT", "!" */
    NIDX_QUERY_LPAREN = 4,
    NIDX_QUERY_RPAREN = 5,
    NIDX_QUERY_WORD = 6, /* a run of word characters, or one single character */
    NIDX_QUERY_TAG = 7   /* "#", "tag:", "TAG:" */
};

/* One token of a query. While a query is evaluated, the low 16 bits of
 * type are overwritten with the token's truth value (0 or 1). */
typedef struct nidx_token {
    int type;
    size_t start; /* byte offset in the query */
    size_t len;   /* length in bytes */
    struct nidx_token *next;
    struct nidx_token *prev;
    struct nidx_token *child; /* first child */
    struct nidx_token *tail;  /* on the first token of a chain: its last token */
} nidx_token;

typedef struct nidx_query_context {
    const bloom_filter *filter;
    const char *query;
    bool result;
    bloom_config cfg;
} nidx_query_context;

typedef struct nidx_scan_state {
    const char *start;  /* start of the last token */
    const char *cursor; /* end of the last token */
    const char *marker; /* end of the last complete match while looking further */
} nidx_scan_state;

/* 1 true, 0 false, -1 for a null filter or query or when memory runs out. */
int nidx_query_match(const bloom_filter *filter, const char *query, size_t len, bloom_config cfg);

int nidx_query_scan(nidx_scan_state *state, const char *end);
nidx_token *nidx_query_lex(const char *query, size_t len);

void *nidx_query_parser_new(void *(*allocator)(size_t));
void nidx_query_parser_free(void *parser, void (*deallocator)(void *));
void nidx_query_parse(void *parser, int token_code, nidx_token *token, nidx_query_context *context);

bool nidx_query_word_matches(const bloom_filter *filter, const char *word, size_t len,
                             bloom_config cfg);
bool nidx_query_tag_matches(const bloom_filter *filter, const char *word, size_t len,
                            bloom_config cfg);

nidx_token *nidx_token_new(int type, size_t start, size_t len);
void nidx_token_append(nidx_token *chain, nidx_token *token);
void nidx_token_free(nidx_token *token);
void nidx_token_chain_free(nidx_token *token);
nidx_token *nidx_token_new_parent(nidx_token *first_child, int type);
void nidx_token_describe(const nidx_token *token, unsigned depth, const char *source);
void nidx_token_chain_describe_at(const nidx_token *chain, unsigned depth, const char *source);
void nidx_token_chain_describe(const nidx_token *token, const char *source);
void nidx_token_chain_describe_bracketed(const nidx_token *chain, const char *source);

#ifdef __cplusplus
}
#endif

#endif
