// Bit addressing shared by the filter, its blob and the bit-array operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "noteindex/bloom.h"

namespace nidx
{

// The largest filters there are: positions are 32-bit hash values taken
// modulo m, so no filter needs more than 2^32 bits, and a handful of hashes
// per entry is all the index uses. Filters are made and read within these
// bounds, so that every filter written can be read back.
constexpr uint64_t max_bits = uint64_t(1) << 32;
constexpr uint64_t max_hashes = 64;

inline size_t byte_count(uint64_t bits)
{
    return static_cast<size_t>((bits + 7) / 8);
}

inline bool bit_is_set(const unsigned char *bits, uint64_t p)
{
    return (bits[p / 8] >> (p % 8)) & 1;
}

inline void set_bit(unsigned char *bits, uint64_t p)
{
    bits[p / 8] |= static_cast<unsigned char>(1u << (p % 8));
}

// The two hashes of an entry under a filter's seeds; its i-th position is
// ((h1 + i * h2) mod 2^32) mod m. A search computes them once per word and
// seed pair instead of once per note.
struct entry_hashes {
    uint32_t h1, h2;

    entry_hashes(int32_t seed1, int32_t seed2, const void *bytes, size_t len);
    entry_hashes(uint32_t hash1, uint32_t hash2) : h1(hash1), h2(hash2) {}

    uint64_t at(uint64_t i, uint64_t m) const
    {
        const uint32_t p = h1 + static_cast<uint32_t>(i) * h2;
        // A 32-bit remainder is the same value, and much cheaper, whenever m fits.
        if (m <= UINT32_MAX) return p % static_cast<uint32_t>(m);
        return p % m;
    }
};

// Sets the k positions of the entry.
void add_entry(bloom_filter *filter, const entry_hashes &hashes);

// Whether all k positions of the entry are set in the filter.
bool has_entry(const bloom_filter *filter, const entry_hashes &hashes);

// Checks a blob as bloom_deserialize does and fills view with its header,
// its bits pointing into the blob itself: a read-only filter for one test.
bool read_blob(const void *bytes, size_t length, bloom_filter *view);

} // namespace nidx
