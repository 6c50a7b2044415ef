/*
 * A ternary search tree over byte strings: each node holds one byte, compared as signed char, with
 * lo and hi links to smaller and larger bytes at the same position, an eq link to the next byte,
 * and a payload that marks where a stored key ends. Keys are stored forward, or reversed by
 * reading backwards from a position in a text, so suffix lookups can walk a text leftwards.
 * Inserts and lookups share walk, the listings share collect and return LF-separated malloc'd
 * strings, and the reverse-buffer helpers keep a mirrored copy of a text.
 */
#include "editing/tst.h"

#include "editing/ascii_case.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Every walk here is iterative: keys and listed words may be as long as a
// harvested run of letters (100 KB and more), far beyond a safe recursion
// depth.

namespace
{

// Walks (or builds) the path of the bytes key[0..n) given by byte_at(i);
// returns the node of the last byte, NULL when the path is missing (or an
// allocation failed while building).
template <typename ByteAt>
vx_tst_node *walk(vx_tst_node **link, size_t n, ByteAt byte_at, bool build)
{
    size_t i = 0;
    // A byte either moves sideways through lo or hi without advancing i, or matches and descends
    // through eq. Building "ab" in an empty tree creates root 'a', descends, creates 'b' under its
    // eq and returns it. With n == 0 the result is NULL.
    while (i < n) {
        signed char c = static_cast<signed char>(byte_at(i));
        if (!*link) {
            if (!build) return nullptr;
            *link = vx_tst_node_new(c, nullptr);
            if (!*link) return nullptr;
        }
        vx_tst_node *node = *link;
        if (c < node->c) {
            link = &node->lo;
        } else if (c > node->c) {
            link = &node->hi;
        } else if (i + 1 == n) {
            return node;
        } else {
            link = &node->eq;
            i++;
        }
    }
    return nullptr;
}

vx_tst_node *walk_forward(vx_tst_node **tree, const char *key, bool build)
{
    return walk(
        tree, std::strlen(key), [key](size_t i) { return key[i]; }, build);
}

vx_tst_node *walk_backward(vx_tst_node **tree, const char *text, size_t position, bool build)
{
    // Reads text[position] down to text[0]: text "cat" at position 2 gives the path t, a, c.
    return walk(
        tree, position + 1, [text, position](size_t i) { return text[position - i]; }, build);
}

char *heap_copy(const std::string &s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy) std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

void free_nodes(vx_tst_node *root, bool payloads)
{
    // An explicit stack again; when payloads is set each payload is passed to free, so
    // vx_tst_free_all suits only malloc-family payloads.
    std::vector<vx_tst_node *> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        vx_tst_node *node = pending.back();
        pending.pop_back();
        for (vx_tst_node *child : {node->lo, node->eq, node->hi})
            if (child) pending.push_back(child);
        if (payloads) std::free(node->payload);
        std::free(node);
    }
}

// In-order walk of a subtree (lo, the node, eq one position deeper, hi),
// calling visit(node, word) with the word spelled by the path to the node.
// step(node, state) gives the state that the eq subtree continues with.
template <typename State, typename Step, typename Visit>
void collect(vx_tst_node *root, State start, Step step, Visit visit)
{
    struct frame {
        vx_tst_node *node;
        size_t depth;
        State state;
        bool visited; // lo subtree done: write the node, then eq and hi
    };
    std::vector<frame> pending;
    std::string word;
    if (root) pending.push_back({root, 0, start, false});
    while (!pending.empty()) {
        frame f = pending.back();
        pending.pop_back();
        // On the first visit the frame goes back marked visited with lo pushed above it, so lo
        // finishes before the node.
        if (!f.visited) {
            pending.push_back({f.node, f.depth, f.state, true});
            if (f.node->lo) pending.push_back({f.node->lo, f.depth, f.state, false});
            continue;
        }
        // Cutting the word to the frame's depth drops bytes left by an earlier deeper path; lo and
        // hi frames keep the parent's depth and state, while eq gets depth + 1 and the stepped
        // state.
        word.resize(f.depth);
        word += f.node->c;
        State next = step(f.node, f.state);
        visit(f.node, word, next);
        // eq is pushed after hi so it pops first: the order lo, node, eq, hi lists words in
        // ascending signed-byte order.
        if (f.node->hi) pending.push_back({f.node->hi, f.depth, f.state, false});
        if (f.node->eq) pending.push_back({f.node->eq, f.depth + 1, next, false});
    }
}

char *joined(std::string &out)
{
    // An empty list becomes a heap-allocated empty string, not NULL.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return heap_copy(out);
}

} // namespace

extern "C" vx_tst_node *vx_tst_node_new(char c, void *payload)
{
    auto *node = static_cast<vx_tst_node *>(std::calloc(1, sizeof(vx_tst_node)));
    if (!node) return nullptr;
    node->c = c;
    node->payload = payload;
    return node;
}

extern "C" void vx_tst_free(vx_tst_node *node)
{
    free_nodes(node, false);
}

extern "C" void vx_tst_free_all(vx_tst_node *node)
{
    free_nodes(node, true);
}

extern "C" bool vx_tst_is_leaf(const vx_tst_node *node)
{
    return node && !node->lo && !node->eq && !node->hi;
}

extern "C" vx_tst_node *vx_tst_insert(vx_tst_node **tree, const char *key, void *payload)
{
    // An existing payload is overwritten without notice, unlike the reversed insert.
    if (!tree || !key || !*key) return nullptr;
    vx_tst_node *last = walk_forward(tree, key, true);
    if (last) last->payload = payload;
    return last;
}

extern "C" bool vx_tst_insert_reversed_at(vx_tst_node **tree, const char *text, void *payload,
                                          size_t position)
{
    if (!tree || !text || position >= std::strlen(text)) return false;
    vx_tst_node *last = walk_backward(tree, text, position, true);
    if (!last) return false;
    // A key already present is reported as a failure and keeps its old payload.
    if (last->payload) {
        std::fputs("Payload already set for TST node\n", stderr);
        return false;
    }
    last->payload = payload;
    return true;
}

extern "C" bool vx_tst_insert_reversed(vx_tst_node **tree, const char *key, void *payload)
{
    if (!key || !*key) return false;
    return vx_tst_insert_reversed_at(tree, key, payload, std::strlen(key) - 1);
}

extern "C" void *vx_tst_delete(vx_tst_node **tree, const char *key)
{
    if (!tree || !key || !*key) return nullptr;
    size_t n = std::strlen(key);
    // The nodes passed through eq links since the last lo or hi turn: only
    // those may be pruned once the key's last node is empty.
    std::vector<vx_tst_node *> chain;
    vx_tst_node *node = *tree;
    size_t i = 0;
    while (node) {
        const signed char c = static_cast<signed char>(key[i]);
        if (c < node->c) {
            node = node->lo;
            // After a lo or hi turn, the nodes above reach this one through a sibling link rather
            // than eq, so clearing eq could not prune them; the chain starts again.
            chain.clear();
        } else if (c > node->c) {
            node = node->hi;
            chain.clear();
        } else if (i + 1 == n) {
            break;
        } else {
            chain.push_back(node);
            node = node->eq;
            i++;
        }
    }
    if (!node) return nullptr;

    // The caller takes back the payload; the node itself stays while it still has children.
    void *payload = node->payload;
    node->payload = nullptr;
    bool prunable = vx_tst_is_leaf(node);
    while (prunable && !chain.empty()) {
        vx_tst_node *parent = chain.back();
        chain.pop_back();
        // parent->eq is always the leaf just emptied; pruning stops at the first node with other
        // children or a payload of its own.
        std::free(parent->eq);
        parent->eq = nullptr;
        prunable = vx_tst_is_leaf(parent) && !parent->payload;
    }
    return payload;
}

extern "C" vx_tst_node *vx_tst_find(vx_tst_node *tree, const char *key)
{
    if (!key || !*key) return nullptr;
    // build is false, so the tree is only read; &tree is a local copy that walk needs as a link.
    return walk_forward(&tree, key, false);
}

extern "C" void *vx_tst_get(vx_tst_node *tree, const char *key)
{
    vx_tst_node *node = vx_tst_find(tree, key);
    return node ? node->payload : nullptr;
}

extern "C" void *vx_tst_get_reversed_at(vx_tst_node *tree, const char *text, size_t position)
{
    if (!text || position >= std::strlen(text)) return nullptr;
    vx_tst_node *node = walk_backward(&tree, text, position, false);
    return node ? node->payload : nullptr;
}

extern "C" void *vx_tst_get_reversed(vx_tst_node *tree, const char *key)
{
    if (!key || !*key) return nullptr;
    return vx_tst_get_reversed_at(tree, key, std::strlen(key) - 1);
}

extern "C" void *vx_tst_longest_prefix(vx_tst_node *tree, const char *text, size_t *out_length)
{
    if (!text) return nullptr;
    void *found = nullptr;
    vx_tst_node *node = tree;
    size_t i = 0;
    // Remembers the deepest payload on the path: keys "a" and "abc" against text "abx" give the
    // payload of "a" and length 1. out_length is left unchanged when nothing matches.
    while (node && text[i]) {
        const signed char c = static_cast<signed char>(text[i]);
        if (c < node->c) {
            node = node->lo;
        } else if (c > node->c) {
            node = node->hi;
        } else {
            if (node->payload) {
                found = node->payload;
                if (out_length) *out_length = i + 1;
            }
            node = node->eq;
            i++;
        }
    }
    return found;
}

extern "C" void *vx_tst_longest_suffix_at(vx_tst_node *tree, const char *text, size_t position,
                                          size_t *out_start)
{
    // Called at every keystroke with a position inside the text: no strlen here.
    if (!text || !*text) return nullptr;
    void *found = nullptr;
    vx_tst_node *node = tree;
    size_t i = position;
    // position must already lie inside the text; the i == 0 break stops after text[0] instead of
    // wrapping the unsigned index.
    while (node) {
        const signed char c = static_cast<signed char>(text[i]);
        if (c < node->c) {
            node = node->lo;
        } else if (c > node->c) {
            node = node->hi;
        } else {
            if (node->payload) {
                found = node->payload;
                // With the key "at" inserted reversed (path t, a), text "cat" walked from position
                // 2 matches at i 1, the first byte of the suffix.
                if (out_start) *out_start = i;
            }
            if (i == 0) break;
            node = node->eq;
            i--;
        }
    }
    return found;
}

extern "C" void *vx_tst_longest_suffix(vx_tst_node *tree, const char *text, size_t *out_start)
{
    if (!text || !*text) return nullptr;
    return vx_tst_longest_suffix_at(tree, text, std::strlen(text) - 1, out_start);
}

extern "C" char *vx_tst_list_prefix(vx_tst_node *tree, const char *prefix)
{
    // NULL for an empty or absent prefix; a prefix that exists but has no keys under it gives an
    // empty string.
    if (!prefix || !*prefix) return nullptr;
    vx_tst_node *node = walk_forward(&tree, prefix, false);
    if (!node) return nullptr;
    std::string out;
    if (node->payload) (out += prefix) += '\n';
    // Words from collect are relative to the node after the prefix, so the prefix goes in front of
    // each; the int state is unused.
    collect(
        node->eq, 0, [](vx_tst_node *, int) { return 0; },
        [&out, prefix](vx_tst_node *n, const std::string &word, int) {
            if (n->payload) ((out += prefix) += word) += '\n';
        });
    return joined(out);
}

extern "C" char *vx_tst_list_subsequence(vx_tst_node *tree, const char *pattern)
{
    std::string out;
    if (!pattern) return heap_copy(out);
    // The state is the number of pattern bytes matched on the path so far.
    auto step = [pattern](vx_tst_node *n, size_t matched) {
        char want = pattern[matched];
        if (want && vexlo::ascii_lower(n->c) == vexlo::ascii_lower(want)) matched++;
        return matched;
    };
    collect(tree, size_t{0}, step,
            [&out, pattern](vx_tst_node *n, const std::string &word, size_t matched) {
                if (n->payload && !pattern[matched]) (out += word) += '\n';
            });
    return joined(out);
}

extern "C" char *vx_reverse_copy(const char *text)
{
    if (!text) return nullptr;
    std::string reversed(text);
    return heap_copy(std::string(reversed.rbegin(), reversed.rend()));
}

extern "C" void vx_reverse_buffer_reset(char **buffer, const char *text, size_t /*start*/)
{
    if (!buffer || !text) return;
    // *buffer must be NULL or come from an earlier reset.
    std::free(*buffer);
    // Room for the whole text: a put does not know the start, so a byte put
    // for a position before it must still land inside the buffer.
    size_t length = std::strlen(text);
    *buffer = static_cast<char *>(std::calloc(length + 1, 1));
}

extern "C" size_t vx_reverse_buffer_put(char **buffer, const char *text, size_t i, char byte)
{
    if (!buffer || !*buffer || !text) return 0;
    // Index i is mirrored to length - 1 - i, so in "abc" a byte for i 0 lands at index 2. An i
    // past the text is ignored, and the zeroed last byte keeps the buffer terminated.
    size_t length = std::strlen(text);
    if (i < length) (*buffer)[length - 1 - i] = byte;
    return length;
}
