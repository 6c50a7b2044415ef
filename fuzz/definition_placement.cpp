// Definitions are gathered from the whole document before anything is
// written, and notes are numbered by first use in the text, so where a
// definition stands must not change the page. A random document of headers
// and paragraphs (link and image references in every form, footnote,
// citation, glossary and abbreviation references, inline notes, defined
// glossary terms and abbreviations in plain words, references to headers
// and to nothing) and of link, footnote, citation, glossary and
// abbreviation definitions (on one line or several: a lazy line, an
// indented paragraph after a blank line, a title on the next line; note
// texts that refer to other notes) is written three times: every
// definition after the other blocks, the definitions in another order
// between them (and inside the block quote that holds a paragraph, before
// or after it), and in a third order before them, with the same gap
// between blocks and the same ending. The three pages must be equal.
// Built so that the rules make no difference:
// - every label is defined at most once, and no two labels share a key (the
//   first definition entered under a key wins it, so the order of two
//   definitions of one key does matter); a header may share a link's key,
//   which the definition wins wherever it stands, since definition links
//   are entered before header links;
// - a quote's line follows "> ", the marker's own space, or ">" when it is
//   empty;
// - every block follows a blank line, so no definition line continues a
//   paragraph and no paragraph continues a definition (a note's text takes
//   the lines that follow it), and no paragraph is indented (an indented
//   block after a note definition is the note's next paragraph);
// - no paragraph line starts with a word and a colon, so that a document
//   that opens with a paragraph has no metadata;
// - without the note syntax only link definitions are made: a note
//   definition is then a paragraph unless it has a link's strict form;
// - random footnote ids are off: they draw from a process-wide generator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "markup/extensions.h"

#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

enum Kind { LINK, FOOTNOTE, CITATION, GLOSSARY, ABBREVIATION, KINDS };

// Labels of each kind; none shares a key with another of its table.
const char *const link_labels[] = {"alpha", "Beta Two", "gamma-3"};
const char *const footnote_labels[] = {"f1", "Note Two", "f3"};
const char *const citation_labels[] = {"c1", "Smith 2004"};
const char *const glossary_terms[] = {"Widget", "Blue Sky"};
const char *const abbreviations[] = {"HTML", "W3C"};

struct Label {
    const char *const *names;
    size_t count;
};

const Label labels[KINDS] = {{link_labels, std::size(link_labels)},
                             {footnote_labels, std::size(footnote_labels)},
                             {citation_labels, std::size(citation_labels)},
                             {glossary_terms, std::size(glossary_terms)},
                             {abbreviations, std::size(abbreviations)}};

const char *const openers[KINDS] = {"[", "[^", "[#", "[?", "[>"};

struct generator {
    Bytes &in;

    std::string pick(const char *const *list, size_t n) { return list[in.pick(n)]; }

    std::string label(Kind kind) { return pick(labels[kind].names, labels[kind].count); }

    // A reference of any kind, to a defined label, a header or nothing.
    std::string reference()
    {
        static const char *const others[] = {"nowhere",  "^gone",       "#nobody",
                                             "?Nothing", "Section One", "alpha"};
        switch (in.pick(10)) {
        case 0:
            return "[" + label(LINK) + "]";
        case 1:
            return "[some text][" + label(LINK) + "]";
        case 2:
            return "[" + label(LINK) + "][]";
        case 3:
            return "![a picture][" + label(LINK) + "]";
        case 4:
            return "[" + pick(others, std::size(others)) + "]";
        case 5:
            return "x[^" + label(FOOTNOTE) + "]";
        case 6:
            return "[#" + label(CITATION) + "]";
        case 7:
            return "[?" + label(GLOSSARY) + "]";
        case 8:
            return "[>" + label(ABBREVIATION) + "]";
        default: {
            static const char *const inline_notes[] = {"[^an inline note]", "[?(Gizmo) a tool]",
                                                       "[>(CSS) Cascading Style Sheets]",
                                                       "[#an inline source]"};
            return pick(inline_notes, std::size(inline_notes));
        }
        }
    }

    // A line of words and references that opens no block and no metadata.
    std::string text_line()
    {
        static const char *const words[] = {"plain words",       "*em*", "the Widget here",
                                            "Blue Sky and HTML", "W3C",  "it's \"q\""};
        std::string s = pick(words, std::size(words));
        for (unsigned n = in.pick(4); n > 0; --n)
            s += " " + (in.pick(2) ? reference() : pick(words, std::size(words)));
        return s;
    }

    // A paragraph, or a header whose label a reference may name (a header
    // named like a link definition loses the key to it).
    std::string block()
    {
        switch (in.pick(6)) {
        case 0:
            return "# Section One";
        case 1:
            return "## Alpha";
        case 2:
            return "### " + text_line();
        default:
            break;
        }
        std::string s = text_line();
        for (unsigned n = in.pick(3); n > 0; --n)
            s += "\n" + text_line();
        return s;
    }

    // A note's text: one line, a lazy second line, or a second paragraph
    // indented after a blank line; it may refer to other notes.
    std::string note_text()
    {
        static const char *const texts[] = {"a note text", "*some* words x[^f1]",
                                            "see [#c1] and [?Widget]", "with [alpha] link"};
        std::string s = pick(texts, std::size(texts));
        switch (in.pick(3)) {
        case 0:
            break;
        case 1:
            s += "\n" + pick(texts, std::size(texts));
            break;
        default:
            s += "\n\n    " + pick(texts, std::size(texts));
            break;
        }
        return s;
    }

    std::string definition(Kind kind, const std::string &name)
    {
        std::string s = openers[kind] + name + "]:";
        switch (kind) {
        case LINK: {
            static const char *const urls[] = {"http://example.com/a", "<page b.html>",
                                               "/local#frag"};
            static const char *const titles[] = {"", " \"A Title\"", " 'single'",
                                                 "\n    \"Next Line\"", " \"T\" class=big"};
            return s + " " + pick(urls, std::size(urls)) + pick(titles, std::size(titles));
        }
        case ABBREVIATION: {
            static const char *const expansions[] = {"Hyper Text Markup Language",
                                                     "World Wide\nWeb Consortium", "one"};
            return s + " " + pick(expansions, std::size(expansions));
        }
        default:
            return s + " " + note_text();
        }
    }
};

void expect(const char *what, const std::string &text, const std::string &got,
            const std::string &want)
{
    if (got == want) return;
    std::fprintf(stderr, "%s\n--- text\n%s--- got\n%s\n--- want\n%s\n", what, text.c_str(),
                 got.c_str(), want.c_str());
    __builtin_trap();
}

// The definitions in an order drawn from the input.
std::vector<std::string> shuffled(Bytes &in, std::vector<std::string> defs)
{
    for (size_t i = defs.size(); i > 1; --i)
        std::swap(defs[i - 1], defs[in.pick(static_cast<unsigned>(i))]);
    return defs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned long extension_choices[] = {EXT_NOTES, EXT_NOTES | EXT_SMART,
                                               EXT_NOTES | EXT_NO_LABELS, 0};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    generator g{in};

    std::vector<std::string> paras;
    std::vector<bool> quoted;
    for (unsigned n = 1 + in.pick(4); n > 0; --n) {
        paras.push_back(g.block());
        quoted.push_back(paras.back()[0] != '#' && in.pick(4) == 0);
    }
    std::vector<std::string> defs;
    // Without the note syntax a note definition is a link definition only
    // when it has the strict form, else a paragraph that would move.
    const int kinds = extensions & EXT_NOTES ? KINDS : FOOTNOTE;
    for (int kind = 0; kind < kinds; ++kind)
        for (size_t i = 0; i < labels[kind].count; ++i)
            if (in.pick(3) != 0)
                defs.push_back(g.definition(static_cast<Kind>(kind), labels[kind].names[i]));
    // One gap between blocks and one ending for the three texts.
    static const char *const gaps[] = {"\n\n", "\n\n\n"};
    static const char *const endings[] = {"\n", "", "\n\n"};
    const std::string gap = gaps[in.pick(std::size(gaps))];
    const std::string ending = endings[in.pick(std::size(endings))];
    const auto join = [&](const std::vector<std::string> &blocks) {
        std::string text;
        for (const std::string &b : blocks)
            text += (text.empty() ? "" : gap) + b;
        return text + ending;
    };

    // A block quote: a line after "> ", the marker's own space, or after ">"
    // when it is empty.
    const auto quote = [](const std::string &text) {
        std::string out;
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            out += (out.empty() ? "" : "\n") + std::string(line.empty() ? ">" : "> ") + line;
            at = end + 1;
        }
        return out;
    };
    std::vector<std::string> at_end;
    for (size_t i = 0; i < paras.size(); ++i)
        at_end.push_back(quoted[i] ? quote(paras[i]) : paras[i]);
    at_end.insert(at_end.end(), defs.begin(), defs.end());
    const std::string end_text = join(at_end);
    const std::string want = fuzz_support::render_html_whole(end_text, extensions, [](auto) {});

    // Spread between the paragraphs: each definition goes before the
    // paragraph the input picks, or after the last one; before a quoted
    // paragraph it may go inside the quote, before or after the paragraph.
    std::vector<std::vector<std::string>> before(paras.size() + 1);
    for (const std::string &d : shuffled(in, defs))
        before[in.pick(static_cast<unsigned>(before.size()))].push_back(d);
    std::vector<std::string> spread;
    for (size_t i = 0; i <= paras.size(); ++i) {
        if (i < paras.size() && quoted[i] && !before[i].empty() && in.pick(2)) {
            std::vector<std::string> inside = before[i];
            inside.insert(in.pick(2) ? inside.end() : inside.begin(), paras[i]);
            std::string text;
            for (const std::string &b : inside)
                text += (text.empty() ? "" : "\n\n") + b;
            spread.push_back(quote(text));
            continue;
        }
        spread.insert(spread.end(), before[i].begin(), before[i].end());
        if (i < paras.size()) spread.push_back(at_end[i]);
    }
    const std::string spread_text = join(spread);
    expect("spread", spread_text,
           fuzz_support::render_html_whole(spread_text, extensions, [](auto) {}), want);

    std::vector<std::string> at_start = shuffled(in, defs);
    at_start.insert(at_start.end(), at_end.begin(), at_end.begin() + paras.size());
    const std::string start_text = join(at_start);
    expect("start", start_text,
           fuzz_support::render_html_whole(start_text, extensions, [](auto) {}), want);
    return 0;
}
