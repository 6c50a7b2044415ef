/* Emphasis and strong: the two commands toggle "*" (or "_") and "**" (or
 * "__") on every selection.
 *
 * The range is trimmed and widened over markers already there, so that the
 * command applied to emphasised text removes the emphasis. Markers go in per
 * block, never across block boundaries and never around list, quote or
 * heading markers; markers of the same kind inside the range are removed so
 * that they do not nest. The structure comes from a whole-document parse with
 * the context's dialect settings. Each selection is one vx_replace, so one
 * undo step. */
#ifndef JW_EDITING_VX_EMPHASIS_H
#define JW_EDITING_VX_EMPHASIS_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_context.h"
#include "markup/core/stack.h"
#include "markup/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Toggle emphasis (strong) on every selection, last to first. Without
 * SMART_MULTI_SELECTION only the last ranges are cleared. */
void vx_add_emphasis(Vexlo *ctx);
void vx_add_strong(Vexlo *ctx);

/* The command on one range, for token type 115 (emphasis) or 125 (strong);
 * other types do nothing. Leaves the command's selection as the context's
 * last selection. */
void vx_toggle_markers_at(Vexlo *ctx, uint16_t token_type, uint64_t location, uint64_t length);

/* The new text (malloc'ed, the caller frees it) for the range of the
 * engine's source, which comes back as the final range to replace; the
 * selection to leave comes back in out_selection_*. NULL for a NULL engine or
 * a missing out pointer. */
char *vx_toggle_markers(cvl_engine *engine, uint64_t *location, uint64_t *length,
                        uint64_t *out_selection_location, uint64_t *out_selection_length,
                        const char *opening_marker, const char *closing_marker, bool strong,
                        bool emphasis);

/* Drops blanks and line ends at both ends of the range, then widens it over
 * the "_" and "*" bytes on either side; the lead and trail counts are the
 * marker bytes at its start and end. */
void vx_trim_to_markers(const DString *string, uint64_t *location, uint64_t *length,
                        uint64_t *out_lead, uint64_t *out_trail);

/* Segments: tokens made for the command, with the type of their block, the
 * block as their child (not owned) and as range the part of the block's
 * content inside the command's range. */
void vx_collect_text_segments(token *chain, stack *segments, const char *text, uint64_t location,
                              uint64_t length);
/* Parses the engine's source whole (the engine keeps the tree until it is
 * cleared) and returns a new stack of the segments of the range. */
stack *vx_text_segments_for_range(cvl_engine *engine, uint64_t location, uint64_t length);
/* Frees every segment (not the blocks they point at) and the stack. */
void vx_text_segments_free(stack *segments);

/* Removes from string, whose first byte stands for location, the markers of
 * the tokens of token_type (115 or 125) in the chain that lie inside the
 * range (location, length); *shift is the running offset of the removals. */
void vx_strip_nested_markers(DString *string, token *chain, uint16_t token_type, int64_t *shift,
                             uint64_t location, uint64_t length);
/* The same over the children of block, starting from a shift of 0. */
void vx_strip_strong_markers(DString *string, token *block, uint64_t location, uint64_t length);
void vx_strip_emphasis_markers(DString *string, token *block, uint64_t location, uint64_t length);

/* The overlap of two ranges; (-1, 0) when they do not overlap. */
void vx_range_intersection(uint64_t location_a, uint64_t length_a, uint64_t location_b,
                           uint64_t length_b, uint64_t *out_location, uint64_t *out_length);

#ifdef __cplusplus
}
#endif

#endif
