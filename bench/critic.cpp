// Accepting and rejecting every change of a note with tracked changes: one
// paragraph, as when a single change is reviewed, and long notes.
#include "bench/string_pass.hpp"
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
    time_string_pass(state, tracked_note(static_cast<size_t>(state.range(0))), resolve);
}

void BM_CriticAcceptAll(benchmark::State &state)
{
    run(state, cvl_critic_accept_all);
}
void BM_CriticRejectAll(benchmark::State &state)
{
    run(state, cvl_critic_reject_all);
}
BENCHMARK(BM_CriticAcceptAll)->Arg(256)->Arg(16 << 10)->Arg(256 << 10);
BENCHMARK(BM_CriticRejectAll)->Arg(256)->Arg(16 << 10)->Arg(256 << 10);

} // namespace
