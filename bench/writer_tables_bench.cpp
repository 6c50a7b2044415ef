// HTML export of notes with many headers and link definitions: every header
// and definition enters the writer's link table, which must fill in linear
// time (twice the headers, twice the time).
#include <benchmark/benchmark.h>

#include <string>

#include "markup/api.h"

namespace
{

void export_html(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        DString *html = cvl_text_convert_to_data(text.c_str(), EXT_NOTES, OUT_HTML, 0, nullptr);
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
