// Building the trie: creation, key insertion and the failure links.
#include "markup/trie.h"
#include "markup/trie_alloc.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

void *(*trie_node_realloc)(void *, std::size_t) = std::realloc;

namespace
{

constexpr size_t default_capacity = 256;

size_t child_of(const trie *t, size_t state, char byte)
{
    return t->node[state].child[static_cast<unsigned char>(byte)];
}

// Makes room for `extra` more nodes, doubling as often as needed.  On
// failure the trie is untouched: realloc keeps the old array.
bool reserve_nodes(trie *t, size_t extra)
{
    if (extra > SIZE_MAX / sizeof(trie_node) - t->used) return false;
    size_t needed = t->used + extra;
    size_t capacity = t->capacity;
    while (capacity < needed) {
        if (capacity > SIZE_MAX / sizeof(trie_node) / 2) return false;
        capacity *= 2;
    }
    if (capacity == t->capacity) return true;
    void *grown = trie_node_realloc(t->node, capacity * sizeof(trie_node));
    if (!grown) return false;
    t->node = static_cast<trie_node *>(grown);
    t->capacity = capacity;
    return true;
}

} // namespace

trie *trie_create(size_t capacity)
{
    if (capacity < 2) capacity = default_capacity;
    if (capacity > SIZE_MAX / sizeof(trie_node)) return nullptr;
    trie *t = static_cast<trie *>(std::malloc(sizeof(trie)));
    if (!t) return nullptr;
    t->node = static_cast<trie_node *>(std::calloc(capacity, sizeof(trie_node)));
    if (!t->node) {
        std::free(t);
        return nullptr;
    }
    t->used = 1;
    t->capacity = capacity;
    t->output = nullptr;
    return t;
}

void trie_destroy(trie *t)
{
    if (!t) return;
    std::free(t->node);
    std::free(t->output);
    std::free(t);
}

bool trie_insert_from(trie *t, size_t state, const char *key, uint16_t match_type,
                      uint16_t length_so_far)
{
    if (!t || !key || state >= t->used) return false;
    size_t key_len = std::strlen(key);
    if (key_len > TRIE_KEY_LENGTH_MAX - length_so_far) return false;

    // Count the nodes still missing first, so that a failed growth leaves
    // the trie exactly as it was.
    size_t walked = 0;
    size_t s = state;
    while (walked < key_len && child_of(t, s, key[walked]) != 0)
        s = child_of(t, s, key[walked++]);
    if (!reserve_nodes(t, key_len - walked)) return false;

    for (; walked < key_len; ++walked) {
        size_t fresh = t->used++;
        trie_node *n = &t->node[fresh];
        std::memset(n, 0, sizeof *n);
        n->c = key[walked];
        t->node[s].child[static_cast<unsigned char>(key[walked])] = fresh;
        s = fresh;
    }
    t->node[s].match_type = match_type;
    t->node[s].key_length = static_cast<uint16_t>(length_so_far + key_len);
    std::free(t->output); // the links need another prepare
    t->output = nullptr;
    return true;
}

bool trie_insert(trie *t, const char *key, uint16_t match_type)
{
    if (!key || key[0] == '\0') return false;
    return trie_insert_from(t, 0, key, match_type, 0);
}

// A node's failure link is the node of the longest proper suffix of its path
// that is itself a path in the trie.  Breadth-first order guarantees that the
// links of all shallower nodes are known when a node is reached.  The output
// links skip the failure chain's nodes where no key ends, so that a search
// reports the keys ending at a byte without walking a chain as deep as the
// longest key (a term "a a a ..." over text of the same kind).  Without memory
// for them the search walks the failure chain itself.
void trie_prepare(trie *t)
{
    if (!t) return;
    for (size_t i = 0; i < t->used; ++i)
        t->node[i].fail = 0;
    std::free(t->output);
    t->output = static_cast<size_t *>(std::calloc(t->used, sizeof(size_t)));

    std::vector<size_t> queue;
    queue.reserve(t->used);
    for (size_t b = 0; b < 256; ++b)
        if (size_t c = t->node[0].child[b]) queue.push_back(c);
    for (size_t head = 0; head < queue.size(); ++head) {
        size_t parent = queue[head];
        for (size_t b = 0; b < 256; ++b) {
            size_t c = t->node[parent].child[b];
            if (!c) continue;
            size_t f = t->node[parent].fail;
            while (f != 0 && t->node[f].child[b] == 0)
                f = t->node[f].fail;
            f = t->node[f].child[b];
            t->node[c].fail = f;
            if (t->output) t->output[c] = t->node[f].match_type != 0 ? f : t->output[f];
            queue.push_back(c);
        }
    }
}

size_t trie_find_from(trie *t, size_t state, const char *key)
{
    if (!t) return 0;
    if (state >= t->used) return static_cast<size_t>(-1);
    if (!key) return state;
    for (; *key; ++key) {
        state = child_of(t, state, *key);
        if (state == 0) return static_cast<size_t>(-1);
    }
    return state;
}

size_t trie_find(trie *t, const char *key)
{
    if (!key || key[0] == '\0') return 0;
    return trie_find_from(t, 0, key);
}

uint16_t trie_key_match_type(trie *t, const char *key)
{
    if (!t) return 0;
    size_t state = trie_find(t, key);
    if (state == static_cast<size_t>(-1)) return 0xFFFF;
    return t->node[state].match_type;
}
