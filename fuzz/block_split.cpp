// Blocks are written one after another: two random documents A and B (the
// block content of container_content.hpp, without tables of contents) are
// rendered alone and joined by blank lines; the page of the joined text must
// be A's page, the line feeds that pad it to a blank line, and B's page. A
// block that writes nothing (a raw block for another format) leaves the
// padding to the next one, so an empty page of A adds none.
// Kept from continuing: a list, a table, a definition list or indented code
// takes later items, rows, definitions or indented lines after blank lines,
// and with them the lines that follow those (a table separator that starts
// with a colon makes a definition), so an A that holds one outside
// containers ends with a rule of underscores (which starts no list item)
// unless B starts with a header, a quote, a fence or a rule.
// Left out, because the rules make them differ:
// - a raw block for HTML in A that copies no lines, or lines that end in an
//   empty one: it counts one line end written whatever the page ends with,
//   so when it is A's last block that writes, B's first block adds one line
//   feed;
// - definitions, notes, tables of contents and metadata, gathered or written
//   document-wide;
// - a bracket like a table's caption in both A and B: a table's caption
//   makes a label that brackets anywhere in the text link to;
// - open fences, which take every line to the end of the text: the
//   generator closes them all;
// - a line of A that starts with a colon (a definition, which takes the
//   blank lines after it) when B starts with "---": the paragraph the
//   definition forms and the "---" make a setext header.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "markup/extensions.h"

#include "fuzz/container_content.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;
using fuzz_support::generator;
using Lines = std::vector<std::string>;

// Random content; open_end tells whether a block outside containers may
// take later lines after blank lines.
Lines document(Bytes &in, bool *open_end)
{
    generator g{in};
    g.tocs = false;
    Lines lines = g.content(0);
    *open_end = g.open_end;
    return lines;
}

// Whether the first line starts a block that no list, table, definition list
// or indented code takes in after blank lines: a header, a quote, a fence or
// a rule.
bool starts_closed(const Lines &lines)
{
    static const char *const starts[] = {"#", ">", "```", "___", "***", "---", "- - -", "* * *"};
    for (const char *start : starts)
        if (lines[0].rfind(start, 0) == 0) return true;
    return false;
}

// Whether the lines hold, outside containers, a raw HTML block that copies
// no lines or ends in an empty one.
bool raw_html_off(const Lines &lines)
{
    for (size_t open = 0; open < lines.size(); ++open) {
        if (lines[open] != "```{=html}") continue;
        size_t close = open + 1;
        while (close < lines.size() && lines[close] != "```")
            ++close;
        if (close == open + 1 || lines[close - 1].empty()) return true;
    }
    return false;
}

bool has_colon_line(const Lines &lines)
{
    for (const std::string &l : lines)
        if (l.rfind(":", 0) == 0) return true;
    return false;
}

bool has_caption(const Lines &lines)
{
    for (const std::string &l : lines)
        if (l.find("[Cap") != std::string::npos || l.find("[*Cap") != std::string::npos)
            return true;
    return false;
}

std::string join(const Lines &lines)
{
    std::string s;
    for (const std::string &line : lines)
        s += line + "\n";
    return s;
}

std::string render(const std::string &text, unsigned long extensions)
{
    return fuzz_support::render_html_whole(text, extensions, [](cvl_engine *) {});
}

// B's page after A's: a block starts after a blank line of the output.
std::string followed(const std::string &a, const std::string &b)
{
    if (a.empty()) return b;
    size_t ends = 0;
    while (ends < a.size() && ends < 2 && a[a.size() - 1 - ends] == '\n')
        ++ends;
    return a + std::string(2 - ends, '\n') + b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned long extension_choices[] = {0,
                                               EXT_SKIP_METADATA,
                                               EXT_COMPATIBILITY,
                                               EXT_SMART | EXT_CRITIC,
                                               EXT_NOTES | EXT_SMART | EXT_NO_LABELS,
                                               EXT_CRITIC | EXT_CRITIC_ACCEPT,
                                               EXT_CRITIC | EXT_CRITIC_REJECT | EXT_SMART};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    bool a_open = false, b_open = false;
    Lines a = document(in, &a_open);
    static const char *const blanks[] = {"", "", " ", "\t", "    "};
    Lines between;
    for (unsigned n = 1 + in.pick(2); n > 0; --n)
        between.emplace_back(blanks[in.pick(std::size(blanks))]);
    const Lines b = document(in, &b_open);
    if (a_open && !starts_closed(b)) {
        a.emplace_back("");
        a.emplace_back("___");
    }
    if (raw_html_off(a) || (has_caption(a) && has_caption(b))) return 0;
    if (!b.empty() && b[0].rfind("---", 0) == 0 && has_colon_line(a)) return 0;

    const std::string text = join(a) + join(between) + join(b);
    const std::string want = followed(render(join(a), extensions), render(join(b), extensions));
    const std::string got = render(text, extensions);
    if (got != want) {
        std::fprintf(
            stderr,
            "joined page differs (extensions %#lx)\n--- text\n%s--- got\n%s\n--- want\n%s\n",
            extensions, text.c_str(), got.c_str(), want.c_str());
        __builtin_trap();
    }
    return 0;
}
