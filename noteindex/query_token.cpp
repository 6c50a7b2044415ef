// The token chain that carries a scanned query.
#include "noteindex/query.h"

#include <cstdio>
#include <cstdlib>

// calloc leaves every link NULL, and tail points to the token itself, so a new token is a chain of
// one.
extern "C" nidx_token *nidx_token_new(int type, size_t start, size_t len)
{
    auto *t = static_cast<nidx_token *>(calloc(1, sizeof(nidx_token)));
    if (!t) return nullptr;
    t->type = type;
    t->start = start;
    t->len = len;
    t->tail = t;
    return t;
}

// Appending costs constant time through the head's tail. The appended token may head a chain of
// its own, whose tail becomes the new tail; only the head's tail is kept current.
extern "C" void nidx_token_append(nidx_token *chain, nidx_token *token)
{
    if (!chain || !token) return;
    nidx_token *last = chain->tail ? chain->tail : chain;
    last->next = token;
    token->prev = last;
    chain->tail = token->tail ? token->tail : token;
}

// Frees the token and all of its children, but not the tokens after it through next.
extern "C" void nidx_token_free(nidx_token *token)
{
    if (!token) return;
    nidx_token_chain_free(token->child);
    free(token);
}

extern "C" void nidx_token_chain_free(nidx_token *token)
{
    // Iterative along the chain so that a long query cannot exhaust the stack.
    while (token) {
        nidx_token *next = token->next;
        nidx_token_free(token);
        token = next;
    }
}

// The parent spans its children: with a first child at offset 2 and a last child at offset 8 with
// length 4, it starts at 2 and has length 8 + 4 - 2 = 10.
extern "C" nidx_token *nidx_token_new_parent(nidx_token *first_child, int type)
{
    if (!first_child) return nidx_token_new(type, 0, 0);
    const nidx_token *last = first_child->tail ? first_child->tail : first_child;
    nidx_token *parent =
        nidx_token_new(type, first_child->start, last->start + last->len - first_child->start);
    if (!parent) return nullptr;
    parent->child = first_child;
    first_child->prev = nullptr;
    return parent;
}

// Prints one indented line to stderr with the code, offset and length, plus the text when source
// is given, then its children one level deeper.
extern "C" void nidx_token_describe(const nidx_token *token, unsigned depth, const char *source)
{
    if (!token) return;
    for (unsigned i = 0; i < depth; i++)
        fputc('\t', stderr);
    if (source)
        fprintf(stderr, "* (%d) %lu:%lu\t'%.*s'\n", token->type,
                static_cast<unsigned long>(token->start), static_cast<unsigned long>(token->len),
                static_cast<int>(token->len), source + token->start);
    else
        fprintf(stderr, "* (%d) %lu:%lu\n", token->type, static_cast<unsigned long>(token->start),
                static_cast<unsigned long>(token->len));
    nidx_token_chain_describe_at(token->child, depth + 1, source);
}

extern "C" void nidx_token_chain_describe_at(const nidx_token *chain, unsigned depth,
                                             const char *source)
{
    for (const nidx_token *t = chain; t; t = t->next)
        nidx_token_describe(t, depth, source);
}

// Prints only this token and its children; the tokens after it are not printed.
extern "C" void nidx_token_chain_describe(const nidx_token *token, const char *source)
{
    nidx_token_describe(token, 0, source);
}

extern "C" void nidx_token_chain_describe_bracketed(const nidx_token *chain, const char *source)
{
    fprintf(stderr, "=====>\n");
    nidx_token_chain_describe_at(chain, 0, source);
    fprintf(stderr, "<=====\n");
}
