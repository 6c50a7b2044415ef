// Harvesting completion words from a note: the internal dictionary is
// rebuilt this way at the first completion request after every edit. CJK
// text is one word per character and may run for a whole paragraph without
// a separator; the time per byte must not grow with the paragraph, nor when
// Latin letters and CJK characters alternate, each pair being two words.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/completion.h"

namespace
{
// Harvests state.range(0) copies of unit, one tree per run.
void harvest_repeated(benchmark::State &state, const char *unit)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += unit;
    int marker = 0;
    for (auto _ : state) {
        vx_tst_node *tree = nullptr;
        vx_dictionary_harvest(&tree, text.c_str(), &marker);
        benchmark::DoNotOptimize(tree);
        vx_tst_free(tree);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_HarvestCjkParagraph(benchmark::State &state)
{
    harvest_repeated(state,
                     "\xE6\x97\xA5\xED\x95\x9C\xE3\x80\x81"); // an ideograph, a syllable, a comma
}
BENCHMARK(BM_HarvestCjkParagraph)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_HarvestAlternatingScripts(benchmark::State &state)
{
    harvest_repeated(state, "a\xE3\x81\xAE"); // a Latin letter, a kana
}
BENCHMARK(BM_HarvestAlternatingScripts)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
} // namespace
