// What a pair of angle brackets holds: a whole address, a raw tag, or text.
#pragma once

#include <string>

#include "markup/token.h"

namespace corvelle
{
// Whether s starts with "mailto:" in any mix of ASCII cases.
bool starts_with_mailto(const char *s);

// The address between the brackets of angle when they hold one whole, for
// the caller to free; NULL otherwise.
char *angle_address(const char *source, const token *angle);

// The tag that angle holds, as the writer copies it: the source itself, or
// a copy in holder without a block quote's markers; NULL when the brackets
// hold no whole tag.
const char *angle_tag(const char *source, const token *angle, std::string &holder);

// Whether the writers copy angle as it stands (an address or a tag), so
// that markers inside it are not emphasis.
bool angle_copied(const char *source, const token *angle);
} // namespace corvelle
