// Parse plus HTML export of several megabytes of Markdown by the Corvelle
// engine beside the reference CommonMark library and md4c, over the same
// bytes in the same run. The corpus is the repository's own notes (the
// end-to-end corpus, the HTML test notes and the sample) repeated to the
// size asked for; notes with a table of contents are left out, since every
// copy's table would list the headers of all copies.
// Besides time, each engine's peak memory is measured in a forked child
// that renders the corpus once (peak_rss_MB, above a child that only
// touches the input).
#include <benchmark/benchmark.h>

#include <cmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "markup/api.h"

// md4c's HTML renderer; Debian ships its library without the header.
extern "C" int md_html(const char *input, unsigned size,
                       void (*process_output)(const char *, unsigned, void *), void *userdata,
                       unsigned parser_flags, unsigned renderer_flags);

namespace
{

constexpr size_t megabyte = 1u << 20;

std::string notes_text()
{
    std::vector<std::filesystem::path> files;
    for (const char *folder :
         {"tests/markup/data/corpus", "tests/markup/data/html", "resources/samples"}) {
        std::filesystem::path dir = std::filesystem::path(JW_SOURCE_DIR) / folder;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().find("{{TOC") != std::string::npos) continue;
        text += bytes.str();
        text += "\n\n";
    }
    return text;
}

// The notes repeated to at least the size in megabytes.
const std::string &corpus(size_t megabytes)
{
    static std::vector<std::string> made(64);
    std::string &text = made.at(megabytes);
    if (text.empty()) {
        std::string notes = notes_text();
        if (notes.empty()) notes = "# Empty corpus\n\nNo notes were found.\n\n";
        while (text.size() < megabytes * megabyte)
            text += notes;
    }
    return text;
}

size_t render_corvelle(const std::string &text)
{
    DString *html =
        cvl_text_convert_to_data(text.c_str(), EXT_NOTES | EXT_SMART, OUT_HTML, 0, nullptr);
    size_t length = html ? html->length : 0;
    d_string_free(html, true);
    return length;
}

size_t render_cmark(const std::string &text)
{
    char *html = cmark_markdown_to_html(text.data(), text.size(), CMARK_OPT_SMART);
    size_t length = strlen(html);
    free(html);
    return length;
}

void collect(const char *bytes, unsigned size, void *out)
{
    static_cast<std::string *>(out)->append(bytes, size);
}

size_t render_md4c(const std::string &text)
{
    std::string html;
    md_html(text.data(), static_cast<unsigned>(text.size()), collect, &html, 0, 0);
    return html.size();
}

size_t touch_only(const std::string &text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Peak resident memory in megabytes of a child that runs render once.
double child_peak_mb(size_t (*render)(const std::string &), const std::string &text)
{
    pid_t child = fork();
    if (child == 0) _exit(render(text) > 0 ? 0 : 1);
    if (child < 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void run(benchmark::State &state, size_t (*render)(const std::string &))
{
    const std::string &text = corpus(static_cast<size_t>(state.range(0)));
    size_t out = 0;
    for (auto _ : state) {
        out = render(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / megabyte;
    state.counters["peak_rss_MB"] =
        child_peak_mb(render, text) - child_peak_mb(touch_only, text);
}

void BM_Corvelle(benchmark::State &state) { run(state, render_corvelle); }
void BM_Cmark(benchmark::State &state) { run(state, render_cmark); }
void BM_Md4c(benchmark::State &state) { run(state, render_md4c); }

BENCHMARK(BM_Corvelle)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cmark)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md4c)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
