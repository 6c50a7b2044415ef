// Combining marks (general category M: Mn, Mc, Me): an accent written after
// its letter belongs to the letter, so word tests step over them.
#ifndef JW_EDITING_COMBINING_MARKS_HPP
#define JW_EDITING_COMBINING_MARKS_HPP

#include <utf8proc.h>

#include <cstddef>

#include "markup/core/utf8_decode.hpp"

namespace vexlo
{

// Byte length of the run of combining marks at p, 0 when none starts there.
inline size_t combining_marks(const char *p)
{
    size_t n = 0;
    for (;;) {
        const corvelle::decoded_char c = corvelle::utf8_decode(p + n);
        if (c.length < 2) return n;
        const utf8proc_category_t category =
            utf8proc_category(static_cast<utf8proc_int32_t>(c.code_point));
        if (category < UTF8PROC_CATEGORY_MN || category > UTF8PROC_CATEGORY_ME) return n;
        n += c.length;
    }
}

} // namespace vexlo

#endif
