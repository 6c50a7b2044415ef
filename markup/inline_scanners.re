/* Scanners for inline forms (attributes, addresses, raw HTML, link parts)
 * and for the definition lines of links, abbreviations, citations, notes and
 * glossary terms. */
#include "markup/scanners.h"

/*!include:re2c "scanner_rules.re" */

/*!re2c
    // A character that may stand in a URL or after the at sign of an address.
    addr_char  = [\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x3d\x3f-\x7f] | u8_nn;
    email      = 'mailto:'? [a-zA-Z0-9!$%+\-./_~]+ "@" addr_char+;
    label_char = [\x01-\x09\x0b\x0c\x0e-\x5c\x5e-\x7f] | u8;
    label      = label_char* ([\x01-\x09\x0b\x0c\x0e-\x5b\x5e-\x7f] | u8);
    title      = ["] ([\x01-\x09\x0b\x0c\x0e-\x21\x23-\x7f] | u8)* ["]
               | ['] ([\x01-\x09\x0b\x0c\x0e-\x26\x28-\x7f] | u8)* [']
               | "(" ([\x01-\x09\x0b\x0c\x0e-\x28\x2a-\x7f] | u8)* ")";
    definition_rest = "]:" not_line_end+;
*/

size_t cvl_scan_spnl(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        blank+ (line_break blank*)? | line_break blank* { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_attr_name(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s;
    /*!re2c
        attr_name { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_attr_value(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        attr_value { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_attr(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        attribute { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_bool_attr(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        bool_attr { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_attr_list(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        (attribute | bool_attr)+ { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_email(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        email { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_url(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        [a-zA-Z]+ "://" addr_char+ | email { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_abbr_def(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead "[>" label definition_rest { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_cite_def(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead "[#" label definition_rest { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_note_def(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead "[^" label definition_rest { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_gloss_def(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead "[?" label definition_rest { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_link_def(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        // A title on the next line must start that line.
        lead "[" label "]:" spaced_break visible+
        (blank* line_break? title)? blank* line_end
            { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_link_def_attrs(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        lead "[" label definition_rest { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_html_tag(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        html_tag { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_html_comment(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        html_comment { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_destination(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        visible+ { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}

size_t cvl_scan_title(const char *s)
{
    if (!s)
        return 0;
    const char *YYCURSOR = s, *YYMARKER = s;
    /*!re2c
        title { return (size_t)(YYCURSOR - s); }
        * { return 0; }
    */
}
