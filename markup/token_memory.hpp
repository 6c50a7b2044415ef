// Token memory. A parse makes millions of tokens and frees them all together
// later; the C library's allocator spent much of the parse on them, and each
// token carried its bookkeeping. Tokens are cut in address order from large
// aligned chunks instead, and a chunk whose tokens are all freed is reused
// from its start.
#ifndef JW_MARKUP_TOKEN_MEMORY_HPP
#define JW_MARKUP_TOKEN_MEMORY_HPP

#include "markup/token.h"

// Under AddressSanitizer every token is its own allocation, so that a use
// after free is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define JW_TOKEN_CHUNKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JW_TOKEN_CHUNKS 0
#endif
#endif
#ifndef JW_TOKEN_CHUNKS
#define JW_TOKEN_CHUNKS 1
#endif

namespace corvelle
{

#if JW_TOKEN_CHUNKS
// Tokens are cut from chunks of this size, aligned to it.
constexpr size_t token_chunk_bytes = size_t{2} << 20;
#endif

// Memory for one token, its fields unset; NULL when memory runs out.
token *token_memory_take();
// The same, cut in order from memory of its own, never from spares: tokens
// that a pass walks on their own, apart from their children (the lines of a
// parse), lie next to each other.
token *token_memory_take_apart();
// A token as token_create makes it, in memory from token_memory_take_apart.
token *token_create_apart(token_type type, size_t start, size_t len);
// Gives memory from token_memory_take back, on any thread. Up to a limit the
// thread keeps it as a spare, reused before new memory.
void token_memory_give(token *t);
// Gives this thread's spares back to the memory they came from.
void token_memory_settle();

} // namespace corvelle

#endif
