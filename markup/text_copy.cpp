/*
 * Converts between std::string and C heap text: source slices are read up to a length or a NUL,
 * NUL bytes can be dropped, and results become malloc'd strings.
 */
#include "markup/text_copy.hpp"

#include <cstdlib>
#include <cstring>

namespace corvelle
{

char *heap_copy(const std::string &text)
{
    char *copy = static_cast<char *>(malloc(text.size() + 1));
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string range_text(const char *source, size_t start, size_t len)
{
    const char *from = source + start;
    return std::string(from, strnlen(from, len));
}

std::string without_nul(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\0') kept += c;
    return kept;
}

} // namespace corvelle
