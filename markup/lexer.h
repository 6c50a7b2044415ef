/* The inline lexer: cuts text into the delimiter tokens of the Corvelle
 * dialect (line ends, indentation, header marks, brackets, emphasis, quotes,
 * dashes, CriticMarkup, math and code delimiters, entities, escapes). Plain
 * text yields no token; the caller turns the gaps into text tokens. */
#ifndef JW_MARKUP_LEXER_H
#define JW_MARKUP_LEXER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Scanner state. Set `start` and `cursor` to the first byte to lex (the
 * markers may be left NULL); after a call that returned a type, `start` and
 * `cursor` enclose the token. The markers are the lexer's own. */
typedef struct cvl_scanner {
    const char *start;      /* first byte of the last token */
    const char *cursor;     /* where the next call goes on */
    const char *marker;     /* backtracking marker */
    const char *ctx_marker; /* end of the space run of the last four-space token */
} cvl_scanner;

/* The type of the next token (85-217) at or after the cursor, or 0 when the
 * cursor has reached `end`. A token that starts before `end` is returned
 * whole even when it runs past `end`; lookahead may pass `end` but never the
 * NUL that must terminate the text. NULL arguments give 0. */
int cvl_lex_next(cvl_scanner *s, const char *end);

#ifdef __cplusplus
}
#endif

#endif
