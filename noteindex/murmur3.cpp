// MurmurHash3, following the published reference code. Blocks are read as
// little-endian words byte by byte, so the result does not depend on the
// host's byte order or on the alignment of the key.
#include "noteindex/murmur3.h"

#include <cstring>

namespace
{

uint32_t rotl32(uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}
uint64_t rotl64(uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

uint32_t read32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t read64(const unsigned char *p)
{
    return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32;
}

void write32(unsigned char *out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void write64(unsigned char *out, uint64_t v)
{
    write32(out, static_cast<uint32_t>(v));
    write32(out + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t fmix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

uint64_t fmix64(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Tail bytes as the reference code's fall-through switch reads them.
uint64_t tail_word(const unsigned char *tail, int from, int count)
{
    uint64_t k = 0;
    for (int i = count - 1; i >= 0; i--)
        k = (k << 8) | tail[from + i];
    return k;
}

} // namespace

extern "C" void murmur3_x86_32(const void *key, int32_t len, uint32_t seed, void *out)
{
    const auto *data = static_cast<const unsigned char *>(key);
    const int nblocks = len / 4;
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h1 = seed;

    for (int i = 0; i < nblocks; i++) {
        uint32_t k1 = read32(data + 4 * i);
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }

    const int rest = len & 3;
    if (rest) {
        uint32_t k1 = static_cast<uint32_t>(tail_word(data + nblocks * 4, 0, rest));
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    h1 ^= static_cast<uint32_t>(len);
    write32(static_cast<unsigned char *>(out), fmix32(h1));
}

extern "C" void murmur3_x86_128(const void *key, int32_t len, uint32_t seed, void *out)
{
    const auto *data = static_cast<const unsigned char *>(key);
    const int nblocks = len / 16;
    uint32_t h1 = seed, h2 = seed, h3 = seed, h4 = seed;
    const uint32_t c1 = 0x239b961b, c2 = 0xab0e9789, c3 = 0x38b34ae5, c4 = 0xa1e38b93;

    for (int i = 0; i < nblocks; i++) {
        const unsigned char *block = data + 16 * i;
        uint32_t k1 = read32(block), k2 = read32(block + 4), k3 = read32(block + 8),
                 k4 = read32(block + 12);

        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 19);
        h1 += h2;
        h1 = h1 * 5 + 0x561ccd1b;
        k2 *= c2;
        k2 = rotl32(k2, 16);
        k2 *= c3;
        h2 ^= k2;
        h2 = rotl32(h2, 17);
        h2 += h3;
        h2 = h2 * 5 + 0x0bcaa747;
        k3 *= c3;
        k3 = rotl32(k3, 17);
        k3 *= c4;
        h3 ^= k3;
        h3 = rotl32(h3, 15);
        h3 += h4;
        h3 = h3 * 5 + 0x96cd1c35;
        k4 *= c4;
        k4 = rotl32(k4, 18);
        k4 *= c1;
        h4 ^= k4;
        h4 = rotl32(h4, 13);
        h4 += h1;
        h4 = h4 * 5 + 0x32ac3b17;
    }

    const unsigned char *tail = data + nblocks * 16;
    const int rest = len & 15;
    if (rest > 12) {
        uint32_t k4 = static_cast<uint32_t>(tail_word(tail, 12, rest - 12));
        k4 *= c4;
        k4 = rotl32(k4, 18);
        k4 *= c1;
        h4 ^= k4;
    }
    if (rest > 8) {
        uint32_t k3 = static_cast<uint32_t>(tail_word(tail, 8, rest > 12 ? 4 : rest - 8));
        k3 *= c3;
        k3 = rotl32(k3, 17);
        k3 *= c4;
        h3 ^= k3;
    }
    if (rest > 4) {
        uint32_t k2 = static_cast<uint32_t>(tail_word(tail, 4, rest > 8 ? 4 : rest - 4));
        k2 *= c2;
        k2 = rotl32(k2, 16);
        k2 *= c3;
        h2 ^= k2;
    }
    if (rest > 0) {
        uint32_t k1 = static_cast<uint32_t>(tail_word(tail, 0, rest > 4 ? 4 : rest));
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    const auto ulen = static_cast<uint32_t>(len);
    h1 ^= ulen;
    h2 ^= ulen;
    h3 ^= ulen;
    h4 ^= ulen;
    h1 += h2;
    h1 += h3;
    h1 += h4;
    h2 += h1;
    h3 += h1;
    h4 += h1;
    h1 = fmix32(h1);
    h2 = fmix32(h2);
    h3 = fmix32(h3);
    h4 = fmix32(h4);
    h1 += h2;
    h1 += h3;
    h1 += h4;
    h2 += h1;
    h3 += h1;
    h4 += h1;

    auto *o = static_cast<unsigned char *>(out);
    write32(o, h1);
    write32(o + 4, h2);
    write32(o + 8, h3);
    write32(o + 12, h4);
}

extern "C" void murmur3_x64_128(const void *key, int32_t len, uint32_t seed, void *out)
{
    const auto *data = static_cast<const unsigned char *>(key);
    const int nblocks = len / 16;
    uint64_t h1 = seed, h2 = seed;
    const uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;

    for (int i = 0; i < nblocks; i++) {
        uint64_t k1 = read64(data + 16 * i), k2 = read64(data + 16 * i + 8);
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl64(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = rotl64(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }

    const unsigned char *tail = data + nblocks * 16;
    const int rest = len & 15;
    if (rest > 8) {
        uint64_t k2 = tail_word(tail, 8, rest - 8);
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
    }
    if (rest > 0) {
        uint64_t k1 = tail_word(tail, 0, rest > 8 ? 8 : rest);
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
    }

    const auto ulen = static_cast<uint64_t>(static_cast<uint32_t>(len));
    h1 ^= ulen;
    h2 ^= ulen;
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;

    auto *o = static_cast<unsigned char *>(out);
    write64(o, h1);
    write64(o + 8, h2);
}
