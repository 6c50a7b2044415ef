// Throughput of the inline lexer and of the line scanners on a few hundred
// kilobytes of typical note text.
#include "markup/lexer.h"
#include "markup/scanners.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// One page mixing metadata, headers, inline spans, entities, escapes, lists, a quote, a table, a
// fenced block and definitions, so each pass meets each of these constructs.
const char sample[] =
    "Title: Weekly notes\n"
    "Tags: work, planning\n"
    "\n"
    "# Planning for the week #\n"
    "\n"
    "Some *emphasis*, some __strong text__ and a `code span`; a [link](http://example.org \"t\")\n"
    "and a reference [^1]. Dashes -- and --- and an ellipsis... \"Quotes\" and 'single' ones.\n"
    "Entities &amp; &copy; &#8212; and escapes \\* \\_ plus math \\\\(x^2\\\\) and $$y$$.  \n"
    "A hard break above, {++an addition++} and {--a deletion--} {>>with a comment<<}.\n"
    "\n"
    "* first item\n"
    "* second item with ~subscript~ and ^superscript^\n"
    "    indented continuation\n"
    "\n"
    "1. numbered\n"
    "2. numbered again\n"
    "\n"
    "> A quotation that runs on\n"
    "> over two lines.\n"
    "\n"
    "| Column | Other |\n"
    "|:-------|------:|\n"
    "| a      | b     |\n"
    "\n"
    "```python\n"
    "def f(x):\n"
    "    return x * 2\n"
    "```\n"
    "\n"
    "[^1]: The footnote text.\n"
    "[link]: http://example.org/page \"Title\"\n"
    "\n";

// Appends whole copies until the text reaches at least 300 KiB. It therefore ends at the end of a
// copy and may overshoot by up to one sample.
std::string make_document()
{
    std::string text;
    while (text.size() < 300 * 1024)
        text += sample;
    return text;
}

void BM_LexDocument(benchmark::State &state)
{
    const std::string text = make_document();
    // The end pointer bounds the lexer to the text, not counting its terminator.
    const char *end = text.c_str() + text.size();
    for (auto _ : state) {
        // A fresh scanner at the start of the text for every iteration.
        cvl_scanner s{text.c_str(), text.c_str(), nullptr, nullptr};
        size_t tokens = 0;
        // Counts tokens until cvl_lex_next returns false. The count goes through DoNotOptimize, so
        // the loop is not removed.
        while (cvl_lex_next(&s, end))
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LexDocument);

// The scanners the line classifier tries most, at the start of every line.
void BM_ScanLineStarts(benchmark::State &state)
{
    const std::string text = make_document();
    for (auto _ : state) {
        size_t matched = 0;
        size_t i = 0;
        while (i < text.size()) {
            const char *line = text.c_str() + i;
            // Each scanner gets a pointer to the line start, with the rest of the document after
            // it. The sum only keeps the calls from being optimized away.
            matched += cvl_scan_meta_line(line) + cvl_scan_fence(line) + cvl_scan_atx(line) +
                       cvl_scan_table_separator(line) + cvl_scan_link_def_attrs(line) +
                       cvl_scan_html_block(line) + cvl_scan_rule(line);
            // The sample ends in a newline, so the last step sets i to the text size and the loop
            // ends.
            size_t line_end = text.find('\n', i);
            if (line_end == std::string::npos) break;
            i = line_end + 1;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ScanLineStarts);

} // namespace
