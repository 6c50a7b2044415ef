/* Growable array of untyped pointers. It does not own its items: freeing or
 * emptying it never frees what the slots point to. Users may empty it by
 * setting count to 0 and read items[0] (bottom) to items[count - 1] (top). */
#ifndef JW_MARKUP_CORE_STACK_H
#define JW_MARKUP_CORE_STACK_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stack {
    size_t count;    /* items in use */
    size_t capacity; /* slots allocated */
    void **items;
} stack;

/* Capacity initial, or 64 when initial is 0 or less; NULL when memory runs out. */
stack *stack_new(int initial);
void stack_free(stack *s);

/* Doubles the slots when full. When they cannot grow, prints a message and
 * returns false with the stack unchanged. */
bool stack_push(stack *s, void *item);

/* NULL when the stack is empty (so a stack cannot usefully hold NULL). */
void *stack_pop(stack *s);
void *stack_peek(stack *s);
/* Item i counted from the bottom; NULL when i >= count. */
void *stack_item_at(stack *s, size_t i);

/* qsort over the count slots; the comparator receives pointers to slots. */
void stack_sort(stack *s, int (*compare)(const void *, const void *));

#ifdef __cplusplus
}
#endif

#endif
