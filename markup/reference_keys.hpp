// Keys of long pairs read from an index of the source: nested references,
// links and variables hold each other's text, and reading every key whole
// would take the square of the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "markup/token.h"
#include "markup/writer_state.h"
#include "markup/writer_tables.h"

namespace corvelle
{

// The source bytes from..to of a pair's inner text, as cvl_pair_inner_text
// cuts it (empty when the markers fill the pair).
struct inner_bounds {
    explicit inner_bounds(const token *pair);
    size_t from, to;
};

// What the index tells of a long pair's keys (its inner text, the first skip
// bytes dropped) in a table: nullopt when the text is to be read whole, else
// the only key the table may hold for it, its label ("" when none can fit;
// no table holds "").
std::optional<std::string> indexed_key(const char *source, cvl_writer_state *state,
                                       const token *pair, size_t skip, const cvl_note_table *table);
std::optional<std::string> indexed_key(const char *source, cvl_writer_state *state,
                                       const token *pair, size_t skip, const cvl_link_table *table);
std::optional<std::string> indexed_key(const char *source, cvl_writer_state *state,
                                       const token *pair, size_t skip, const cvl_meta_table *table);

} // namespace corvelle
