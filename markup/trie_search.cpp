// Searching with the trie and reducing overlapping matches.
#include "markup/trie.h"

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

// The back-steps above can still keep two overlapping matches (keys "ab", "d"
// and "bcde" over "abcde" keep "ab" and "bcde"); a linked term must never
// overlap another, so a last sweep drops any match that starts inside the one
// kept before it.
static void drop_overlapping(trie_match *head)
{
    trie_match *kept = head->next;
    while (kept && kept->next) {
        trie_match *next = kept->next;
        if (next->start < kept->start + kept->len)
            trie_match_remove(next);
        else
            kept = next;
    }
}

// The matches arrive ordered by end offset, longest first for one end.  One
// forward pass with local back-steps keeps, among overlapping matches, the one
// that starts first and, for one start, the longest.
void trie_matches_keep_leftmost_longest(trie_match *head)
{
    if (!head) return;
    trie_match *cur = head->next;
    while (cur) {
        trie_match *next = cur->next;
        if (next) {
            if (next->start == cur->start) {
                trie_match_remove(cur);
                cur = next;
                continue;
            }
            while (next && next->start > cur->start && next->start < cur->start + cur->len) {
                trie_match_remove(next);
                next = cur->next;
            }
            while (next && next->start < cur->start) {
                trie_match *prev = cur->prev;
                trie_match_remove(cur);
                cur = prev;
            }
        }
        while (cur->prev && cur->prev->len != 0 && cur->prev->start >= cur->start)
            trie_match_remove(cur->prev);
        cur = cur->next;
    }
    drop_overlapping(head);
}

trie_match *trie_search_leftmost_longest(trie *t, const char *text, size_t start, size_t len)
{
    trie_match *head = trie_search_all(t, text, start, len);
    trie_matches_keep_leftmost_longest(head);
    return head;
}
