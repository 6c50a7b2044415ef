#include "markup/token_memory.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <sys/mman.h>

namespace corvelle
{

#if JW_TOKEN_CHUNKS

// A thread cuts tokens in address order from a chunk of its own. A chunk
// counts the tokens given back to it from any thread; once its owner has
// moved on to another chunk and every token has come back, the chunk joins
// the pool, whose used chunks are taken lowest address first, before any
// fresh one. So a tree freed as a whole leaves whole chunks, and the next
// parse lays its tokens out in order again, in memory that is already mapped.
//
// Tokens freed on a thread that makes tokens go first to a list of spares
// that it reuses before cutting new ones: the lines that the block parse
// dissolves make room for the blocks built from them. Spares stay counted as
// taken by their chunk until they are settled: when a large tree is freed
// (they are mostly its own dissolved lines), when an engine clears its tree,
// or when the thread ends.
//
// Chunks are 2 MiB, aligned: one huge page where the system allows them
// (one page fault instead of 512), and a token finds its chunk by masking
// its address. Address space is reserved in regions of 64 chunks and never
// unmapped; a pool holding more than a set amount of used memory marks
// further chunks as free to reclaim (MADV_FREE), so the system can take
// their pages back while reuse stays cheap.

namespace
{

constexpr size_t chunk_bytes = token_chunk_bytes;
constexpr size_t chunk_header = 64;
constexpr size_t chunk_tokens = (chunk_bytes - chunk_header) / sizeof(token);
constexpr unsigned region_chunks = 64;
constexpr unsigned warm_limit = 32; // used chunks the pool keeps as they are
constexpr size_t spare_limit = 1u << 16;

struct chunk {
    // Tokens given back, minus the tokens cut from it once the owner retired
    // the chunk: from then on negative until every token came back (0).
    std::atomic<ptrdiff_t> balance;
};
static_assert(sizeof(chunk) <= chunk_header);

token *first_token(chunk *c)
{
    return reinterpret_cast<token *>(reinterpret_cast<char *>(c) + chunk_header);
}

chunk *chunk_of(token *t)
{
    return reinterpret_cast<chunk *>(reinterpret_cast<uintptr_t>(t) & ~(chunk_bytes - 1));
}

struct region {
    char *base;      // chunk aligned
    uint64_t fresh;  // chunks never used, bit i for chunk i
    uint64_t pooled; // used chunks ready to be taken again
    uint64_t warm;   // pooled chunks not marked free
    region *next;    // by address
};

struct pool_state {
    std::mutex lock;
    region *regions = nullptr;
    unsigned warm_count = 0;
};

// Never destroyed: tokens may be freed by static destructors of other files.
pool_state &pool()
{
    static pool_state *made = new pool_state;
    return *made;
}

region *reserve_region(pool_state &p)
{
    size_t span = region_chunks * chunk_bytes;
    void *mapped = mmap(nullptr, span + chunk_bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto *raw = static_cast<char *>(mapped);
    auto *base = reinterpret_cast<char *>(
        (reinterpret_cast<uintptr_t>(raw) + chunk_bytes - 1) & ~(chunk_bytes - 1));
    if (base > raw) munmap(raw, static_cast<size_t>(base - raw));
    size_t after = static_cast<size_t>(raw + span + chunk_bytes - (base + span));
    if (after > 0) munmap(base + span, after);
    madvise(base, span, MADV_HUGEPAGE); // a hint: fine to fail

    auto *r = static_cast<region *>(malloc(sizeof(region)));
    if (!r) {
        munmap(base, span);
        return nullptr;
    }
    *r = region{base, ~uint64_t{0}, 0, 0, nullptr};
    region **link = &p.regions;
    while (*link && (*link)->base < base)
        link = &(*link)->next;
    r->next = *link;
    *link = r;
    return r;
}

// The lowest chunk of the regions that has a bit set in the chosen set;
// clears that bit.
template <typename Bits> chunk *take_lowest(pool_state &p, Bits bits)
{
    for (region *r = p.regions; r; r = r->next) {
        uint64_t &set = bits(*r);
        if (!set) continue;
        unsigned i = static_cast<unsigned>(__builtin_ctzll(set));
        uint64_t bit = uint64_t{1} << i;
        set &= ~bit;
        if (r->warm & bit) {
            r->warm &= ~bit;
            p.warm_count--;
        }
        return reinterpret_cast<chunk *>(r->base + i * chunk_bytes);
    }
    return nullptr;
}

// Used chunks first, whose memory is mapped already, then fresh ones.
chunk *pool_take()
{
    pool_state &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    chunk *c = take_lowest(p, [](region &r) -> uint64_t & { return r.pooled; });
    if (!c) c = take_lowest(p, [](region &r) -> uint64_t & { return r.fresh; });
    if (!c && reserve_region(p))
        c = take_lowest(p, [](region &r) -> uint64_t & { return r.fresh; });
    if (c) c->balance.store(0, std::memory_order_relaxed);
    return c;
}

void pool_put(chunk *c)
{
    pool_state &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    auto *at = reinterpret_cast<char *>(c);
    region *r = p.regions;
    while (at < r->base || at >= r->base + region_chunks * chunk_bytes)
        r = r->next;
    uint64_t bit = uint64_t{1} << ((at - r->base) / chunk_bytes);
    r->pooled |= bit;
    if (p.warm_count < warm_limit) {
        r->warm |= bit;
        p.warm_count++;
    } else {
        madvise(c, chunk_bytes, MADV_FREE);
    }
}

void give_to_chunk(token *t)
{
    chunk *c = chunk_of(t);
    if (c->balance.fetch_add(1, std::memory_order_acq_rel) == -1) pool_put(c);
}

void retire(chunk *c, ptrdiff_t cut)
{
    if (c->balance.fetch_sub(cut, std::memory_order_acq_rel) == cut) pool_put(c);
}

struct spare {
    spare *next;
};
static_assert(sizeof(token) >= sizeof(spare));

// A chunk being cut.
struct stream {
    chunk *current;
    token *cut; // its next token
    token *end;
};

// Trivially constructed and destroyed, so it costs nothing to reach and stays
// usable while the thread ends.
struct thread_cache {
    stream streams[2]; // for tokens and for tokens kept apart
    spare *spares;
    size_t spare_count;
    bool watched; // the exit hook is registered
    bool ending;  // the exit hook has run
};
thread_local thread_cache cache;

// At thread exit the spares go back to their chunks and the current chunk is
// retired.
void give_back_spares(thread_cache &c)
{
    while (spare *s = c.spares) {
        c.spares = s->next;
        give_to_chunk(reinterpret_cast<token *>(s));
    }
    c.spare_count = 0;
}

struct exit_hook {
    ~exit_hook()
    {
        thread_cache &c = cache;
        give_back_spares(c);
        for (stream &s : c.streams) {
            if (s.current) retire(s.current, s.cut - first_token(s.current));
            s = stream{};
        }
        c.ending = true;
    }
};
thread_local exit_hook hook;

void watch(thread_cache &c)
{
    c.watched = true;
    (void)&hook; // odr-use: constructs the hook, registering its destructor
}

// A token for a thread whose exit hook has run: a chunk of its own, retired
// at once, so it returns to the pool when the token is freed.
token *lone_token()
{
    chunk *c = pool_take();
    if (!c) return nullptr;
    retire(c, 1);
    return first_token(c);
}

token *refill_and_take(thread_cache &c, stream &s)
{
    if (c.ending) return lone_token();
    if (!c.watched) watch(c);
    if (chunk *old = s.current) {
        ptrdiff_t cut = s.cut - first_token(old);
        if (old->balance.load(std::memory_order_acquire) == cut) {
            // Every token came back: cut the chunk again from its start.
            old->balance.store(0, std::memory_order_relaxed);
            s.cut = first_token(old);
            return s.cut++;
        }
        retire(old, cut);
        s = stream{};
    }
    chunk *fresh = pool_take();
    if (!fresh) return nullptr;
    s.current = fresh;
    s.cut = first_token(fresh);
    s.end = s.cut + chunk_tokens;
    return s.cut++;
}

token *cut_from(thread_cache &c, stream &s)
{
    if (s.cut != s.end) return s.cut++;
    return refill_and_take(c, s);
}

} // namespace

token *token_memory_take()
{
    thread_cache &c = cache;
    if (spare *s = c.spares) {
        c.spares = s->next;
        c.spare_count--;
        return reinterpret_cast<token *>(s);
    }
    return cut_from(c, c.streams[0]);
}

token *token_memory_take_apart()
{
    thread_cache &c = cache;
    return cut_from(c, c.streams[1]);
}

void token_memory_give(token *t)
{
    thread_cache &c = cache;
    // A thread that cuts no tokens (one that only frees trees, or one that
    // has ended) would never reuse spares: they would only hold chunks.
    if (!c.streams[0].current || c.spare_count >= spare_limit) {
        give_to_chunk(t);
        return;
    }
    auto *s = reinterpret_cast<spare *>(t);
    s->next = c.spares;
    c.spares = s;
    c.spare_count++;
}

void token_memory_settle()
{
    give_back_spares(cache);
}

#else

token *token_memory_take()
{
    return static_cast<token *>(malloc(sizeof(token)));
}

token *token_memory_take_apart()
{
    return token_memory_take();
}

void token_memory_give(token *t)
{
    free(t);
}

void token_memory_settle() {}

#endif

} // namespace corvelle
