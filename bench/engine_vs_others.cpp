// Parse plus HTML export of several megabytes of Markdown by the Corvelle
// engine beside the reference CommonMark library and md4c, over the same
// bytes in the same run. The corpus is the repository's own notes (the
// end-to-end corpus, the HTML test notes and the sample), or the Markdown
// files below the folder that JW_BENCH_CORPUS names, taken whole and in
// order (starting over when they run out) up to the size asked for; notes
// with a table of contents are left out, since every copy's table would
// list the headers of all copies.
// Besides time, each engine's peak memory is measured in a fresh process
// of this program that renders the corpus once (peak_rss_MB, above one that
// only reads the input).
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

#include <spawn.h>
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

// The notes, one string each: every .md file of the repository's note
// folders, or with JW_BENCH_CORPUS set every .md file below that folder.
std::vector<std::string> note_texts()
{
    std::vector<std::filesystem::path> files;
    auto take = [&files](const std::filesystem::path &file) {
        if (file.extension() == ".md") files.push_back(file);
    };
    if (const char *folder = getenv("JW_BENCH_CORPUS")) {
        std::error_code error, unreadable;
        auto options = std::filesystem::directory_options::skip_permission_denied;
        for (std::filesystem::recursive_directory_iterator it(folder, options, error), end;
             !error && it != end; it.increment(error))
            if (it->is_regular_file(unreadable)) take(it->path());
    } else {
        for (const char *folder :
             {"tests/markup/data/corpus", "tests/markup/data/html", "resources/samples"}) {
            std::filesystem::path dir = std::filesystem::path(JW_SOURCE_DIR) / folder;
            if (!std::filesystem::is_directory(dir)) continue;
            for (const auto &entry : std::filesystem::directory_iterator(dir))
                take(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().find("{{TOC") != std::string::npos) continue;
        texts.push_back(bytes.str() + "\n\n");
    }
    if (texts.empty()) texts.push_back("# Empty corpus\n\nNo notes were found.\n\n");
    return texts;
}

// Whole notes in order, starting over when they run out, up to at least the
// size in megabytes.
const std::string &corpus(size_t megabytes)
{
    static const std::vector<std::string> notes = note_texts();
    static std::vector<std::string> made(64);
    std::string &text = made.at(megabytes);
    for (size_t i = 0; text.size() < megabytes * megabyte; i = (i + 1) % notes.size())
        text += notes[i];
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

size_t read_only(const std::string &text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct engine_entry {
    const char *name;
    size_t (*render)(const std::string &);
};
const engine_entry engines[] = {{"corvelle", render_corvelle},
                                {"cmark", render_cmark},
                                {"md4c", render_md4c},
                                {"none", read_only}};

// The peak resident size of this process image in kilobytes (VmHWM: unlike
// the resource usage of a spawned child it does not include the parent's
// memory from before the exec).
long own_peak_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// A process started with JW_BENCH_PEAK=engine:input:result renders the
// input once, writes its peak memory to the result file and ends before the
// benchmarks run, so that the peak is the engine's alone.
const struct peak_child {
    peak_child()
    {
        const char *spec = getenv("JW_BENCH_PEAK");
        if (!spec) return;
        std::string fields(spec);
        size_t first = fields.find(':'), second = fields.find(':', first + 1);
        if (second == std::string::npos) _exit(2);
        std::ifstream in(fields.substr(first + 1, second - first - 1), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        for (const auto &engine : engines) {
            if (fields.compare(0, first, engine.name) != 0 || strlen(engine.name) != first)
                continue;
            bool rendered = engine.render(bytes.str()) > 0;
            std::ofstream(fields.substr(second + 1)) << own_peak_kb();
            _exit(rendered ? 0 : 1);
        }
        _exit(2);
    }
} peak_child_instance;

// Peak resident memory in megabytes of a fresh process rendering the file.
double process_peak_mb(const char *engine, const std::string &file)
{
    std::string result = file + ".peak";
    std::string spec = std::string("JW_BENCH_PEAK=") + engine + ":" + file + ":" + result;
    char *argv[] = {const_cast<char *>("jw_bench"), nullptr};
    char *envp[] = {spec.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    long kb = -1;
    std::ifstream(result) >> kb;
    std::filesystem::remove(result);
    return static_cast<double>(kb) / 1024.0;
}

// The corpus written to a temporary file for the measuring processes.
std::string corpus_file(const std::string &text)
{
    std::string path = (std::filesystem::temp_directory_path() / "jw-bench-XXXXXX").string();
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

double peak_above_reading(const char *engine, const std::string &text)
{
    std::string file = corpus_file(text);
    if (file.empty()) return -1;
    double peak = process_peak_mb(engine, file) - process_peak_mb("none", file);
    std::filesystem::remove(file);
    return peak;
}

void run(benchmark::State &state, const char *engine, size_t (*render)(const std::string &))
{
    const std::string &text = corpus(static_cast<size_t>(state.range(0)));
    size_t out = 0;
    for (auto _ : state) {
        out = render(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / megabyte;
    state.counters["peak_rss_MB"] = peak_above_reading(engine, text);
}

void BM_Corvelle(benchmark::State &state)
{
    run(state, "corvelle", render_corvelle);
}
void BM_Cmark(benchmark::State &state)
{
    run(state, "cmark", render_cmark);
}
void BM_Md4c(benchmark::State &state)
{
    run(state, "md4c", render_md4c);
}

BENCHMARK(BM_Corvelle)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cmark)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md4c)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
