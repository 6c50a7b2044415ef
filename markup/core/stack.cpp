/*
 * Implements the pointer stack as a malloc'd array of void pointer slots. The array starts at 64
 * slots when no positive size is asked for, and stack_push doubles it with realloc when full. Pop
 * and peek read the top slot at count - 1, item_at reads from the bottom, and each returns NULL
 * for an empty stack or an index out of range.
 */
#include "markup/core/stack.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr size_t kDefaultCapacity = 64;

} // namespace

stack *stack_new(int initial)
{
    size_t capacity = initial > 0 ? static_cast<size_t>(initial) : kDefaultCapacity;
    stack *s = static_cast<stack *>(malloc(sizeof *s));
    if (!s) return nullptr;
    s->items = static_cast<void **>(malloc(capacity * sizeof(void *)));
    if (!s->items) {
        free(s);
        return nullptr;
    }
    s->count = 0;
    s->capacity = capacity;
    return s;
}

void stack_free(stack *s)
{
    if (!s) return;
    free(s->items);
    free(s);
}

bool stack_push(stack *s, void *item)
{
    if (!s) return false;
    if (s->count >= s->capacity) {
        // Slots are only replaced once the larger array exists, so a failed
        // growth leaves the stack as it was.
        size_t capacity = s->capacity ? s->capacity * 2 : kDefaultCapacity;
        void **items = nullptr;
        // The first test catches a doubling that wrapped to a smaller value, the second a byte
        // count for realloc that would overflow; either leaves items NULL and takes the failure
        // path.
        if (capacity > s->capacity && capacity <= SIZE_MAX / sizeof(void *))
            items = static_cast<void **>(realloc(s->items, capacity * sizeof(void *)));
        if (!items) {
            fprintf(stderr, "Error reallocating memory for stack. Current capacity %lu.\n",
                    static_cast<unsigned long>(s->capacity));
            return false;
        }
        s->items = items;
        s->capacity = capacity;
    }
    s->items[s->count++] = item;
    return true;
}

void *stack_pop(stack *s)
{
    if (!s || s->count == 0) return nullptr;
    return s->items[--s->count];
}

void *stack_peek(stack *s)
{
    if (!s || s->count == 0) return nullptr;
    return s->items[s->count - 1];
}

void *stack_item_at(stack *s, size_t i)
{
    if (!s || i >= s->count) return nullptr;
    return s->items[i];
}

void stack_sort(stack *s, int (*compare)(const void *, const void *))
{
    if (!s || !compare || s->count < 2) return;
    qsort(s->items, s->count, sizeof(void *), compare);
}
