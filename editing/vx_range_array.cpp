// Growable range lists: selection lists and the per-selection bookkeeping.
#include <cstdint>
#include <cstdlib>

#include "editing/vx_no_range.hpp"
#include "editing/vx_range.h"

namespace
{
// The number of slots used when a caller asks for zero or a negative capacity.
constexpr uint64_t default_capacity = 16;
using vexlo::no_range;

// Slot counts whose byte size would wrap a size_t cannot be allocated.
range *allocate_slots(range *slots, uint64_t capacity)
{
    // The check comes before the multiplication, so capacity * sizeof(range) can never wrap to a
    // small size that realloc would accept.
    if (capacity > SIZE_MAX / sizeof(range)) return nullptr;
    // A null slots pointer makes realloc act as malloc. On failure the old block stays valid,
    // which is why append replaces array->ranges only when this returns non-null.
    return static_cast<range *>(realloc(slots, capacity * sizeof(range)));
}

void clear(vx_range_array *array)
{
    array->count = 0;
    // Writing slot 0 is allowed because every array has at least one slot: a new array's capacity
    // is never zero, and growing only doubles it.
    array->ranges[0] = no_range;
}
} // namespace

vx_range_array *vx_range_array_new(int64_t capacity)
{
    auto *array = static_cast<vx_range_array *>(malloc(sizeof(vx_range_array)));
    if (!array) return nullptr;
    array->count = 0;
    array->capacity = capacity <= 0 ? default_capacity : static_cast<uint64_t>(capacity);
    array->ranges = allocate_slots(nullptr, array->capacity);
    if (!array->ranges) {
        free(array);
        return nullptr;
    }
    return array;
}

void vx_range_array_free(vx_range_array *array)
{
    if (!array) return;
    free(array->ranges);
    free(array);
}

bool vx_range_array_append(vx_range_array *array, uint64_t location, uint64_t length)
{
    if (!array) return false;
    if (array->count == array->capacity) {
        // A full array of 16 slots grows to 32, then to 64. If realloc fails, the count, the
        // capacity and the slots all stay as they were.
        uint64_t capacity = array->capacity * 2;
        range *grown = allocate_slots(array->ranges, capacity);
        if (!grown) return false;
        array->ranges = grown;
        array->capacity = capacity;
    }
    array->ranges[array->count++] = range{location, length};
    return true;
}

range vx_range_array_at(const vx_range_array *array, uint64_t index)
{
    if (!array || index >= array->count) return no_range;
    return array->ranges[index];
}

range vx_range_array_last(const vx_range_array *array)
{
    if (!array || array->count == 0) return no_range;
    return array->ranges[array->count - 1];
}

range vx_range_array_pop(vx_range_array *array)
{
    if (!array || array->count == 0) return no_range;
    // Only the count drops; the popped slot keeps its value until an append overwrites it.
    return array->ranges[--array->count];
}

int vx_range_compare_location(const void *a, const void *b)
{
    uint64_t left = static_cast<const range *>(a)->location;
    uint64_t right = static_cast<const range *>(b)->location;
    // Gives -1, 0 or 1 without subtracting, because subtracting uint64_t values would wrap and
    // lose the sign.
    return (left > right) - (left < right);
}

void vx_range_array_sort(vx_range_array *array)
{
    if (!array || array->count < 2) return;
    qsort(array->ranges, array->count, sizeof(range), vx_range_compare_location);
}

void vx_range_array_normalize(vx_range_array *array, uint64_t text_length)
{
    if (!array) return;
    if (array->count == 0) {
        clear(array);
        return;
    }
    // Ends are compared without forming location + length, which may wrap.
    auto ends_past = [](range r, uint64_t limit) {
        return r.location > limit || r.length > limit - r.location;
    };
    // The first slot is checked before the early return for a single range, so a lone range is
    // still bounded. With text_length 10, {8,3} empties the list because 3 > 10 - 8.
    if (ends_past(array->ranges[0], text_length)) {
        clear(array);
        return;
    }
    if (array->count == 1) return;
    // Adjacent ranges are compared only after sorting, so overlaps are found whatever order the
    // caller appended them in.
    vx_range_array_sort(array);
    for (uint64_t i = 0; i < array->count; i++) {
        range r = array->ranges[i];
        if (ends_past(r, text_length) ||
            (i + 1 < array->count && r.location + r.length > array->ranges[i + 1].location)) {
            clear(array);
            return;
        }
    }
}
