/* Named forms shared by the scanners: strict UTF-8 characters, blanks, line
 * ends and the HTML tag vocabulary. Every class excludes NUL, so a match can
 * only reach the terminating NUL where a form names it as a line end, and no
 * form continues after that. */
/*!re2c
    re2c:yyfill:enable = 0;
    re2c:define:YYCTYPE = "unsigned char";

    nul   = "\x00";
    cont  = [\x80-\xbf];

    // Well-formed multi-byte sequences; the encodings of surrogates count.
    u8_2    = [\xc2-\xdf] cont;
    u8_3    = "\xe0" [\xa0-\xbf] cont | [\xe1-\xef] cont cont;
    u8_4    = "\xf0" [\x90-\xbf] cont cont | [\xf1-\xf3] cont cont cont
            | "\xf4" [\x80-\x8f] cont cont;
    u8      = u8_2 | u8_3 | u8_4;
    nbsp    = "\xc2\xa0";
    // A multi-byte character other than the no-break space.
    u8_nn   = "\xc2" [\x80-\x9f\xa1-\xbf] | [\xc3-\xdf] cont | u8_3 | u8_4;

    blank       = [ \t] | nbsp;
    lead        = ([ ] | nbsp){0,3};
    line_break  = "\r\n" | "\n" | "\r";
    line_end    = line_break | nul;
    visible     = [\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x7f] | u8_nn;
    not_line_end = [\x01-\x09\x0b\x0c\x0e-\x7f] | u8;
    spaced_break = blank* (line_break blank*)?;

    attr_name   = [:_a-zA-Z] [a-zA-Z0-9:_.\-]*;
    attr_value  = ["] ([\x01-\x09\x0b\x0c\x0e-\x21\x23-\x7f] | u8)* ["]
                | ['] ([\x01-\x09\x0b\x0c\x0e-\x26\x28-\x7f] | u8)* [']
                | [a-zA-Z0-9.]+;
    attribute   = spaced_break attr_name "=" blank* attr_value;
    bool_attr   = spaced_break ('autoplay' | 'controls' | 'loop' | 'muted');
    tag_name    = [a-zA-Z] [a-zA-Z0-9\-]*;

    comment_char = [\x01-\x09\x0b\x0c\x0e-\x3d\x3f-\x7f] | u8;
    comment_first = [\x01-\x09\x0b\x0c\x0e-\x2c\x2e-\x3d\x3f-\x7f] | u8;
    comment_unit = comment_char | line_break comment_char;
    html_comment = "<!--" comment_first comment_unit* "-->";
    html_tag     = "<" tag_name (attribute | bool_attr)* blank* "/"? ">"
                 | "</" tag_name blank* ">"
                 | html_comment;

    meta_key    = [a-zA-Z0-9] ([a-zA-Z0-9_ \t.\-] | nbsp)*;
*/
