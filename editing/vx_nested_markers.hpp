// Removing nested markers where the document's links are known.
#pragma once

#include <cstdint>

#include "markup/core/d_string.h"
#include "markup/token.h"
#include "markup/writer_state.h"

namespace vexlo
{
// Bytes the writers copy as they stand hold no emphasis, though the parse
// may find spans there: a link's destination and title, a reference link's
// label, an automatic link or raw HTML. A "*" in them is part of an address,
// key or attribute. Without the source every angle pair counts as copied;
// without links every label after link text does.
bool copied_as_written(token *t, const char *source, cvl_writer_state *links);

// vx_strip_nested_markers, where the label of "[text][label]" keeps its
// markers only when it names a link of links (its definitions and headers
// from the parse of source): a label that names none is text the writers
// format. With no links every such label keeps them.
void strip_nested_markers(DString *string, token *chain, uint16_t token_type, int64_t *shift,
                          uint64_t location, uint64_t length, const char *source,
                          cvl_writer_state *links);
} // namespace vexlo
