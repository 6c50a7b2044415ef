// Scanner matches in a source that may hold NUL bytes.
#pragma once

#include <cstddef>

namespace corvelle
{

// The scanners take a NUL for the end of the text, but a NUL before text_end
// is just a byte of its line: a match that ends on one stops short of the
// line's end and does not count (0).
inline size_t scan_within(size_t (*scanner)(const char *), const char *from, const char *text_end)
{
    const size_t length = scanner(from);
    if (length == 0) return 0;
    const char *last = from + length - 1;
    return *last == '\0' && last != text_end ? 0 : length;
}

} // namespace corvelle
