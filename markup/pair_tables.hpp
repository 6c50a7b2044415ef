// The four pair tables an engine builds, filled for its extension bits.
#pragma once

#include "markup/engine.h"

namespace corvelle
{

// Creates and fills the engine's CriticMarkup, HTML comment, bracket and
// emphasis tables; false when memory runs out (the tables made so far stay
// set for the caller to free).
bool create_pair_tables(cvl_engine *engine);

} // namespace corvelle
