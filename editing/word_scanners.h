#ifndef JW_EDITING_WORD_SCANNERS_H
#define JW_EDITING_WORD_SCANNERS_H

/* Recognisers of words in UTF-8 text, used to harvest completion words. Each
   takes a pointer into NUL-terminated text and returns the byte length of the
   longest run of its class that starts there (0 for none). A run stops at the
   first character outside the class, at the NUL and at any byte sequence that
   is not well-formed UTF-8. Letters are those of Unicode 7.0. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A run of letters. */
size_t vx_scan_word_unicode(const char *text);

/* A run of letters, apostrophes (') and hyphen-minus signs (-). */
size_t vx_scan_word(const char *text);

/* A run of characters from the CJK blocks, assigned or not. */
size_t vx_scan_cjk(const char *text);

#ifdef __cplusplus
}
#endif

#endif
