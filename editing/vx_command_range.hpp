// The range a command is asked to work on, cut to the text: a length of -1,
// or one running past the end, ends at the text's end. A range that starts
// past the end changes nothing, and the last ranges are cleared, as after
// any command that did nothing.
#ifndef JW_EDITING_VX_COMMAND_RANGE_HPP
#define JW_EDITING_VX_COMMAND_RANGE_HPP

#include "editing/vx_context.h"

namespace vexlo
{
inline bool take_command_range(Vexlo *ctx, range *r)
{
    if (vx_clamp_range(ctx, r)) return true;
    vx_clear_last_ranges(ctx);
    return false;
}

// The same for a range given as its location and length, cut in place.
inline bool take_command_range(Vexlo *ctx, uint64_t &location, uint64_t &length)
{
    range r = {location, length};
    if (!take_command_range(ctx, &r)) return false;
    location = r.location;
    length = r.length;
    return true;
}
} // namespace vexlo

#endif
