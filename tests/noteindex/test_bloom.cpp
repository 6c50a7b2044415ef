/*
 * Tests the Murmur3 hashes and the Bloom filter built on them. The hash tests cover fixed values,
 * prefix hashing and the SMHasher checks. The filter tests cover the bit positions bloom_add sets,
 * size and seed limits, fill and false-positive estimates, Dice and overlap scores, and the blob
 * layout and its refusal of malformed input. They also cover file round trips, the bit-combining
 * helpers and random-string filling. Filters are held in nidx::filter_ptr, and blobs are copied
 * out of their DString by blob_of so tests can compare and change plain bytes.
 */
#include "noteindex/bloom.h"
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/murmur3.h"
#include "noteindex/murmur3_prefixes.hpp"

#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

using nidx::filter_ptr;

// Makes a 9728-bit filter with 17 hashes, bit counting on and seeds 42 and 1000; its bits take
// 9728 / 8 = 1216 bytes.
filter_ptr search_filter()
{
    return filter_ptr(bloom_new(9728, 17, true, 42, 1000));
}

// Passes size() rather than relying on a terminator, so keys with embedded NULs hash in full; the
// result comes back through the out pointer.
uint32_t hash32(const std::string &s, uint32_t seed)
{
    uint32_t h;
    murmur3_x86_32(s.data(), static_cast<int32_t>(s.size()), seed, &h);
    return h;
}

// Copies the serialized bytes into a vector before the DString is freed, so later changes to the
// vector cannot touch the filter's own blob.
std::vector<unsigned char> blob_of(const bloom_filter *f)
{
    DString *s = bloom_serialize(f);
    std::vector<unsigned char> bytes(s->text, s->text + s->length);
    d_string_free(s, true);
    return bytes;
}

// These are the two seeds that search_filter gives its filters.
TEST(Murmur3, HelloWithTheIndexSeeds)
{
    EXPECT_EQ(hash32("hello", 42), 3806057185u);
    EXPECT_EQ(hash32("hello", 1000), 1340629347u);
}

// Cases cover the empty key, all-zero and all-0xFF keys and keys of 1 to 3 bytes, so every tail
// length after the 4-byte blocks is hit; std::string(n, '\0') is needed because a plain literal
// would stop at the first NUL.
TEST(Murmur3, PublishedX86_32Vectors)
{
    struct {
        std::string key;
        uint32_t seed, hash;
    } const cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xffffffff, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"\xff\xff\xff\xff", 0, 0x76293B50},
        {"!Ce\x87", 0, 0xF55B516B},
        {"!Ce\x87", 0x5082EDEE, 0x2362F9DE},
        {"!Ce", 0, 0x7E4A8634},
        {"!C", 0, 0xA0F7B07A},
        {"!", 0, 0x72661CF4},
        {std::string(3, '\0'), 0, 0x85F0B427},
        {std::string(2, '\0'), 0, 0x30F4C306},
        {std::string(1, '\0'), 0, 0x514E28B7},
        {"Hello, world!", 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2FA826CD},
        {"aaaa", 0x9747b28c, 0x5A97808A},
        {"abc", 0, 0xB3DD93FA},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hash32(c.key, c.seed), c.hash) << c.key;
}

// SMHasher's verification value: keys {}, {0}, {0,1}, ... of 0 to 255 bytes
// hashed with seed 256 - length, the hashes hashed again with seed 0.
uint32_t smhasher_verification(void (*hash)(const void *, int32_t, uint32_t, void *),
                               int hash_bytes)
{
    // key holds the bytes 0 to 255, hashes has one hash_bytes-wide slot per key length, and
    // final_hash receives the hash of all the slots.
    std::vector<unsigned char> key(256), hashes(256 * static_cast<size_t>(hash_bytes)),
        final_hash(static_cast<size_t>(hash_bytes));
    for (int i = 0; i < 256; i++) {
        key[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        // Key i is the first i bytes, hashed with seed 256 - i: the empty key uses seed 256 and
        // the 255-byte key uses seed 1.
        hash(key.data(), i, static_cast<uint32_t>(256 - i),
             &hashes[static_cast<size_t>(i * hash_bytes)]);
    }
    hash(hashes.data(), 256 * hash_bytes, 0, final_hash.data());
    // The first four bytes of the final hash are read little-endian into the verification value.
    return uint32_t(final_hash[0]) | uint32_t(final_hash[1]) << 8 | uint32_t(final_hash[2]) << 16 |
           uint32_t(final_hash[3]) << 24;
}

TEST(Murmur3, GrowingPrefixesHashLikeWholeKeys)
{
    // The text holds bytes above 0x7F, so the prefix hasher must agree with whole-key hashing on
    // those bytes too.
    const std::string text = "Prefixes of 0 to 41 bytes: \x80\xff tails of 1-3";
    for (const uint32_t seed : {0u, 42u, 1000u, 0xffffffffu}) {
        // One hasher is built per seed and asked for every prefix length from 0 to the full size;
        // each answer is compared with hashing a fresh substring.
        nidx::murmur3_prefix_hasher prefixes(text.data(), seed);
        for (size_t n = 0; n <= text.size(); n++)
            EXPECT_EQ(prefixes.hash(n), hash32(text.substr(0, n), seed)) << seed << " " << n;
    }
}

TEST(Murmur3, SMHasherVerificationValues)
{
    // Each variant gets its own output width: 4 bytes for the 32-bit hash and 16 for both 128-bit
    // hashes.
    EXPECT_EQ(smhasher_verification(murmur3_x86_32, 4), 0xB0F57EE3u);
    EXPECT_EQ(smhasher_verification(murmur3_x86_128, 16), 0xB3ECE62Au);
    EXPECT_EQ(smhasher_verification(murmur3_x64_128, 16), 0x6384BA69u);
}

TEST(BloomFilter, HelloSetsItsPositions)
{
    filter_ptr f = search_filter();
    ASSERT_TRUE(f);
    EXPECT_EQ(bloom_byte_count(f.get()), 1216u);
    // Length size_t(-1) is used here and length 5 below; bits_set stays the same after the second
    // add, so both lengths set the same bits.
    bloom_add(f.get(), "hello", static_cast<size_t>(-1));
    // Positions 6369, 3652 and 7591.
    EXPECT_TRUE(f->bits[796] & (1 << 1));
    EXPECT_TRUE(f->bits[456] & (1 << 4));
    EXPECT_TRUE(f->bits[948] & (1 << 7));
    EXPECT_TRUE(bloom_check(f.get(), "hello", 5));
    EXPECT_TRUE(bloom_check(f.get(), "hello, world", 5)); // only len bytes
    EXPECT_FALSE(bloom_check(f.get(), "hellp", 5));
    // With 17 hashes some positions can coincide, so the count is bounded by 17 but not fixed.
    const uint64_t after_first = f->bits_set;
    EXPECT_GT(after_first, 0u);
    EXPECT_LE(after_first, 17u);
    bloom_add(f.get(), "hello", 5);
    EXPECT_EQ(f->bits_set, after_first);

    // Its first three positions, alone in a three-hash filter.
    filter_ptr three(bloom_new(9728, 3, true, 42, 1000));
    bloom_add(three.get(), "hello", 5);
    // A count of 3 shows the three positions are distinct.
    EXPECT_EQ(three->bits_set, 3u);
    std::vector<size_t> set_bits;
    // Walks every position in order, so set_bits comes out sorted.
    for (size_t p = 0; p < 9728; p++)
        if (three->bits[p / 8] & (1 << (p % 8))) set_bits.push_back(p);
    EXPECT_EQ(set_bits, (std::vector<size_t>{3652, 6369, 7591}));

    // Every position counts: with any one of them cleared the entry is absent.
    for (const size_t p : set_bits) {
        // Each copy has the same size, hash count and seeds as three, so the single cleared bit is
        // the only difference.
        filter_ptr missing(bloom_new(9728, 3, true, 42, 1000));
        memcpy(missing->bits, three->bits, bloom_byte_count(three.get()));
        missing->bits[p / 8] &= static_cast<unsigned char>(~(1u << (p % 8)));
        EXPECT_FALSE(bloom_check(missing.get(), "hello", 5)) << p;
    }
}

TEST(BloomFilter, RepeatedPositionsCountOnce)
{
    // With m = 1 every position is 0: one bit, however many hashes.
    filter_ptr f(bloom_new(1, 17, true, 42, 1000));
    bloom_add(f.get(), "x", 1);
    // bits_set counts distinct bits, so 17 hits on the one bit count once.
    EXPECT_EQ(f->bits_set, 1u);
    // Position 0 is the lowest bit of byte 0.
    EXPECT_EQ(f->bits[0], 1);
}

// Only filters that a blob can hold are made: no more than 2^32 bits (the
// positions are 32-bit hashes) and 64 hashes.
TEST(BloomFilter, SizesBeyondWhatABlobHoldsAreRefused)
{
    // The largest accepted hash count, 64, still serializes and reads back.
    filter_ptr most_hashes(bloom_new(9728, 64, true, 42, 1000));
    ASSERT_TRUE(most_hashes);
    DString *blob = bloom_serialize(most_hashes.get());
    filter_ptr read(bloom_deserialize(blob->text, blob->length));
    d_string_free(blob, true);
    EXPECT_TRUE(read);
    EXPECT_EQ(bloom_new(9728, 65, true, 42, 1000), nullptr);
    // 2^32 + 1 bits is one more than the 2^32 limit.
    EXPECT_EQ(bloom_new((uint64_t(1) << 32) + 1, 17, true, 42, 1000), nullptr);
}

TEST(BloomFilter, EqualSeedsAreRefused)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(bloom_new(9728, 17, true, 42, 42), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot create bloom filter with identical seeds.\n");
}

TEST(BloomFilter, EmptyEntriesAndZeroHashes)
{
    filter_ptr f = search_filter();
    // An empty entry, given either as length 0 or as size_t(-1) on an empty string, sets no bits.
    bloom_add(f.get(), "", 0);
    bloom_add(f.get(), "", static_cast<size_t>(-1));
    EXPECT_EQ(f->bits_set, 0u);
    // An empty entry is always found, even through a null pointer, while a null pointer with a
    // nonzero length gives false.
    EXPECT_TRUE(bloom_check(f.get(), "", 0));
    EXPECT_TRUE(bloom_check(f.get(), nullptr, 0)); // no bytes are needed for no entry
    EXPECT_FALSE(bloom_check(f.get(), nullptr, 4));
    EXPECT_FALSE(bloom_check(f.get(), nullptr, static_cast<size_t>(-1)));
    EXPECT_FALSE(bloom_check(f.get(), "word", 4));

    // With zero hashes no position is tested, so every check succeeds.
    filter_ptr none(bloom_new(64, 0, true, 1, 2));
    EXPECT_TRUE(bloom_check(none.get(), "anything", 8));
}

TEST(BloomFilter, FalsePositiveEstimate)
{
    filter_ptr f = search_filter();
    EXPECT_EQ(bloom_false_positive_rate(f.get()), 0.0f);
    memset(f->bits, 0xff, bloom_byte_count(f.get()));
    // Only bits_set is changed between the checks below, so the estimate follows the counter
    // rather than the bytes.
    f->bits_set = f->m;
    EXPECT_EQ(bloom_false_positive_rate(f.get()), 1.0f);
    EXPECT_EQ(bloom_fill_ratio(f.get()), 1.0f);

    // With 17 hashes the index's bound of 0.0002 lies at a fill of about 0.606.
    f->bits_set = 5905; // 0.607
    EXPECT_GT(bloom_false_positive_rate(f.get()), 0.0002f);
    f->bits_set = 5885; // 0.605
    EXPECT_LT(bloom_false_positive_rate(f.get()), 0.0002f);

    // Counted by hand when bits are not counted.
    filter_ptr uncounted(bloom_new(16, 1, false, 1, 2));
    uncounted->bits[0] = 0xff;
    testing::internal::CaptureStderr();
    // With count_bits false the fill is counted from the bytes: one full byte of 16 bits gives 8 /
    // 16 = 0.5.
    EXPECT_EQ(bloom_fill_ratio(uncounted.get()), 0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Hand calculate\n");
}

TEST(BloomFilter, DiceAndOverlap)
{
    filter_ptr a = search_filter(), b = search_filter(),
               other_size(bloom_new(2048, 5, true, 42, 1000));
    // A size mismatch or a null filter gives -1 from both the Dice score and the common-bit count.
    EXPECT_EQ(bloom_dice(a.get(), other_size.get()), -1.0);
    EXPECT_EQ(bloom_dice(a.get(), nullptr), -1.0);
    EXPECT_EQ(bloom_common_bits(a.get(), other_size.get()), -1);
    // Two filters with no bits set give NaN rather than a number.
    EXPECT_TRUE(std::isnan(bloom_dice(a.get(), b.get()))); // two empty filters

    a->bits[0] = 0x0f;
    b->bits[0] = 0xf0;
    EXPECT_EQ(bloom_dice(a.get(), b.get()), 0.0);
    EXPECT_EQ(bloom_dice(a.get(), a.get()), 1.0);
    b->bits[0] = 0x3c; // two of four bits in common
    EXPECT_EQ(bloom_common_bits(a.get(), b.get()), 2);
    // Both filters have four bits and share two, so Dice is 2 * 2 / (4 + 4) = 0.5.
    EXPECT_DOUBLE_EQ(bloom_dice(a.get(), b.get()), 0.5);
    EXPECT_DOUBLE_EQ(bloom_overlap_score(a.get(), b.get()), 2.0 / std::sqrt(6.0));
}

TEST(BloomFilter, DebugPrint)
{
    filter_ptr f(bloom_new(16, 1, true, 1, 2));
    // Bit 0 of byte 0 and bit 1 of byte 1 are positions 0 and 9; with one hash the printed
    // estimate equals the fill, 2 / 16 = 0.125.
    f->bits[0] = 0x01;
    f->bits[1] = 0x02;
    f->bits_set = 2;
    testing::internal::CaptureStderr();
    bloom_print(f.get(), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bloom Filter:\n0 is on\n9 is on\n2 bits on of 16 (12.500%)\n"
              "Probability of false positive is approximately 0.125000\n");
}

TEST(BloomBlob, LayoutOfA9728BitFilter)
{
    filter_ptr f = search_filter();
    bloom_add(f.get(), "hello", 5);
    const std::vector<unsigned char> blob = blob_of(f.get());
    // 40 header bytes plus 1216 filter bytes.
    ASSERT_EQ(blob.size(), 1256u);
    const std::vector<unsigned char> m(blob.begin(), blob.begin() + 8);
    // m is stored as 8 little-endian bytes: 9728 is 0x2600.
    EXPECT_EQ(m, (std::vector<unsigned char>{0x00, 0x26, 0, 0, 0, 0, 0, 0}));
    // k sits at offset 8, count_bits at 16, bits_set at 24, seed1 at 32 and seed2 at 36, and the
    // bits start at 40.
    EXPECT_EQ(blob[8], 17);
    EXPECT_EQ(blob[16], 1);
    EXPECT_EQ(blob[24], f->bits_set);
    EXPECT_EQ(blob[32], 42);
    EXPECT_EQ(blob[36], 1000 & 0xff);
    // 1000 is 0x03E8, stored low byte first.
    EXPECT_EQ(blob[37], 1000 >> 8);
    EXPECT_EQ(blob[40 + 796], f->bits[796]);

    // Every field and all 1216 bit bytes must survive the round trip.
    filter_ptr back(bloom_deserialize(blob.data(), blob.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m, f->m);
    EXPECT_EQ(back->k, f->k);
    EXPECT_EQ(back->count_bits, f->count_bits);
    EXPECT_EQ(back->bits_set, f->bits_set);
    EXPECT_EQ(back->seed1, 42);
    EXPECT_EQ(back->seed2, 1000);
    EXPECT_EQ(memcmp(back->bits, f->bits, 1216), 0);
}

TEST(BloomBlob, SizesOfTheIndexFilters)
{
    // 2048 bits give 40 + 256 = 296 bytes and 19456 give 40 + 2432 = 2472; 13 bits round up to 2
    // bytes, 42 in all.
    for (const auto &[bits, bytes] :
         {std::pair<uint64_t, size_t>{2048, 296}, {19456, 2472}, {13, 42}}) {
        filter_ptr f(bloom_new(bits, 5, true, 42, 1000));
        EXPECT_EQ(blob_of(f.get()).size(), bytes) << bits;
    }
}

TEST(BloomBlob, MalformedBlobsAreRefused)
{
    filter_ptr f = search_filter();
    std::vector<unsigned char> blob = blob_of(f.get());
    // Null data, no bytes, less than the 40-byte header and a blob one byte short are all refused.
    EXPECT_EQ(bloom_deserialize(nullptr, 1256), nullptr);
    EXPECT_EQ(bloom_deserialize(blob.data(), 0), nullptr);
    EXPECT_EQ(bloom_deserialize(blob.data(), 39), nullptr);
    EXPECT_EQ(bloom_deserialize(blob.data(), 1255), nullptr); // truncated

    std::vector<unsigned char> longer = blob;
    longer.push_back(0);
    // One byte too many is refused as well, so the length must match the header exactly.
    EXPECT_EQ(bloom_deserialize(longer.data(), longer.size()), nullptr);

    std::vector<unsigned char> no_bits = blob;
    // Byte 1 holds m's 0x26; clearing it leaves m at 0, which is refused both with the header
    // alone and at full length.
    no_bits[1] = 0; // m = 0
    EXPECT_EQ(bloom_deserialize(no_bits.data(), 40), nullptr);
    EXPECT_EQ(bloom_deserialize(no_bits.data(), no_bits.size()), nullptr);

    std::vector<unsigned char> huge = blob;
    // Byte 7 is m's most significant byte.
    huge[7] = 0x80; // m far beyond any filter
    EXPECT_EQ(bloom_deserialize(huge.data(), huge.size()), nullptr);

    std::vector<unsigned char> many_hashes = blob;
    many_hashes[12] = 1; // k = 2^32 + 17
    EXPECT_EQ(bloom_deserialize(many_hashes.data(), many_hashes.size()), nullptr);

    std::vector<unsigned char> equal_seeds = blob;
    // Setting seed2's two low bytes to 42 and 0 makes it equal seed1, which is refused here as
    // bloom_new refuses it.
    equal_seeds[36] = 42;
    equal_seeds[37] = 0;
    EXPECT_EQ(bloom_deserialize(equal_seeds.data(), equal_seeds.size()), nullptr);

    // A null filter is accepted by bloom_free.
    bloom_free(nullptr);
}

TEST(BloomBlob, FileRoundTrip)
{
    // temp_folder gives a scratch directory, and dir / name builds a path inside it.
    const test_support::temp_folder dir;
    const std::string path = dir / "filter.bin";
    filter_ptr f = search_filter();
    bloom_add(f.get(), "note", 4);
    testing::internal::CaptureStderr();
    bloom_write_file(f.get(), path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a good write reports nothing
    filter_ptr back(bloom_read_file(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(bloom_check(back.get(), "note", 4));
    EXPECT_EQ(back->bits_set, f->bits_set);
    std::remove(path.c_str());
    // Once the file is removed, reading gives null.
    EXPECT_EQ(bloom_read_file(path.c_str()), nullptr);

    // An empty file yields no filter.
    EXPECT_EQ(bloom_read_file(dir.write("empty.bin", "").c_str()), nullptr);
    const std::string fifo = dir / "fifo.bin"; // no writer: refused, not waited on
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(bloom_read_file(fifo.c_str()), nullptr);

    const std::string unwritable = dir / "missing/filter.bin";
    testing::internal::CaptureStderr();
    bloom_write_file(f.get(), unwritable.c_str());
    // A failed write reports the path, a colon and strerror of the error, here ENOENT for the
    // missing folder.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), unwritable + ": " + strerror(ENOENT) + "\n");
}

TEST(BitOps, CombineAndCount)
{
    // Nine bytes, 72 bits, differing in bytes 0, 1, 7 and 8.
    const unsigned char a[9] = {0xff, 0x0f, 0, 0, 0, 0, 0, 0x80, 0x01};
    const unsigned char b[9] = {0x0f, 0xff, 0, 0, 0, 0, 0, 0x81, 0x03};
    struct {
        unsigned char *(*op)(const unsigned char *, uint64_t, const unsigned char *, uint64_t);
        unsigned char first, second, last;
    } const cases[] = {
        {nidx_bits_and, 0x0f, 0x0f, 0x01},
        {nidx_bits_or, 0xff, 0xff, 0x03},
        {nidx_bits_xor, 0xf0, 0xf0, 0x02},
    };
    for (const auto &c : cases) {
        // Each operation returns a newly allocated result that the test frees.
        unsigned char *r = c.op(a, 72, b, 72);
        ASSERT_TRUE(r);
        EXPECT_EQ(r[0], c.first);
        EXPECT_EQ(r[1], c.second);
        EXPECT_EQ(r[8], c.last);
        free(r);
    }
    // Unequal bit lengths or a null input give null.
    EXPECT_EQ(nidx_bits_and(a, 72, b, 64), nullptr);
    EXPECT_EQ(nidx_bits_or(nullptr, 72, b, 72), nullptr);

    EXPECT_EQ(nidx_popcount64(0), 0);
    EXPECT_EQ(nidx_popcount64(~uint64_t(0)), 64);
    // a has 8 + 4 + 1 + 1 = 14 set bits; an empty or null buffer gives -1.
    EXPECT_EQ(nidx_popcount_bytes(a, 9), 8 + 4 + 1 + 1);
    EXPECT_EQ(nidx_popcount_bytes(a, 0), -1);
    EXPECT_EQ(nidx_popcount_bytes(nullptr, 4), -1);
}

TEST(BloomFilter, RandomStrings)
{
    // One rand() % 62 per character, from digits, capitals and small letters.
    const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The same seed makes rand() repeat, so expected holds the 30 characters that two draws of 15
    // must produce.
    srand(7);
    std::string expected;
    for (int i = 0; i < 2 * 15; i++)
        expected += alphabet[rand() % 62];
    // 15 characters plus the terminator.
    char buffer[16];
    srand(7);
    bloom_random_string(buffer, 15);
    std::string drawn = buffer;
    bloom_random_string(buffer, 15);
    EXPECT_EQ(drawn + buffer, expected);
    // A length of 0 writes only the terminator.
    bloom_random_string(buffer, 0);
    EXPECT_EQ(buffer[0], '\0');

    // n strings of 15 characters each, drawn in turn.
    srand(11);
    // The filter is built by hand from three 15-character draws after srand(11);
    // bloom_add_random_strings must produce the same bits from the same sequence.
    filter_ptr by_hand = search_filter();
    for (int i = 0; i < 3; i++) {
        bloom_random_string(buffer, 15);
        bloom_add(by_hand.get(), buffer, 15);
    }
    srand(11);
    filter_ptr f = search_filter();
    bloom_add_random_strings(f.get(), 3);
    EXPECT_EQ(f->bits_set, by_hand->bits_set);
    EXPECT_EQ(memcmp(f->bits, by_hand->bits, bloom_byte_count(f.get())), 0);
}

} // namespace
