// Searching with the trie and reducing overlapping matches.
#include "markup/trie.h"

#include <algorithm>
#include <vector>

trie_match *trie_search_all(trie *t, const char *text, size_t start, size_t len)
{
    if (!t || !text) return nullptr;
    trie_match *head = nullptr;
    trie_match *tail = nullptr;
    size_t state = 0;
    for (size_t i = start; i - start < len && text[i] != '\0'; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        while (state != 0 && t->node[state].child[byte] == 0)
            state = t->node[state].fail;
        state = t->node[state].child[byte];

        for (size_t s = state; s != 0; s = t->output ? t->output[s] : t->node[s].fail) {
            const trie_node &n = t->node[s];
            if (n.match_type == 0) continue;
            if (!head) {
                head = trie_match_new(0, 0, 0);
                tail = head;
                if (!head) continue; // an unallocatable match is skipped
            }
            if (trie_match *m =
                    trie_match_append(tail, i + 1 - n.key_length, n.key_length, n.match_type))
                tail = m;
        }
    }
    if (head && !head->next) {
        trie_match_list_destroy(head);
        return nullptr;
    }
    return head;
}

// Keeps, from the left, the longest match that starts first and then every
// match that starts at or after the end of the one kept before it, longest
// first for one start: a match that overlaps only a dropped one stays. The
// matches arrive ordered by end offset; those kept, not overlapping, are
// also ordered by start, so dropping the others leaves the list in order.
void trie_matches_keep_leftmost_longest(trie_match *head)
{
    if (!head) return;
    std::vector<trie_match *> by_start;
    for (trie_match *m = head->next; m; m = m->next)
        by_start.push_back(m);
    std::sort(by_start.begin(), by_start.end(), [](const trie_match *a, const trie_match *b) {
        return a->start != b->start ? a->start < b->start : a->len > b->len;
    });
    size_t kept_end = 0;
    for (trie_match *m : by_start) {
        if (m->start >= kept_end)
            kept_end = m->start + m->len;
        else
            trie_match_remove(m);
    }
}

trie_match *trie_search_leftmost_longest(trie *t, const char *text, size_t start, size_t len)
{
    trie_match *head = trie_search_all(t, text, start, len);
    trie_matches_keep_leftmost_longest(head);
    return head;
}
