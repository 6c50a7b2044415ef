// Comparing two filters of the same size bit by bit.
#include "noteindex/bloom.h"
#include "noteindex/bloom_internal.hpp"

#include <cmath>
#include <cstdlib>

namespace
{

// Both filters must exist and have the same bit count m, because the bit operations below count
// over the byte length of a alone.
bool comparable(const bloom_filter *a, const bloom_filter *b)
{
    return a && b && a->m == b->m;
}

// Bits that are 1 in both filters, -1 when the arrays are empty.
int common_bits(const bloom_filter *a, const bloom_filter *b)
{
    // The AND result is a new array that this function owns. It is freed once its bits are
    // counted.
    unsigned char *both = nidx_bits_and(a->bits, a->m, b->bits, b->m);
    if (!both) return -1;
    const int count = nidx_popcount_bytes(both, nidx::byte_count(a->m));
    free(both);
    return count;
}

} // namespace

extern "C" int bloom_common_bits(const bloom_filter *a, const bloom_filter *b)
{
    return comparable(a, b) ? common_bits(a, b) : -1;
}

extern "C" double bloom_dice(const bloom_filter *a, const bloom_filter *b)
{
    if (!comparable(a, b)) return -1.0;
    const int common = common_bits(a, b);
    if (common == -1) return -1.0;
    const size_t bytes = nidx::byte_count(a->m);
    // Twice the shared bits over all set bits. For example, 3 shared bits with 5 and 7 set gives 6
    // / 12 = 0.5. Two empty filters give 0 / 0, which is NaN.
    const double total =
        double(nidx_popcount_bytes(a->bits, bytes)) + double(nidx_popcount_bytes(b->bits, bytes));
    return (2.0 * common) / total;
}

extern "C" double bloom_overlap_score(const bloom_filter *a, const bloom_filter *b)
{
    if (!comparable(a, b)) return -1.0;
    const int common = common_bits(a, b);
    if (common == -1) return -1.0;
    unsigned char *either = nidx_bits_or(a->bits, a->m, b->bits, b->m);
    if (!either) return -1.0;
    const int union_bits = nidx_popcount_bytes(either, nidx::byte_count(a->m));
    free(either);
    // Shared bits over the square root of the bits set in either filter. For example, 4 shared
    // with 16 in the union gives 4 / 4 = 1.0.
    return double(common) / sqrt(double(union_bits));
}
