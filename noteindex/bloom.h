#ifndef NOTEINDEX_BLOOM_H
#define NOTEINDEX_BLOOM_H

/* One bloom filter per note: adding and testing words, the false-positive
 * estimate, similarity measures and the little-endian blob that stores a
 * filter in the index. Length arguments of (size_t)-1 mean "up to the NUL". */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Settings of one note index, passed by value to every call that builds a
 * filter or evaluates a query. */
typedef struct bloom_config {
    uint64_t m;   /* bits of a new filter */
    uint64_t k;   /* positions per entry */
    double error; /* highest accepted false-positive estimate; 0 = never grow */
    bool stem;    /* Porter-stem indexed words */
    bool stop;    /* drop English stop words */
    bool partial; /* also index every prefix of a word */
    bool tags;    /* "#word" is a tag */
} bloom_config;

typedef struct bloom_filter {
    uint64_t m;
    uint64_t k;
    bool count_bits; /* keep bits_set up to date while adding */
    uint64_t bits_set;
    int32_t seed1;
    int32_t seed2;
    unsigned char *bits; /* (m + 7) / 8 bytes, bit p = bit p%8 of byte p/8 */
} bloom_filter;

/* Size of the blob header that precedes the bit array. */
#define BLOOM_BLOB_HEADER_SIZE 40

size_t bloom_byte_count(const bloom_filter *filter);
bloom_filter *bloom_new(uint64_t m, uint64_t k, bool count_bits, int32_t seed1, int32_t seed2);
void bloom_free(bloom_filter *filter);
void bloom_add(bloom_filter *filter, const void *bytes, size_t len);
bool bloom_check(const bloom_filter *filter, const void *bytes, size_t len);
float bloom_false_positive_rate(const bloom_filter *filter);
float bloom_fill_ratio(const bloom_filter *filter);
void bloom_print(const bloom_filter *filter, bool list_bits);
void bloom_random_string(char *buffer, int len);
void bloom_add_random_strings(bloom_filter *filter, uint64_t n);

int bloom_common_bits(const bloom_filter *a, const bloom_filter *b);
double bloom_dice(const bloom_filter *a, const bloom_filter *b);
double bloom_overlap_score(const bloom_filter *a, const bloom_filter *b);

DString *bloom_serialize(const bloom_filter *filter);
bloom_filter *bloom_deserialize(const void *bytes, size_t length);
void bloom_write_file(const bloom_filter *filter, const char *path);
bloom_filter *bloom_read_file(const char *path);

unsigned char *nidx_bits_and(const unsigned char *a, uint64_t a_bits, const unsigned char *b,
                             uint64_t b_bits);
unsigned char *nidx_bits_or(const unsigned char *a, uint64_t a_bits, const unsigned char *b,
                            uint64_t b_bits);
unsigned char *nidx_bits_xor(const unsigned char *a, uint64_t a_bits, const unsigned char *b,
                             uint64_t b_bits);
int nidx_popcount64(uint64_t word);
int nidx_popcount_bytes(const unsigned char *bytes, uint64_t n);

#ifdef __cplusplus
}
#endif

#endif
