// The filter record: adding and testing entries and the fill estimate.
#include "noteindex/bloom.h"
#include "noteindex/bloom_internal.hpp"
#include "noteindex/murmur3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Tests every bit one by one, so the cost grows with m.
uint64_t count_bits_by_hand(const bloom_filter *f)
{
    uint64_t n = 0;
    for (uint64_t p = 0; p < f->m; p++)
        n += nidx::bit_is_set(f->bits, p);
    return n;
}

// Uses the running count only when the filter keeps one. Otherwise it prints a notice to stderr
// and counts every bit.
uint64_t bits_on(const bloom_filter *f)
{
    if (f->count_bits) return f->bits_set;
    fprintf(stderr, "Hand calculate\n");
    return count_bits_by_hand(f);
}

} // namespace

// Hashes the entry twice, once with each seed, into h1 and h2, from which at() derives the k
// positions. The length is narrowed to int32 for murmur3.
nidx::entry_hashes::entry_hashes(int32_t seed1, int32_t seed2, const void *bytes, size_t len)
{
    murmur3_x86_32(bytes, static_cast<int32_t>(len), static_cast<uint32_t>(seed1), &h1);
    murmur3_x86_32(bytes, static_cast<int32_t>(len), static_cast<uint32_t>(seed2), &h2);
}

void nidx::add_entry(bloom_filter *filter, const entry_hashes &hashes)
{
    // bits_set grows only for bits newly turned on, so adding the same entry again leaves it
    // unchanged.
    for (uint64_t i = 0; i < filter->k; i++) {
        const uint64_t p = hashes.at(i, filter->m);
        if (!bit_is_set(filter->bits, p)) {
            set_bit(filter->bits, p);
            if (filter->count_bits) filter->bits_set++;
        }
    }
}

// Returns false at the first clear position. True means the entry may be present.
bool nidx::has_entry(const bloom_filter *filter, const entry_hashes &hashes)
{
    for (uint64_t i = 0; i < filter->k; i++)
        if (!bit_is_set(filter->bits, hashes.at(i, filter->m))) return false;
    return true;
}

extern "C" size_t bloom_byte_count(const bloom_filter *filter)
{
    return filter ? nidx::byte_count(filter->m) : 0;
}

extern "C" bloom_filter *bloom_new(uint64_t m, uint64_t k, bool count_bits, int32_t seed1,
                                   int32_t seed2)
{
    // A filter with identical seeds is refused, with a message on stderr.
    if (seed1 == seed2) {
        fprintf(stderr, "Cannot create bloom filter with identical seeds.\n");
        return nullptr;
    }
    // Positions are taken modulo m: a filter without bits cannot hold
    // anything. Beyond the largest filter no blob could hold it.
    if (m == 0 || m > nidx::max_bits || k > nidx::max_hashes) return nullptr;
    // calloc leaves bits_set at 0 and every bit clear.
    auto *f = static_cast<bloom_filter *>(calloc(1, sizeof(bloom_filter)));
    if (!f) return nullptr;
    f->bits = static_cast<unsigned char *>(calloc(nidx::byte_count(m), 1));
    if (!f->bits) {
        free(f);
        return nullptr;
    }
    f->m = m;
    f->k = k;
    f->count_bits = count_bits;
    f->seed1 = seed1;
    f->seed2 = seed2;
    return f;
}

extern "C" void bloom_free(bloom_filter *filter)
{
    if (!filter) return;
    free(filter->bits);
    free(filter);
}

extern "C" void bloom_add(bloom_filter *filter, const void *bytes, size_t len)
{
    if (!filter || !bytes) return;
    // The (size_t)-1 length means the bytes are a NUL-terminated string.
    if (len == static_cast<size_t>(-1)) len = strlen(static_cast<const char *>(bytes));
    // Empty entries are never added; bloom_check reports them present anyway.
    if (len == 0) return;
    nidx::add_entry(filter, nidx::entry_hashes(filter->seed1, filter->seed2, bytes, len));
}

extern "C" bool bloom_check(const bloom_filter *filter, const void *bytes, size_t len)
{
    if (!filter) return false;
    // With NULL bytes, the -1 length is kept, so the NULL test below returns false.
    if (bytes && len == static_cast<size_t>(-1)) len = strlen(static_cast<const char *>(bytes));
    // An empty entry is in every filter, whether or not it has bytes.
    if (len == 0) return true;
    if (!bytes) return false;
    return nidx::has_entry(filter, nidx::entry_hashes(filter->seed1, filter->seed2, bytes, len));
}

// The estimate is the fill ratio raised to k: 250 of 1000 bits on with k = 3 gives 0.25^3 =
// 0.015625.
extern "C" float bloom_false_positive_rate(const bloom_filter *filter)
{
    if (!filter || filter->m == 0) return 0.0f;
    const float r = static_cast<float>(bits_on(filter)) / static_cast<float>(filter->m);
    return static_cast<float>(pow(static_cast<double>(r), static_cast<double>(filter->k)));
}

extern "C" float bloom_fill_ratio(const bloom_filter *filter)
{
    if (!filter || filter->m == 0) return 0.0f;
    return static_cast<float>(bits_on(filter)) / static_cast<float>(filter->m);
}

extern "C" void bloom_print(const bloom_filter *filter, bool list_bits)
{
    if (!filter) return;
    fprintf(stderr, "bloom Filter:\n");
    uint64_t on = 0;
    // Counts the on bits directly. The percentage uses this count, while the first figure printed
    // is bits_set, which stays 0 unless count_bits was set.
    for (uint64_t p = 0; p < filter->m; p++) {
        if (nidx::bit_is_set(filter->bits, p)) {
            on++;
            if (list_bits) fprintf(stderr, "%d is on\n", static_cast<int>(p));
        }
    }
    fprintf(stderr, "%lu bits on of %lu (%.3f%%)\n", static_cast<unsigned long>(filter->bits_set),
            static_cast<unsigned long>(filter->m),
            filter->m ? 100.0 * double(on) / double(filter->m) : 0.0);
    fprintf(stderr, "Probability of false positive is approximately %f\n",
            static_cast<double>(bloom_false_positive_rate(filter)));
}

// buffer needs len + 1 bytes for the closing NUL. Each character is one of the 62 in the alphabet,
// drawn with rand.
extern "C" void bloom_random_string(char *buffer, int len)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (!buffer || len < 0) return;
    for (int i = 0; i < len; i++)
        buffer[i] = alphabet[rand() % 62];
    buffer[len] = '\0';
}

extern "C" void bloom_add_random_strings(bloom_filter *filter, uint64_t n)
{
    char word[16];
    for (uint64_t i = 0; i < n; i++) {
        // 15 characters plus the NUL fill the 16-byte word exactly.
        bloom_random_string(word, 15);
        bloom_add(filter, word, 15);
    }
}
