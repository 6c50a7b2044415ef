// The library's own parses of a context's text with the Corvelle engine.
#ifndef JW_EDITING_VX_DIALECT_HPP
#define JW_EDITING_VX_DIALECT_HPP

#include "editing/vx_context.h"
#include "markup/engine.h"

// An engine over source (borrowed: destroy it with free_source false) with the
// context's dialect settings. NULL when out of memory.
cvl_engine *vx_dialect_engine(const Vexlo *ctx, DString *source);

#endif
