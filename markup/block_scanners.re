/* Scanners that decide the type of a block line. */
#include "markup/scanners.h"

/*!include:re2c "scanner_rules.re" */

/*!re2c
    block_tag = 'address' | 'article' | 'aside' | 'blockquote' | 'canvas'
              | 'center' | 'dd' | 'dir' | 'div' | 'dl' | 'dt' | 'fieldset'
              | 'figcaption' | 'figure' | 'footer' | 'form' | 'frameset'
              | 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6' | 'header' | 'hgroup'
              | 'hr' | 'isindex' | 'li' | 'main' | 'menu' | 'nav' | 'noframes'
              | 'noscript' | 'ol' | 'output' | 'p' | 'pre' | 'section'
              | 'table' | 'tbody' | 'td' | 'tfoot' | 'th' | 'thead' | 'tr'
              | 'ul' | 'video';

    fence_run = "`"{3,} | "~"{3,};
    // Any character but a line break, the apostrophe and the backtick.
    info_char = [\x01-\x09\x0b\x0c\x0e-\x26\x28-\x5f\x61-\x7f] | u8;
    dash_line = lead "-"{3,} line_break;
    align_marks = [:\-=+]+;
    align_dash = [\-=]+;
    align_end = blank* [|\n\r\x00];
*/

size_t cvl_scan_html_block(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        "<" "/"? block_tag (attribute | bool_attr)* "/"? ">"
            { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_html_line(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        html_tag blank* line_break { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_comment_start(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        "<!--" comment_first { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_comment_body(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        comment_unit+ { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_line_break_after_blanks(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        blank* line_break { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_fence(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead fence_run blank* line_end { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_fence_info(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead fence_run info_char+ line_end { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_meta_line(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        dash_line? meta_key ":" not_line_end* line_end
            { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_meta_key_line(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        meta_key ":" blank* line_end { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_meta_key(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        meta_key { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_definition(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead ":" (blank+ | blank* visible) { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_table_separator(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        (blank | "|")? blank* (align_marks blank* "|" blank*)+
        (align_marks blank*)? line_end
            { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_align_cell(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        blank* ":" align_dash align_end         { return CVL_ALIGN_LEFT; }
        blank* align_dash ":" align_end         { return CVL_ALIGN_RIGHT; }
        blank* ":" align_dash ":" align_end     { return CVL_ALIGN_CENTER; }
        blank* align_dash "+" align_end         { return CVL_ALIGN_PLUS; }
        blank* ":" align_dash "+" align_end     { return CVL_ALIGN_LEFT | CVL_ALIGN_PLUS; }
        blank* align_dash ":+" align_end        { return CVL_ALIGN_RIGHT | CVL_ALIGN_PLUS; }
        blank* ":" align_dash ":+" align_end    { return CVL_ALIGN_CENTER | CVL_ALIGN_PLUS; }
        * { return 0; }
    */
}

size_t cvl_scan_rule(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead ("-"{2,} | "="{2,}) line_end { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_atx(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        "#"+ blank+ visible { return (size_t)(YYCURSOR - s); }
        // Marks and blanks alone are no header: this longer match wins.
        "#" ("#" | blank)* line_end { return 0; }
        * { return 0; }
    */
}
