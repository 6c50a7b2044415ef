/* Byte classes for the scanners, writers and editing code: one 256-entry
 * table of class bits, ASCII only (every byte of 0x80-0xFF has no class, so
 * a UTF-8 sequence is neither letter, punctuation nor whitespace). */
#ifndef JW_MARKUP_CORE_CHAR_CLASS_H
#define JW_MARKUP_CORE_CHAR_CLASS_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CHAR_CLASS_WHITESPACE = 0x01,  /* space, tab */
    CHAR_CLASS_PUNCTUATION = 0x02, /* printable ASCII neither letter, digit nor space */
    CHAR_CLASS_ALPHA = 0x04,       /* A-Z, a-z */
    CHAR_CLASS_DIGIT = 0x08,       /* 0-9 */
    CHAR_CLASS_LINE_ENDING = 0x10, /* NUL, LF, CR */
    CHAR_CLASS_INTRAWORD = 0x20,   /* ' and - */
    CHAR_CLASS_UPPER = 0x40,       /* A-Z */
    CHAR_CLASS_LOWER = 0x80        /* a-z */
};

extern const unsigned char char_class_table[256];

/* Each predicate returns the byte's table entry masked with its classes:
 * nonzero means true. */
static inline int char_is_whitespace(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_WHITESPACE;
}
static inline int char_is_punctuation(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_PUNCTUATION;
}
static inline int char_is_alpha(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_ALPHA;
}
static inline int char_is_digit(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_DIGIT;
}
static inline int char_is_alphanumeric(unsigned char c)
{
    return char_class_table[c] & (CHAR_CLASS_ALPHA | CHAR_CLASS_DIGIT);
}
static inline int char_is_line_ending(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_LINE_ENDING;
}
static inline int char_is_whitespace_or_line_ending(unsigned char c)
{
    return char_class_table[c] & (CHAR_CLASS_WHITESPACE | CHAR_CLASS_LINE_ENDING);
}
static inline int char_is_whitespace_or_punctuation(unsigned char c)
{
    return char_class_table[c] & (CHAR_CLASS_WHITESPACE | CHAR_CLASS_PUNCTUATION);
}
static inline int char_is_whitespace_line_ending_or_punctuation(unsigned char c)
{
    return char_class_table[c] &
           (CHAR_CLASS_WHITESPACE | CHAR_CLASS_LINE_ENDING | CHAR_CLASS_PUNCTUATION);
}
static inline int char_is_alpha_or_intraword(unsigned char c)
{
    return char_class_table[c] & (CHAR_CLASS_ALPHA | CHAR_CLASS_INTRAWORD);
}
static inline int char_is_upper(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_UPPER;
}
static inline int char_is_lower(unsigned char c)
{
    return char_class_table[c] & CHAR_CLASS_LOWER;
}

/* True when p is at either byte of a CR LF pair. Reads p[-1] at a LF and p[1]
 * at a CR: the caller guarantees that byte exists. */
static inline bool char_is_crlf_at(const char *p)
{
    return (*p == '\n' && p[-1] == '\r') || (*p == '\r' && p[1] == '\n');
}

#ifdef __cplusplus
}
#endif

#endif
