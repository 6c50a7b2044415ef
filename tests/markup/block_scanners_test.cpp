// Tables of inputs and matched lengths for the block-line scanners.
#include "markup/scanners.h"
#include "scanner_cases.hpp"

// Only a tag at the very start of the text counts, and the match ends at its ">", so "rest" is
// left out of the 24. A blank before ">", a span tag, an unknown name, a bare attribute, a blank
// line inside the tag or "/>" after attributes all give 0. A single line break inside the tag is
// allowed.
TEST(BlockScanners, HtmlBlock)
{
    expect_scans(cvl_scan_html_block,
                 {
                     {"<p>", 3},
                     {"</p>", 4},
                     {"<p/>", 4},
                     {"<DIV class=x>", 13},
                     {"<Div Class=\"a b\" id='c'>rest", 24},
                     {"<video controls>", 16},
                     {"<pa=b>", 6}, // an attribute may follow the name directly
                     {"<div\n class=x>", 14},
                     {"<p >", 0},
                     {"<span>", 0},
                     {"<h7>", 0},
                     {"  <p>", 0},
                     {"<div word>", 0},
                     {"<divx>", 0},
                     {"<div class=x />", 0},
                     {"<div\n\n class=x>", 0},
                     {"<div title=\"\xff\">", 0},
                     {"<pre>", 5},
                     {"<TABLE>", 7},
                 });
}

// The match runs through the line break, so "<span>  \r\n" gives 6 + 2 blanks + 2 = 10. Text after
// the tag on the same line gives 0. Unlike the block scanner, a span tag and a blank before ">"
// pass.
TEST(BlockScanners, HtmlLine)
{
    expect_scans(cvl_scan_html_line, {
                                         {"<p>", 0}, // the end of the text is not a line break
                                         {"<p>\n", 4},
                                         {"<span>\n", 7},
                                         {"<span>  \r\n", 10},
                                         {"</span >\n", 9},
                                         {"<!-- x -->\n", 11},
                                         {"<a>b\n", 0},
                                         {"<br/>\n", 6},
                                     });
}

// The parts of a comment line: the opener with its first character, the
// body up to the first ">" (a line break needs a character after it), and
// blanks with the line break.
TEST(BlockScanners, CommentParts)
{
    // The opener is four characters, so a match of 5 means one more after it. A dash, ">" or line
    // break right after the opener gives 0.
    expect_scans(cvl_scan_comment_start, {
                                             {"<!-- x", 5},
                                             {"<!--\xc3\xa9", 6},
                                             {"<!---", 0},
                                             {"<!-->", 0},
                                             {"<!--\n", 0},
                                             {"<!--\xff", 0},
                                         });
    // The body stops before the ">", so "a -- b -->" yields the 9 characters before it. A blank
    // line stops it right after "a", but a line holding only blanks does not, as the 5 for "a\n
    // \nb>" shows.
    expect_scans(cvl_scan_comment_body, {
                                            {"a -- b -->", 9},
                                            {"a\n \nb>", 5},
                                            {"a\r\nb", 4},
                                            {"a\n\nb", 1},
                                            {"a\n>", 1},
                                            {"a\xff", 1},
                                            {">", 0},
                                        });
    // Blanks may come before the break, and \r\n counts as two bytes. Any other character before
    // the break, or no break at all, gives 0.
    expect_scans(cvl_scan_line_break_after_blanks, {
                                                       {"\n", 1},
                                                       {" \t\xc2\xa0\r\n", 6},
                                                       {"", 0},
                                                       {" x\n", 0},
                                                   });
}

TEST(BlockScanners, Fence)
{
    // The match includes the line end: a NUL, \n, \r\n, or a lone \r. After a lone \r the "a" is
    // not counted, hence 4. Up to three leading spaces are allowed and four give 0. A run needs
    // three or more marks of one kind, and any info string gives 0 here.
    expect_scans(cvl_scan_fence, {
                                     {"```", 4}, // the NUL is the line end
                                     {"```\n", 4},
                                     {"```\r\n", 5},
                                     {"```\ra", 4},
                                     {"~~~~~ \t\n", 8},
                                     {"   ```\n", 7},
                                     {"\xc2\xa0```\n", 6},
                                     {"    ```\n", 0},
                                     {"``\n", 0},
                                     {"~~~`\n", 0},
                                     {"```ab\n", 0},
                                     {"``~\n", 0},
                                 });
}

TEST(BlockScanners, FenceInfo)
{
    // Unlike the plain fence, an info string is required and "```\n" gives 0. A backtick or an
    // apostrophe anywhere in the info string gives 0, and a closing NUL is counted as the line
    // end, just as a line break is.
    expect_scans(cvl_scan_fence_info, {
                                          {"```ab\n", 6},
                                          {"```ab", 6},
                                          {"``` c++ {.x}\n", 13},
                                          {"~~~~\n", 5}, // three tildes and a one-tilde info string
                                          {"```\xc3\xa9\n", 6},
                                          {"~~~`\n", 0},
                                          {"```a`b\n", 0},
                                          {"```a'b\n", 0},
                                          {"```\n", 0},
                                          {"```a\xff\n", 0}, // malformed UTF-8 ends the info string
                                          {"```a\xc3\n", 0},
                                          {"    ```ab\n", 0},
                                      });
}

TEST(BlockScanners, MetaLine)
{
    // A key, a colon and the rest of the line through its end make one match, so "Title: x" is 8
    // characters plus the NUL. A line of dashes may come first and is counted with it: "
    // ----\r\n" adds 8 to the 12 of "A b.c-d: é\n". On its own, or with a blank after the dashes,
    // that line gives 0. A key may hold blanks, dots and hyphens, but may not be missing or start
    // with "_".
    expect_scans(cvl_scan_meta_line, {
                                         {"Title: x", 9},
                                         {"Title:", 7},
                                         {"Title: My Note\nnext", 15},
                                         {"---\nTitle: x\n", 13},
                                         {"  ----\r\nA b.c-d: \xc3\xa9\n", 20},
                                         {"---\n", 0},
                                         {"--- \nTitle: x\n", 0},
                                         {"---", 0},
                                         {": text", 0},
                                         {"_key: x", 0},
                                         {"Title x", 0},
                                         {"Title: a\xffz\n", 0},
                                     });
}

TEST(BlockScanners, MetaKeyLine)
{
    // Matches only a key whose value is empty or blank, so "Title:  \n" is 6 + 2 + 1 = 9. Any
    // value after the colon gives 0.
    expect_scans(cvl_scan_meta_key_line, {
                                             {"Title:  \n", 9},
                                             {"Title:", 7},
                                             {"Title: x\n", 0},
                                             {"Title", 0},
                                         });
}

TEST(BlockScanners, MetaKey)
{
    // Only the key is matched, without the colon. "Base Header Level" shows that inner blanks are
    // part of the key, and a key may not start with "-".
    expect_scans(cvl_scan_meta_key,
                 {
                     {"Title: x", 5},
                     {"Base Header Level: 2", 17},
                     {"a.b- \t: x", 6}, // blanks, "." and "-" that end the key belong to it
                     {"a\xc2\xa0"
                      "b:",
                      4},
                     {"-a", 0},
                     {"", 0},
                 });
}

TEST(BlockScanners, Definition)
{
    // The colon may be indented up to three spaces and needs something other than a line break
    // after it. The match ends after the first such character, so "   :  b" is 3 + 1 + 2 + 1 = 7.
    // When a break follows only blanks, the match ends after those blanks, as ":\t\n" giving 2
    // shows.
    expect_scans(cvl_scan_definition, {
                                          {": a", 3},
                                          {":\t\n", 2},
                                          {":\n", 0},
                                          {":", 0},
                                          {":a", 2},
                                          {"   :  b", 7},
                                          {": \xc3\xa9", 4},
                                          {":\xc2\xa0\n", 3},
                                          {":\xff", 0},
                                          {"    : a", 0},
                                      });
}

TEST(BlockScanners, TableSeparator)
{
    // A row needs a pipe after a run of dashes, and the match takes the whole line with its end,
    // NUL included, so "---|---" is 7 + 1. A lone leading pipe, blanks before a leading pipe, or
    // any other character gives 0. ":", "=" and "+" may appear in the cells.
    expect_scans(cvl_scan_table_separator, {
                                               {"| --- | :-: |\n", 14},
                                               {"---|---", 8},
                                               {"-|", 3},
                                               {"|---|", 6},
                                               {"  ---|", 7},
                                               {"|:-=+| ---\r\n", 12},
                                               {"---", 0},
                                               {"|---", 0},
                                               {"  |---|", 0},
                                               {"---|x", 0},
                                           });
}

TEST(BlockScanners, AlignCell)
{
    // Returns alignment flags instead of a length. A colon at the start sets left, one at the end
    // sets right, both set center, and a final "+" adds CVL_ALIGN_PLUS. A cell with no colon or
    // plus, a colon in the middle, a plus before the last colon, or a blank inside gives 0. Blanks
    // around the cell and a following "|" or line break are allowed.
    expect_scans(cvl_scan_align_cell, {
                                          {":--", CVL_ALIGN_LEFT},
                                          {"--:", CVL_ALIGN_RIGHT},
                                          {":-:", CVL_ALIGN_CENTER},
                                          {"--+", CVL_ALIGN_PLUS},
                                          {":=+|", CVL_ALIGN_LEFT | CVL_ALIGN_PLUS},
                                          {"-=:+\n", CVL_ALIGN_RIGHT | CVL_ALIGN_PLUS},
                                          {":-:+ |", CVL_ALIGN_CENTER | CVL_ALIGN_PLUS},
                                          {" :- ", CVL_ALIGN_LEFT},
                                          {"\t--: \t|", CVL_ALIGN_RIGHT},
                                          {"---", 0},
                                          {"-:-", 0},
                                          {"::-", 0},
                                          {":-+:", 0},
                                          {":- -:", 0},
                                          {":-x", 0},
                                          {"", 0},
                                      });
}

TEST(BlockScanners, Rule)
{
    // A rule is two or more of one mark, "-" or "=", then the line end, which is counted (NUL
    // included, so "--" gives 3). A blank between or after the marks, or four leading spaces,
    // gives 0.
    expect_scans(cvl_scan_rule, {
                                    {"--", 3},
                                    {"===", 4},
                                    {"   --\n", 6},
                                    {"--\r\n", 4},
                                    {"- -", 0},
                                    {"-- ", 0},
                                    {"    --", 0},
                                    {"-", 0},
                                    {"-=", 0},
                                });
}

TEST(BlockScanners, Atx)
{
    // A header needs a blank after the marks, and the match ends after the first character of
    // content, so "# a" is 3. Seven marks are still accepted, and that first content character may
    // itself be "#".
    expect_scans(cvl_scan_atx, {
                                   {"# a", 3},
                                   {"#a", 0},
                                   {"#  \n", 0},
                                   {"####### a", 9},
                                   {"##\t\xc2\xa0\xc3\xa9x", 7},
                                   {"# \xff", 0},
                                   // Marks and blanks alone make no header.
                                   {"# #", 0},
                                   {"## #\xc2\xa0##\t\n", 0},
                                   {"# #x", 3},
                                   {"# # a", 3},
                               });
}
