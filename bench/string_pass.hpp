// Times a pass that rewrites a string in place, on a fresh copy of the text
// for every iteration; the copy and its release are not timed.
#ifndef JW_BENCH_STRING_PASS_HPP
#define JW_BENCH_STRING_PASS_HPP

#include "markup/core/d_string.h"

#include <benchmark/benchmark.h>

#include <string>

template <typename Pass>
void time_string_pass(benchmark::State &state, const std::string &text, Pass pass)
{
    for (auto _ : state) {
        state.PauseTiming();
        DString *s = d_string_new(text.c_str());
        state.ResumeTiming();
        pass(s);
        benchmark::DoNotOptimize(s->length);
        state.PauseTiming();
        d_string_free(s, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

#endif
