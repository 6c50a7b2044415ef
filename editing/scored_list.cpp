/*
 * A growable array of score and text pairs. new makes room for 64, push doubles the room when
 * full, sort orders items highest score first, and free releases the array and the list but never
 * the texts, which the list only points to.
 */
#include "editing/completion.h"

#include <cstdlib>

extern "C" vx_scored_list *vx_scored_list_new(void)
{
    auto *list = static_cast<vx_scored_list *>(std::calloc(1, sizeof(vx_scored_list)));
    if (!list) return nullptr;
    list->capacity = 64;
    list->items =
        static_cast<vx_scored_item *>(std::calloc(list->capacity, sizeof(vx_scored_item)));
    if (!list->items) {
        std::free(list);
        return nullptr;
    }
    return list;
}

extern "C" bool vx_scored_list_push(vx_scored_list *list, int32_t score, char *text)
{
    if (!list) return false;
    if (list->count == list->capacity) {
        size_t capacity = list->capacity * 2;
        void *grown = std::realloc(list->items, capacity * sizeof(vx_scored_item));
        // If growth fails, the list keeps its old items and capacity.
        if (!grown) return false;
        list->items = static_cast<vx_scored_item *>(grown);
        list->capacity = capacity;
    }
    list->items[list->count++] = {score, text};
    return true;
}

// Three-way comparison: a difference of two scores can overflow.
extern "C" int vx_scored_compare(const void *a, const void *b)
{
    int32_t sa = static_cast<const vx_scored_item *>(a)->score;
    int32_t sb = static_cast<const vx_scored_item *>(b)->score;
    // Positive when b scores higher, so qsort puts higher scores first; equal scores may come out
    // in any order.
    return (sb > sa) - (sb < sa);
}

extern "C" void vx_scored_list_sort(vx_scored_list *list)
{
    if (list && list->count > 1)
        std::qsort(list->items, list->count, sizeof(vx_scored_item), vx_scored_compare);
}

extern "C" void vx_scored_list_free(vx_scored_list *list)
{
    if (!list) return;
    std::free(list->items);
    std::free(list);
}
