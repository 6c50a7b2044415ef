// Formatted output of the HTML writer. Its formats are short tags and
// numbers, so they are formatted on the stack instead of in a heap buffer
// made and freed for each one.
#include <cstdio>
#include <cstdlib>

#include "markup/html_vocabulary.hpp"

namespace corvelle_html
{

void append_format(DString *out, const char *format, ...)
{
    if (!out || !format) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof buffer)) {
        char *formatted = nullptr;
        length = vformat_alloc(&formatted, format, again);
        if (length >= 1) d_string_append_bytes(out, formatted, static_cast<size_t>(length));
        free(formatted);
    } else if (length >= 1) {
        d_string_append_bytes(out, buffer, static_cast<size_t>(length));
    }
    va_end(again);
}

} // namespace corvelle_html
