// Token memory. A parse makes millions of tokens and frees them all together
// later; the C library's allocator spent much of the parse on them, and each
// token carried its bookkeeping. Tokens are cut in address order from large
// aligned chunks instead, and a chunk whose tokens are all freed is reused
// from its start.
#ifndef JW_MARKUP_TOKEN_MEMORY_HPP
#define JW_MARKUP_TOKEN_MEMORY_HPP

#include "markup/token.h"

namespace corvelle
{

// Memory for one token, its fields unset; NULL when memory runs out.
token *token_memory_take();
// Memory from token_memory_take back, on any thread: keep for a token freed
// alone (its memory is reused first), give for the tokens of a tree.
void token_memory_keep(token *t);
void token_memory_give(token *t);
// Gives the kept memory of this thread back.
void token_memory_settle();

} // namespace corvelle

#endif
