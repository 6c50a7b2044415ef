// MurmurHash3 x86_32 of the growing prefixes of one text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nidx
{

// Each call gives murmur3_x86_32 of the first len bytes, len never
// decreasing between calls. The 4-byte blocks are mixed once, as the
// prefixes grow over them, so hashing every prefix of a word costs time in
// proportion to its length instead of to its square.
class murmur3_prefix_hasher
{
  public:
    murmur3_prefix_hasher(const void *data, uint32_t seed)
        : data_(static_cast<const unsigned char *>(data)), h_(seed)
    {
    }
    uint32_t hash(size_t len);

  private:
    const unsigned char *data_;
    uint32_t h_; // state after the blocks mixed so far
    size_t blocks_ = 0;
};

} // namespace nidx
