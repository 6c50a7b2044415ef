// Reflow of lines that a clean-up took out of their containers.
#ifndef JW_EDITING_VX_REFLOW_HPP
#define JW_EDITING_VX_REFLOW_HPP

#include "markup/core/d_string.h"

// Reflows as vx_reflow_text does, but of lines whose containers' quote
// markers are off already: a ">" that opens a joined line is its text.
void vx_reflow_unquoted_text(DString *text);

#endif
