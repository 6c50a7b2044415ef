// The blob that stores a filter: a 40-byte header, then the bit array. Every
// field is written and read byte by byte as little-endian, so blobs move
// between machines unchanged.
#include "noteindex/bloom.h"
#include "noteindex/bloom_internal.hpp"

#include "markup/regular_file.hpp"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Low byte first: 0x0102 with width 2 is written as 02 01.
void put_le(unsigned char *out, uint64_t value, int width)
{
    for (int i = 0; i < width; i++)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads from the highest byte down, so each shift places the lower bytes beneath it. This is the
// inverse of put_le.
uint64_t get_le(const unsigned char *in, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; i--)
        value = (value << 8) | in[i];
    return value;
}

} // namespace

extern "C" DString *bloom_serialize(const bloom_filter *filter)
{
    if (!filter) return nullptr;
    // Zero-filled, so bytes 17 to 23, which no field uses, are always written as zeros.
    unsigned char header[BLOOM_BLOB_HEADER_SIZE] = {};
    put_le(header + 0, filter->m, 8);
    put_le(header + 8, filter->k, 8);
    header[16] = filter->count_bits ? 1 : 0;
    put_le(header + 24, filter->bits_set, 8);
    // Seeds are stored as their 32-bit patterns; read_blob casts them back, so negative seeds
    // round-trip.
    put_le(header + 32, static_cast<uint32_t>(filter->seed1), 4);
    put_le(header + 36, static_cast<uint32_t>(filter->seed2), 4);

    DString *blob = d_string_new(nullptr);
    if (!blob) return nullptr;
    d_string_append_bytes(blob, reinterpret_cast<const char *>(header), sizeof header);
    // Exactly byte_count(m) bytes follow the header, and this length is what read_blob checks.
    d_string_append_bytes(blob, reinterpret_cast<const char *>(filter->bits),
                          nidx::byte_count(filter->m));
    return blob;
}

// On success, view->bits points into the caller's bytes and nothing is copied, so the view is
// usable only while those bytes live. On failure, view is left unchanged.
bool nidx::read_blob(const void *bytes, size_t length, bloom_filter *view)
{
    if (!bytes || length < BLOOM_BLOB_HEADER_SIZE) return false;
    const auto *in = static_cast<const unsigned char *>(bytes);
    const uint64_t m = get_le(in + 0, 8);
    const uint64_t k = get_le(in + 8, 8);
    // Blobs come from cache files: refuse sizes no filter of ours can have.
    if (m == 0 || m > nidx::max_bits || k > nidx::max_hashes) return false;
    // The length must match exactly: with m = 100, for example, the blob must be 40 + 13 = 53
    // bytes.
    if (length != BLOOM_BLOB_HEADER_SIZE + nidx::byte_count(m)) return false;
    const auto seed1 = static_cast<int32_t>(static_cast<uint32_t>(get_le(in + 32, 4)));
    const auto seed2 = static_cast<int32_t>(static_cast<uint32_t>(get_le(in + 36, 4)));
    // Equal seeds are refused here, as bloom_new refuses them.
    if (seed1 == seed2) return false;

    view->m = m;
    view->k = k;
    view->count_bits = in[16] != 0;
    view->bits_set = get_le(in + 24, 8);
    view->seed1 = seed1;
    view->seed2 = seed2;
    view->bits = const_cast<unsigned char *>(in + BLOOM_BLOB_HEADER_SIZE);
    return true;
}

extern "C" bloom_filter *bloom_deserialize(const void *bytes, size_t length)
{
    bloom_filter view;
    if (!nidx::read_blob(bytes, length, &view)) return nullptr;
    bloom_filter *f = bloom_new(view.m, view.k, view.count_bits, view.seed1, view.seed2);
    if (!f) return nullptr;
    // The stored count is taken as it is, not recounted from the bits.
    f->bits_set = view.bits_set;
    const size_t n = nidx::byte_count(view.m);
    memcpy(f->bits, view.bits, n);
    // Bits past m in the last byte stay 0, whatever the blob holds there.
    if (view.m % 8) f->bits[n - 1] &= static_cast<unsigned char>((1u << (view.m % 8)) - 1);
    return f;
}

// Failures are reported with perror and are not returned to the caller.
extern "C" void bloom_write_file(const bloom_filter *filter, const char *path)
{
    if (!filter || !path) return;
    FILE *file = fopen(path, "wb");
    if (!file) {
        perror(path);
        return;
    }
    DString *blob = bloom_serialize(filter);
    // When serializing fails, the file is still created but stays empty.
    if (blob) {
        if (fwrite(blob->text, 1, blob->length, file) != blob->length) perror(path);
        d_string_free(blob, true);
    }
    if (fclose(file) != 0) perror(path);
}

extern "C" bloom_filter *bloom_read_file(const char *path)
{
    if (!path) return nullptr;
    FILE *file = corvelle::open_regular(path);
    if (!file) return nullptr;
    std::vector<unsigned char> blob;
    unsigned char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0)
        blob.insert(blob.end(), block, block + n);
    fclose(file);
    // An empty file gives NULL; any other content is checked by bloom_deserialize.
    if (blob.empty()) return nullptr;
    return bloom_deserialize(blob.data(), blob.size());
}
