/* Text counts and text boundaries.
 *
 * vx_count_text counts characters (UTF-16 units), words, lines and
 * paragraphs of any UTF-8 text; every context keeps the four counts of its
 * whole text current through vx_recount and vx_update_counts, which the
 * replace pipeline and the undo history call on every change. The boundary
 * operations find lines, words and paragraphs around byte positions of
 * NUL-terminated text and trust their caller: positions must lie within it. */
#ifndef JW_EDITING_VX_COUNT_H
#define JW_EDITING_VX_COUNT_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Counts up to length bytes (-1: to the NUL), stopping at a NUL. All four
 * are set to 0 first. */
void vx_count_text(const char *text, uint64_t length, uint64_t *characters, uint64_t *words,
                   uint64_t *lines, uint64_t *paragraphs);
/* Counts the whole text with SMART_COUNT on, else sets the counts to -1. */
void vx_recount(Vexlo *ctx);
/* Corrects the counts for the coming replacement of the byte range by
 * new_text; must run before the text changes. */
void vx_update_counts(Vexlo *ctx, range replaced, const DString *new_text);

/* -1 for a NULL context and while the counts are -1. */
int64_t vx_char_count(const Vexlo *ctx);
int64_t vx_word_count(const Vexlo *ctx);
int64_t vx_line_count(const Vexlo *ctx);
int64_t vx_para_count(const Vexlo *ctx);

/* Just after the nearest LF or CR before position; 0 when there is none. */
uint64_t vx_line_start(const char *text, uint64_t position);
/* The first NUL, LF or CR at or after position. */
uint64_t vx_line_end(const char *text, uint64_t position);
/* "N." for the number the text starts with, plus one (malloc'ed; NULL when
 * memory runs out). */
char *vx_next_enumerator(const char *text);

/* The whole words the range touches. */
range vx_word_range(const char *text, uint64_t location, uint64_t length);
/* The whole lines of the range, with the line end of its last line. */
range vx_line_range(const char *text, uint64_t location, uint64_t length);
/* The next run of two line breaks at or after position. */
range vx_next_paragraph_break(const char *text, uint64_t position);
/* The next paragraph break followed by an unindented line. */
range vx_next_unindented_break(const char *text, uint64_t position);
/* Empty range at the start of the paragraph before position. */
range vx_paragraph_start(const char *text, uint64_t position);
/* The whole paragraphs of the range. */
range vx_paragraph_range(const char *text, uint64_t location, uint64_t length);
/* Empty ranges at the location to move to. */
range vx_previous_paragraph_location(const char *text, uint64_t location, uint64_t length);
range vx_next_paragraph_location(const char *text, uint64_t location, uint64_t length);

/* Every byte of pattern occurs in text in the same order (ignoring ASCII
 * case); true for an empty pattern. */
bool vx_is_subsequence(const char *pattern, const char *text);

/* Narrow a range of the context's text in place: leading spaces and tabs;
 * trailing spaces, tabs and line ends; both. */
void vx_trim_range_start(const Vexlo *ctx, range *r);
void vx_trim_range_end(const Vexlo *ctx, range *r);
void vx_trim_range(const Vexlo *ctx, range *r);

#ifdef __cplusplus
}
#endif

#endif
