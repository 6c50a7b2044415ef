// Whether a line starts a metadata entry ("Key: value").
#pragma once

#include <cstddef>

#include "markup/scanners.h"

namespace corvelle
{

// The key-line scanner also takes a dash line before the key line, for the
// test at the start of a text; a line itself starts an entry only with a
// key. A web address ("https://x.io/a|b") is no key either. The scanner
// takes a NUL for the text's end, which only text_end is: a line that holds
// one before its end is no key line.
inline bool starts_metadata_entry(const char *line, const char *text_end)
{
    if (cvl_scan_url(line) != 0 || cvl_scan_meta_key(line) == 0) return false;
    const size_t length = cvl_scan_meta_line(line);
    return length != 0 && (line[length - 1] != '\0' || line + length - 1 == text_end);
}

} // namespace corvelle
