// Accepting and rejecting every change of a long note with tracked changes.
#include "markup/critic.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::string tracked_note(size_t bytes)
{
    const std::string paragraph =
        "The draft {++now ++}explains the {--old --}index, {~~its~>the~~} bloom filters "
        "and {==the query language==}{>>check this<<}. Escaped \\{++ markers stay.\n\n";
    std::string text;
    while (text.size() < bytes)
        text += paragraph;
    return text;
}

void run(benchmark::State &state, void (*resolve)(DString *))
{
    std::string text = tracked_note(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DString *s = d_string_new(text.c_str());
        state.ResumeTiming();
        resolve(s);
        benchmark::DoNotOptimize(s->length);
        state.PauseTiming();
        d_string_free(s, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_CriticAcceptAll(benchmark::State &state)
{
    run(state, cvl_critic_accept_all);
}
void BM_CriticRejectAll(benchmark::State &state)
{
    run(state, cvl_critic_reject_all);
}
BENCHMARK(BM_CriticAcceptAll)->Arg(16 << 10)->Arg(256 << 10);
BENCHMARK(BM_CriticRejectAll)->Arg(16 << 10)->Arg(256 << 10);

} // namespace
