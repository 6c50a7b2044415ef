// Single steps of the parse passes, so that the engine can run all of them
// over one block while its tokens are still in the cache.
#pragma once

#include <array>

#include "markup/engine.h"

namespace corvelle
{

// The engine's pairing tables in the order the parse runs them: earlier
// tables claim their delimiters first.
inline std::array<token_pair_table *, 4> pairing_tables(const cvl_engine *engine)
{
    return {engine->critic_pairs, engine->html_comment_pairs, engine->bracket_pairs,
            engine->emph_pairs};
}

// The open/close decisions for t, a child of parent at the top of the tree,
// and its descendants. Returns the token the walk goes on after: t, or the
// mark split off it.
token *assign_open_close_child(cvl_engine *engine, token *parent, token *t);

// The emphasis pass over p and its descendants, not its siblings.
void pair_emphasis_token(token *p);

} // namespace corvelle
