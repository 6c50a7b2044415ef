// Moving later selections past the edit of an earlier one.
#include "editing/vx_selection_shift.hpp"

namespace
{
bool is_none(range r)
{
    return r.location == VX_NONE && r.length == VX_NONE;
}

uint64_t shift_position(uint64_t position, uint64_t old_end, int64_t delta, uint64_t limit)
{
    if (position < old_end) position = old_end;
    if (delta < 0) {
        uint64_t shrink = static_cast<uint64_t>(-(delta + 1)) + 1;
        position = position < shrink ? 0 : position - shrink;
    } else {
        uint64_t growth = static_cast<uint64_t>(delta);
        position = growth > VX_NONE - position ? VX_NONE : position + growth;
    }
    return position > limit ? limit : position;
}
} // namespace

namespace vexlo
{

range shift_past_edit(range r, range edit, int64_t delta, uint64_t text_length)
{
    if (is_none(r)) return r;
    uint64_t old_end = 0;
    if (!is_none(edit))
        old_end = edit.length > VX_NONE - edit.location ? VX_NONE : vx_range_end(edit);
    uint64_t end = r.length > VX_NONE - r.location ? VX_NONE : vx_range_end(r);
    uint64_t start = shift_position(r.location, old_end, delta, text_length);
    end = shift_position(end, old_end, delta, text_length);
    return range{start, end - start};
}

} // namespace vexlo
