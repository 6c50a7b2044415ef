// A container's content is parsed as a document of its own. Random content
// C (paragraphs with inline pieces, also pairs across their lines, ATX and
// setext headers, rules, indented and fenced code, raw blocks, tables with
// captions, definition lists, tables of contents, and lists and block quotes
// that hold such content in turn) is rendered on its own, inside a block
// quote and as the last item of a loose list; the quote's page must be
// "<blockquote>" around C's page, the list's page the list and item tags
// around it. In the quote every line follows "> " (the marker's own space),
// or ">" when it is empty, starts with a tab or, now and then, with neither
// a space nor a tab (the quote trims a text's leading blanks). In the item the first line follows the marker and one to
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

#include "fuzz/container_content.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

using fuzz_support::generator;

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
