/* Line-oriented Markdown commands: paste a text as a list, a block quote, a
 * pipe table or table rows; convert the lines of a range to plain text, a
 * block quote, a list, a fenced code block or ATX headers; raise or lower the
 * level of ATX headers. Each builds its result privately and applies it with
 * one vx_replace, so it is one undoable edit. The convert and header commands
 * need SMART_MULTI_SELECTION; the paste commands do not look at it. */
#ifndef JW_EDITING_VX_CONVERT_H
#define JW_EDITING_VX_CONVERT_H

#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum vx_convert_kind {
    VX_CONVERT_PLAIN = 0,
    VX_CONVERT_BLOCKQUOTE = 1,
    VX_CONVERT_BULLETED = 2,
    VX_CONVERT_ENUMERATED = 3,
    VX_CONVERT_FENCED = 4,
    VX_CONVERT_ATX = 5
};

/* Paste commands: replace the range by the text (not changed) transformed. */
void vx_paste_as_bulleted_list(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text);
void vx_paste_as_enumerated_list(Vexlo *ctx, uint64_t location, uint64_t length,
                                 const DString *text);
void vx_paste_as_blockquote(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text);
void vx_paste_as_table(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text);
void vx_paste_as_table_rows(Vexlo *ctx, uint64_t location, uint64_t length, const DString *text);

/* Convert the whole lines of the range (length -1: to the end). */
void vx_convert_range(Vexlo *ctx, uint64_t location, uint64_t length, int kind);
void vx_convert_to_plain_text(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_convert_to_blockquote(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_convert_to_bulleted_list(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_convert_to_enumerated_list(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_convert_to_fenced_block(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_convert_to_atx(Vexlo *ctx, uint64_t location, uint64_t length);

/* Header levels of the ATX lines of the range, kept between 1 and 6; the
 * changed lines stay selected. A "#" line inside code or an HTML block is
 * no header and stays. */
void vx_increase_atx_level(Vexlo *ctx, uint64_t location, uint64_t length);
void vx_decrease_atx_level(Vexlo *ctx, uint64_t location, uint64_t length);

/* Line transforms of a string, in place. */
void vx_lines_to_bullets(const Vexlo *ctx, DString *text);
void vx_lines_to_numbers(const Vexlo *ctx, DString *text);
void vx_lines_to_atx(const Vexlo *ctx, DString *text);
void vx_quote_lines(const Vexlo *ctx, DString *text);
void vx_text_to_table(const Vexlo *ctx, DString *text);
void vx_text_to_table_rows(const Vexlo *ctx, DString *text);

/* Leading list markers, quote markers, or both, removed from every line. */
void vx_strip_list_markers(DString *text);
void vx_strip_quote_markers(DString *text);
void vx_strip_block_markers(DString *text);

/* The same over a whole string, read as a text of its own. */
void vx_increase_atx_in_string(const Vexlo *ctx, DString *text);
void vx_decrease_atx_in_string(const Vexlo *ctx, DString *text);

/* Makes the closing run of "#" of the ATX line at line_start as long as its
 * opening run; lines without a closing run are unchanged. */
void vx_sync_closing_hashes(DString *text, uint64_t line_start);

/* "\r\n", then "\r", become "\n". */
void vx_normalize_line_ends(DString *text);

#ifdef __cplusplus
}
#endif

#endif
