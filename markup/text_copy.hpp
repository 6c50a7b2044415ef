// Copies between std::string and the C heap for the label and record code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelle
{

// A malloc'd NUL-terminated copy (the caller frees); nullptr when memory runs
// out.
char *heap_copy(const std::string &text);

// len bytes of source from start, stopping early at a NUL byte.
std::string range_text(const char *source, size_t start, size_t len);

// The text with its NUL bytes left out: the page leaves them out, and a
// label, key or displayed value read from the source drops them alike.
std::string without_nul(std::string_view text);

} // namespace corvelle
