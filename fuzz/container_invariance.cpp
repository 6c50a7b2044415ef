// A container's content is parsed as a document of its own. Random content
// C (paragraphs with inline pieces, also pairs across their lines, ATX and
// setext headers, rules, indented and fenced code, raw blocks, tables with
// captions, definition lists, tables of contents, and lists and block quotes
// that hold such content in turn) is rendered on its own, inside a block
// quote and as the last item of a loose list; the quote's page must be
// "<blockquote>" around C's page, the list's page the list and item tags
// around it. In the quote every line follows ">", or "> " when it starts
// with neither a space nor a tab (the marker takes the blanks after it only
// from text). In the item the first line follows the marker and one to
// three blanks, the others are indented by four spaces or a tab, one choice
// per line.
// Left out, because the rules make them differ:
// - definitions and notes, gathered document-wide;
// - lazy lines: a block after a quote or list follows a blank line;
// - a tight last item, whose paragraphs have no tags: the list is loose;
// - metadata: no line starts with a word and a colon, and a first line of
//   hyphens opens nothing;
// - a first block that is blank or indented code, or that starts with the
//   marker's own character (the marker's blanks and a next bullet would be
//   read with it), and a line that starts with one space, which the lexer
//   joins to the line end before it;
// - a list item of one line at the end of a quote, which is not parsed
//   again: the quote ends with a line of its marker alone, so that its
//   content ends with an empty line as a text with a final line end does;
// - spaces before a line end, a hard line break whose spaces code keeps: a
//   blank line of the item is indented by a tab or not at all;
// - an image that opens C: the item's marker stays the first token of its
//   first paragraph, so the image is never alone there, as a figure;
// - open fences, which would take the quote's last line;
// - HTML blocks: inside a container their lines are written from their
//   first token, without the blanks before it, but an item's indentation
//   is kept; so a raw block for HTML stands in no list item of C, and C
//   with one is compared in a quote only;
// - header labels, taken from the header's whole source range, which starts
//   before an item's marker: an item marked by digits or a hyphen is
//   compared without labels, and one around a table of contents, which
//   links to the labels all the same, is marked by "*" or "+".
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "markup/extensions.h"

#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

const char *const words[] = {"alpha", "beta", "gamma", "x1", "delta"};

const char *const inline_words[] = {
    "alpha",    "beta",      "*em*",          "**strong**", "_under_", "__double__", "`code`",
    "``a`b``",  "[link](u)", "![img](p.png)", "$m$",        "$$d$$",   "a\\*b",      "x&amp;y",
    "<b>t</b>", "'s'",       "\"q\"",         "x^2^",       "H~2~O",   "{++add++}",  "{--del--}",
    "*open",    "close*",    "a--b",          "wait...",    "it's"};

struct generator {
    Bytes &in;
    bool raw_html = false; // a raw block copies its lines to the page
    unsigned items = 0;    // list items around the block being made
    bool toc = false;      // a table of contents links to header labels

    std::string pick(const char *const *list, size_t n) { return list[in.pick(n)]; }

    // A line of inline pieces that starts with a word or with a piece that
    // starts no block of its own.
    std::string text_line()
    {
        static const char *const starts[] = {
            "*em*", "**strong**", "_under_",   "`code`", "``a`b``", "[link](u)",     "$m$",
            "'s'",  "\"q\"",      "{++add++}", "x^2^",   "~a~",     "![img](p.png)", "&amp;"};
        std::string s =
            in.pick(3) == 0 ? pick(starts, std::size(starts)) : pick(words, std::size(words));
        for (unsigned n = in.pick(4); n > 0; --n)
            s += " " + pick(inline_words, std::size(inline_words));
        return s;
    }

    // Lines of content, nested up to a depth. The first block is never
    // blank or indented code.
    std::vector<std::string> content(unsigned depth)
    {
        std::vector<std::string> out;
        const unsigned blocks = 1 + in.pick(3);
        bool needs_blank = false;
        for (unsigned b = 0; b < blocks; ++b) {
            if (b > 0 && (needs_blank || in.pick(3) != 0))
                out.emplace_back(in.pick(4) == 0 ? "    " : "");
            needs_blank = block(out, depth, b == 0);
        }
        return out;
    }

    // Appends one block; true when the next one must follow a blank line.
    bool block(std::vector<std::string> &out, unsigned depth, bool first)
    {
        const unsigned kinds = depth < 2 ? 10 : 8;
        switch (in.pick(kinds)) {
        case 0: // indented code, or a paragraph first
            if (!first) {
                for (unsigned n = 1 + in.pick(2); n > 0; --n)
                    out.push_back((in.pick(2) ? "    " : "\t") + text_line());
                return false;
            }
            [[fallthrough]];
        case 1: // paragraph
            for (unsigned n = 1 + in.pick(3); n > 0; --n)
                out.push_back(text_line() + (n > 1 && in.pick(4) == 0 ? "  " : ""));
            return false;
        case 2: { // ATX header
            std::string h(1 + in.pick(6), '#');
            h += " " + text_line();
            if (in.pick(3) == 0) h += " ##";
            out.push_back(h);
            return false;
        }
        case 3: // setext header
            out.push_back(text_line());
            out.emplace_back(in.pick(2) ? "===" : "---");
            return false;
        case 4: { // rule
            static const char *const rules[] = {"___", "***", "---", "- - -", "* * *"};
            out.emplace_back(pick(rules, std::size(rules)));
            return false;
        }
        case 5: { // fenced code
            const std::string fence(3 + in.pick(2), '`');
            out.push_back(fence + (in.pick(2) ? "" : "py"));
            static const char *const code[] = {"x = 1",   "  indented", "\tt",
                                               "*a* `b`", "",           "a <i>"};
            for (unsigned n = in.pick(3); n > 0; --n)
                out.emplace_back(pick(code, std::size(code)));
            out.push_back(fence);
            return false;
        }
        case 6: { // table
            static const char *const seps[] = {"--- | ---", "|:--|--:|", ":-: | ---"};
            out.push_back(text_line() + " | " + text_line());
            out.emplace_back(pick(seps, std::size(seps)));
            for (unsigned n = in.pick(3); n > 0; --n)
                out.push_back(text_line() + " | " + text_line());
            if (in.pick(3) == 0) {
                static const char *const captions[] = {"[Cap]", "[Cap][lab]", "[*Cap* x]"};
                if (in.pick(2)) out.emplace_back("");
                out.emplace_back(pick(captions, std::size(captions)));
            }
            return true;
        }
        case 7:
            return other_block(out);
        case 8: { // block quote
            for (const std::string &line : content(depth + 1))
                out.push_back(quoted(line));
            return true;
        }
        default: { // list
            static const char *const markers[] = {"* ", "- ", "+ ", "1. "};
            const std::string marker = pick(markers, std::size(markers));
            for (unsigned n = 1 + in.pick(2); n > 0; --n) {
                ++items;
                std::vector<std::string> item = content(depth + 1);
                --items;
                // A marker before a line that starts with its character
                // would be read as part of a rule or a longer run.
                const std::string m = item[0][0] == marker[0] ? "1. " : marker;
                append_item(out, m, item);
                if (n > 1) out.emplace_back("");
            }
            return true;
        }
        }
    }

    // Definition lists, tables of contents, raw blocks and paragraphs whose
    // pairs span their lines.
    bool other_block(std::vector<std::string> &out)
    {
        switch (in.pick(5)) {
        case 0: // definition list
            out.push_back(text_line());
            for (unsigned n = 1 + in.pick(2); n > 0; --n) {
                out.push_back(": " + text_line());
                if (in.pick(3) == 0) out.push_back(text_line());
            }
            return true;
        case 1: {
            static const char *const marks[] = {"{{TOC}}", "{{TOC:2}}", "{{TOC:1-3}}"};
            out.emplace_back(pick(marks, std::size(marks)));
            toc = true;
            return false;
        }
        case 2: { // raw block
            static const char *const formats[] = {"{=html}", "{=latex}"};
            out.push_back(std::string("```") +
                          (items > 0 ? "{=latex}" : pick(formats, std::size(formats))));
            raw_html = raw_html || out.back() == "```{=html}";
            static const char *const raw[] = {"a <b>raw</b>", "x < y", "", "a <div>"};
            for (unsigned n = in.pick(3); n > 0; --n)
                out.emplace_back(pick(raw, std::size(raw)));
            out.emplace_back("```");
            return true;
        }
        default: { // pieces that open on one line and close on another
            static const char *const spans[][2] = {
                {"{++add", "more++}"}, {"{--del", "more--}"}, {"\\\\(m", "n\\\\)"},
                {"\\\\[m", "n\\\\]"},  {"$$m", "n$$"},        {"*em", "more*"},
                {"**st", "more**"},    {"`co", "de`"},        {"[li", "nk](u)"},
                {"{==hi", "gh==}"},    {"{>>com", "ment<<}"}};
            const auto &span = spans[in.pick(std::size(spans))];
            out.push_back(text_line() + " " + span[0]);
            out.push_back(pick(words, std::size(words)) + " " + span[1] + " end");
            return false;
        }
        }
    }

    std::string quoted(const std::string &line)
    {
        if (line.empty() || line[0] == ' ' || line[0] == '\t' || in.pick(2)) return ">" + line;
        return "> " + line;
    }

    void append_item(std::vector<std::string> &out, const std::string &marker,
                     const std::vector<std::string> &item)
    {
        out.push_back(marker + item[0]);
        for (size_t i = 1; i < item.size(); ++i) {
            if (item[i].find_first_not_of(" \t") == std::string::npos)
                out.push_back((in.pick(2) ? "" : "\t") + item[i]);
            else
                out.push_back((in.pick(3) == 0 ? "\t" : "    ") + item[i]);
        }
    }
};

std::string join(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &line : lines)
        s += line + "\n";
    return s;
}

void expect(const std::string &what, const std::string &text, const std::string &got,
            const std::string &want)
{
    if (got == want) return;
    std::fprintf(stderr, "%s\n--- text\n%s--- got\n%s\n--- want\n%s\n", what.c_str(), text.c_str(),
                 got.c_str(), want.c_str());
    __builtin_trap();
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
                                               EXT_CRITIC | EXT_CRITIC_ACCEPT};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    generator g{in};
    std::vector<std::string> content = g.content(0);
    if (content[0].rfind("![", 0) == 0) content[0] = "see " + content[0];
    const auto render = [](const std::string &text, unsigned long with) {
        return fuzz_support::render_html_whole(text, with, [](cvl_engine *) {});
    };
    const std::string alone = render(join(content), extensions);

    std::vector<std::string> quote;
    for (const std::string &line : content)
        quote.push_back(g.quoted(line));
    quote.emplace_back(">");
    const std::string quote_text = join(quote);
    // The quote ends its content's last line before its closing tag.
    const bool line_ended = alone.empty() || alone.back() == '\n';
    expect("quote", quote_text, render(quote_text, extensions),
           "<blockquote>\n" + alone + (line_ended ? "" : "\n") + "</blockquote>");

    if (g.raw_html) return 0;
    static const char *const bullets[] = {"* ", "+ ", "- ", "1. "};
    std::string bullet = bullets[in.pick(g.toc ? 2 : std::size(bullets))];
    if (content[0][0] == bullet[0]) bullet = content[0][0] == '*' ? "+ " : "* ";
    const bool numbered = bullet == "1. ";
    // Digits, dots and hyphens of the marker would enter a header's label.
    const unsigned long item_extensions =
        extensions | (numbered || bullet == "- " ? EXT_NO_LABELS : 0);
    const std::string item_alone =
        item_extensions == extensions ? alone : render(join(content), item_extensions);
    std::vector<std::string> list{bullet + "x", ""};
    // The blanks after the marker are the marker's, whatever they are.
    static const char *const gaps[] = {" ", " ", "\t", "  ", "   "};
    const std::string marker =
        (numbered ? "2." : bullet.substr(0, 1)) + gaps[in.pick(std::size(gaps))];
    g.append_item(list, marker, content);
    const std::string list_text = join(list);
    const char *tag = numbered ? "ol" : "ul";
    expect("list item", list_text, render(list_text, item_extensions),
           std::string("<") + tag + ">\n<li><p>x</p></li>\n<li>" + item_alone + "</li>\n</" + tag +
               ">");
    return 0;
}
