// Transclusion over a note with many "{{" and few "}}" (template code,
// escaped braces), where each opener looks for the first closer after it.
#include "bench/string_pass.hpp"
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
    time_string_pass(state, text, [](DString *s) {
        cvl_transclude(s, "/nonexistent", "/nonexistent/note.md", 0, nullptr, nullptr);
    });
}
BENCHMARK(BM_TranscludeUnclosedOpeners)->Arg(64 << 10)->Arg(512 << 10);

} // namespace
