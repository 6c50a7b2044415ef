#include <cstdio>
#include <cstdlib>

#include "markup/core/d_string.h"

int vformat_alloc(char **out, const char *format, va_list args)
{
    if (!out || !format) return -1;
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 1) return length;
    char *buffer = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (!buffer) return -1;
    int written = vsnprintf(buffer, static_cast<size_t>(length) + 1, format, args);
    *out = buffer;
    return written;
}
