/* Script expansions: an expansion whose text begins with "%script:" is a
 * Lua 5.3 program that computes the replacement when the key is typed.
 *
 * Each run gets a fresh interpreter in which the script sees a chosen part
 * of the standard library and four functions of the editing context:
 * vx_get_selection() (location and length of the last selection),
 * vx_length() (the text's byte length), vx_retrieve_text(offset, length)
 * and vx_get_clipboard(), plus the globals _VX_REPLACE_OFFSET and
 * _VX_REPLACE_LEN, the byte range the expansion will replace. Numbers reach
 * the script as Lua floats. The last value the script leaves is the
 * expansion; an error message, the script's own or a limit's, becomes the
 * expansion too.
 *
 * A run cannot freeze the editor: it stops, for good, once it has executed
 * VX_SCRIPT_INSTRUCTION_LIMIT instructions (the library's work inside C
 * charged as instructions too), has used VX_SCRIPT_TIME_LIMIT_MS
 * milliseconds of processor time, or would hold more than
 * VX_SCRIPT_MEMORY_LIMIT bytes; the result is then the limit's message, the
 * instruction limit's for time. */
#ifndef JW_EDITING_VX_SCRIPT_H
#define JW_EDITING_VX_SCRIPT_H

#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;

/* About a tenth of a second of work; room for the notes a script reads. */
#define VX_SCRIPT_INSTRUCTION_LIMIT 25000000ULL
#define VX_SCRIPT_MEMORY_LIMIT (32ULL << 20)
/* A backstop for work that no count sees; ordinary runs end long before. */
#define VX_SCRIPT_TIME_LIMIT_MS 2000

/* Runs script over the context, which it only reads. The result is the
 * string form of the last value the script returned when that is a string
 * or a number, the message of an error that stopped it, or NULL (nothing,
 * nil, a boolean or a table returned). malloc'ed; the caller frees it.
 * NULL at once for a NULL context or script. */
char *vx_run_script(Vexlo *ctx, const char *script, uint64_t replace_offset,
                    uint64_t replace_length);

/* The host functions as the script sees them; each returns the number of
 * values it pushed (2, 1, 1, 1) or raises a Lua error for bad arguments. */
int vx_lua_get_selection(struct lua_State *L);
int vx_lua_length(struct lua_State *L);
int vx_lua_retrieve_text(struct lua_State *L);
int vx_lua_get_clipboard(struct lua_State *L);
/* math.random as the script sees it, with Lua 5.3's arguments, results and
 * errors, drawn from a generator of the interpreter's own: a script neither
 * reads nor moves the C library's random()/rand() state. */
int vx_lua_random(struct lua_State *L);

#ifdef __cplusplus
}
#endif

#endif
