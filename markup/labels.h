/* The two normal forms of source text that serve as identifiers and lookup
 * keys throughout the writers, and small helpers around them.
 *
 * A label keeps ASCII letters and digits (lowered), "-", ".", ":" and "_",
 * and every multibyte UTF-8 character whole; everything else is dropped.
 * A cleaned text collapses whitespace runs to one space, turns an escaped
 * line end into a line feed, may lower ASCII letters, and is trimmed at the
 * end. Results are new NUL-terminated strings that the caller frees. */
#ifndef JW_MARKUP_LABELS_H
#define JW_MARKUP_LABELS_H

#include <stdbool.h>
#include <stddef.h>

#include "markup/core/d_string.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Label of the text; "" for NULL or empty text. NULL when memory runs out. */
char *cvl_label_from_text(const char *text);
/* Label of the token's whole source range. */
char *cvl_label_from_token(const char *source, token *t);

/* The header's manual label: a trailing bracket pair (220), skipping marks,
 * line ends and one-space text behind it. An odd run of trailing brackets
 * ends in a label, and its last bracket is retyped to 220; an even run is a
 * reference link and gives NULL. */
token *cvl_header_manual_label(token *header, const char *source);
/* The same token, its type left as it is: a bracket found this way is still
 * written as a bracket. */
token *cvl_header_find_manual_label(token *header, const char *source);

/* Cleaned text; NULL for NULL text. */
char *cvl_text_clean(const char *text, bool lowercase);
/* Cleaned text of len bytes at start, its NUL bytes left out. */
char *cvl_range_clean(const char *source, size_t start, size_t len, bool lowercase);
char *cvl_token_text_clean(const char *source, token *t, bool lowercase);
/* The same of a range of tree's text, where a byte that no leaf of tree
 * covers (a quote marker that the lines lost) reads as a space. */
char *cvl_covered_range_clean(const char *source, const token *tree, size_t start, size_t len,
                              bool lowercase);

/* The text between the markers of a pair token whose first child is the
 * opening marker. The closing marker's length is skipped at the start, so a
 * two-byte opener such as "[^" keeps its second character ("^note"). NULL
 * when source or pair is missing or the pair has no children. */
char *cvl_pair_inner_text(const char *source, token *pair);
char *cvl_pair_inner_text_clean(const char *source, token *pair, bool lowercase);

/* Appends the token's raw source: emphasis and strong spans write their
 * children, their markers and consumed tokens (210) write nothing. */
void cvl_token_write_source(DString *out, const char *source, token *t);
/* The same for the token and each following sibling. */
void cvl_chain_write_source(DString *out, const char *source, token *first);

/* The word after the token (past spaces and tabs, up to whitespace or the
 * end); NULL when there is none. */
char *cvl_word_after_token(token *t, const char *source);

/* Removes trailing spaces and tabs in place; line ends remain. */
void cvl_trim_trailing_whitespace(DString *s);

#ifdef __cplusplus
}
#endif

#endif
