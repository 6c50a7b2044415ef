// Indentation before a block's marker, as the parse leaves it: a line's first
// space is a text token, later lines' short runs are their own tokens.
#ifndef JW_EDITING_VX_INDENTATION_HPP
#define JW_EDITING_VX_INDENTATION_HPP

#include "markup/token.h"
#include "markup/token_types.h"

// True for a token of only spaces and tabs; bytes is the token's first byte.
inline bool vx_is_indentation(const token *t, const char *bytes)
{
    if (t->type == TOKEN_MARK_SPACES_SHORT) return true;
    if (t->type != TOKEN_TEXT || t->len == 0) return false;
    for (size_t i = 0; i < t->len; i++)
        if (bytes[i] != ' ' && bytes[i] != '\t') return false;
    return true;
}

#endif
