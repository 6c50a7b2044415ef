#ifndef NOTEINDEX_QUERY_EVALUATION_H
#define NOTEINDEX_QUERY_EVALUATION_H
/* What the generated query parser works on: the caller's context and, when
 * one query is evaluated against many filters, its words prepared once. */
#include <stdbool.h>

#include "noteindex/query.h"

#ifdef __cplusplus
extern "C" {
#endif

struct nidx_prepared_words;

typedef struct nidx_query_evaluation {
    nidx_query_context *context;
    /* NULL: each word is normalised and hashed when it is tested. */
    struct nidx_prepared_words *words;
} nidx_query_evaluation;

/* The truth of a word token, or of the tag it names, under the filter. */
bool nidx_prepared_word_value(struct nidx_prepared_words *words, const bloom_filter *filter,
                              const nidx_token *word, bool tag);

/* The generated parser; nidx_query_parse feeds it with a bare context. */
void nidx_query_evaluate(void *parser, int token_code, nidx_token *token,
                         nidx_query_evaluation *evaluation);

#ifdef __cplusplus
}
#endif

#endif
