// A note that transcludes files is the note with each file's text written in
// place of its marker. Notes come from the block generator of
// container_content.hpp; some of their blocks, and some inline pieces, are
// moved into files and replaced by markers, on a line of their own or inside
// a line. A file may in turn transclude files made before it (so no chain
// comes back to a file being included), and a file may begin with a UTF-8
// byte-order mark, which reading drops. Markers name a file as written, with
// "./", through "sub/..", by absolute path, or with ".*" for the HTML
// extension. Files have no metadata block and their paths are short, so
// every marker is resolved. The transcluded text is the note with the texts
// written in, and so is its page.
// Input: a flags byte (marker spellings, byte-order marks), then the
// generator's picks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "markup/core/d_string.h"
#include "markup/extensions.h"
#include "markup/transclude.h"

#include "fuzz/container_content.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

constexpr unsigned file_count = 4;

// The folder root/ with sub/, made once per process and removed at exit (its
// name lives in a plain array, which exit never frees).
char folder_name[] = "/tmp/jw_transclusion_inline_XXXXXX";

std::string file_name(unsigned i)
{
    return "f" + std::to_string(i) + ".html";
}

void remove_folder()
{
    const std::string r = folder_name;
    for (unsigned i = 0; i < file_count; ++i)
        unlink((r + "/" + file_name(i)).c_str());
    rmdir((r + "/sub").c_str());
    rmdir(r.c_str());
}

const std::string &root()
{
    static const std::string folder = [] {
        check(mkdtemp(folder_name) != nullptr);
        std::string made = folder_name;
        check(mkdir((made + "/sub").c_str(), 0700) == 0);
        std::atexit(remove_folder);
        return made;
    }();
    return folder;
}

std::string marker(Bytes &in, unsigned i)
{
    const std::string name = "f" + std::to_string(i);
    switch (in.pick(5)) {
    case 0:
        return "{{./" + name + ".html}}";
    case 1:
        return "{{sub/../" + name + ".html}}";
    case 2:
        return "{{" + root() + "/" + name + ".html}}";
    case 3:
        return "{{" + name + ".*}}";
    default:
        return "{{" + name + ".html}}";
    }
}

// Texts made so far, their markers replaced by file texts and with them.
struct folder {
    Bytes &in;
    unsigned made = 0;
    std::string expanded[file_count];

    // Moves text into a new file; returns its marker and adds to the
    // expanded note what the marker stands for.
    std::string move(const std::string &text, const std::string &expanded_text)
    {
        const unsigned i = made++;
        const std::string bom = in.pick(4) == 0 ? "\xEF\xBB\xBF" : "";
        FILE *f = std::fopen((root() + "/" + file_name(i)).c_str(), "wb");
        check(f != nullptr);
        const std::string bytes = bom + text;
        check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
        std::fclose(f);
        expanded[i] = expanded_text;
        return marker(in, i);
    }
};

std::string join(const std::vector<std::string> &lines, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to; ++i)
        s += lines[i] + "\n";
    return s;
}

// Splits lines into a text and the same text with some runs of lines, and
// some words, moved into files (a file may take files made before it, and
// one of the top level keeps a place for itself while its lines are split).
void build(Bytes &in, folder &files, const std::vector<std::string> &lines, std::string &text,
           std::string &expanded, bool nested = false)
{
    for (size_t at = 0; at < lines.size();) {
        const size_t run = 1 + in.pick(3);
        const size_t to = at + run < lines.size() ? at + run : lines.size();
        const unsigned reserved = nested ? 1 : 0;
        unsigned how = files.made + reserved < file_count ? in.pick(4) : 3;
        if (how == 1 && (nested || files.made + 1 >= file_count)) how = 3;
        if (how == 0) { // whole lines, the marker on a line of its own
            const std::string inner = join(lines, at, to);
            const std::string m = files.move(inner, inner);
            text += m + "\n";
            expanded += inner + "\n";
        } else if (how == 1) { // lines that transclude a later file
            std::string inner, inner_expanded;
            build(in, files, std::vector<std::string>(lines.begin() + at, lines.begin() + to),
                  inner, inner_expanded, true);
            const std::string m = files.move(inner, inner_expanded);
            text += m;
            expanded += inner_expanded;
        } else if (how == 2 && lines[at].find(' ') != std::string::npos) {
            // The word after a line's first space, moved into a file.
            const std::string &line = lines[at];
            const size_t start = line.find(' ') + 1;
            const size_t end = line.find(' ', start);
            const std::string word =
                line.substr(start, end == std::string::npos ? end : end - start);
            const std::string rest = end == std::string::npos ? "" : line.substr(end);
            const std::string m = files.move(word, word);
            text += line.substr(0, start) + m + rest + "\n";
            expanded += line + "\n";
            at += 1;
            continue;
        } else {
            text += join(lines, at, to);
            expanded += join(lines, at, to);
        }
        at = to;
    }
}

std::string transcluded(const std::string &text)
{
    DString *s = d_string_new(text.c_str());
    cvl_transclude(s, root().c_str(), (root() + "/note.md").c_str(), 0, nullptr, nullptr);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    fuzz_support::generator gen{in};
    const std::vector<std::string> lines = gen.content(0);

    folder files{in, 0, {}};
    std::string text, expanded;
    build(in, files, lines, text, expanded);

    const std::string result = transcluded(text);
    check(result == expanded);
    check(fuzz_support::render_html(result, EXT_CRITIC | EXT_NOTES) ==
          fuzz_support::render_html(expanded, EXT_CRITIC | EXT_NOTES));
    return 0;
}
