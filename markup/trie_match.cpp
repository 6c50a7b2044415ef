// The doubly linked list of trie matches.
#include "markup/trie.h"

#include <cstdlib>

// Sets every field and clears both links, so the match stands alone; returns NULL when malloc
// fails. The search also uses it with zeros to make the empty head record of a list.
trie_match *trie_match_new(size_t start, size_t len, uint16_t match_type)
{
    trie_match *m = static_cast<trie_match *>(std::malloc(sizeof(trie_match)));
    if (!m) return nullptr;
    m->start = start;
    m->len = len;
    m->match_type = match_type;
    m->next = nullptr;
    m->prev = nullptr;
    return m;
}

// With a NULL tail the new match starts a list of its own; when allocation fails, NULL is returned
// and tail is left untouched.
trie_match *trie_match_append(trie_match *tail, size_t start, size_t len, uint16_t match_type)
{
    trie_match *m = trie_match_new(start, len, match_type);
    if (m && tail) {
        tail->next = m;
        m->prev = tail;
    }
    return m;
}

// Neighbours that are absent are skipped, so a match at either end unlinks as well as one in the
// middle.
void trie_match_remove(trie_match *m)
{
    if (!m) return;
    if (m->prev) m->prev->next = m->next;
    if (m->next) m->next->prev = m->prev;
    std::free(m);
}

void trie_match_list_destroy(trie_match *m)
{
    while (m) {
        trie_match *next = m->next;
        std::free(m);
        m = next;
    }
}

uint32_t trie_match_count(trie_match *head)
{
    uint32_t count = 0;
    // The head record is not counted: a head followed by two matches gives 2.
    if (head)
        for (trie_match *m = head->next; m; m = m->next)
            ++count;
    return count;
}
