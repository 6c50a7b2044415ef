// Internal to the re-parses of quotes, list items and definitions: the short
// indentation that the line classifier passes over before a line's marker,
// the list item's marker that its first block starts with, and the lines
// that continue a paragraph.
#pragma once

#include <stdint.h>
#include <string.h>

#include "markup/token.h"

namespace corvelle
{

// Drops the line's first token when it is a short indentation (two or three
// spaces, or a text token of one space) and the token after it has the
// marker's type, so that the marker leads the line as it does without the
// indentation.
void drop_indent_before(token *line, const char *source, uint16_t marker);

// A block's first child past the marker of the list item it opens: the
// first line of a fenced code block, table head or table of contents, or a
// definition's label or first paragraph.
inline token *block_first_line(const token *block)
{
    token *line = block->child;
    while (line &&
           (line->type == TOKEN_MARK_LIST_BULLET || line->type == TOKEN_MARK_LIST_ENUMERATOR))
        line = line->next;
    return line;
}

// A text token of lead spaces alone: the classifier passes over one lead
// space, which stays a token of its own before the line's first mark.
inline bool is_lead_space(const token *t, const char *source)
{
    return t->type == TOKEN_TEXT && t->len > 0 && strspn(source + t->start, " ") >= t->len;
}

// Line types that continue a paragraph once it has begun: a plain line, and
// indented, table and lone comment-end lines.
inline bool continues_paragraph(uint16_t type)
{
    return (type >= TOKEN_LINE_CONTINUATION && type <= TOKEN_LINE_TABLE_SEPARATOR) ||
           type == TOKEN_LINE_HTML_COMMENT_END;
}

} // namespace corvelle
