// Whether raw content ('{=format}' blocks and tails) is written for a format.
#include <cstring>
#include <string>

#include "markup/export.h"

// Apart from the two wildcard spellings, matching is by substring, so "xhtml" passes for HTML;
// TextBundle, OPML and the other formats in the default branch accept only the wildcard.
extern "C" bool cvl_raw_filter_accepts(const char *filter, short format)
{
    if (!filter) return false;
    if (strcmp(filter, "*") == 0 || strcmp(filter, "{=*}") == 0) return true;
    switch (format) {
    case OUT_HTML:
        return strstr(filter, "html") != nullptr;
    case OUT_EPUB:
        return strstr(filter, "epub") != nullptr;
    case OUT_LATEX:
    case OUT_BEAMER:
    case OUT_MEMOIR:
        return strstr(filter, "latex") != nullptr;
    case OUT_FODT:
    case OUT_ODT:
        return strstr(filter, "odt") != nullptr;
    default:
        return false;
    }
}

extern "C" bool cvl_raw_token_accepts(token *raw, const char *source, short format)
{
    if (!raw || !source || raw->type != TOKEN_SPAN_RAW_FILTER || !raw->child ||
        !raw->child->partner)
        return false;
    // Filter text runs from two bytes past the opener's start to the closer's start; strnlen stops
    // at an embedded NUL, and a closer that starts before that point rejects the filter.
    size_t from = raw->child->start + 2;
    size_t to = raw->child->partner->start;
    if (to < from) return false;
    std::string filter(source + from, strnlen(source + from, to - from));
    return cvl_raw_filter_accepts(filter.c_str(), format);
}
