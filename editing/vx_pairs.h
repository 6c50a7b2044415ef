/* Smart pairs and Tab to mark: two typing handlers of the replace pipeline
 * (vx_replace.h).
 *
 * Typing an opener inserts its closer and leaves the caret between them;
 * typing a closer in front of the same closer steps over it; an opener
 * typed over a selection wraps it; Backspace right after an auto-inserted
 * pair removes both. Tab selects the next "%|" caret mark that an
 * expansion left in the text.
 *
 * The context holds two 256-byte tables (closer of each opener, opener of
 * each closer) and a pending flag set while the last pairs edit inserted a
 * closer. The tables reflect the options when they were built. */
#ifndef JW_EDITING_VX_PAIRS_H
#define JW_EDITING_VX_PAIRS_H

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the default tables for the context's options: with SMART_PAIRS
 * double quote, apostrophe, (), <> and {}; with SMART_PERIOD "." closes
 * itself. Clears the pending flag; returns 0. */
int vx_smart_pairs_defaults(Vexlo *ctx);
/* Replaces the tables by the pairs of a string read two bytes at a time
 * (opener, closer) when SMART_PAIRS is on, plus "." with SMART_PERIOD. The
 * pending flag keeps its value. Nothing for a NULL string. */
void vx_assign_smart_pairs(Vexlo *ctx, const char *pairs);
/* The pairs typing handler. */
range vx_smart_pairs_handle(Vexlo *ctx, range *edit, DString *new_text);
/* The Tab to mark typing handler: a lone tab selects the next "%|" after
 * the edit, wrapping to the start of the text; (-1,-1) when there is none. */
range vx_tab_to_mark(Vexlo *ctx, range *edit, DString *new_text);
/* The tables live inside the context: nothing to release. */
void vx_smart_pairs_release(Vexlo *ctx);

#ifdef __cplusplus
}
#endif

#endif
