// Growth and moving costs of DString: appending and inserting.
#include <benchmark/benchmark.h>

#include "markup/core/d_string.h"

namespace
{

// Appends the 5-byte "word " range(0) times to a new string, so 1024 appends report 5120 bytes.
void BM_DStringAppendWords(benchmark::State &state)
{
    for (auto _ : state) {
        DString *s = d_string_new(nullptr);
        for (int64_t i = 0; i < state.range(0); i++)
            d_string_append(s, "word ");
        // DoNotOptimize on the text keeps the compiler from dropping the appends.
        benchmark::DoNotOptimize(s->text);
        d_string_free(s, true);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 5);
}
// Range steps by Google Benchmark's default factor of 8, giving 1024, 8192, 65536, 524288 and
// 1048576 appends.
BENCHMARK(BM_DStringAppendWords)->Range(1 << 10, 1 << 20);

void BM_DStringAppendChar(benchmark::State &state)
{
    for (auto _ : state) {
        DString *s = d_string_new(nullptr);
        for (int64_t i = 0; i < state.range(0); i++)
            d_string_append_char(s, 'x');
        benchmark::DoNotOptimize(s->text);
        d_string_free(s, true);
    }
    // One byte is appended per call, so bytes equal the call count.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DStringAppendChar)->Range(1 << 10, 1 << 20);

void BM_DStringAppendFormat(benchmark::State &state)
{
    for (auto _ : state) {
        DString *s = d_string_new(nullptr);
        for (int64_t i = 0; i < state.range(0); i++)
            d_string_append_format(s, "<p id=\"%lld\">", static_cast<long long>(i));
        benchmark::DoNotOptimize(s->text);
        d_string_free(s, true);
    }
    // The output length varies with the number of digits, so calls are counted as items rather
    // than bytes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DStringAppendFormat)->Range(1 << 10, 1 << 16);

// Typing in the middle of a note: every insert moves the half after it.
void BM_DStringInsertMiddle(benchmark::State &state)
{
    for (auto _ : state) {
        DString *s = d_string_new(nullptr);
        for (int64_t i = 0; i < state.range(0); i++)
            d_string_insert(s, s->length / 2, "ab");
        benchmark::DoNotOptimize(s->text);
        d_string_free(s, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The range is smaller than for appends, because each insert moves about half of the text.
BENCHMARK(BM_DStringInsertMiddle)->Range(1 << 8, 1 << 14);

void BM_DStringPrepend(benchmark::State &state)
{
    for (auto _ : state) {
        DString *s = d_string_new(nullptr);
        for (int64_t i = 0; i < state.range(0); i++)
            d_string_prepend(s, "x");
        benchmark::DoNotOptimize(s->text);
        d_string_free(s, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DStringPrepend)->Range(1 << 8, 1 << 14);

} // namespace
