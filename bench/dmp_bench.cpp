// The diff on the sizes the editor meets: a note replaced on disk by an
// unrelated one (bounded by the diff's time budget), and a small edit in a
// long note (the common affixes make it cheap).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "editing/dmp.h"

namespace
{

// Prose-like text of about size bytes: random words from a seeded generator.
std::string make_text(size_t size, unsigned seed)
{
    static const char *const words[] = {
        "note",      "the",   "caf\xC3\xA9",  "window", "list", "editor", "of",   "and",
        "paragraph", "index", "\xE2\x82\xAC", "search", "a",    "link",   "title"};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, sizeof words / sizeof *words - 1);
    std::uniform_int_distribution<int> line(0, 11);
    std::string text;
    while (text.size() < size) {
        text += words[pick(rng)];
        text += line(rng) == 0 ? '\n' : ' ';
    }
    return text;
}

void diff_once(const std::string &a, const std::string &b)
{
    dmp_diff *diffs = dmp_diff_texts_counted(a.data(), b.data(), a.size(), b.size());
    benchmark::DoNotOptimize(diffs);
    dmp_diff_list_free(diffs);
}

// Two unrelated 200 KB notes: the bisection stops at the one-second budget.
void BM_DiffDissimilar200K(benchmark::State &state)
{
    const std::string a = make_text(200 * 1024, 1), b = make_text(200 * 1024, 2);
    for (auto _ : state)
        diff_once(a, b);
}
BENCHMARK(BM_DiffDissimilar200K)->Unit(benchmark::kMillisecond)->Iterations(2);

// A word changed in the middle of a 1 MB note.
void BM_DiffSmallEdit1M(benchmark::State &state)
{
    const std::string a = make_text(1024 * 1024, 3);
    std::string b = a;
    b.replace(b.size() / 2, 4, "edit");
    for (auto _ : state)
        diff_once(a, b);
}
BENCHMARK(BM_DiffSmallEdit1M)->Unit(benchmark::kMillisecond);

// Two 100 KB notes that differ in one paragraph rewritten in the middle.
void BM_DiffParagraph100K(benchmark::State &state)
{
    const std::string a = make_text(100 * 1024, 4);
    std::string b = a;
    b.replace(b.size() / 2, 600, make_text(700, 5));
    for (auto _ : state)
        diff_once(a, b);
}
BENCHMARK(BM_DiffParagraph100K)->Unit(benchmark::kMillisecond);

} // namespace
