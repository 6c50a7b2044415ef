// "No range", (-1,-1): what a refused edit, a handler that did not act or a
// failed search returns.
#ifndef JW_EDITING_VX_NO_RANGE_HPP
#define JW_EDITING_VX_NO_RANGE_HPP

#include "editing/vx_range.h"

namespace vexlo
{
constexpr range no_range = {VX_NONE, VX_NONE};

inline bool is_none(range r)
{
    return r.location == VX_NONE && r.length == VX_NONE;
}

// The edit or handler that returned r did something.
inline bool acted(range r)
{
    return !is_none(r);
}
} // namespace vexlo

#endif
