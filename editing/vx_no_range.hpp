// "No range", (-1,-1): what a refused edit, a handler that did not act or a
// failed search returns.
#ifndef JW_EDITING_VX_NO_RANGE_HPP
#define JW_EDITING_VX_NO_RANGE_HPP

#include "editing/vx_range.h"

namespace vexlo
{
constexpr range no_range = {VX_NONE, VX_NONE};

// The edit or handler that returned r did something.
inline bool acted(range r)
{
    return !vx_range_equal(r, no_range);
}
} // namespace vexlo

#endif
