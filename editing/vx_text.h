/* The text of an editing context and its display copy.
 *
 * The text holder keeps the UTF-8 bytes in a DString with a small cache:
 * the last converted byte range and the same stretch in UTF-16 units, so
 * that the host's many conversions near the caret count only from there.
 * The cache stays valid while no edit touches bytes before it; every edit
 * made by the library goes through vx_text_apply_edit, which drops it then.
 *
 * The display copy is a second DString with exactly one byte per UTF-16
 * unit of the text (ASCII as it is, every other unit an "x"), so that its
 * byte offsets are the text's UTF-16 offsets. The host's highlighter parses
 * it. A byte-order mark at the very start is left out of it. */
#ifndef JW_EDITING_VX_TEXT_H
#define JW_EDITING_VX_TEXT_H

#include <stdint.h>

#include "editing/vx_range.h"
#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _Vexlo Vexlo;

typedef struct vx_text_holder {
    DString *text;      /* the UTF-8 text, always NUL-terminated */
    range cached_bytes; /* byte range of the last kept conversion */
    range cached_chars; /* the same stretch in UTF-16 units */
} vx_text_holder;

/* A holder over a copy of text (NULL: empty; length -1: up to the NUL);
 * NULL, with nothing left allocated, when memory runs out. */
vx_text_holder *vx_text_holder_new(const char *text, uint64_t length);
/* A holder that takes over the string; NULL for NULL. */
vx_text_holder *vx_text_holder_wrap(DString *text);
/* Frees the holder and its DString record; the byte buffer only with
 * free_text (otherwise its owner took it). */
void vx_text_holder_free(vx_text_holder *holder, unsigned char free_text);

/* -1 for a NULL context or holder. */
uint64_t vx_byte_length(const Vexlo *ctx);
/* The text, owned by the context. */
DString *vx_text(const Vexlo *ctx);
/* The display copy, owned by the context. */
DString *vx_display_text(const Vexlo *ctx);
/* The display copy's length (the text's UTF-16 length) while
 * SMART_DISPLAY_COPY is on, else -1. */
uint64_t vx_char_length(const Vexlo *ctx);
/* The byte at position (at most the byte length: there the NUL); 0 for a
 * NULL context. */
char vx_byte_at(const Vexlo *ctx, uint64_t position);
/* *out_text: a malloc'ed copy of the range (length -1: to the end), the
 * caller frees it; *out_length its length. A range that does not fit gives
 * NULL (with the DString's message on stderr) and the requested length. */
void vx_copy_text_range(const Vexlo *ctx, uint64_t location, uint64_t length, char **out_text,
                        uint64_t *out_length);
/* *out_text: a pointer into the text, valid until the next edit, or NULL
 * when the location is past the end; *out_length the length cut to the end
 * of the text (-1 stays -1, except at location 0 where it becomes the byte
 * length). */
void vx_text_range_pointer(const Vexlo *ctx, uint64_t location, uint64_t length,
                           const char **out_text, uint64_t *out_length);

/* Cached conversions. Byte to UTF-16: a location past the text gives
 * (-1,-1), a length past the end is clamped. UTF-16 to bytes: with the
 * display copy on, a location past it gives (-1,-1) and a length past it is
 * cut. Nothing for a NULL context or out. */
void vx_char_range_from_byte_range(Vexlo *ctx, range *out, uint64_t byte_location,
                                   uint64_t byte_length);
void vx_byte_range_from_char_range(Vexlo *ctx, uint64_t char_location, uint64_t char_length,
                                   range *out);

/* The display copy of a UTF-8 text; NULL for NULL. */
DString *vx_display_text_build(const char *text);
/* Rebuilds the whole display copy from the text (nothing without one). */
void vx_display_text_update(Vexlo *ctx);
/* Keeps the display copy in step with an edit of the byte range (location,
 * length) by new_text: called before the text itself changes. */
void vx_display_text_replace(Vexlo *ctx, uint64_t location, uint64_t length,
                             const DString *new_text);

/* Replaces the byte range (location, length) of the text by count bytes,
 * dropping the conversion cache when the edit starts before it. Counts,
 * display copy and history are the caller's business. */
void vx_text_apply_edit(Vexlo *ctx, uint64_t location, uint64_t length, const char *bytes,
                        uint64_t count);

#ifdef __cplusplus
}
#endif

#endif
