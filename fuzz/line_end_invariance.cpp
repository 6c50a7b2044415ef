// Builds documents from lines of block pieces (metadata, paragraphs, ATX and
// setext headers, rules, fenced, raw and indented code, HTML blocks and
// comment blocks, block quotes, bulleted and enumerated lists, tables with
// captions, definition lists, footnote, citation, glossary, abbreviation and
// link definitions, display math, tables of contents, markers alone on their
// line) nested in quotes and list items, and of inline pieces (emphasis, code
// spans, links, images, note references, math, super- and subscripts, smart
// typography, entities, escapes, CriticMarkup, metadata variables, raw HTML),
// some of them cut over two lines. Each document is written with LF, CR LF
// and lone CR line ends and exported to HTML under two of several extension
// sets; the pages must be the same once the line ends copied from the source
// are mapped back to LF. Copied line ends may only stand where source bytes
// pass unchanged: inside code and math elements and inside tags (link
// titles); anywhere only when the document may hold raw HTML (blocks, tags,
// comments, raw code), which a third of the documents do. The pages must not
// depend on whether the text ends in a line end: each text ends in a blank
// line and a block that writes the same either way (no code, no raw HTML, no
// trailing blanks or backslash), or is metadata alone ending in a key line;
// when the generator left a fence open this part is not checked.
// E-mail autolinks and random footnote ids or labels are left out: they draw
// from process-wide generators, so two exports of one text differ.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "markup/api.h"
#include "markup/extensions.h"
#include "markup/output_formats.h"

#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;
using Lines = std::vector<std::string>;

const char *const plain_pieces[] = {
    "plain words",
    "*em*",
    "**strong**",
    "_under_",
    "snake_case_name",
    "`code`",
    "`` a`b ``",
    "[link](http://example.com/a \"Title\")",
    "[link](</b c>)",
    "[ref][id]",
    "[id]",
    "[Title here]",
    "![img](pic.png \"Pic\")",
    "![alt][id]",
    "<http://example.com/auto>",
    "x[^f1]",
    "[^an inline note]",
    "[#c1]",
    "[#missing]",
    "[?Term]",
    "Term",
    "ABBR",
    "$m^2$",
    "\\\\(x\\\\)",
    "a^2^",
    "H~2~O",
    "x^sup y",
    "\"quoted\"",
    "'single'",
    "don't",
    "a--b",
    "a---b",
    "wait...",
    "&copy;",
    "AT&T",
    "1 < 2 > 0",
    "\\*lit\\*",
    "a\\ b",
    "[%title]",
    "[%nokey]",
    "{++add++}",
    "{--del--}",
    "{~~old~>new~~}",
    "{>>note<<}",
    "{==mark==}",
    "## mid",
    "a | b",
    "{{TOC}}",
    "caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve",
    "a\xc2\xa0z",
    "[p. 4][#c1]",
    "<<}",
};
const char *const raw_pieces[] = {"<span class=\"r\">x</span>", "<!-- c -->", "`<b>`{=html}",
                                  "`x`{=latex}"};
// Pairs of line halves: a construct opened on one line and closed on the next.
const char *const split_pieces[][2] = {
    {"a `code", "span` b"},
    {"*em", "over*"},
    {"**st", "rong**"},
    {"[link", "text](/u)"},
    {"{++add", "more++}"},
    {"{>>com", "ment<<}"},
    {"{~~a", "b~>c~~}"},
    {"$a", "b$"},
    {"\"quote", "end\""},
    {"[^note", "text]"},
    {"[id]: /url", "\"Title\""},
    {"![a", "b](i.png)"},
    {"\\\\[x", "y\\\\]"},
    {"[link](/u \"ti", "tle\")"},
    {"x^a", "b^"},
};
const char *const raw_split_pieces[][2] = {
    {"<span", "class=\"x\">t</span>"}, {"<!-- a", "b -->"}, {"`a", "b`{=html}"}};
const char *const line_ends_of_text[] = {"", "", "", "  ", "\\", " ", "\xc2\xa0", "   "};
const char *const line_starts[] = {"", "", "", " ", "  ", " \xc3\xa9 ", "\xc2\xa0"};
const char *const blank_lines[] = {"", "", " ", "  ", "\t", "    "};
// Lines that sit at the edge of a form: a marker alone before its line end;
// the last two are an HTML tag cut over two lines.
const char *const edge_lines[] = {
    "1.",    "* ",     ":",           "=== ",       "```  ", "# h #  ",
    "[id]:", "    /u", "| a | b |  ", "|---|---| ", "<div",  "class=\"x\">"};
const char *const code_lines[] = {"code", "  indented <b>", "&amp; \"q\"", "", "x = y * z",
                                  "  ",   "{++c++} $m$"};
// The last two are raw blocks.
const char *const fences[][2] = {{"```", "```"},         {"````", "````"},
                                 {"```python", "```"},   {"```` ruby", "`````"},
                                 {"``` {=html}", "```"}, {"```{=latex}", "```"}};
const char *const meta_lines[] = {"Title: Line ends",
                                  "Author: Some One",
                                  "    continued value",
                                  "Empty:",
                                  "---",
                                  "Base Header Level: 2",
                                  "Quotes Language: french",
                                  "Note: a \\",
                                  "    and more",
                                  "CSS: style.css"};

const unsigned long extension_sets[] = {
    0,
    EXT_COMPATIBILITY,
    EXT_NOTES | EXT_SMART,
    EXT_NOTES | EXT_CRITIC,
    EXT_CRITIC | EXT_CRITIC_ACCEPT | EXT_SMART,
    EXT_CRITIC | EXT_CRITIC_REJECT | EXT_NOTES,
    EXT_COMPLETE | EXT_NOTES | EXT_CRITIC,
    EXT_SKIP_METADATA | EXT_NO_LABELS | EXT_NOTES,
};

struct Generator {
    Bytes &in;
    bool raw = false;      // raw HTML allowed: copied line ends may stand anywhere
    bool unclosed = false; // a fence left open runs to the end of the text

    template <class T, size_t N> const T &choose(const T (&items)[N]) { return items[in.pick(N)]; }

    std::string piece()
    {
        if (raw && in.pick(6) == 0) return choose(raw_pieces);
        return choose(plain_pieces);
    }

    std::string words()
    {
        std::string s = piece();
        for (unsigned n = in.pick(3); n > 0; --n)
            s += " " + piece();
        return s;
    }

    // One to three lines of inline text; a split piece spans two of them.
    Lines text_lines()
    {
        Lines out;
        for (unsigned n = 1 + in.pick(3); n > 0; --n) {
            if (in.pick(4) == 0) {
                const bool r = raw && in.pick(4) == 0;
                const char *const *pair = r ? choose(raw_split_pieces) : choose(split_pieces);
                out.push_back(words() + " " + pair[0]);
                out.push_back(pair[1] + std::string(" ") + words());
            } else {
                out.push_back(choose(line_starts) + words());
            }
            out.back() += choose(line_ends_of_text);
        }
        return out;
    }

    Lines fence()
    {
        const auto &f = fences[in.pick(raw ? std::size(fences) : std::size(fences) - 2)];
        Lines out{f[0]};
        for (unsigned n = in.pick(4); n > 0; --n)
            out.push_back(choose(code_lines));
        if (in.pick(8) == 0)
            unclosed = true;
        else
            out.push_back(f[1]);
        return out;
    }

    Lines table()
    {
        Lines out{"a | b | c", "--- | :---: | ---:"};
        if (in.pick(2)) out = {"| head *x* | `h` |", "|:--|--:|"};
        for (unsigned n = 1 + in.pick(3); n > 0; --n)
            out.push_back(in.pick(2) ? "| " + piece() + " | d ||" : piece() + " | e | f");
        if (in.pick(3) == 0) {
            out.push_back("");
            out.push_back("[Caption *text*][tab]");
        }
        return out;
    }

    // A block that writes the same whether or not a line end follows it at
    // the end of the text.
    Lines last_block()
    {
        switch (in.pick(10)) {
        case 1:
            return {"# The *end* ##"};
        case 2:
            return {"The *end*", "==="};
        case 3:
            return {"* * *"};
        case 4:
            return {"```", "code", "```"};
        case 5:
            return {"a | b", "--- | ---", "c | *d*"};
        case 6:
            return definitions(true);
        case 7:
            return {"* The *end*", "1. here"};
        case 8:
            return {"> The", "> *end*"};
        case 9:
            return {"{{TOC}}"};
        default:
            return {"The *end* here."};
        }
    }

    // With one_line, no indented continuation: where the first line makes no
    // definition (no notes, or compatibility mode) such a line is code.
    Lines definitions(bool one_line = false)
    {
        switch (one_line ? 1 + in.pick(4) : in.pick(6)) {
        case 0:
            return {"[^f1]: Footnote " + words(), "    more " + words()};
        case 1:
            return {"[#c1]: Citation " + words()};
        case 2:
            return {"[?Term]: Gloss " + words()};
        case 3:
            return {"[>ABBR]: Abbreviated Thing"};
        case 4:
            return {"[id]: http://example.com/x \"Link Title\""};
        default:
            return {"[id]: <http://example.com/y>", "    'Next line title'"};
        }
    }

    Lines block(unsigned depth)
    {
        switch (in.pick(depth < 2 ? 16 : 13)) {
        case 0:
            return {std::string(1 + in.pick(6), '#') + " " + words() + (in.pick(2) ? " ##" : "")};
        case 1: {
            Lines out = text_lines();
            out.push_back(in.pick(2) ? "===" : "---");
            return out;
        }
        case 2:
            return {in.pick(2) ? "* * *" : "___"};
        case 3:
            return fence();
        case 4:
            return {"", "    " + std::string(choose(code_lines)), "\tcode two", ""};
        case 5:
            if (!raw) return text_lines();
            if (in.pick(2)) return {"<div>", words(), "</div>"};
            return {"<!--", words(), "-->"};
        case 6:
            return table();
        case 7:
            return {words(), ": definition " + words(), ":   second " + words()};
        case 8:
            return definitions();
        case 9:
            return in.pick(2) ? Lines{"$$", "x^2 + y_1", "$$"} : Lines{"\\\\[ a + b \\\\]"};
        case 10:
            return {in.pick(2) ? "{{TOC}}" : "{{TOC:2-3}}"};
        case 11: {
            const unsigned n = std::size(edge_lines) - (raw ? 0 : 2);
            Lines out{edge_lines[in.pick(n)], edge_lines[in.pick(n)]};
            for (const std::string &l : out)
                unclosed = unclosed || l.starts_with("```");
            return out;
        }
        case 13:
            return quote(depth);
        case 14:
        case 15:
            return list(depth);
        default:
            return text_lines();
        }
    }

    Lines blocks(unsigned depth)
    {
        Lines out;
        for (unsigned n = 1 + in.pick(3); n > 0; --n) {
            if (!out.empty() && in.pick(3)) out.push_back(choose(blank_lines));
            for (std::string &l : block(depth))
                out.push_back(std::move(l));
        }
        return out;
    }

    Lines quote(unsigned depth)
    {
        Lines out;
        const bool spaced = in.pick(2);
        for (const std::string &l : blocks(depth + 1))
            out.push_back(l.empty() ? ">" : (spaced ? "> " : ">") + l);
        return out;
    }

    Lines list(unsigned depth)
    {
        static const char *const bullets[] = {"* ", "- ", "+ ", "1. ", "2. ", "10. "};
        const std::string bullet = choose(bullets);
        const bool tab = in.pick(3) == 0;
        Lines out;
        for (unsigned n = 1 + in.pick(3); n > 0; --n) {
            if (!out.empty() && in.pick(2)) out.push_back("");
            Lines item = blocks(depth + 1);
            for (size_t i = 0; i < item.size(); ++i) {
                if (i == 0)
                    out.push_back(bullet + item[i]);
                else
                    out.push_back(item[i].empty() ? "" : (tab ? "\t" : "    ") + item[i]);
            }
        }
        return out;
    }

    Lines metadata()
    {
        Lines out{"Title: Line ends"};
        for (unsigned n = in.pick(4); n > 0; --n)
            out.push_back(choose(meta_lines));
        return out;
    }

    Lines document()
    {
        Lines out;
        if (in.pick(3) == 0) {
            out = metadata();
            out.push_back("");
        }
        for (std::string &l : blocks(0))
            out.push_back(std::move(l));
        while (in.more() && out.size() < 60)
            for (std::string &l : blocks(0))
                out.push_back(std::move(l));
        return out;
    }
};

std::string joined(const Lines &lines, const std::string &eol, bool final_eol)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || final_eol) text += eol;
    }
    return text;
}

std::string render(const std::string &text, unsigned long extensions)
{
    char *html = cvl_text_convert(text.c_str(), extensions, OUT_HTML, 0);
    std::string out = html ? html : "";
    free(html);
    return out;
}

// The page with the copied line ends of eol turned back into LF.
std::string mapped_back(const std::string &html, const std::string &eol)
{
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html.compare(i, eol.size(), eol) == 0) {
            out += '\n';
            i += eol.size() - 1;
        } else {
            out += html[i];
        }
    }
    return out;
}

// Whether the last opener before at is not yet closed there.
bool inside(const std::string &html, size_t at, const char *open, const char *close)
{
    const size_t o = html.rfind(open, at);
    if (o == std::string::npos) return false;
    const size_t c = html.rfind(close, at);
    return c == std::string::npos || c < o;
}

bool copy_allowed(const std::string &html, size_t at)
{
    return inside(html, at, "<code", "</code>") ||
           inside(html, at, "<span class=\"math\">", "</span>") || inside(html, at, "<", ">");
}

[[noreturn]] void breach(const char *what, unsigned long extensions, const std::string &text,
                         const std::string &a, const std::string &b)
{
    std::fprintf(stderr, "%s (extensions %#lx)\n--- text:\n%s\n--- expected:\n%s\n--- got:\n%s\n",
                 what, extensions, text.c_str(), a.c_str(), b.c_str());
    __builtin_trap();
}

void check(const Lines &lines, const Generator &g, unsigned long extensions)
{
    const std::string lf = render(joined(lines, "\n", true), extensions);
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        const std::string text = joined(lines, eol, true);
        const std::string html = render(text, extensions);
        if (mapped_back(html, eol) != lf)
            breach("line ends change the page", extensions, text, lf, html);
        for (size_t at = html.find('\r'); at != std::string::npos; at = html.find('\r', at + 1)) {
            if (eol == "\r\n" && html[at + 1] != '\n')
                breach("CR LF split", extensions, text, lf, html);
            // With lone CRs the page has the length of the LF page.
            if (eol == "\r" && !g.raw && !copy_allowed(lf, at))
                breach("line end copied outside code", extensions, text, lf, html);
        }
        if (g.unclosed) continue;
        const std::string cut = joined(lines, eol, false);
        const std::string cut_html = render(cut, extensions);
        if (cut_html != html)
            breach("final line end changes the page", extensions, cut, html, cut_html);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const unsigned long first = extension_sets[data[0] % std::size(extension_sets)];
    const unsigned long second = extension_sets[data[1] % std::size(extension_sets)];
    Bytes in{data + 2, size - 2};
    Generator g{in};
    g.raw = in.pick(3) == 0;
    Lines lines;
    if (in.pick(8) == 0) {
        // A text of metadata alone, ending in a key line.
        lines = g.metadata();
        lines.push_back("Author: Some One");
    } else {
        lines = g.document();
        lines.push_back("");
        for (std::string &l : g.last_block())
            lines.push_back(std::move(l));
    }
    check(lines, g, first);
    if (second != first) check(lines, g, second);
    return 0;
}
