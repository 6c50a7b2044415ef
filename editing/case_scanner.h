#ifndef JW_EDITING_CASE_SCANNER_H
#define JW_EDITING_CASE_SCANNER_H

/* Tokenizer of the title-case and sentence-case conversions: cuts UTF-8 text
   into words and punctuation and classes each token by how title case treats
   it (small words, words kept as written, sentence ends, quotes, paths). */

#ifdef __cplusplus
extern "C" {
#endif

/* Scanner state kept by the caller between calls; set token_start and cursor
   to the first byte of the text before the first call. The text must not
   change while a scan goes on. */
typedef struct vx_case_scanner {
    const char *token_start;    /* first byte of the token last returned */
    const char *cursor;         /* where the next call starts */
    const char *marker;         /* end of the longest match examined */
    const char *context_marker; /* end of the trailing context of the last token */
} vx_case_scanner;

enum {
    CASE_END = 0,             /* no token: end of the text */
    CASE_SMALL_WORD = 1,      /* a small word inside the title */
    CASE_CAPITALS = 2,        /* a word in capitals, AT&T or Q&A */
    CASE_KEEP = 3,            /* a word written as it stands */
    CASE_WORD = 4,            /* an ordinary word */
    CASE_SMALL_WORD_LAST = 5, /* a small word that ends the title */
    CASE_SENTENCE_END = 6,    /* ! . : ; ? before a blank */
    CASE_OPENING = 7,         /* a space, an opening quote or bracket, blanks */
    CASE_CLOSING = 8,         /* a closing quote or bracket and blanks */
    CASE_PUNCTUATION = 9,     /* any other punctuation byte */
    CASE_PATH = 10,           /* a path, address or dotted word */
    CASE_UNICODE_WORD = 11    /* a word that holds non-ASCII letters */
};

/* Passes over the bytes that begin no token and returns the class of the
   token found, with token_start and cursor around it. end is where the
   caller stops asking; the text must be NUL-terminated at or after end, and
   a token and its trailing context may be read beyond end. */
int vx_scan_case_word(vx_case_scanner *state, const char *end);

#ifdef __cplusplus
}
#endif

#endif
