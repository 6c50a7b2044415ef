// Continuous typing with many expansion keys loaded: the expansion handler
// runs on every keystroke, and its cost must not grow with the length of
// the typing run (the lookup walks back from the caret only as far as the
// stored keys reach).
#include <benchmark/benchmark.h>

#include <string>

#include "editing/vx_expansion.h"
#include "editing/vx_replace.h"

namespace
{
// Keys such as an autocorrect list holds: short letter runs, many of them
// ending in the letters typed below.
void add_keys(Vexlo *ctx, int count)
{
    for (int i = 0; i < count; i++) {
        std::string key;
        for (int n = i + 26; n > 0; n /= 26)
            key += static_cast<char>('a' + n % 26);
        key += "qz";
        vx_add_trigger(ctx, key.c_str(), "expanded");
    }
}

// One run of typing of state.range(1) characters, at the end of the text,
// never moving the caret; the context is made afresh (untimed) after each.
void BM_ExpansionTyping(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    const int64_t run = state.range(1);
    static const char prose[] = "the quick brown fox jumps over the lazy dog and then some ";
    auto fresh = [keys]() {
        Vexlo *ctx = vx_new("", 0, SMART_EXPANSION);
        add_keys(ctx, keys);
        return ctx;
    };
    Vexlo *ctx = fresh();
    uint64_t caret = 0;
    int64_t typed = 0;
    for (auto _ : state) {
        const char *key = &prose[typed % (sizeof prose - 1)];
        caret = vx_replace(ctx, caret, 0, key, 1).location;
        if (++typed == run) {
            state.PauseTiming();
            vx_free(ctx, 1);
            ctx = fresh();
            caret = 0;
            typed = 0;
            state.ResumeTiming();
        }
    }
    vx_free(ctx, 1);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("per keystroke");
}
BENCHMARK(BM_ExpansionTyping)
    ->Args({1000, 1000})
    ->Args({1000, 100000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMicrosecond);

// A long expansion text of placeholders that each change the length: the
// year for "%Y", one "%" for "%%".
void BM_FillManyPlaceholders(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += i % 2 ? "%Y" : "%%";
    Vexlo *ctx = vx_new("", 0, SMART_EXPANSION);
    for (auto _ : state) {
        DString *filled = d_string_new(text.c_str());
        vx_fill_placeholders(ctx, filled);
        benchmark::DoNotOptimize(filled->length);
        d_string_free(filled, true);
    }
    vx_free(ctx, 1);
}
BENCHMARK(BM_FillManyPlaceholders)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
} // namespace
