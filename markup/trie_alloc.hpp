// How the trie grows its node array.  A variable rather than a direct call so
// that tests can make the allocation fail and check that the trie survives.
#ifndef JW_MARKUP_TRIE_ALLOC_HPP
#define JW_MARKUP_TRIE_ALLOC_HPP

#include <cstddef>

extern void *(*trie_node_realloc)(void *nodes, std::size_t bytes);

#endif
