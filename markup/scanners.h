/* Longest-match recognisers for the block, inline and definition forms of
 * the Corvelle dialect.
 *
 * Every scanner takes a pointer into NUL-terminated UTF-8 text and returns
 * the length in bytes of the longest prefix that has its form, 0 when none
 * has. Where a form ends in a line end, the terminating NUL counts as a
 * one-byte line end. No scanner reads past the first byte that ends every
 * possible match, so none reads past the NUL; none allocates or keeps state.
 * A NULL text gives 0. */
#ifndef JW_MARKUP_SCANNERS_H
#define JW_MARKUP_SCANNERS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Block lines. */
size_t cvl_scan_html_block(const char *s); /* "<div ...>" of a block-level tag */
size_t cvl_scan_html_line(const char *s);  /* one HTML tag, blanks, a line break */
/* The parts of an HTML comment, for a test that looks at many comments in one
 * text: "<!--" with the character after it; the run of comment characters,
 * each line break followed by one (a run stops at the first ">"); blanks and
 * a line break. */
size_t cvl_scan_comment_start(const char *s);
size_t cvl_scan_comment_body(const char *s);
size_t cvl_scan_line_break_after_blanks(const char *s);
size_t cvl_scan_fence(const char *s);           /* bare fence of backticks or tildes */
size_t cvl_scan_fence_info(const char *s);      /* fence with an info string */
size_t cvl_scan_meta_line(const char *s);       /* "key: value", optionally after "---" */
size_t cvl_scan_meta_key_line(const char *s);   /* "key:" with nothing after it */
size_t cvl_scan_meta_key(const char *s);        /* the key alone */
size_t cvl_scan_definition(const char *s);      /* ": definition" */
size_t cvl_scan_table_separator(const char *s); /* "|---|:-:|" */
size_t cvl_scan_rule(const char *s);            /* "--" or "==" underline */
size_t cvl_scan_atx(const char *s);             /* "# x" */

/* Alignment of one table separator cell: the sum of these bits (0 when the
 * cell has no alignment marks or is malformed). */
enum cvl_align_code {
    CVL_ALIGN_LEFT = 1,
    CVL_ALIGN_RIGHT = 2,
    CVL_ALIGN_CENTER = 4,
    CVL_ALIGN_PLUS = 8
};
size_t cvl_scan_align_cell(const char *s);

/* Inline forms. */
size_t cvl_scan_spnl(const char *s); /* blanks with at most one line break */
size_t cvl_scan_attr_name(const char *s);
size_t cvl_scan_attr_value(const char *s);
size_t cvl_scan_attr(const char *s);      /* one name=value with its leading space */
size_t cvl_scan_bool_attr(const char *s); /* "loop" and the like with its leading space */
size_t cvl_scan_attr_list(const char *s); /* attributes and boolean attributes */
size_t cvl_scan_email(const char *s);
size_t cvl_scan_url(const char *s);
size_t cvl_scan_html_tag(const char *s); /* opening, closing tag or comment */
size_t cvl_scan_html_comment(const char *s);
size_t cvl_scan_destination(const char *s); /* link destination */
size_t cvl_scan_title(const char *s);       /* "title", 'title' or (title) */

/* Definition lines. */
size_t cvl_scan_abbr_def(const char *s);       /* "[>abbr]: ..." */
size_t cvl_scan_cite_def(const char *s);       /* "[#cite]: ..." */
size_t cvl_scan_note_def(const char *s);       /* "[^note]: ..." */
size_t cvl_scan_gloss_def(const char *s);      /* "[?term]: ..." */
size_t cvl_scan_link_def(const char *s);       /* strict "[label]: url "title"" */
size_t cvl_scan_link_def_attrs(const char *s); /* "[label]: ..." with anything after */

#ifdef __cplusplus
}
#endif

#endif
