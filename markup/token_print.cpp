/*
 * Prints tokens to stderr for debugging, one line each, tab-indented by depth, with type, start
 * and length, plus the token's text when source is given. token_print recurses into children one
 * level deeper; the sibling and chain printers walk next links, and the chain printer frames the
 * run between arrow lines.
 */
#include <cstdio>

#include "markup/token.h"

void token_print(token *t, uint16_t depth, const char *source)
{
    if (!t) return;
    for (uint16_t i = 0; i < depth; i++)
        fputc('\t', stderr);
    // The %.*s precision prints exactly len bytes from source+start, so the text needs no
    // terminator.
    if (source)
        fprintf(stderr, "* (%d) %lu:%lu\t'%.*s'\n", t->type, static_cast<unsigned long>(t->start),
                static_cast<unsigned long>(t->len), static_cast<int>(t->len), source + t->start);
    else
        fprintf(stderr, "* (%d) %lu:%lu\n", t->type, static_cast<unsigned long>(t->start),
                static_cast<unsigned long>(t->len));
    // Recursion goes one call deeper per nesting level of the tree.
    for (token *child = t->child; child; child = child->next)
        token_print(child, static_cast<uint16_t>(depth + 1), source);
}

void token_print_tree(token *t, const char *source)
{
    token_print(t, 0, source);
}

void token_print_siblings(token *t, uint16_t depth, const char *source)
{
    for (; t; t = t->next)
        token_print(t, depth, source);
}

void token_print_chain(token *t, const char *source)
{
    if (!t) return;
    fputs("=====>\n", stderr);
    token_print_siblings(t, 0, source);
    fputs("<=====\n", stderr);
}
