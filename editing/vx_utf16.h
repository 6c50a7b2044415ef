/* Conversions between UTF-8 byte offsets (inside the library) and UTF-16
 * offsets (the host's). Everything works from one table of the UTF-16 units
 * each byte contributes, so no code point is ever decoded: ASCII and lead
 * bytes of 2- and 3-byte characters count 1, lead bytes of 4-byte characters
 * count 2 (a surrogate pair), continuation bytes and 0xF8-0xFF count 0.
 *
 * These are the uncached forms; the editing context keeps a cache in front
 * of them (vx_text.h). None allocates. */
#ifndef JW_EDITING_VX_UTF16_H
#define JW_EDITING_VX_UTF16_H

#include <stdint.h>

#include "editing/vx_range.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char vx_utf16_units[256];

/* UTF-16 length of count bytes. */
uint64_t vx_utf16_length(const char *bytes, uint64_t count);

/* Byte offset of the character in which the UTF-16 offset falls (the lead
 * byte of a 4-byte character for its second unit); the byte length when the
 * offset is at or past the text's UTF-16 length. */
uint64_t vx_utf16_to_byte_offset(const char *text, uint64_t utf16_offset);

/* UTF-16 range of a byte range (byte_length -1: to the NUL). A location of
 * -1 gives (-1,-1). No bounds are checked: callers clamp first. Nothing
 * happens for a NULL text or out. */
void vx_byte_range_to_utf16(const char *text, range *out, uint64_t byte_location,
                            uint64_t byte_length);

/* Byte range of a UTF-16 range (utf16_length -1: to the end). A length that
 * ends inside a surrogate pair leaves that character out whole. Nothing
 * happens for a NULL text or out. */
void vx_utf16_range_to_bytes(const char *text, uint64_t utf16_location, uint64_t utf16_length,
                             range *out);

#ifdef __cplusplus
}
#endif

#endif
