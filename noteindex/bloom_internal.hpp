// Bit addressing shared by the filter, its blob and the bit-array operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "noteindex/bloom.h"

namespace nidx
{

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

// Checks a blob as bloom_deserialize does and fills view with its header,
// its bits pointing into the blob itself: a read-only filter for one test.
bool read_blob(const void *bytes, size_t length, bloom_filter *view);

} // namespace nidx
