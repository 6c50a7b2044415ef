// Throughput of the trie: a search over a long text with a set of short keys,
// as automatic linking of defined terms does on a note.
#include "markup/trie.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const char *const terms[] = {"HTML",     "CSS",      "URL",          "API",      "JSON",
                             "Markdown", "glossary", "abbreviation", "footnote", "citation"};

std::string sample_text(size_t bytes)
{
    const std::string sentence =
        "The HTML writer resolves each footnote and citation; a glossary term or an "
        "abbreviation such as API or URL is linked where it appears in Markdown. ";
    std::string text;
    while (text.size() < bytes)
        text += sentence;
    return text;
}

void BM_TrieSearchLeftmostLongest(benchmark::State &state)
{
    trie *t = trie_create(0);
    uint16_t type = 1;
    for (const char *term : terms)
        trie_insert(t, term, type++);
    trie_prepare(t);
    std::string text = sample_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        trie_match *m = trie_search_leftmost_longest(t, text.c_str(), 0, text.size());
        benchmark::DoNotOptimize(m);
        trie_match_list_destroy(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    trie_destroy(t);
}
BENCHMARK(BM_TrieSearchLeftmostLongest)->Arg(4 << 10)->Arg(256 << 10);

// One long key of a repeating pattern over text of the same pattern: every
// byte ends a match of the key's prefixes, whose failure chain is as deep as
// the key is long.
void BM_TrieSearchRepetitiveKey(benchmark::State &state)
{
    const std::string key(static_cast<size_t>(state.range(0)), 'a');
    trie *t = trie_create(0);
    trie_insert(t, key.c_str(), 1);
    trie_prepare(t);
    for (auto _ : state) {
        trie_match *m = trie_search_all(t, key.c_str(), 0, key.size());
        benchmark::DoNotOptimize(m);
        trie_match_list_destroy(m);
    }
    trie_destroy(t);
}
BENCHMARK(BM_TrieSearchRepetitiveKey)->Arg(8 << 10)->Arg(32 << 10);

void BM_TrieBuildAndPrepare(benchmark::State &state)
{
    for (auto _ : state) {
        trie *t = trie_create(0);
        uint16_t type = 1;
        for (const char *term : terms)
            trie_insert(t, term, type++);
        trie_prepare(t);
        benchmark::DoNotOptimize(t->used);
        trie_destroy(t);
    }
}
BENCHMARK(BM_TrieBuildAndPrepare);

} // namespace
