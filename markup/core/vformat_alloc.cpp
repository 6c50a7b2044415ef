/*
 * Formats into a malloc'd buffer of exactly length + 1 bytes, trying a 256-byte stack buffer
 * first; va_copy keeps a second pass possible, since the first vsnprintf consumes args.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/core/d_string.h"

int vformat_alloc(char **out, const char *format, va_list args)
{
    if (!out || !format) return -1;
    // Most results are short: formatted once on the stack, then copied.
    char first_try[256];
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(first_try, sizeof first_try, format, args);
    if (length < 1) {
        va_end(again);
        return length;
    }
    char *buffer = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (!buffer) {
        va_end(again);
        return -1;
    }
    int written = length;
    // Lengths up to 255 fit with their NUL and are copied; a length of 300 was cut short and is
    // formatted again.
    if (length < static_cast<int>(sizeof first_try))
        memcpy(buffer, first_try, static_cast<size_t>(length) + 1);
    else
        written = vsnprintf(buffer, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    *out = buffer;
    return written;
}
