/* The replace pipeline: the one entry through which the text of a context
 * changes.
 *
 * In one pass vx_replace lets change tracking refuse the edit, lets the
 * typing handlers rewrite it, rewrites it as a tracked change, keeps the
 * display copy, the undo history and the counts in step, applies it, rebuilds
 * the CriticMarkup tree and leaves the selection the host should show (the
 * steps provided by other modules are the context's pipeline, vx_context.h).
 * Refusals are silent: the result is (-1,-1). */
#ifndef JW_EDITING_VX_REPLACE_H
#define JW_EDITING_VX_REPLACE_H

#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the byte range (length -1: to the end) by text_length bytes of
 * text (-1: up to its NUL). Returns the new selection, (-1,-1) when nothing
 * was done. A length running past the end of the text is cut there. */
range vx_replace(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                 uint64_t text_length);

range vx_prepend_text(Vexlo *ctx, const char *text, uint64_t text_length);
range vx_append_text(Vexlo *ctx, const char *text, uint64_t text_length);
range vx_insert_text(Vexlo *ctx, uint64_t location, const char *text, uint64_t text_length);
range vx_delete_range(Vexlo *ctx, uint64_t location, uint64_t length);

/* The same text into every selection, back to front so that the earlier
 * selections' offsets stay valid; returns the merged last edit after. A
 * selection that a later one's edit reached is cut to end where that edit
 * began. With an empty selection list the text replaces the last selection. */
range vx_replace_selections(Vexlo *ctx, const char *text, uint64_t text_length);
/* Delete every selection, or for an empty one the character before it
 * (backward) or at it (forward), back to front, always whole characters. A
 * selection that a later one's deletion reached is cut to end where that
 * edit began (a range cut to nothing deletes nothing). An empty selection at
 * the start (backward) or the end (forward) ends the walk. */
void vx_delete_backward(Vexlo *ctx);
void vx_delete_forward(Vexlo *ctx);

#ifdef __cplusplus
}
#endif

#endif
