/* CriticMarkup editing.
 *
 * Proposed changes in the text: additions "{++ ++}", deletions "{-- --}",
 * substitutions "{~~ old ~> new ~~}", comments "{>> <<}" and highlights
 * "{== ==}". While SMART_TRACK_CHANGES is on the context keeps a span tree
 * of them: a root (type 0) whose children are the paired spans and the
 * delimiters that found no partner. A span's first child is its opener,
 * whose partner is its closer; a substitution's "~>" stays a plain child.
 *
 * The replace pipeline asks the edit gate before every edit (struck-out and
 * highlighted text and the delimiters may not be edited), lets the tracked
 * edit rewrite plain typing and deleting as changes, and rebuilds the tree
 * afterwards. New changes carry a comment stamp made from a template that
 * goes through the placeholder filler of expansions. */
#ifndef JW_EDITING_VX_CRITIC_H
#define JW_EDITING_VX_CRITIC_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_context.h"
#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Delimiter codes: the types of the span tree's delimiter tokens. */
enum vx_critic_delimiter {
    VX_CRITIC_ADD_OPEN = 7,        /* "{++" */
    VX_CRITIC_ADD_CLOSE = 8,       /* "++}" */
    VX_CRITIC_DEL_OPEN = 9,        /* "{--" */
    VX_CRITIC_DEL_CLOSE = 10,      /* "--}" */
    VX_CRITIC_COMMENT_OPEN = 11,   /* "{>>" */
    VX_CRITIC_COMMENT_CLOSE = 12,  /* "<<}" */
    VX_CRITIC_SUB_OPEN = 13,       /* "{~~" */
    VX_CRITIC_SUB_DIVIDER = 14,    /* "~>" */
    VX_CRITIC_SUB_CLOSE = 15,      /* "~~}" */
    VX_CRITIC_HIGHLIGHT_OPEN = 16, /* "{==" */
    VX_CRITIC_HIGHLIGHT_CLOSE = 17 /* "==}" */
};

/* Span types (the pair types), also the kinds of vx_critic_wrap. */
enum vx_critic_span {
    VX_CRITIC_ADDITION = 1,
    VX_CRITIC_DELETION = 2,
    VX_CRITIC_SUBSTITUTION = 3,
    VX_CRITIC_HIGHLIGHT = 5,
    VX_CRITIC_COMMENT = 6
};

/* The delimiter scanner's state: where the last delimiter found starts and
 * where scanning goes on. */
typedef struct vx_critic_scanner {
    const char *token_start;
    const char *position;
} vx_critic_scanner;

/* Replaces the stamp template with a copy; NULL leaves none (no stamps). */
void vx_set_critic_stamp_format(Vexlo *ctx, const char *format);
/* The template "%Y-%m-%d %H:%M:%S", the local date and time. */
void vx_critic_stamp_default(Vexlo *ctx);
/* Frees the template and the span tree. */
void vx_critic_free(Vexlo *ctx);
void vx_critic_tree_free(Vexlo *ctx);

/* Wraps the string in place as a change of the kind (addition, deletion,
 * highlight or comment; other kinds leave it alone) with the stamp comment:
 * "{++" text "++}{>>" stamp "<<}", or for a comment "{>>" text " - " stamp
 * "<<}" ("{>>" stamp "<<}" for an empty text). */
void vx_critic_wrap(Vexlo *ctx, DString *s, int kind);

/* The next delimiter code from the scan position up to end, with the state
 * advanced past it; 0 at the end. A backslash escapes the byte after it. */
int vx_critic_next_token(vx_critic_scanner *state, const char *end);
/* A new root with one unpaired child per delimiter of the text; NULL when
 * memory runs out. */
token *vx_critic_tokenize(const char *text, uint64_t length);
/* Replaces the span tree with a fresh, paired one for the whole text. */
void vx_critic_rebuild_tree(Vexlo *ctx);

/* The edit gate over (location, length) replaced by text_length bytes:
 * 1 inside an addition, a comment or a substitution's new text; 0 inside a
 * deletion, a highlight, a substitution's old text or over a delimiter of a
 * change; -1 outside every change. A change nested where an edit may go is
 * judged the same way when the range reaches into it; one taken whole is no
 * obstacle. 1 for an empty edit or with tracking off. */
int vx_critic_edit_state(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                         uint64_t text_length);
/* Whether a range inside the substitution span may be edited: only in its
 * new text, after the "~>", where the changes nested count as for the gate. */
bool vx_critic_substitution_edit_allowed(const token *span, uint64_t location, uint64_t length);
/* False when vx_critic_edit_state gives 0, and for an edit inside a change
 * that would break the change where it cannot be made after it instead. */
bool vx_critic_edit_allowed(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                            uint64_t text_length);

/* Rewrites an edit outside every change as a tracked addition, deletion or
 * substitution; returns the selection to leave, or (-1,-1) when the edit
 * stays as it was. */
range vx_critic_track_edit(Vexlo *ctx, range *edit, DString *new_text);

/* Wrap every selection in a comment, or in a highlight, back to front. */
void vx_critic_comment(Vexlo *ctx);
void vx_critic_highlight(Vexlo *ctx);

/* The change under (location, length) among node's children: the innermost
 * change holding the whole range, or the run of changes from the first to
 * the last one the range overlaps. False when there is none. */
bool vx_critic_span_for_range(const token *node, uint64_t location, uint64_t length, range *out);
/* Rebuilds the span tree and answers vx_critic_span_for_range on its root,
 * or (-1,-1). */
range vx_critic_change_range(Vexlo *ctx, uint64_t location, uint64_t length);
/* Rebuild, then the next (previous) change from the location, wrapping
 * around the text; (-1,-1) when there is none. Also stored in *out. */
range vx_critic_next_change(Vexlo *ctx, uint64_t location, range *out);
range vx_critic_previous_change(Vexlo *ctx, uint64_t location, range *out);

#ifdef __cplusplus
}
#endif

#endif
