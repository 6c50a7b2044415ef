/* Review of tracked changes and export of a range of the text.
 *
 * Accept or reject the CriticMarkup change under a range (the markup
 * engine resolves it; the text changes by one undoable vx_replace), step to
 * the next or previous change, and convert a range of the source on its own
 * to HTML or LaTeX with the context's dialect settings.
 *
 * All of them need SMART_MULTI_SELECTION: without it they clear the last
 * selection and both last-edit ranges to (-1,-1) and do nothing else. */
#ifndef JW_EDITING_VX_CRITIC_REVIEW_H
#define JW_EDITING_VX_CRITIC_REVIEW_H

#include <stdint.h>

#include "editing/vx_context.h"
#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Accept (reject) the innermost change holding the range, or every change
 * of the run the range overlaps. With no change there the last ranges are
 * cleared and the text stays as it is. */
void vx_critic_accept(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_critic_reject(Vexlo *ctx, uint64_t location, uint64_t length);

/* Selects the next change after the range, or the previous one before the
 * location, wrapping around the text; returns it, (-1,-1) for none. */
range vx_critic_select_next(Vexlo *ctx, uint64_t location, uint64_t length);
range vx_critic_select_previous(Vexlo *ctx, uint64_t location);

/* The range converted as a document of its own, in an output format of the
 * engine (0 HTML, 2 LaTeX); a new string the caller frees, NULL when
 * nothing was exported (no context, no SMART_MULTI_SELECTION, a range past
 * the text, or a format the engine cannot write). */
DString *vx_export_range(Vexlo *ctx, uint64_t location, uint64_t length, short format);
DString *vx_export_range_html(Vexlo *ctx, uint64_t location, uint64_t length);
DString *vx_export_range_latex(Vexlo *ctx, uint64_t location, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif
