/* Line scanners: small recognisers of the Markdown line under the caret,
 * for the typing handlers and the editing commands.
 *
 * Each takes a position inside NUL-terminated UTF-8 text and returns how
 * many bytes there form its construct, 0 when it is not there. A line end
 * (LF, CR LF, a lone CR or the terminating NUL) belongs to the match, the
 * NUL counting one byte. "The rest of the line" is any number of well-formed
 * UTF-8 characters other than LF, CR and NUL, then a line end; a malformed
 * byte before the line end makes such a scanner return 0. None allocates,
 * keeps state or reads past the NUL. */
#ifndef JW_EDITING_VX_SCAN_H
#define JW_EDITING_VX_SCAN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The run of "#", counted up to 6. */
size_t vx_scan_atx_level(const char *text);
/* 1-6 "#", one space or tab, the rest of the line. */
size_t vx_scan_atx_line(const char *text);
/* Spaces and tabs, then a line end. */
size_t vx_scan_blank_line(const char *text);
/* The rest of the line (at least 1). */
size_t vx_scan_line_rest(const char *text);
/* Spaces/tabs, a bullet (*, +, -) or an enumerator (digits and "."), then a
 * line end, or one space or tab and the rest of the line. */
size_t vx_scan_list_line(const char *text);
/* 1 for "*", "+" or "-", else 0. */
size_t vx_is_bullet(const char *text);
/* Digits and "." followed (not counted) by a space, tab or NUL. */
size_t vx_scan_enumerator(const char *text);
/* The run of spaces and tabs. */
size_t vx_scan_whitespace(const char *text);
/* An optional fence line (0-3 spaces, three or more "-", a line break) and
 * a metadata line (a key, ":", the rest of the line). */
size_t vx_scan_meta_start(const char *text);
/* An ASCII letter or digit, then key characters (letters, digits, space,
 * tab, ".", "_", "-", no-break space). */
size_t vx_scan_meta_key(const char *text);
/* One to three spaces (more yield 3). */
size_t vx_scan_indent(const char *text);
/* A line holding at least one "|". */
size_t vx_scan_table_line(const char *text);
/* Spaces/tabs, "|", the rest of the line. */
size_t vx_scan_pipe_line(const char *text);
/* 0-3 spaces and ">". */
size_t vx_scan_quote_marker(const char *text);
/* One or more quote markers, up to the last ">". */
size_t vx_scan_quote_markers(const char *text);
/* Spaces/tabs, ">", the rest of the line. */
size_t vx_scan_quote_line(const char *text);

#ifdef __cplusplus
}
#endif

#endif
