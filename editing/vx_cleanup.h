/* Clean-up commands: tidy the source of the blocks under a range (renumber
 * and unify lists, switch a list between bullets and numbers, normalise the
 * space after list markers, reflow paragraphs, align metadata and tables,
 * turn typographic characters and numeric entities back into ASCII).
 *
 * Every command works on a private copy of the whole text parsed by a dialect
 * engine and writes the changed stretch back with one vx_replace, so it is one
 * undoable edit; the last selection stays over the same text. Without
 * SMART_MULTI_SELECTION a command only clears the last ranges. */
#ifndef JW_EDITING_VX_CLEANUP_H
#define JW_EDITING_VX_CLEANUP_H

#include <stdint.h>

#include "editing/vx_context.h"
#include "markup/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum vx_cleanup_kind {
    VX_CLEAN_LISTS = 1,
    VX_CLEAN_PARAGRAPHS = 2,
    VX_CLEAN_SMART_TYPOGRAPHY = 3,
    VX_CLEAN_METADATA = 4,
    VX_CLEAN_TABLES = 5,
    VX_CLEAN_ALL = 6,
    VX_CLEAN_TOGGLE_LIST_TYPE = 7,
    VX_CLEAN_LIST_SPACES = 8,
    VX_CLEAN_LIST_TABS = 9,
    VX_CLEAN_HTML_ENTITIES = 10
};

void vx_cleanup_lists(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_paragraphs(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_smart_typography(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_metadata(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_tables(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_full(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_toggle_list_type(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_list_indent_to_spaces(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_list_indent_to_tabs(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_cleanup_html_entities(Vexlo *ctx, uint64_t location, uint64_t length);

/* The command shell: clamp, widen to whole lines, run the kind on a copy and
 * write the changed stretch back. */
void vx_cleanup_command(Vexlo *ctx, uint64_t location, uint64_t length, int kind);

/* Runs one kind on copy. range: the line range in, the stretch of the text to
 * replace out; result: the stretch of the copy that replaces it, (-1,-1) when
 * nothing was done; selection: kept over the same text. */
void vx_cleanup_apply(Vexlo *ctx, DString *copy, range *range_in_out, range *result,
                      range *selection, int kind);

/* Block workers over the engine's source. Out block start is -1 when no
 * block was found; selection may be NULL where taken. */
void vx_clean_lists(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                    uint64_t *old_length, uint64_t *new_length, range *selection);
void vx_clean_paragraphs(cvl_engine *engine, uint64_t location, uint64_t length,
                         int64_t *block_start, uint64_t *old_length, uint64_t *new_length);
void vx_clean_metadata(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                       uint64_t *old_length, uint64_t *new_length);
void vx_clean_tables(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                     uint64_t *old_length, uint64_t *new_length);
void vx_clean_all(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                  uint64_t *old_length, uint64_t *new_length, range *selection);
void vx_clean_toggle_list_type(cvl_engine *engine, uint64_t location, uint64_t length,
                               int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                               range *selection, char bullet);
void vx_clean_marker_spacing(cvl_engine *engine, uint64_t location, uint64_t length,
                             int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                             range *selection, const char *spacing);

/* Range workers: replace inside [location, location + length) of the source. */
void vx_clean_smart_typography(cvl_engine *engine, uint64_t location, uint64_t length,
                               uint64_t *new_length);
void vx_clean_html_entities(cvl_engine *engine, uint64_t location, uint64_t length,
                            uint64_t *new_length);

/* Parses the whole source and finds the top-level blocks overlapping the
 * range. The caller frees *root with token_chain_destroy. Block start -1 and
 * length 0 when none. */
void vx_clean_block_range(cvl_engine *engine, uint64_t location, uint64_t length, token **root,
                          token **first, token **last, int64_t *block_start,
                          uint64_t *block_length);

/* List pieces. Mode: 0, 70 (bulleted) or 72 (enumerated). shift: the copy's
 * offset against the parse positions, updated. */
void vx_renumber_list_markers(cvl_engine *engine, token *chain, int mode, int64_t *shift,
                              range *selection);
token *vx_innermost_list(token *block, uint64_t location, uint64_t length);
token *vx_first_list_marker(token *t);
void vx_swap_list_markers(token *list, DString *copy, char bullet, int64_t *shift,
                          range *selection);
void vx_set_marker_spacing(token *list, DString *copy, const char *spacing, int64_t *shift,
                           range *selection);

/* Reflow and alignment. The chain walkers write back into the source and
 * update shift; the text forms work on a string in place. */
void vx_reflow_paragraphs(cvl_engine *engine, token *chain, int64_t *shift);
void vx_reflow_text(DString *text);
void vx_align_metadata(cvl_engine *engine, token *block, int64_t *length_change);
void vx_align_tables(cvl_engine *engine, token *chain, int64_t *shift);
void vx_align_table_text(DString *text);

/* Kind 1 over the whole string, with the context's dialect settings. */
void vx_renumber_lists_in_string(const Vexlo *ctx, DString *text);

/* "-" with SMART_CVL_MINUS_BULLET, else "+" with SMART_CVL_PLUS_BULLET, else "*". */
char vx_list_bullet_char(uint64_t options);

#ifdef __cplusplus
}
#endif

#endif
