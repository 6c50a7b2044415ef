/* Expansions and placeholders.
 *
 * An expansion replaces a typed key by its text as soon as the key ends at
 * the caret; the longest key wins. Keys are stored back to front in the
 * context's ternary search tree, so that the lookup walks backwards from
 * the caret, and a 256-entry table of bit masks over the last bytes of all
 * keys turns most keystrokes away before any tree walk.
 *
 * Expansion texts may hold placeholders, filled when the key expands:
 * "%%" and the date conversions of strftime ("%Y", "%m", ...), "%clipboard"
 * (through the host's clipboard callback), "%replaced" (the text that was
 * selected when the typing run began), "%snippet:NAME%" (the expansion of
 * the longest key that ends NAME) and the caret mark "%|", which is left in
 * the text and selected. A backslash before "%" keeps it literal.
 *
 * Expansion files are JSON: {"expansions": [{"key": ..., "expansion": ...}]}. */
#ifndef JW_EDITING_VX_EXPANSION_H
#define JW_EDITING_VX_EXPANSION_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a key with a copy of its expansion (the context owns the copy).
 * False for NULL arguments, an empty key, no memory, or a key already
 * present (its first expansion stays). The trigger table records the key
 * under the REQUIRE_DELIMITER setting of this moment. */
bool vx_add_trigger(Vexlo *ctx, const char *key, const char *expansion);
/* Adds every {"key", "expansion"} object of the "expansions" array. Text
 * that is not valid JSON adds nothing and prints "Invalid JSON..." on
 * stderr; other shapes add nothing, silently. */
void vx_load_expansions_string(Vexlo *ctx, const char *json);
/* The same for the contents of a file; a file that cannot be read is
 * ignored. */
void vx_load_expansions_file(Vexlo *ctx, const char *path);

/* The expansion typing handler: tracks the current run of typing and
 * expands the key that the typed character completes. */
range vx_check_expansion(Vexlo *ctx, range *edit, DString *new_text);
/* The trigger-table test, then vx_expand_at when it passes. */
range vx_expansion_may_match(Vexlo *ctx, range *edit, DString *new_text);
/* Replaces the longest key ending at the caret by its expansion; (-1,-1)
 * when no key matches. */
range vx_expand_at(Vexlo *ctx, range *edit, DString *new_text);

/* Fills the placeholders of the text in place. */
void vx_fill_placeholders(Vexlo *ctx, DString *text);

/* Replaces the saved replaced text by a copy of that range of the text and
 * returns it (NULL when the range does not fit or memory runs out). */
char *vx_save_replaced_text(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_free_replaced_text(Vexlo *ctx);

/* Installs the host's clipboard reader (NULL removes it). */
void vx_set_clipboard_callback(Vexlo *ctx, vx_clipboard_callback callback);
/* Stores a word for the host beside the callback; the library never reads it. */
void vx_set_clipboard_data(Vexlo *ctx, uint64_t data);
/* No callback, data 0; returns 0. */
int vx_clipboard_reset(Vexlo *ctx);

#ifdef __cplusplus
}
#endif

#endif
