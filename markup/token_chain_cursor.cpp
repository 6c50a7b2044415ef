/*
 * Cursor helpers that walk a sibling chain through next links, accepting the token under the
 * cursor or seeking forward to one whose type matches. The variadic forms take their types as ints
 * and test each token through has_any_type.
 */
#include <cstdarg>

#include "markup/token.h"

namespace
{

// Whether t's type is among the count ints of args; args is left unread.
bool has_any_type(const token *t, int count, va_list args)
{
    va_list types;
    // Working on a copy leaves args at its start, so token_chain_seek_any can test every token
    // against the full list.
    va_copy(types, args);
    bool found = false;
    for (int i = 0; i < count && !found; i++)
        found = va_arg(types, int) == t->type;
    va_end(types);
    return found;
}

} // namespace

token *token_chain_accept(token **cursor, token_type type)
{
    if (!cursor || !*cursor || (*cursor)->type != type) return nullptr;
    token *accepted = *cursor;
    *cursor = accepted->next;
    return accepted;
}

token *token_chain_accept_any(token **cursor, int count, ...)
{
    if (!cursor || !*cursor || count <= 0) return nullptr;
    va_list args;
    va_start(args, count);
    bool accepted = has_any_type(*cursor, count, args);
    va_end(args);
    if (!accepted) return nullptr;
    token *t = *cursor;
    *cursor = t->next;
    return t;
}

void token_chain_seek_type(token **cursor, token_type type)
{
    if (!cursor) return;
    while (*cursor && (*cursor)->type != type)
        *cursor = (*cursor)->next;
}

void token_chain_seek_any(token **cursor, int count, ...)
{
    if (!cursor) return;
    va_list args;
    va_start(args, count);
    // With count below 1 the condition is always true, so the cursor runs to NULL.
    while (*cursor && !(count > 0 && has_any_type(*cursor, count, args)))
        *cursor = (*cursor)->next;
    va_end(args);
}
