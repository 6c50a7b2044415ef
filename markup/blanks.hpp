// The blanks the lexer reads alike: a space, a tab and a no-break space
// (C2 A0). Stages that walk over blanks in the source by hand use these, so
// that they stop where the tokens do.
#pragma once

#include <cstddef>

#include "markup/token.h"

namespace corvelle
{

// Bytes of the blank at p: 1 for a space or tab, 2 for a no-break space,
// 0 for anything else.
inline size_t blank_at(const char *p)
{
    if (*p == ' ' || *p == '\t') return 1;
    return p[0] == '\xC2' && p[1] == '\xA0' ? 2 : 0;
}

// Bytes of the blank that ends at source + at, looking no lower than floor.
inline size_t blank_before(const char *source, size_t at, size_t floor)
{
    if (at <= floor) return 0;
    if (source[at - 1] == ' ' || source[at - 1] == '\t') return 1;
    return at - floor >= 2 && source[at - 2] == '\xC2' && source[at - 1] == '\xA0' ? 2 : 0;
}

// Bytes of the "#" or blank at p, the run of an ATX header's marks; 0 for
// anything else.
inline size_t mark_or_blank_at(const char *p)
{
    return *p == '#' ? 1 : blank_at(p);
}

// The whitespace a cleaned text collapses into one space: a space, a tab
// and the line-end bytes (not the no-break space, which it keeps).
inline bool is_clean_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A token of blanks: a tab, or a run of spaces.
inline bool is_blank_mark(uint16_t type)
{
    return type >= TOKEN_MARK_TAB && type <= TOKEN_MARK_SPACES_SHORT;
}

// A line end, with or without a hard break or a space after it.
inline bool is_line_end_mark(uint16_t type)
{
    return type >= TOKEN_MARK_LINE_BREAK && type <= TOKEN_MARK_LINE_END_SPACE;
}

// A text token of blanks alone, which the lexer leaves as text where it
// stands on its own (a lone space or no-break space).
inline bool is_blank_text(const token *t, const char *source)
{
    if (t->type != TOKEN_TEXT || t->len == 0) return false;
    const size_t end = t->start + t->len;
    size_t i = t->start;
    while (i < end && blank_at(source + i))
        i += blank_at(source + i);
    return i == end;
}

} // namespace corvelle
