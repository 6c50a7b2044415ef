// The library's own parses of a context's text with the Corvelle engine.
#ifndef JW_EDITING_VX_DIALECT_HPP
#define JW_EDITING_VX_DIALECT_HPP

#include <functional>

#include "editing/vx_context.h"
#include "markup/engine.h"
#include "markup/token.h"

// An engine over source (borrowed: destroy it with free_source false) with the
// context's dialect settings. NULL when out of memory.
cvl_engine *vx_dialect_engine(const Vexlo *ctx, DString *source);

// Reads the blocks of source with the context's dialect and visits them in
// document order; enter(t) says whether to walk the children of t. Only the
// blocks are read: the inline tokens under them are as the lexer left them.
// Visits nothing when out of memory.
void vx_walk_blocks(const Vexlo *ctx, DString *source, const std::function<bool(token *)> &enter);

// Blocks that hold other blocks rather than lines of their own.
bool vx_holds_blocks(uint16_t type);

// The innermost block that holds a position of the context's text, as the
// engine reads it, and whether a block quote holds that block. The type is
// 0 when no block holds the position (or out of memory).
struct vx_block_reading {
    uint16_t type;
    uint64_t start;
    bool quoted;
};
vx_block_reading vx_block_at(const Vexlo *ctx, uint64_t position);
// The same in source, a text read with the context's dialect.
vx_block_reading vx_block_at(const Vexlo *ctx, DString *source, uint64_t position);

// Fenced code and HTML blocks: the engine reads their lines as they stand,
// Markdown marks as text.
bool vx_is_fenced_or_html(uint16_t block_type);

#endif
