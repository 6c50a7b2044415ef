// The UTF-16 to byte conversion over a text that may hold NULs: the
// context's text takes them like any other byte, so its walks end at its
// byte length rather than at the first NUL.
#ifndef JW_EDITING_VX_UTF16_BYTES_HPP
#define JW_EDITING_VX_UTF16_BYTES_HPP

#include <cstdint>

#include "editing/vx_range.h"

namespace vexlo
{
// vx_utf16_range_to_bytes over the first byte_length bytes of text.
range utf16_range_to_bytes(const char *text, uint64_t byte_length, uint64_t utf16_location,
                           uint64_t utf16_length);
} // namespace vexlo

#endif
