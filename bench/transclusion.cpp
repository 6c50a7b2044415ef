// Transclusion over a note with many "{{" and few "}}" (template code,
// escaped braces), where each opener looks for the first closer after it.
#include "markup/transclude.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void BM_TranscludeUnclosedOpeners(benchmark::State &state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += "{{ ";
    text += "}}";
    for (auto _ : state) {
        state.PauseTiming();
        DString *s = d_string_new(text.c_str());
        state.ResumeTiming();
        cvl_transclude(s, "/nonexistent", "/nonexistent/note.md", 0, nullptr, nullptr);
        benchmark::DoNotOptimize(s->length);
        state.PauseTiming();
        d_string_free(s, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TranscludeUnclosedOpeners)->Arg(64 << 10)->Arg(512 << 10);

} // namespace
