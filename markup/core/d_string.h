/* DString: the growable, always NUL-terminated byte string shared by every
 * library of Jotwell.
 *
 * The buffer starts at 1024 bytes and doubles up to 100 MiB, then grows in
 * 100 MiB steps; it never shrinks. A growth that cannot be satisfied prints a
 * message and ends the process, so no operation returns with a half-grown
 * string. Every operation ignores a NULL string (and, where it takes one, a
 * NULL text) and then returns NULL or 0. */
#ifndef JW_MARKUP_CORE_D_STRING_H
#define JW_MARKUP_CORE_D_STRING_H

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define D_STRING_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define D_STRING_PRINTF(fmt, first)
#endif

typedef struct DString {
    char *text;      /* heap buffer; text[length] is always NUL */
    size_t capacity; /* bytes allocated for text, at least length + 1 */
    size_t length;   /* bytes in use, without the terminating NUL */
} DString;

/* A new string holding a copy of initial (NULL counts as ""); NULL when
 * memory runs out. */
DString *d_string_new(const char *initial);

/* Frees the record. With free_text the buffer goes too and NULL is returned;
 * otherwise the buffer is handed to the caller, who must free() it. */
char *d_string_free(DString *s, bool free_text);

void d_string_append(DString *s, const char *text);
/* A NUL byte is ignored. */
void d_string_append_char(DString *s, char c);
/* n == (size_t)-1 appends a NUL-terminated text; otherwise exactly n bytes,
 * embedded NULs included. */
void d_string_append_bytes(DString *s, const char *bytes, size_t n);
/* An empty result or a formatting error changes nothing. */
void d_string_append_format(DString *s, const char *format, ...) D_STRING_PRINTF(2, 3);

void d_string_prepend(DString *s, const char *text);

/* Insertions at a position beyond the length append. */
void d_string_insert(DString *s, size_t pos, const char *text);
void d_string_insert_char(DString *s, size_t pos, char c);
/* n == (size_t)-1 inserts a NUL-terminated text; otherwise opens an n-byte
 * gap and copies the bytes up to the first NUL, filling the rest with NULs. */
void d_string_insert_bytes(DString *s, size_t pos, const char *bytes, size_t n);
void d_string_insert_format(DString *s, size_t pos, const char *format, ...) D_STRING_PRINTF(3, 4);

/* len == (size_t)-1, or a span reaching the end, cuts the text at pos. */
void d_string_erase(DString *s, size_t pos, size_t len);

/* A new heap copy (caller frees) of len bytes from start, len == (size_t)-1
 * meaning up to the end; NULL with a message on standard error when the range
 * does not lie inside the text. */
char *d_string_substring_copy(DString *s, size_t start, size_t len);

/* Replaces every occurrence of pattern that begins inside [pos, pos + len)
 * (len == (size_t)-1: to the end), never rescanning a replacement. Returns the
 * change of length; an empty pattern changes nothing and returns 0. */
long d_string_replace_in_range(DString *s, size_t pos, size_t len, const char *pattern,
                               const char *replacement);

/* Formats into a new buffer stored in *out (caller frees) and returns the
 * number of characters written; a result below 1 is returned as it is,
 * allocating nothing and leaving *out untouched. */
int vformat_alloc(char **out, const char *format, va_list args) D_STRING_PRINTF(2, 0);

#ifdef __cplusplus
}
#endif

#endif
