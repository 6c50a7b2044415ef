/* Ranges and range arrays: the two small value types every part of the
 * editing library stands on.
 *
 * A range is {location, length}, in bytes of the UTF-8 text unless the
 * operation says UTF-16 units. (-1,-1) means "no range": a refused edit, a
 * handler that did not act, an index past the end, a failed conversion. A
 * length of -1 handed to an operation means "to the end of the text", and
 * (0,-1) is the whole text. */
#ifndef JW_EDITING_VX_RANGE_H
#define JW_EDITING_VX_RANGE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The all-ones value of a location or length: none, or "to the end". */
#define VX_NONE UINT64_MAX

typedef struct range {
    uint64_t location;
    uint64_t length;
} range;

range vx_range_make(uint64_t location, uint64_t length);
bool vx_range_equal(range a, range b);
/* Ranges that only touch do not intersect; an empty range intersects b only
 * when it lies strictly inside b. */
bool vx_range_intersects(range a, range b);
uint64_t vx_range_end(range r);
/* An empty inner range is inside when outer.location <= it < outer end. */
bool vx_range_inside(range inner, range outer);
/* The end of the range counts as held. */
bool vx_range_holds_location(uint64_t location, range r);

/* A growable list of ranges, owned by whoever created it. Appending to a
 * full array doubles its capacity; nothing shrinks it. Users that reuse an
 * array set count back directly. */
typedef struct vx_range_array {
    uint64_t count;
    uint64_t capacity;
    range *ranges;
} vx_range_array;

/* capacity 0 or less gives 16 slots; NULL when memory runs out. */
vx_range_array *vx_range_array_new(int64_t capacity);
void vx_range_array_free(vx_range_array *array);
/* False (and the array unchanged) when the slots cannot grow. */
bool vx_range_array_append(vx_range_array *array, uint64_t location, uint64_t length);
/* (-1,-1) when index >= count, whatever the slot holds. */
range vx_range_array_at(const vx_range_array *array, uint64_t index);
range vx_range_array_last(const vx_range_array *array);
range vx_range_array_pop(vx_range_array *array);
/* qsort comparator over range slots: by location only, ascending. */
int vx_range_compare_location(const void *a, const void *b);
void vx_range_array_sort(vx_range_array *array);
/* Accepts a selection list whole or empties it: the list is kept when every
 * range lies within text_length and, sorted by location, no range ends after
 * the next one begins (touching is allowed). An emptied list has count 0
 * and its first slot set to (-1,-1). Ranges are never merged or clipped. */
void vx_range_array_normalize(vx_range_array *array, uint64_t text_length);

#ifdef __cplusplus
}
#endif

#endif
