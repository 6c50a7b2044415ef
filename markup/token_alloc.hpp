// Token memory. A parse makes millions of small tokens; taking each from the
// C library's allocator cost about half of the parse time, so tokens come
// from large slabs and freed ones are reused.
#ifndef JW_MARKUP_TOKEN_ALLOC_HPP
#define JW_MARKUP_TOKEN_ALLOC_HPP

#include "markup/token.h"

namespace corvelle
{

// An uninitialised token, or nullptr when memory runs out.
token *token_memory_take();
// Gives back a token from token_memory_take, or a malloc block of a token's
// size (see token_duplicate); any thread may give it back.
void token_memory_give(token *t);

} // namespace corvelle

#endif
