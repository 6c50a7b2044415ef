#ifndef NOTEINDEX_NOTE_TEXT_H
#define NOTEINDEX_NOTE_TEXT_H

/* A note's text to a filled bloom filter: reading the file as UTF-8 whatever
 * its encoding, splitting it into words and tags, normalising each word and
 * growing the filter until its false-positive estimate is low enough.
 * Query words are normalised by the same rules. */

#include <stdbool.h>
#include <stddef.h>

#include "markup/core/d_string.h"
#include "noteindex/bloom.h"
#include "noteindex/stemmer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suffix that marks a tag entry. */
#define NIDX_TAG_SUFFIX "zztagz"

/* Seeds of every filter the index builds. */
#define NIDX_SEED1 42
#define NIDX_SEED2 1000

bloom_filter *bloom_from_text(const char *text, size_t len, bloom_config cfg);
bloom_filter *bloom_from_file(const char *path, const char *extra_text, bloom_config cfg);

/* The note file at path as UTF-8; NULL when it cannot be opened or is not a
 * regular file. */
DString *nidx_read_text_file(const char *path);
DString *nidx_utf16_to_utf8(const DString *utf16, bool big_endian);
const char *nidx_utf8_invalid_at(const char *text);

/* The normalised form of one token, newly allocated (free() it). */
char *nidx_normalize_token(const char *token, size_t len, nidx_stemmer *stemmer, bloom_config cfg);
void nidx_add_token(bloom_filter *filter, const char *token, size_t len, nidx_stemmer *stemmer,
                    bloom_config cfg);

/* Byte length of the text's first character when it is a CJK character
 * (Hangul conjoining jamo included), else 0. */
int nidx_cjk_char_length(const char *text);
/* The first len bytes of text followed by "zztagz", newly allocated. */
char *nidx_tag_string(const char *text, size_t len);

#ifdef __cplusplus
}
#endif

#endif
