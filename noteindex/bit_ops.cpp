// Byte-array operations on filter bits. Arrays of the index's sizes are
// multiples of 8 bytes and are worked in 64-bit words; any tail byte by byte.
#include "noteindex/bloom.h"
#include "noteindex/bloom_internal.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace
{

// Returns a new malloc'd array that the caller must free, or NULL for a missing input, unequal bit
// counts or no memory. For 0 bytes, one byte is still allocated, so success is never NULL.
template <typename Op>
unsigned char *combine(const unsigned char *a, uint64_t a_bits, const unsigned char *b,
                       uint64_t b_bits, Op op)
{
    if (!a || !b || a_bits != b_bits) return nullptr;
    const size_t n = nidx::byte_count(a_bits);
    auto *out = static_cast<unsigned char *>(malloc(n ? n : 1));
    if (!out) return nullptr;
    size_t i = 0;
    // memcpy reads words at any alignment. The operation works bit by bit, so the byte order
    // inside a word does not change the result.
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        const uint64_t z = op(x, y);
        memcpy(out + i, &z, 8);
    }
    // The bytes left after the last whole word: with 12 bytes, one word is combined, then 4 single
    // bytes.
    for (; i < n; i++)
        out[i] = static_cast<unsigned char>(op(a[i], b[i]));
    return out;
}

} // namespace

extern "C" unsigned char *nidx_bits_and(const unsigned char *a, uint64_t a_bits,
                                        const unsigned char *b, uint64_t b_bits)
{
    return combine(a, a_bits, b, b_bits, [](uint64_t x, uint64_t y) { return x & y; });
}

extern "C" unsigned char *nidx_bits_or(const unsigned char *a, uint64_t a_bits,
                                       const unsigned char *b, uint64_t b_bits)
{
    return combine(a, a_bits, b, b_bits, [](uint64_t x, uint64_t y) { return x | y; });
}

extern "C" unsigned char *nidx_bits_xor(const unsigned char *a, uint64_t a_bits,
                                        const unsigned char *b, uint64_t b_bits)
{
    return combine(a, a_bits, b, b_bits, [](uint64_t x, uint64_t y) { return x ^ y; });
}

extern "C" int nidx_popcount64(uint64_t word)
{
    return std::popcount(word);
}

// Returns -1 for NULL or zero length. Otherwise it returns the count of set bits across n bytes,
// narrowed to int.
extern "C" int nidx_popcount_bytes(const unsigned char *bytes, uint64_t n)
{
    if (!bytes || n == 0) return -1;
    uint64_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, 8);
        count += static_cast<uint64_t>(std::popcount(word));
    }
    for (; i < n; i++)
        count += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(bytes[i])));
    return static_cast<int>(count);
}
