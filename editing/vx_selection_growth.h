/* Selection growth and line moves: the selection and line commands of the
 * editor.
 *
 * Grow or shrink every selection by one unit (word, sentence, line,
 * paragraph, whole text), move every caret to the previous or next
 * paragraph, indent or outdent the selected lines, and swap them with the
 * line above or below. Every command works on the whole selection list and
 * only with SMART_MULTI_SELECTION; without it a command only sets the last
 * selection and both last edit ranges to (-1,-1). The line commands change
 * the text through vx_replace, one undo step per selection; selections whose
 * lines overlap (for moves: also neighbour) share one step, so that each
 * line is edited once. */
#ifndef JW_EDITING_VX_SELECTION_GROWTH_H
#define JW_EDITING_VX_SELECTION_GROWTH_H

#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every selection grows (shrinks) one step; the last selection becomes the
 * first one. */
void vx_increase_selection(Vexlo *ctx);
void vx_decrease_selection(Vexlo *ctx);
/* Every selection becomes the caret at the previous (next) paragraph. */
void vx_select_previous_paragraph(Vexlo *ctx);
void vx_select_next_paragraph(Vexlo *ctx);
/* Outdent, indent, move up or move down the lines of every selection; each
 * selection follows its text. */
void vx_shift_left(Vexlo *ctx);
void vx_shift_right(Vexlo *ctx);
void vx_shift_up(Vexlo *ctx);
void vx_shift_down(Vexlo *ctx);

/* Selection index grown (shrunk) by one unit; its anchor, where growth
 * started, is brought up to date on the way. */
range vx_selection_grow_step(Vexlo *ctx, uint64_t index);
range vx_selection_shrink_step(Vexlo *ctx, uint64_t index);

/* The sentence around the range, within the innermost block holding it;
 * (-1,-1) when no block holds it. The host's cached highlight chain is left
 * as it was. */
range vx_sentence_range(Vexlo *ctx, uint64_t location, uint64_t length);
/* The innermost token of the chain holding the range (text tokens aside);
 * for an ATX header, its text without the "#" marks. (-1,-1) when none. */
range vx_block_text_range(token *chain, uint64_t location, uint64_t length, const char *text);
/* 1 when the bytes at p end a sentence: "!", ";", "?", a "." before a blank,
 * a line end or punctuation, or an inverted "!" or "?" (C2 A1, C2 BF). */
int vx_is_sentence_end(const char *p);

/* One range's line edit; the new selection is left as the last selection. */
void vx_shift_left_range(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_shift_right_range(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_shift_up_range(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_shift_down_range(Vexlo *ctx, uint64_t location, uint64_t length);

/* Line texts, each malloc'ed (the caller frees it). Indent: a tab at the
 * start and after every line feed that is neither the first nor the last
 * byte. Outdent: at those places one tab, or else up to four spaces, go. */
char *vx_indent_lines(const char *text, uint64_t offset, uint64_t length);
char *vx_indent_text(const char *text);
char *vx_outdent_lines(const char *text, uint64_t offset, uint64_t length);
char *vx_outdent_text(const char *text);
/* The lines of the range swapped with the line before (after) them: the new
 * text, and in out_location and out_length the range of text it replaces. */
char *vx_lines_moved_up(const char *text, uint64_t location, uint64_t length,
                        uint64_t *out_location, uint64_t *out_length);
char *vx_text_moved_up(const char *text, uint64_t *out_location, uint64_t *out_length);
char *vx_lines_moved_down(const char *text, uint64_t location, uint64_t length,
                          uint64_t *out_location, uint64_t *out_length);
char *vx_text_moved_down(const char *text, uint64_t *out_location, uint64_t *out_length);

#ifdef __cplusplus
}
#endif

#endif
