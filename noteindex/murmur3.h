#ifndef NOTEINDEX_MURMUR3_H
#define NOTEINDEX_MURMUR3_H

/* MurmurHash3 (public domain algorithm by Austin Appleby): the x86 32-bit
 * variant that places filter entries, and the two 128-bit variants. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void murmur3_x86_32(const void *key, int32_t len, uint32_t seed, void *out);  /* 4 bytes out */
void murmur3_x86_128(const void *key, int32_t len, uint32_t seed, void *out); /* 16 bytes out */
void murmur3_x64_128(const void *key, int32_t len, uint32_t seed, void *out); /* 16 bytes out */

#ifdef __cplusplus
}
#endif

#endif
