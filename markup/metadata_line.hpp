// Whether a line starts a metadata entry ("Key: value").
#pragma once

#include "markup/scan_within.hpp"
#include "markup/scanners.h"

namespace corvelle
{

// The key-line scanner also takes a dash line before the key line, for the
// test at the start of a text; a line itself starts an entry only with a
// key. A web address ("https://x.io/a|b") is no key either, nor a line that
// holds a NUL before text_end.
inline bool starts_metadata_entry(const char *line, const char *text_end)
{
    return cvl_scan_url(line) == 0 && cvl_scan_meta_key(line) != 0 &&
           scan_within(cvl_scan_meta_line, line, text_end) != 0;
}

} // namespace corvelle
