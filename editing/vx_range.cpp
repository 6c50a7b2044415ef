// Range values and their predicates.
#include "editing/vx_range.h"

// Builds, compares and measures ranges passed by value, with each end taken as location plus
// length. A range covers location up to but not including its end, while holds_location also
// accepts the end itself.
range vx_range_make(uint64_t location, uint64_t length)
{
    return range{location, length};
}

bool vx_range_equal(range a, range b)
{
    return a.location == b.location && a.length == b.length;
}

bool vx_range_intersects(range a, range b)
{
    return b.location < a.location + a.length && a.location < b.location + b.length;
}

uint64_t vx_range_end(range r)
{
    return r.location + r.length;
}

bool vx_range_inside(range inner, range outer)
{
    if (inner.length == 0)
        return outer.location <= inner.location && inner.location < vx_range_end(outer);
    // A non-empty inner range is inside when both of its ends fall within outer: {3,2} is inside
    // {2,4} because 3 >= 2 and 5 <= 6.
    return inner.location >= outer.location && vx_range_end(inner) <= vx_range_end(outer);
}

bool vx_range_holds_location(uint64_t location, range r)
{
    return r.location <= location && location <= vx_range_end(r);
}
