// Byte offsets <-> UTF-16 offsets by one table lookup per byte.
#include <cstring>

#include "editing/vx_utf16.h"
#include "editing/vx_utf16_bytes.hpp"

// clang-format off
extern "C" const unsigned char vx_utf16_units[256] = {
	/* 0x00-0x7F ASCII */
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	/* 0x80-0xBF continuation bytes */
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	/* 0xC0-0xEF lead bytes of 2- and 3-byte characters */
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	/* 0xF0-0xF7 lead bytes of 4-byte characters (surrogate pairs), 0xF8-0xFF invalid */
	2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

namespace
{
inline unsigned units(const char *p)
{
    return vx_utf16_units[static_cast<unsigned char>(*p)];
}

// The walks below stop where more(i) says the text ends: at its NUL for the
// plain-string forms, at its byte length for a text that may hold NULs.
template <typename More> uint64_t byte_offset(const char *text, uint64_t utf16_offset, More more)
{
    uint64_t sum = 0, i = 0;
    for (; more(i); i++) {
        sum += units(text + i);
        if (sum > utf16_offset) break;
    }
    return i;
}

template <typename More>
range byte_range(const char *text, uint64_t utf16_location, uint64_t utf16_length, More more)
{
    if (utf16_location == VX_NONE) return range{VX_NONE, VX_NONE};
    const uint64_t start = byte_offset(text, utf16_location, more);
    uint64_t end = start, sum = 0;
    while (more(end) && (utf16_length == VX_NONE || sum + units(text + end) <= utf16_length))
        sum += units(text + end++);
    return range{start, end - start};
}

auto before_nul(const char *text)
{
    return [text](uint64_t i) { return text[i] != '\0'; };
}
} // namespace

uint64_t vx_utf16_length(const char *bytes, uint64_t count)
{
    if (!bytes) return 0;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; i++)
        sum += units(bytes + i);
    return sum;
}

uint64_t vx_utf16_to_byte_offset(const char *text, uint64_t utf16_offset)
{
    return text ? byte_offset(text, utf16_offset, before_nul(text)) : 0;
}

void vx_byte_range_to_utf16(const char *text, range *out, uint64_t byte_location,
                            uint64_t byte_length)
{
    if (!text || !out) return;
    if (byte_location == VX_NONE) {
        *out = range{VX_NONE, VX_NONE};
        return;
    }
    if (byte_length == VX_NONE) byte_length = strlen(text + byte_location);
    out->location = vx_utf16_length(text, byte_location);
    out->length = vx_utf16_length(text + byte_location, byte_length);
}

void vx_utf16_range_to_bytes(const char *text, uint64_t utf16_location, uint64_t utf16_length,
                             range *out)
{
    if (text && out) *out = byte_range(text, utf16_location, utf16_length, before_nul(text));
}

range vexlo::utf16_range_to_bytes(const char *text, uint64_t byte_length, uint64_t utf16_location,
                                  uint64_t utf16_length)
{
    return byte_range(text, utf16_location, utf16_length,
                      [byte_length](uint64_t i) { return i < byte_length; });
}
