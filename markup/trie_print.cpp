// Diagnostic output of matches and of the automaton as a Graphviz graph.
#include "markup/trie.h"

#include <cstdio>

// Prints len bytes of text from start, then the match type and the half-open byte range; start 4
// and len 3 print "at 4:7".
void trie_match_print(trie_match *m, const char *text)
{
    if (!m || !text) return;
    std::fprintf(stderr, "'%.*s'(%d) at %lu:%lu\n", static_cast<int>(m->len), text + m->start,
                 m->match_type, static_cast<unsigned long>(m->start),
                 static_cast<unsigned long>(m->start + m->len));
}

void trie_match_list_print(trie_match *head, const char *text)
{
    if (!head) return;
    // Starts after the head record, which holds no match.
    for (trie_match *m = head->next; m; m = m->next)
        trie_match_print(m, text);
}

// Writes one state as Graphviz lines: a double circle where a key ends, and one edge per child
// labelled with its byte.
void trie_print_state(trie *t, size_t state)
{
    if (!t || state >= t->used) return;
    const trie_node &n = t->node[state];
    unsigned long from = static_cast<unsigned long>(state);
    if (n.match_type != 0) std::fprintf(stderr, "\"%lu\" [shape=doublecircle]\n", from);
    for (int b = 0; b < 256; ++b)
        if (n.child[b] != 0)
            std::fprintf(stderr, "\"%lu\" -> \"%lu\" [label=\"%c\"]\n", from,
                         static_cast<unsigned long>(n.child[b]), b);
    // A failure link to the root is left out, so a node with no "fail" edge falls back to the
    // root.
    if (n.fail != 0)
        std::fprintf(stderr, "\"%lu\" -> \"%lu\" [label=\"fail\"]\n", from,
                     static_cast<unsigned long>(n.fail));
}

void trie_print_graph(trie *t)
{
    if (!t) return;
    std::fprintf(stderr, "digraph dfa {\n");
    // Every node in use, the root included, is written inside the one digraph block.
    for (size_t i = 0; i < t->used; ++i)
        trie_print_state(t, i);
    std::fprintf(stderr, "}\n");
}
