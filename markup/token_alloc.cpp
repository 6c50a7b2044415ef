#include "markup/token_alloc.hpp"

#include <cstdlib>
#include <mutex>
#include <vector>

// Each thread keeps a free list of its own, so taking and giving need no
// lock. Trees are often freed on another thread than the one that built
// them, so a thread whose free list grows past a batch hands the whole list
// to a shared pool, where a thread that runs out takes it before cutting a
// new slab: memory stays bounded by the peak of live tokens plus a batch per
// thread. Slabs are never returned to the system.
// Under AddressSanitizer every token is its own allocation, so that a use
// after free is still reported.

#if defined(__SANITIZE_ADDRESS__)
#define JW_TOKEN_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JW_TOKEN_POOL 0
#endif
#endif
#ifndef JW_TOKEN_POOL
#define JW_TOKEN_POOL 1
#endif

namespace corvelle
{

#if JW_TOKEN_POOL

namespace
{

constexpr size_t batch = 4096;
constexpr size_t slab_tokens = 2048;

// A free token's first bytes link it to the next free one.
struct free_token {
    free_token *next;
};
static_assert(sizeof(token) >= sizeof(free_token));

struct free_list {
    free_token *head;
    size_t count;
};

// Lists handed over by threads, and the slabs themselves. Never destroyed,
// since tokens may be freed by static destructors of other files.
struct shared_pool {
    std::mutex lock;
    std::vector<free_list> lists;
};

shared_pool &pool()
{
    static shared_pool *made = new shared_pool;
    return *made;
}

void hand_over(free_list &list)
{
    if (!list.head) return;
    shared_pool &shared = pool();
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.lists.push_back(list);
    list = free_list{nullptr, 0};
}

// Trivially destructible, so it stays usable while the thread ends.
struct thread_cache {
    free_list free;
    token *cut;     // the rest of the current slab, not yet handed out
    token *cut_end;
    bool ending;    // the thread's handing back at exit has run
    bool watched;   // the exit hook is registered
};
thread_local thread_cache cache;

// At thread exit the thread's free tokens and the rest of its slab go to
// the shared pool.
struct exit_hook {
    ~exit_hook()
    {
        while (cache.cut != cache.cut_end) {
            auto *f = reinterpret_cast<free_token *>(cache.cut++);
            f->next = cache.free.head;
            cache.free.head = f;
            cache.free.count++;
        }
        hand_over(cache.free);
        cache.ending = true;
    }
};
thread_local exit_hook hook;

void watch_thread()
{
    cache.watched = true;
    (void)&hook; // odr-use: constructs the hook, registering its destructor
}

bool refill()
{
    if (!cache.watched) watch_thread();
    shared_pool &shared = pool();
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        if (!shared.lists.empty()) {
            cache.free = shared.lists.back();
            shared.lists.pop_back();
            return true;
        }
    }
    auto *slab = static_cast<token *>(std::malloc(slab_tokens * sizeof(token)));
    if (!slab) return false;
    cache.cut = slab;
    cache.cut_end = slab + slab_tokens;
    return true;
}

} // namespace

token *token_memory_take()
{
    if (free_token *f = cache.free.head) {
        cache.free.head = f->next;
        cache.free.count--;
        return reinterpret_cast<token *>(f);
    }
    if (cache.cut == cache.cut_end && !refill()) return nullptr;
    if (free_token *f = cache.free.head) {
        cache.free.head = f->next;
        cache.free.count--;
        return reinterpret_cast<token *>(f);
    }
    return cache.cut++;
}

void token_memory_give(token *t)
{
    if (!t) return;
    auto *f = reinterpret_cast<free_token *>(t);
    if (cache.ending) {
        free_list single{f, 1};
        f->next = nullptr;
        hand_over(single);
        return;
    }
    if (!cache.watched) watch_thread();
    f->next = cache.free.head;
    cache.free.head = f;
    if (++cache.free.count >= batch) hand_over(cache.free);
}

#else

token *token_memory_take()
{
    return static_cast<token *>(std::malloc(sizeof(token)));
}

void token_memory_give(token *t)
{
    std::free(t);
}

#endif

} // namespace corvelle
