// HTML export of notes with many headers and link definitions: every header
// and definition enters the writer's link table, which must fill in linear
// time (twice the headers, twice the time). With random labels, every header
// looks up how many labels the headers before it drew.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/api.h"

namespace
{

void export_html(benchmark::State &state, const std::string &text,
                 unsigned long extensions = EXT_NOTES)
{
    for (auto _ : state) {
        DString *html = cvl_text_convert_to_data(text.c_str(), extensions, OUT_HTML, 0, nullptr);
        benchmark::DoNotOptimize(html);
        d_string_free(html, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExportManyHeaders(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "# Header " + std::to_string(i) + "\n\nText.\n\n";
    export_html(state, text);
}
BENCHMARK(BM_ExportManyHeaders)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Well below the 32,000 label values, whose filling makes each new label
// take more draws.
void BM_ExportManyHeadersRandomLabels(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "# H" + std::to_string(i) + "\n\n";
    export_html(state, text, EXT_NOTES | EXT_RANDOM_LABELS);
}
BENCHMARK(BM_ExportManyHeadersRandomLabels)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExportManyLinkDefinitions(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "[l" + std::to_string(i) + "]: http://x/" + std::to_string(i) + "\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "See [l" + std::to_string(i) + "].\n\n";
    export_html(state, text);
}
BENCHMARK(BM_ExportManyLinkDefinitions)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
