/* Randomness for the engine: Knuth's lagged-Fibonacci generator (process-wide
 * state, the same sequence in every run), version-4 UUID texts drawn from the
 * C library's rand, and the clock-based seed for rand.
 *
 * Renders run on several threads at once, so one mutex guards the generator's
 * state and every use of rand made here. Code that reseeds rand and draws
 * from it must do so through cvl_rand_reseed_draw, never with srand and rand
 * of its own, or a draw of another thread may fall between the two. */
#ifndef JW_MARKUP_RANDOM_H
#define JW_MARKUP_RANDOM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Seeds the lagged-Fibonacci generator. */
void cvl_rng_seed(long seed);
/* Generates n values (n >= 100) into a and advances the generator. */
void cvl_rng_fill_array(long *a, int n);
/* Refills the batch and returns its first value; seeds with 314159 when the
 * generator was never seeded. */
long cvl_rng_refill(void);
/* The next value, 0 to 2^30 - 1. */
long cvl_rng_next(void);

/* A new 37-byte text (caller frees) holding a random version-4 UUID in lower
 * case; NULL when memory runs out. */
char *cvl_uuid_new(void);
/* The 16 bytes as UUID text, in a new 37-byte allocation; NULL when memory
 * runs out. */
char *cvl_uuid_format(const unsigned char bytes[16]);

/* Bob Jenkins' 96-bit mix step on 64-bit words; returns the final c. */
unsigned long cvl_hash_mix(unsigned long a, unsigned long b, unsigned long c);
/* Seeds rand from the processor and wall clocks. */
void cvl_rand_seed_from_clock(void);

/* srand(seed) and one rand(), with no draw of another thread in between. */
int cvl_rand_reseed_draw(unsigned seed);
/* One rand() under the same lock. */
int cvl_rand_draw(void);

#ifdef __cplusplus
}
#endif

#endif
