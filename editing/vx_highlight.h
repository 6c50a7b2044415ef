/* The highlight tree: the host's syntax highlighter re-highlights only the
 * blocks an edit can have changed.
 *
 * The context keeps the chain of block tokens of the host's last highlight
 * parse (the top-level children of a parse root, siblings linked by next and
 * prev) and answers, after each edit, which range of whole blocks must be
 * parsed and styled again. The host parses the display copy, so every
 * position here is a display-copy position, which is a UTF-16 offset of the
 * text.
 *
 * Per edit the host calls vx_replace, then vx_highlight_range_for_edit with
 * the edit's old location and length and its new length, then
 * vx_take_highlight_tree (and frees the old chain wherever it likes); after
 * parsing the returned range it hands the new blocks back with
 * vx_set_highlight_tree, the offset being where that range starts.
 *
 * The context also holds the dialect settings (extensions and language) of
 * every parse the library makes itself. */
#ifndef JW_EDITING_VX_HIGHLIGHT_H
#define JW_EDITING_VX_HIGHLIGHT_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No chain, no cursor, offset 0, not valid; switches SMART_DISPLAY_COPY on.
 * vx_new calls it. */
void vx_highlight_init(Vexlo *ctx);
/* Frees the cached chain with every block's children. vx_free calls it. */
void vx_highlight_free(Vexlo *ctx);

/* EXT_* bits and the language of the library's own parses. */
void vx_set_cvl_extensions(Vexlo *ctx, uint64_t extensions);
void vx_set_cvl_language(Vexlo *ctx, int16_t language);

/* Frees the chain held so far and adopts first (the context owns it from
 * now on) as the chain starting at the display position offset; the cursor
 * moves to first and the cache becomes valid. */
void vx_set_highlight_tree(Vexlo *ctx, token *first, uint64_t offset);
/* Hands the cached chain to the caller, who frees it; the cache is left
 * empty and invalid, the offset as it was. NULL for a NULL context. */
token *vx_take_highlight_tree(Vexlo *ctx);

/* Parses the text (or, with use_display_copy, the display copy) whole with
 * the context's dialect settings and caches its block chain at offset 0. */
void vx_reparse(Vexlo *ctx, bool use_display_copy);

/* The first and last blocks of the cache that an edit of (location, length)
 * touches; an edit that reaches a block's end takes in the next block as
 * well. Both NULL when not found; nothing when an out pointer is NULL. */
void vx_highlight_blocks_for_range(Vexlo *ctx, uint64_t location, uint64_t length,
                                   token **out_first, token **out_last);
/* The range of whole blocks to highlight again after replacing old_length
 * units at location by new_length units, in positions after the edit: the
 * touched blocks and every block that no blank line sets apart from them;
 * (0,-1) (the whole text) when the cache cannot answer. */
range vx_highlight_range_for_edit(Vexlo *ctx, uint64_t location, uint64_t old_length,
                                  uint64_t new_length);
/* True when three backquotes in a row start inside the range of the display
 * copy (they may run up to two bytes past its end); false for a length of 2
 * or less. */
bool vx_display_range_has_fence(const Vexlo *ctx, uint64_t location, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif
