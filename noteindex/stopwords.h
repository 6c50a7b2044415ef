#ifndef NOTEINDEX_STOPWORDS_H
#define NOTEINDEX_STOPWORDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Length of the longest English stop word that is a prefix of the token
 * (exact bytes, lower case); 0 when none. A token is a stop word only when
 * this equals its whole length. */
size_t nidx_stopword_length(const char *token);

#ifdef __cplusplus
}
#endif

#endif
