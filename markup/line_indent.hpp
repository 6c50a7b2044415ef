// Internal to the re-parses of quotes and list items: the short indentation
// that the line classifier passes over before a line's marker.
#pragma once

#include "markup/token.h"

namespace corvelle
{

// Drops the line's first token when it is a short indentation (two or three
// spaces, or a text token of one space) and the token after it is a quote,
// bullet or enumerator marker, so that the marker leads the line as it does
// without the indentation.
void drop_indent_before_marker(token *line, const char *source);

} // namespace corvelle
