// Internal to the re-parses of quotes, list items and definitions: the short
// indentation that the line classifier passes over before a line's marker.
#pragma once

#include <stdint.h>

#include "markup/token.h"

namespace corvelle
{

// Drops the line's first token when it is a short indentation (two or three
// spaces, or a text token of one space) and the token after it has the
// marker's type, so that the marker leads the line as it does without the
// indentation.
void drop_indent_before(token *line, const char *source, uint16_t marker);

} // namespace corvelle
