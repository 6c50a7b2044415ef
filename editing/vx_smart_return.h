/* Smart Return and table typing: two typing handlers of the replace pipeline
 * (vx_replace.h) that continue the Markdown structure of the caret's line.
 *
 * Return continues list items, block quotes, tables and indentation, tidies
 * a header line and keeps hard line breaks; on a list item, quote line or
 * table row left empty it ends that structure instead. Tab in a table row
 * opens the next cell, and Tab right after a new list item indents it.
 *
 * Both follow the handler contract of vx_context.h: they may rewrite the
 * edit range and the new text, and return the selection to leave or (-1,-1)
 * when they did not act. */
#ifndef JW_EDITING_VX_SMART_RETURN_H
#define JW_EDITING_VX_SMART_RETURN_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Acts on an empty edit whose new text is LF, CR or CR LF, with the caret
 * not at the start of its line; needs SMART_ENTER and the option of the
 * line's structure. */
range vx_smart_return(Vexlo *ctx, range *edit, DString *new_text);
/* Acts on an empty edit whose new text is a tab, with the caret not at the
 * start of its line, in a table row or at the end of a list item just made. */
range vx_table_tab(Vexlo *ctx, range *edit, DString *new_text);

/* The header text of length bytes without its trailing spaces and tabs
 * (and closing hashes with SMART_ENTER_HEADER_HASH), title-cased with
 * SMART_ENTER_HEADER_TC except inside square brackets. Malloc'ed; NULL for
 * a NULL text or when memory runs out. */
char *vx_header_tidy(const char *text, size_t length, uint64_t options);
/* The separator row under a table's first row of length bytes: pipes stay,
 * the byte before a pipe becomes a tab, the byte after one a space, every
 * other byte "-". Malloc'ed, same length; NULL for NULL or no memory. */
char *vx_table_separator_row(const char *row, size_t length);

/* True at position 0 or when the line before the one holding position - 1
 * is blank. */
bool vx_previous_line_blank(const char *text, uint64_t position);
/* True when the nearest non-blank line above the position's line is no list
 * item (also when there is none); false for a NULL context. */
bool vx_previous_line_not_list(const Vexlo *ctx, uint64_t position);

#ifdef __cplusplus
}
#endif

#endif
