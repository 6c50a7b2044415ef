/*
 * Tests the lagged Fibonacci generator, the UUID helpers and the reseeding rand wrapper. The
 * generator is seeded with cvl_rng_seed and filled in batches of 1009 values, and cvl_rng_next
 * hands out only the first 100 of each batch before it refills. expected_draws rebuilds that
 * sequence from raw fills, so the draw tests can compare against it. The UUID functions draw from
 * rand(), so each UUID test fixes srand first. The last test checks that cvl_rand_reseed_draw
 * stays reproducible while threads interleave other draws.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "markup/random.h"

namespace
{

// KK is how many values of each batch the draw functions hand out; QUALITY is the fill length of
// one batch.
constexpr int KK = 100;
constexpr int QUALITY = 1009;

TEST(LaggedFibonacci, KnuthsCheckValue)
{
    // The published check of ran_array: after ran_start(310952), 2010 fills
    // of 1009 values, or 1010 fills of 2009, the first value is 995235265.
    std::vector<long> a(2009);
    cvl_rng_seed(310952);
    for (int m = 0; m < 2010; m++)
        cvl_rng_fill_array(a.data(), 1009);
    EXPECT_EQ(a[0], 995235265);

    cvl_rng_seed(310952);
    for (int m = 0; m < 1010; m++)
        cvl_rng_fill_array(a.data(), 2009);
    EXPECT_EQ(a[0], 995235265);
}

// The values a refill hands out after seeding with the given seed: the first
// 100 of each batch of 1009.
std::vector<long> expected_draws(long seed, int batches)
{
    // Each fill advances the generator by a whole batch, but only indexes 0 to 99 of each batch go
    // into draws, so 3 batches give 300 values.
    std::vector<long> batch(QUALITY), draws;
    cvl_rng_seed(seed);
    for (int b = 0; b < batches; b++) {
        cvl_rng_fill_array(batch.data(), QUALITY);
        draws.insert(draws.end(), batch.begin(), batch.begin() + KK);
    }
    return draws;
}

TEST(LaggedFibonacci, DrawsHandOutTheFirstHundredOfEachBatch)
{
    std::vector<long> expected = expected_draws(4711, 3);
    cvl_rng_seed(4711);
    for (size_t i = 0; i < expected.size(); i++) {
        long value = cvl_rng_next();
        ASSERT_EQ(value, expected[i]) << "draw " << i;
        // Besides matching the refill sequence, each draw must lie in the range [0, 2^30).
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 1L << 30);
    }
}

TEST(LaggedFibonacci, SeedingRestartsTheSequence)
{
    // Index KK is the first value of the second batch, and the refill below must return it after a
    // single draw, so a refill starts a new batch wherever the current one stands.
    long second_batch = expected_draws(99, 2)[KK];
    cvl_rng_seed(99);
    long first = cvl_rng_next();
    cvl_rng_next();
    // Reseeding after two draws must give the first draw again.
    cvl_rng_seed(99);
    EXPECT_EQ(cvl_rng_next(), first);
    EXPECT_EQ(cvl_rng_refill(), second_batch);
}

void draw_in_fresh_process()
{
    std::vector<long> draws;
    // 2*KK+1 = 201 draws cover the handed-out values of two whole batches plus the first of a
    // third, so the child process must refill twice.
    for (int i = 0; i < 2 * KK + 1; i++)
        draws.push_back(cvl_rng_next());
    std::vector<long> expected = expected_draws(314159, 3);
    expected.resize(draws.size());
    bool same = draws == expected;
    // The exit code carries the result back to the parent, which checks for code 0.
    exit(same ? 0 : 1);
}

TEST(LaggedFibonacci, AFreshProcessStartsFromTheDefaultSeed)
{
    // The child is a new process: its generator was never seeded, so its
    // first draws are those of seed 314159.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the child as a fresh execution of the test binary, so seeding done
    // earlier in this process cannot reach it.
    EXPECT_EXIT(draw_in_fresh_process(), testing::ExitedWithCode(0), "");
}

bool is_hex(char c)
{
    // Only lower-case hex passes, so an upper-case digit in a UUID fails the check.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

void expect_version_4(const char *uuid)
{
    ASSERT_NE(uuid, nullptr);
    ASSERT_EQ(strlen(uuid), 36u);
    for (int i = 0; i < 36; i++) {
        // Hyphens at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            ASSERT_EQ(uuid[i], '-') << uuid;
        else
            ASSERT_TRUE(is_hex(uuid[i])) << uuid;
    }
    // Position 14 holds the version digit and position 19 the variant digit, which must be 8, 9, a
    // or b.
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(strchr("89ab", uuid[19]), nullptr) << uuid;
}

TEST(Uuid, ThousandNewUuidsHaveTheVersion4Form)
{
    // Seeding rand makes the 1000 UUIDs the same on every run; the set catches any repeat.
    srand(1);
    std::set<std::string> seen;
    for (int i = 0; i < 1000; i++) {
        char *uuid = cvl_uuid_new();
        expect_version_4(uuid);
        seen.insert(uuid);
        free(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, UsesSixteenDrawsOfRand)
{
    srand(7);
    unsigned char bytes[16];
    for (unsigned char &b : bytes)
        b = static_cast<unsigned char>(rand() & 0xFF);
    // The version nibble 4 goes into the high half of byte 6 and the variant bits 10 into the top
    // of byte 8, which cvl_uuid_new must also do to the same 16 draws.
    bytes[6] = 0x40 | (bytes[6] & 0x0F);
    bytes[8] = 0x80 | (bytes[8] & 0x3F);
    char *expected = cvl_uuid_format(bytes);
    srand(7);
    char *uuid = cvl_uuid_new();
    EXPECT_STREQ(uuid, expected);
    free(uuid);
    free(expected);
}

TEST(Uuid, FormatsBytesInLowerCaseGroups)
{
    const unsigned char bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    char *text = cvl_uuid_format(bytes);
    EXPECT_STREQ(text, "00112233-4455-6677-8899-aabbccddeeff");
    free(text);
    EXPECT_EQ(cvl_uuid_format(nullptr), nullptr);
}

TEST(HashMix, NineStepsOnSixtyFourBitWords)
{
    EXPECT_EQ(cvl_hash_mix(0, 0, 0), 0ul);
    // Worked out by hand from the nine steps, modulo 2^64.
    EXPECT_EQ(cvl_hash_mix(1, 2, 3), 13090596264158905437ul);
}

TEST(RandReseed, SameSeedGivesSameDraw)
{
    srand(12345);
    // cvl_rand_reseed_draw(seed) must give the same value as srand(seed) followed by one rand().
    int expected = rand();
    EXPECT_EQ(cvl_rand_reseed_draw(12345), expected);
    EXPECT_EQ(cvl_rand_reseed_draw(12345), expected);
}

TEST(RandReseed, ConcurrentReseedsStayReproducible)
{
    // Each thread's reseed-and-draw must see no draw of another thread in
    // between; the same seed must always give the same value.
    std::vector<int> expected(8);
    // Expected values are taken before any thread starts, so they come from calls that nothing
    // else interleaves.
    for (unsigned s = 0; s < 8; s++)
        expected[s] = cvl_rand_reseed_draw(s + 100);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (unsigned t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; i++) {
                // Between its reseeds each thread also draws from rand, the UUID helper and the
                // lagged Fibonacci generator, mixing those draws with other threads' reseeds; each
                // thread counts only into its own slot of mismatches.
                if (cvl_rand_reseed_draw(t + 100) != expected[t]) mismatches[t]++;
                cvl_rand_draw();
                char *uuid = cvl_uuid_new();
                free(uuid);
                cvl_rng_next();
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace
