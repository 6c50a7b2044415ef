// Transclusion over a note with many "{{" and few "}}" (template code,
// escaped braces), where each opener looks for the first closer after it;
// down a chain of files, each of which includes the next (as deep as one call
// nests), where every level checks the chain above it for a cycle; over a
// note with many markers before a long text, which must not be moved once for
// each file written in; and the listing of a note with many distinct markers,
// each of which is checked against the list so far.
#include "bench/string_pass.hpp"
#include "markup/api.h"
#include "markup/transclude.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

void BM_TranscludeUnclosedOpeners(benchmark::State &state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += "{{ ";
    text += "}}";
    time_string_pass(state, text, [](DString *s) {
        cvl_transclude(s, "/nonexistent", "/nonexistent/note.md", 0, nullptr, nullptr);
    });
}
BENCHMARK(BM_TranscludeUnclosedOpeners)->Arg(64 << 10)->Arg(512 << 10);

void BM_TranscludeDeepChain(benchmark::State &state)
{
    namespace fs = std::filesystem;
    const auto depth = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("jw-bench-chain-" + std::to_string(depth));
    fs::create_directories(folder);
    for (int i = 1; i <= depth; i++) {
        std::ofstream file(folder / ("f" + std::to_string(i) + ".md"));
        file << "x";
        if (i > 1) file << "{{f" << i - 1 << ".md}}";
    }
    const std::string note = (folder / "note.md").string();
    time_string_pass(state, "{{f" + std::to_string(depth) + ".md}}", [&](DString *s) {
        cvl_transclude(s, folder.c_str(), note.c_str(), 0, nullptr, nullptr);
    });
    fs::remove_all(folder);
}
BENCHMARK(BM_TranscludeDeepChain)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_TranscludeManyMarkersBeforeLongText(benchmark::State &state)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "jw-bench-many-markers";
    fs::create_directories(folder);
    std::ofstream(folder / "e.md") << "e";
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "{{e.md}}";
    text += std::string(8 << 20, 'x');
    const std::string note = (folder / "note.md").string();
    time_string_pass(state, text, [&](DString *s) {
        cvl_transclude(s, folder.c_str(), note.c_str(), 0, nullptr, nullptr);
    });
    fs::remove_all(folder);
}
BENCHMARK(BM_TranscludeManyMarkersBeforeLongText)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TransclusionListManyMarkers(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "{{m" + std::to_string(i) + "}} ";
    for (auto _ : state) {
        stack *listed =
            cvl_text_transclusion_list(text.c_str(), "/nonexistent", "/nonexistent/note.md");
        state.PauseTiming();
        for (size_t i = 0; listed && i < listed->count; i++)
            free(listed->items[i]);
        stack_free(listed);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransclusionListManyMarkers)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
