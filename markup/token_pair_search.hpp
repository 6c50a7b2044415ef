// Internal to pairing: the matcher with its search switchable, so that the
// search by type for long runs of open candidates can be checked against the
// plain stack search.
#pragma once

#include "markup/token_pair.h"

namespace corvelle
{

enum class closer_search {
    plain,  // always walk the stack
    indexed // in long runs, visit only the candidates that can pair (the default)
};

void token_pair_match(token *parent, const token_pair_table *table, stack *openers, uint16_t depth,
                      closer_search search);

} // namespace corvelle
