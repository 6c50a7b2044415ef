/* References and the definitions they stand for: a bracket becomes a link
 * (inline, explicit or implicit reference), and a footnote, citation,
 * glossary or abbreviation reference becomes a number that counts the notes
 * of its kind in order of first use. A note reference without a definition
 * can become an inline note. Also the small table and header services of
 * the writers: the caption test, the column alignment letters and the
 * header level.
 *
 * Resolution changes the tree: markers that served a link or a note become
 * consumed (210) and are not written again, so a tree is written once. */
#ifndef JW_MARKUP_DEFINITIONS_H
#define JW_MARKUP_DEFINITIONS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "markup/link.h"
#include "markup/note.h"
#include "markup/token.h"
#include "markup/writer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Tokens whose markers served a definition or a reference. */
#define TOKEN_CONSUMED TOKEN_BLOCK_EMPTY_LINE
/* A definition block after it has been turned into a record. */
#define TOKEN_PROCESSED_DEFINITION TOKEN_BLOCK_BLANK_LINES

/* Links. */

/* The destination at source + pos: at most max bytes of the destination
 * scanner's match, enclosing "<" ">" dropped, cleaned without lowering.
 * *end (when given) receives the offset after the bytes taken. With
 * validate, only a whole URL is accepted. NULL when there is none. */
char *cvl_link_destination(const char *source, size_t pos, size_t max, size_t *end, bool validate);
/* Whether the URL scanner accepts the whole text. */
bool cvl_text_is_url(const char *text);
/* The destination, title (without quotes) and attribute text inside a
 * parenthesis pair; outputs stay untouched for missing parts. The caller
 * frees what it receives. */
void cvl_inline_link_parts(token *pair, const char *source, char **url, char **title,
                           char **attributes);
/* An inline link (kind 1, no label) from a parenthesis pair; NULL when
 * memory runs out, or when it has attributes under EXT_COMPATIBILITY. The
 * caller destroys it after writing it. */
cvl_link *cvl_inline_link_create(cvl_writer_state *state, token *pair, const char *source);
/* The link table entry for the key's cleaned lowered text, else for its
 * label form; NULL when neither is defined. */
cvl_link *cvl_link_lookup(cvl_writer_state *state, const char *key);
/* The same, trying the key unchanged first. */
cvl_link *cvl_link_lookup_exact(cvl_writer_state *state, const char *key);
/* The link a bracket stands for: an inline link from a following
 * parenthesis pair (*is_inline true; the caller destroys it), or a
 * definition named by a following bracket or by the bracket itself. *link is
 * NULL when there is none, and then the markers stay as they were. *consumed
 * receives the number of following siblings that served the link (copy it
 * into the state's skip_count); it is left alone when nothing is found. */
void cvl_resolve_link(const char *source, cvl_writer_state *state, token *bracket, cvl_link **link,
                      uint16_t *consumed, bool *is_inline);

/* Notes. */

/* The number of the defined note under the key (looked up by its cleaned
 * text, lowered for footnotes and citations, then by its label form),
 * marking its first use; -1 when not defined. */
long cvl_footnote_number(cvl_writer_state *state, const char *key);
long cvl_citation_number(cvl_writer_state *state, const char *key);
long cvl_glossary_number(cvl_writer_state *state, const char *key);
long cvl_abbreviation_number(cvl_writer_state *state, const char *key);
/* A note's first use: it joins the used list and is numbered by its place. */
void cvl_footnote_mark_used(cvl_writer_state *state, cvl_note *note);
void cvl_citation_mark_used(cvl_writer_state *state, cvl_note *note);
void cvl_glossary_mark_used(cvl_writer_state *state, cvl_note *note);
void cvl_abbreviation_mark_used(cvl_writer_state *state, cvl_note *note);

/* The number of the note a reference (a bracket pair whose first child is its
 * opening marker, or a term tagged by automatic linking) stands for, making
 * an inline note from the reference when no definition has its key; -1 when
 * there is none. Inline notes are never entered in the tables: each
 * undefined reference makes its own. */
long cvl_footnote_reference_number(const char *source, cvl_writer_state *state, token *reference);
long cvl_citation_reference_number(const char *source, cvl_writer_state *state, token *reference);
long cvl_glossary_reference_number(const char *source, cvl_writer_state *state, token *reference);
long cvl_abbreviation_reference_number(const char *source, cvl_writer_state *state,
                                       token *reference);
/* The same into a short, which stops at SHRT_MAX; nothing is resolved
 * without a place for the number. */
void cvl_resolve_footnote(const char *source, cvl_writer_state *state, token *reference,
                          short *number);
void cvl_resolve_citation(const char *source, cvl_writer_state *state, token *reference,
                          short *number);
void cvl_resolve_glossary(const char *source, cvl_writer_state *state, token *reference,
                          short *number);
void cvl_resolve_abbreviation(const char *source, cvl_writer_state *state, token *reference,
                              short *number);
/* Frees the index with which the resolutions above read long references. */
void cvl_reference_keys_destroy(struct cvl_reference_keys *keys);

/* Tables and headers. */

/* Whether the paragraph after the table is its caption: it holds a bracket,
 * and at most a label bracket after it, directly or after blanks or a line
 * break. */
bool cvl_table_caption(const char *source, token *table);
/* The caption's label token: its second bracket when that directly follows
 * the first, else the first. NULL when the table has no caption. */
token *cvl_table_caption_label(const char *source, token *table);
/* Retypes the table's separator row to consumed and fills the state's
 * alignment letters (l, c, r, n, and L, C, R, N for the "+" forms) and
 * column count from its cells, one letter for every column. */
void cvl_table_alignment(const char *source, token *table, cvl_writer_state *state);
/* 1-6 for ATX headers, 1 and 2 for setext headers, 0 for anything else. */
int cvl_header_level(token *header);

/* A key (the inner text of a pair) with a value (the cleaned text of a
 * second token). */
typedef struct cvl_keyed_text {
    char *key;
    size_t key_len;
    char *value;
    size_t value_len;
} cvl_keyed_text;

/* NULL when a token is missing or memory runs out. */
cvl_keyed_text *cvl_keyed_text_create(const char *source, token *key_pair, token *value);
void cvl_keyed_text_destroy(cvl_keyed_text *text);

#ifdef __cplusplus
}
#endif

#endif
