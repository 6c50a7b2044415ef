// Knuth's ran_array (TAOCP Vol. 2, 3.6) with ran_start seeding and the
// ran_arr_cycle buffering. Every public entry takes one lock; the unlocked
// bodies below call each other freely.
#include "markup/random.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{

constexpr int KK = 100;       // long lag
constexpr int LL = 37;        // short lag
constexpr long MM = 1L << 30; // modulus
constexpr int TT = 70;        // stream separation
constexpr int QUALITY = 1009; // batch size
constexpr long DEFAULT_SEED = 314159;

// Because MM is a power of two, the mask reduces modulo 2^30 even when the difference is negative:
// mod_diff(1, 3) gives 2^30 - 2.
long mod_diff(long x, long y)
{
    return (x - y) & (MM - 1);
}

std::mutex random_lock;

long state[KK];
long buffer[QUALITY];
// Both sentinels hold -1, so cvl_rng_next's non-negative test fails and it refills; refill tells
// them apart by address, seeding only while next_value points at never_seeded.
long never_seeded = -1; // next points here until the first seeding
long started = -1;      // and here after a seeding, so the next draw refills
long *next_value = &never_seeded;

// The first KK entries of a are copied from state and the rest follow the lagged recurrence; state
// then takes the next KK values, so n must be at least KK.
void fill_array(long *a, int n)
{
    int i, j;
    for (j = 0; j < KK; j++)
        a[j] = state[j];
    for (; j < n; j++)
        a[j] = mod_diff(a[j - KK], a[j - LL]);
    for (i = 0; i < LL; i++, j++)
        state[i] = mod_diff(a[j - KK], a[j - LL]);
    for (; i < KK; i++, j++)
        state[i] = mod_diff(a[j - KK], state[i - LL]);
}

void seed(long s)
{
    long x[KK + KK - 1];
    // The mask keeps the value within 30 bits and clears bit 0, so every x[j] starts even.
    long ss = (s + 2) & (MM - 2);
    for (int j = 0; j < KK; j++) {
        x[j] = ss;
        ss <<= 1; // cyclic shift of 29 bits
        if (ss >= MM) ss -= MM - 2;
    }
    x[1]++; // make x[1] (and only x[1]) odd
    ss = s & (MM - 1);
    // The loop squares once for each bit of s, then TT - 1 more times after the bits run out: s =
    // 5 takes 3 + 69 = 72 rounds.
    for (int t = TT - 1; t;) {
        for (int j = KK - 1; j > 0; j--) { // square
            x[j + j] = x[j];
            x[j + j - 1] = 0;
        }
        for (int j = KK + KK - 2; j >= KK; j--) {
            x[j - (KK - LL)] = mod_diff(x[j - (KK - LL)], x[j]);
            x[j - KK] = mod_diff(x[j - KK], x[j]);
        }
        if (ss & 1) { // multiply by z
            for (int j = KK; j > 0; j--)
                x[j] = x[j - 1];
            x[0] = x[KK];
            x[LL] = mod_diff(x[LL], x[KK]);
        }
        if (ss)
            ss >>= 1;
        else
            t--;
    }
    for (int j = 0; j < LL; j++)
        state[j + KK - LL] = x[j];
    for (int j = LL; j < KK; j++)
        state[j - LL] = x[j];
    for (int j = 0; j < 10; j++) // warm up
        fill_array(x, KK + KK - 1);
    next_value = &started;
}

// buffer[0] is returned directly and next_value then walks buffer[1] to buffer[KK - 1]; the -1 at
// buffer[KK] makes the next draw refill.
long refill()
{
    if (next_value == &never_seeded) seed(DEFAULT_SEED);
    fill_array(buffer, QUALITY);
    buffer[KK] = -1; // only the first KK values of a batch are handed out
    next_value = buffer + 1;
    return buffer[0];
}

} // namespace

void cvl_rng_seed(long s)
{
    std::lock_guard<std::mutex> hold(random_lock);
    seed(s);
}

void cvl_rng_fill_array(long *a, int n)
{
    // Arrays shorter than KK are refused before locking, because fill_array always writes KK
    // entries.
    if (!a || n < KK) return;
    std::lock_guard<std::mutex> hold(random_lock);
    fill_array(a, n);
}

long cvl_rng_refill(void)
{
    std::lock_guard<std::mutex> hold(random_lock);
    return refill();
}

long cvl_rng_next(void)
{
    std::lock_guard<std::mutex> hold(random_lock);
    // Generated values lie between 0 and 2^30 - 1, so a negative entry can only be one of the -1
    // markers.
    if (*next_value >= 0) return *next_value++;
    return refill();
}

char *cvl_uuid_format(const unsigned char bytes[16])
{
    if (!bytes) return nullptr;
    // 37 bytes hold 32 hex digits, 4 hyphens and the NUL.
    char *text = static_cast<char *>(malloc(37));
    if (!text) return nullptr;
    snprintf(text, 37, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
             bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
             bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

char *cvl_uuid_new(void)
{
    unsigned char bytes[16];
    {
        std::lock_guard<std::mutex> hold(random_lock);
        // rand is drawn under the generator's mutex so that no draw falls between the srand and
        // rand of cvl_rand_reseed_draw.
        for (unsigned char &b : bytes)
            b = static_cast<unsigned char>(rand() & 0xFF);
    }
    bytes[6] = 0x40 | (bytes[6] & 0x0F); // version 4
    bytes[8] = 0x80 | (bytes[8] & 0x3F); // RFC 4122 variant
    return cvl_uuid_format(bytes);
}

// Arithmetic on unsigned long wraps, so the subtractions are defined for any inputs.
unsigned long cvl_hash_mix(unsigned long a, unsigned long b, unsigned long c)
{
    a = (a - b - c) ^ (c >> 13);
    b = (b - c - a) ^ (a << 8);
    c = (c - a - b) ^ (b >> 13);
    a = (a - b - c) ^ (c >> 12);
    b = (b - c - a) ^ (a << 16);
    c = (c - a - b) ^ (b >> 5);
    a = (a - b - c) ^ (c >> 3);
    b = (b - c - a) ^ (a << 10);
    c = (c - a - b) ^ (b >> 15);
    return c;
}

void cvl_rand_seed_from_clock(void)
{
    unsigned long before = static_cast<unsigned long>(clock());
    unsigned long now = static_cast<unsigned long>(time(nullptr));
    unsigned long after = static_cast<unsigned long>(clock());
    // Masking to 32 bits before the cast keeps the seed's value the same whether unsigned long is
    // 32 or 64 bits wide.
    unsigned seed = static_cast<unsigned>(cvl_hash_mix(before, now, after) & 0xFFFFFFFFul);
    std::lock_guard<std::mutex> hold(random_lock);
    srand(seed);
}

int cvl_rand_reseed_draw(unsigned s)
{
    std::lock_guard<std::mutex> hold(random_lock);
    srand(s);
    return rand();
}

int cvl_rand_draw(void)
{
    std::lock_guard<std::mutex> hold(random_lock);
    return rand();
}
