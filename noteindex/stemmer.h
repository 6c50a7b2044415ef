#ifndef NOTEINDEX_STEMMER_H
#define NOTEINDEX_STEMMER_H

/* Porter stemmer (1980) for lower-case English words, as in its author's
 * reference implementation. One stemmer serves a whole filter build. */

#include <stdbool.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nidx_stemmer {
    char *b; /* the word being stemmed, not owned */
    int k;   /* index of its last character */
    int j;   /* offset shared between the steps */
} nidx_stemmer;

nidx_stemmer *nidx_stemmer_new(void);
void nidx_stemmer_free(nidx_stemmer *stemmer);

/* Stems b[0..k] in place; returns the index of the stem's last character. */
int nidx_stem(nidx_stemmer *stemmer, char *b, int k);
bool nidx_stem_is_consonant(const nidx_stemmer *stemmer, int i);

/* Copies the stream to standard output with every run of letters replaced
 * by the stem of its lower-cased form. Not thread-safe. */
void nidx_stem_stream(nidx_stemmer *stemmer, FILE *input);

#ifdef __cplusplus
}
#endif

#endif
