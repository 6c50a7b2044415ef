// The pieces of source that a chain's source copy is made of.
#pragma once

#include <functional>

#include "markup/token.h"

namespace corvelle
{
// Calls piece for each token whose source cvl_chain_write_source copies
// whole, in document order: emphasis and strong spans give their children
// without their markers.
void for_each_source_piece(token *first, const std::function<void(const token *)> &piece);
} // namespace corvelle
