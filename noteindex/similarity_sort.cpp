// Orders of similarity results and of keys.
#include "noteindex/index_store.h"

namespace
{

// The comparator receives a pointer to a slot that holds a pointer to an entry, so one dereference
// of the slot reaches the entry.
const nidx_similar_entry *entry_in_slot(const void *slot)
{
    return *static_cast<nidx_similar_entry *const *>(slot);
}

int compare_values(double a, double b)
{
    // Gives -1, 0 or 1 without the overflow or truncation that subtracting doubles could cause:
    // 0.3 against 0.7 gives 0 - 1 = -1.
    return (a > b) - (a < b);
} // unordered: equal

int lower_ascii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

void sort_stack(stack *s, int (*compare)(const void *, const void *))
{
    stack_sort(s, compare);
}

} // namespace

extern "C" int nidx_compare_similarity_desc(const void *a, const void *b)
{
    // Passing b before a reverses the order, so that higher similarity sorts first: a at 0.9 and b
    // at 0.4 give compare_values(0.4, 0.9) = -1, placing a first.
    return compare_values(entry_in_slot(b)->similarity, entry_in_slot(a)->similarity);
}

extern "C" int nidx_compare_similarity_asc(const void *a, const void *b)
{
    return compare_values(entry_in_slot(a)->similarity, entry_in_slot(b)->similarity);
}

extern "C" void nidx_sort_similarity_desc(stack *entries)
{
    sort_stack(entries, nidx_compare_similarity_desc);
}

extern "C" void nidx_sort_similarity_asc(stack *entries)
{
    sort_stack(entries, nidx_compare_similarity_asc);
}

// Case-insensitive for A-Z, the later key first.
extern "C" int nidx_compare_keys_nocase(const void *a, const void *b)
{
    const auto *x = *static_cast<const unsigned char *const *>(a);
    const auto *y = *static_cast<const unsigned char *const *>(b);
    // Null keys: two nulls compare equal, a null x gives 1 and a null y gives -1, so null keys
    // sort after every other key.
    if (!x || !y) return (y != nullptr) - (x != nullptr);
    while (*x && lower_ascii(*x) == lower_ascii(*y)) {
        x++;
        y++;
    }
    // The subtraction runs y minus x, which puts the later key first: "Apple" against "apricot"
    // first differs at p and r, giving 2, so "apricot" sorts first; when x ends, y's next byte
    // minus 0 is positive, so the longer key comes first.
    return lower_ascii(*y) - lower_ascii(*x);
}

extern "C" void nidx_sort_keys_nocase(stack *keys)
{
    sort_stack(keys, nidx_compare_keys_nocase);
}
