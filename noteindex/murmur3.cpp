// MurmurHash3, giving the published reference code's results. Blocks are read as
// little-endian words byte by byte, so the result does not depend on the
// host's byte order or on the alignment of the key.
#include "noteindex/murmur3.h"
#include "noteindex/murmur3_prefixes.hpp"

#include <algorithm>
#include <cstddef>

namespace
{

template <typename W> W rotl(W x, int r)
{
    return static_cast<W>(x << r) | static_cast<W>(x >> (8 * sizeof(W) - r));
}

template <typename W> W read_word(const unsigned char *p)
{
    W v = 0;
    for (size_t i = sizeof(W); i-- > 0;)
        v = static_cast<W>(v << 8) | p[i];
    return v;
}

template <typename W> void write_word(unsigned char *out, W v)
{
    for (size_t i = 0; i < sizeof(W); i++)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t fmix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

uint64_t fmix(uint64_t k)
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

template <typename W> W scramble(W k, W c_in, int r, W c_out)
{
    return static_cast<W>(rotl<W>(static_cast<W>(k * c_in), r) * c_out);
}

// One lane of a 128-bit variant: its multiplier (a key word is scrambled
// with its lane's and the next lane's), the rotations of key and hash, and
// the constant added after each block.
template <typename W> struct lane {
    W c;
    int key_rotation, hash_rotation;
    W add;
};

// The first lane takes in the sum of the others, then each takes in the first.
template <typename W, size_t N> void combine(W (&h)[N])
{
    for (size_t j = 1; j < N; j++)
        h[0] += h[j];
    for (size_t j = 1; j < N; j++)
        h[j] += h[0];
}

// The two 128-bit variants: N lanes of words W, blocks of N words.
template <typename W, size_t N>
void hash128(const unsigned char *data, int32_t len, uint32_t seed, const lane<W> (&lanes)[N],
             unsigned char *out)
{
    constexpr int width = sizeof(W), block = static_cast<int>(N) * width;
    W h[N];
    for (W &x : h)
        x = seed;
    auto mixed = [&](size_t j, W k) {
        return scramble<W>(k, lanes[j].c, lanes[j].key_rotation, lanes[(j + 1) % N].c);
    };

    const int nblocks = len / block;
    for (int i = 0; i < nblocks; i++)
        for (size_t j = 0; j < N; j++) {
            h[j] ^= mixed(j, read_word<W>(data + block * i + width * static_cast<int>(j)));
            h[j] = static_cast<W>(rotl<W>(h[j], lanes[j].hash_rotation) + h[(j + 1) % N]);
            h[j] = static_cast<W>(h[j] * 5 + lanes[j].add);
        }

    const unsigned char *tail = data + nblocks * block;
    const int rest = len & (block - 1);
    for (size_t j = N; j-- > 0;) {
        const int from = width * static_cast<int>(j);
        if (rest > from)
            h[j] ^= mixed(j, static_cast<W>(tail_word(tail, from, std::min(width, rest - from))));
    }

    for (W &x : h)
        x ^= static_cast<W>(static_cast<uint32_t>(len));
    combine(h);
    for (W &x : h)
        x = fmix(x);
    combine(h);
    for (size_t j = 0; j < N; j++)
        write_word<W>(out + width * static_cast<int>(j), h[j]);
}

} // namespace

uint32_t nidx::murmur3_prefix_hasher::hash(size_t len)
{
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    for (; 4 * (blocks_ + 1) <= len; blocks_++) {
        h_ ^= scramble<uint32_t>(read_word<uint32_t>(data_ + 4 * blocks_), c1, 15, c2);
        h_ = rotl<uint32_t>(h_, 13);
        h_ = h_ * 5 + 0xe6546b64;
    }
    uint32_t h1 = h_;
    const int rest = static_cast<int>(len & 3);
    if (rest)
        h1 ^= scramble<uint32_t>(static_cast<uint32_t>(tail_word(data_ + 4 * blocks_, 0, rest)), c1,
                                 15, c2);
    h1 ^= static_cast<uint32_t>(len);
    return fmix(h1);
}

extern "C" void murmur3_x86_32(const void *key, int32_t len, uint32_t seed, void *out)
{
    const uint32_t h = nidx::murmur3_prefix_hasher(key, seed).hash(len > 0 ? size_t(len) : 0);
    write_word<uint32_t>(static_cast<unsigned char *>(out), h);
}

extern "C" void murmur3_x86_128(const void *key, int32_t len, uint32_t seed, void *out)
{
    static const lane<uint32_t> lanes[] = {{0x239b961b, 15, 19, 0x561ccd1b},
                                           {0xab0e9789, 16, 17, 0x0bcaa747},
                                           {0x38b34ae5, 17, 15, 0x96cd1c35},
                                           {0xa1e38b93, 18, 13, 0x32ac3b17}};
    hash128(static_cast<const unsigned char *>(key), len, seed, lanes,
            static_cast<unsigned char *>(out));
}

extern "C" void murmur3_x64_128(const void *key, int32_t len, uint32_t seed, void *out)
{
    static const lane<uint64_t> lanes[] = {{0x87c37b91114253d5ULL, 31, 27, 0x52dce729},
                                           {0x4cf5ad432745937fULL, 33, 31, 0x38495ab5}};
    hash128(static_cast<const unsigned char *>(key), len, seed, lanes,
            static_cast<unsigned char *>(out));
}
