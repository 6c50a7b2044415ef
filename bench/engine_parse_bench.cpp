// The whole parse of an engine: a note of mixed inline markup, and long runs
// of emphasis characters, whose open/close decisions must stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/engine.h"

namespace
{

void parse(benchmark::State &state, const std::string &text)
{
    cvl_engine *engine = cvl_engine_from_text(text.c_str(), EXT_NOTES | EXT_SMART | EXT_CRITIC);
    for (auto _ : state) {
        cvl_engine_parse_all(engine);
        benchmark::DoNotOptimize(engine->root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    cvl_engine_destroy(engine, true);
}

void BM_ParseMixedNote(benchmark::State &state)
{
    std::string text = "Title: Bench\nAuthor: Me\n\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text +=
            "A *word*, **strong** don't snake_case x^2 \"quoted\" {++added++} [^n] [l](/u).\n\n";
    parse(state, text);
}
BENCHMARK(BM_ParseMixedNote)->Arg(100)->Arg(1000);

void BM_ParseStarRun(benchmark::State &state)
{
    std::string run(static_cast<size_t>(state.range(0)), '*');
    parse(state, run + "a" + run + "b" + run);
}
BENCHMARK(BM_ParseStarRun)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
