// Backslash escapes around a place in the text.
#pragma once

#include <cstdint>

namespace vexlo
{
// True when the bytes before end finish in an odd run of backslashes: the
// last one escapes whatever is written at end.
inline bool escapes_next(const char *text, uint64_t end)
{
    uint64_t run = 0;
    while (run < end && text[end - 1 - run] == '\\')
        run++;
    return run % 2 == 1;
}
} // namespace vexlo
