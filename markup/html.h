/* The HTML writer: escaped character output, the token writer with its
 * block, inline and link rules, the document frame and the note lists.
 * Every routine appends to out and never fails. The writer changes the tree
 * as it writes (markers retyped consumed, output ranges recorded in
 * emit_start and emit_len), so a tree is written once. */
#ifndef JW_MARKUP_HTML_H
#define JW_MARKUP_HTML_H

#include <stdbool.h>
#include <stdint.h>

#include "markup/core/d_string.h"
#include "markup/link.h"
#include "markup/token.h"
#include "markup/writer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Titles of the note links by phrase (0 back-reference, 1 footnote,
 * 2 citation, 3 glossary) and language code 0-6. */
extern const char *const cvl_html_phrases[4][7];

/* Character output. ch is the byte as a signed char widened to int. */
void cvl_html_print_char(DString *out, int ch, bool obfuscate, bool line_breaks);
void cvl_html_print_text(DString *out, const char *text, bool obfuscate, bool line_breaks);
/* The typographic entity of a resolved token type (151, 155-157, 160-163)
 * in the state's quotes language; nothing for other types. */
void cvl_html_print_smart(DString *out, uint16_t type, cvl_writer_state *state);

/* Token writer. */
void cvl_html_export_chain(DString *out, const char *source, token *first, cvl_writer_state *state);
void cvl_html_export_token(DString *out, const char *source, token *t, cvl_writer_state *state);
void cvl_html_export_code_token(DString *out, const char *source, token *t,
                                cvl_writer_state *state);
void cvl_html_export_code_chain(DString *out, const char *source, token *first,
                                cvl_writer_state *state);
void cvl_html_export_math_token(DString *out, const char *source, token *t,
                                cvl_writer_state *state);
void cvl_html_export_math_chain(DString *out, const char *source, token *first,
                                cvl_writer_state *state);

/* Table of contents over the state's headers with levels min..max. */
void cvl_html_toc_list(DString *out, const char *source, cvl_writer_state *state, size_t *index,
                       short list_level, short min_level, short max_level);
void cvl_html_toc(DString *out, const char *source, cvl_writer_state *state, short min_level,
                  short max_level);

/* Links and images; bracket may be NULL (no link text). */
void cvl_html_export_link(DString *out, const char *source, token *bracket, cvl_link *link,
                          cvl_writer_state *state);
void cvl_html_export_image(DString *out, const char *source, token *bracket, cvl_link *link,
                           cvl_writer_state *state, bool alone);

/* Document frame and note lists. */
void cvl_html_document_start(DString *out, const char *source, cvl_writer_state *state);
void cvl_html_document_end(DString *out, const char *source, cvl_writer_state *state);
void cvl_html_footnotes(DString *out, const char *source, cvl_writer_state *state);
void cvl_html_glossary(DString *out, const char *source, cvl_writer_state *state);
void cvl_html_citations(DString *out, const char *source, cvl_writer_state *state);
/* The footnotes, glossary and citations lists, in that order; each holds
 * every note of its kind that was used, also those first used in a list
 * written after it. */
void cvl_html_note_lists(DString *out, const char *source, cvl_writer_state *state);

#ifdef __cplusplus
}
#endif

#endif
