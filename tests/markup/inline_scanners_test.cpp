// Tables of inputs and matched lengths for the inline and definition scanners.
#include "markup/scanners.h"
#include "scanner_cases.hpp"

// At most one line end is taken: " \r\n\t a" gives 5 with "\r\n" counted as one, "\n\na" stops at
// 1, and the two-byte no-break space plus one "\r" gives 3.
TEST(InlineScanners, Spnl)
{
    expect_scans(cvl_scan_spnl, {
                                    {"", 0},
                                    {"a", 0},
                                    {"\n\na", 1},
                                    {" \r\n\t a", 5},
                                    {"\xc2\xa0\r\r", 3},
                                });
}

TEST(InlineScanners, AttrNameAndValue)
{
    // A name may start with ":" or "_" but not with a digit, and it ends at "=", so "data-x=1"
    // gives 6.
    expect_scans(cvl_scan_attr_name, {
                                         {"data-x=1", 6},
                                         {"1a", 0},
                                         {":_a.b-c", 7},
                                     });
    // A quoted value may be empty or hold the other quote mark or a whole multibyte character, but
    // no line end; the match ends at the closing quote, so "\"a b\" c" gives 5.
    expect_scans(cvl_scan_attr_value,
                 {
                     {"1.5px", 5},
                     {"\"a\nb\"", 0},
                     {"\"a b\" c", 5},
                     {"'a\"b'", 5},
                     {"\"\"", 2},
                     {"\"\xe2\x82\xac\"", 5},
                     {"\"\xe2\x82\"", 0}, // a sequence cut short is no character
                     {"-x", 0},
                 });
}

TEST(InlineScanners, Attr)
{
    // Leading whitespace may hold one line end ("\n a=b" gives 5). Spaces after "=" are taken
    // before a quoted value (7), while "a = b" gives 0. A bare name is no attribute, and only the
    // first of "a=b c=d" is taken (3).
    expect_scans(cvl_scan_attr, {
                                    {" a=b", 4},
                                    {"a = b", 0},
                                    {"a=  \"b\"", 7},
                                    {"\n a=b", 5},
                                    {"a=b c=d", 3},
                                    {"loop", 0},
                                    {"\n\na=b", 0},
                                });
}

TEST(InlineScanners, AttrList)
{
    // A list takes bare names, though not a one-letter one ("x" gives 0), and single line ends:
    // the long row adds 6 + 8 + 13 to give 27.
    expect_scans(cvl_scan_attr_list, {
                                         {"loop", 4},
                                         {"a=b loop", 8},
                                         {"a=b\n\nc=d", 3},
                                         {"a=b  ", 3}, // blanks after the last one are left out
                                         {" Muted width=3\n  height='4'", 27},
                                         {"a=b c", 3},
                                         {"x", 0},
                                     });
}

TEST(InlineScanners, Email)
{
    // A ":" before "@" gives 0 unless it ends a "mailto:" prefix, which is matched in any case
    // (10). The domain's two-byte character counts 2 of the 13 bytes.
    expect_scans(cvl_scan_email, {
                                     {"a@b", 3},
                                     {"a@b>", 3},
                                     {"a@b c", 3},
                                     {"@b", 0},
                                     {"a:b@c", 0},
                                     {"mailto:a@b", 10},
                                     {"MailTo:a@b", 10},
                                     {"x.y+z@\xc3\xa9x.org", 13},
                                     {"a@\xc2\xa0", 0},
                                     {"a@", 0},
                                 });
}

TEST(InlineScanners, Url)
{
    expect_scans(cvl_scan_url, {
                                   {"http://a b", 8},
                                   {"http:a", 0},
                                   {"example.com", 0},
                                   {"h2tp://x", 0},
                                   {"mailto:abc", 0},
                                   {"a@b.c", 5},
                                   {"http://a<b>", 10},
                                   {"ftp://", 0},
                                   {"file://x\xff", 8},
                               });
}

TEST(InlineScanners, NoteStyleDefinitions)
{
    // Up to three leading spaces are matched, but the line end is not. The label must be
    // non-empty, and its first "]" must be unescaped and followed by ":".
    expect_scans(cvl_scan_note_def,
                 {
                     {"[^1]: a", 7},
                     {"[^1]: a\n", 7},
                     {"[^1]:", 0},
                     {"   [^1]: a", 10},
                     {"    [^1]: a", 0},
                     {"[^a\\]: x", 0},
                     {"[^]: x", 0},
                     {"[^a]b]: x", 0},
                     {"[^1]: a\xff", 7}, // the rest of the line ends at a malformed byte
                 });
    // Each definition scanner takes only its own opener; "[>HTML]: Hyper Text" is matched for its
    // 19 bytes.
    expect_scans(cvl_scan_abbr_def, {
                                        {"[>HTML]: Hyper Text\n", 19},
                                        {"[^1]: a", 0},
                                    });
    expect_scans(cvl_scan_cite_def, {
                                        {"[#doe]: Doe, J.", 15},
                                        {"[>doe]: x", 0},
                                    });
    expect_scans(cvl_scan_gloss_def, {
                                         {"[?term]: meaning", 16},
                                         {"[#term]: x", 0},
                                     });
}

TEST(InlineScanners, LinkDef)
{
    // The line end is counted. With nothing after the text, the match reaches one byte past it,
    // where the string's closing NUL stands, so the six bytes of "[a]: b" give 7. A title may
    // start the next line (11), but not after a space or a blank line there (7). Attributes give
    // 0.
    expect_scans(cvl_scan_link_def, {
                                        {"[a]: b", 7},
                                        {"[a]: b\n", 7},
                                        {"[a]: b \"t\"", 11},
                                        {"[a]: b c=x", 0},
                                        {"[a]:\nb", 7},
                                        {"[a]: b\n\"t\"", 11},
                                        {"[a]: b\n \"t\"", 7},
                                        {"[a]: <a b>", 0},
                                        {"[a]:", 0},
                                        {"[a]:\n", 0},
                                        {"[a]: b 't'  \r\nx", 14},
                                        {"[a]: b (t)\n", 11},
                                        {"[>x]: b", 8},
                                        {"   [a]: <b>", 12},
                                        {"    [a]: b", 0},
                                        {"[a]: b\n\n\"t\"", 7},
                                    });
}

TEST(InlineScanners, LinkDefAttrs)
{
    // Here the line end is not counted ("[a]: b\n" gives 6), and attributes and "[^" labels are
    // taken.
    expect_scans(cvl_scan_link_def_attrs, {
                                              {"[a]: b c=x", 10},
                                              {"[a]: b\n", 6},
                                              {"[^a]: b", 7},
                                              {"[a]:", 0},
                                              {"[a\\]: b", 0},
                                          });
}

TEST(InlineScanners, HtmlTag)
{
    // A one-letter bare name, or an unquoted value holding "-" or "/", gives 0, yet "<img
    // src=x.png/>" is matched whole (16). Single line ends inside a tag are taken but a blank line
    // is not, and a comment is matched whole.
    expect_scans(cvl_scan_html_tag, {
                                        {"<a href=\"x\">", 12},
                                        {"</a >", 5},
                                        {"<a b>", 0},
                                        {"<br/>", 5},
                                        {"<!DOCTYPE html>", 0},
                                        {"<?xml?>", 0},
                                        {"<a\n\nb=c>", 0},
                                        {"<a\nb=c\nd=e>", 11},
                                        {"<a href=x-y>", 0},
                                        {"<a href=x/y>", 0},
                                        {"<a href=\"x-y/z\">", 16},
                                        {"<img src=x.png/>", 16},
                                        {"<video autoplay loop/>", 22},
                                        {"<!-- x -->", 10},
                                        {"<span", 0},
                                    });
}

TEST(InlineScanners, HtmlComment)
{
    // A comment that is empty or unclosed, or that holds ">", a blank line or a malformed byte,
    // gives 0; "--" inside is content (15).
    expect_scans(cvl_scan_html_comment,
                 {
                     {"<!-- x -->", 10},
                     {"<!---->", 0},
                     {"<!-- x\n-->", 0},
                     {"<!-- x\n--->", 11}, // the byte after a line break is content
                     {"<!-- a > b -->", 0},
                     {"<!-- a\n\nb -->", 0},
                     {"<!-- a -- b -->", 15},
                     {"<!--\xc3\xa9-->", 9},
                     {"<!-- \xff -->", 0},
                     {"<!-- x", 0},
                 });
}

TEST(InlineScanners, DestinationAndTitle)
{
    // There is no angle form: "<a b>" gives 2. A no-break space or a malformed byte ends the run
    // after "a", while the two-byte character counts whole (9 + 2 = 11).
    expect_scans(cvl_scan_destination, {
                                           {"<a b>", 2},
                                           {" x", 0},
                                           {"http://x/\xc3\xa9 y", 11},
                                           {"a\xc2\xa0"
                                            "b",
                                            1},
                                           {"a\xff", 1},
                                       });
    // The match ends at the closer ("(a)b" gives 3). An inner "(" is content, so "(a(b)" takes all
    // 5 bytes.
    expect_scans(cvl_scan_title, {
                                     {"\"\"", 2},
                                     {"(a)b", 3},
                                     {"\"a\nb\"", 0},
                                     {"'a\"b'", 5},
                                     {"(a(b)", 5},
                                     {"\"a", 0},
                                 });
}

// The character classes admit well-formed UTF-8 only: the destination scanner
// (one or more visible characters) stops before the first byte that starts no
// well-formed sequence.
TEST(InlineScanners, Utf8Characters)
{
    // After "a", two-, three- and four-byte sequences give 3, 4 and 5; each rejected row stops at
    // 1.
    expect_scans(cvl_scan_destination, {
                                           {"a\xc3\xa9", 3},
                                           {"a\xc0\x80", 1},     // overlong
                                           {"a\xc1\xbf", 1},     // overlong
                                           {"a\xe0\x80\x80", 1}, // overlong
                                           {"a\xe0\xa0\x80", 4},
                                           {"a\xed\xa0\x80", 4}, // surrogates count
                                           {"a\xef\xbf\xbf", 4},
                                           {"a\xf0\x8f\xbf\xbf", 1}, // overlong
                                           {"a\xf0\x90\x80\x80", 5},
                                           {"a\xf3\xbf\xbf\xbf", 5},
                                           {"a\xf4\x8f\xbf\xbf", 5},
                                           {"a\xf4\x90\x80\x80", 1}, // beyond U+10FFFF
                                           {"a\xf5\x80\x80\x80", 1},
                                           {"a\x80", 1}, // lone continuation
                                           {"a\xc2", 1}, // cut short by the NUL
                                           {"a\xe2\x82", 1},
                                           {"a\xe2\x82z", 1},
                                           {"a\xf0\x90\x80", 1},
                                       });
}
