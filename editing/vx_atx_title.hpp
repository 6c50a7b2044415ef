#ifndef JW_EDITING_VX_ATX_TITLE_HPP
#define JW_EDITING_VX_ATX_TITLE_HPP

#include <cstddef>

#include "markup/blanks.hpp"

namespace vexlo
{

// The length of an ATX header's title without its closing run of "#". The
// run stands apart from the title after a blank (a no-break space too, as
// the engine reads it), or is all the title holds: "C#" is a word, not a
// run. A run of seven or more is title text, as the page shows it. Trailing
// blanks are the caller's.
inline size_t atx_title_without_closing_run(const char *title, size_t length)
{
    size_t kept = length;
    while (kept > 0 && title[kept - 1] == '#')
        kept--;
    if (length - kept > 6) return length;
    if (kept == 0 || corvelle::blank_before(title, kept, 0) != 0) return kept;
    return length;
}

} // namespace vexlo

#endif
