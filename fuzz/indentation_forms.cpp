// One document, its indentation written in several equivalent forms, must
// give one page. The lexer makes a tab and four spaces (a no-break space may
// stand for a space) one indentation token each, and a run of two or three
// spaces, one space or no-break space before a tab, or the one space after a
// line end, one short indentation token; the line types and the grammar read
// the two indentation tokens alike, and the classifier and the block
// clean-up pass over a short indentation that leads a line. The documents
// hold paragraphs with indented and lazy lines, indented and fenced code,
// headers, nested lists and block quotes, each block after a blank line.
// Each line is a list of container levels (a list item's indentation or a
// quote marker) and its own indentation; forms are chosen per token:
// - a level: a tab, four spaces, or a no-break space and three spaces, or a
//   tab after one to three spaces or a no-break space, which reach its stop;
// - a short indentation only where it is dropped: before the tab of an
//   indented code line, before a paragraph's later lines, before a block's
//   first line and before a quote marker that leads its line once the
//   levels before it are stripped; the single space only at the very start
//   of a line, where the line end takes it (after four spaces it is text);
// - a blank line: the quote markers it needs, then no more levels than are
//   stripped from it (a level left over would be copied by code), the last
//   a tab (spaces before a line end are a hard line break);
// - after a quote marker, one space only where the quote strips it as text
//   (before a block's first token, never in fenced code, which keeps it);
//   four spaces of a level there follow the marker's own space;
// - a paragraph's later line in an outer list item, with or without the
//   item's level (a lazy line).
// Left out, because the forms are not equivalent there:
// - a short indentation before a level of four spaces: a list item's
//   re-parse strips a level only when it leads the line or when it is a tab
//   that the short indentation leads;
// - a no-break space in a header's line: the label keeps it;
// - a space before a no-break space at the start of a line, which the line
//   end takes, leaving the no-break space out of the level.
// Code keeps the bytes after the indentation it strips: its lines and a
// fence's lines are written the same in every form.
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

enum class own {
    none,      // a block's first line: nothing of its own before it
    fixed,     // a fence's line: written as it is after its containers
    lazy,      // a paragraph's later line: a short indentation may lead
    code,      // an indented code line: one level, a short one before it
    blank,     // a blank line: up to max_levels levels after the quotes
    blank_code // a blank line inside code: one level more may be stripped
};

struct line {
    std::string units; // 'I' for a list level, '>' for a quote marker
    own kind;
    std::string text;
    // A header's label is made from its whole line, levels included, and
    // keeps a no-break space as it keeps any non-ASCII character.
    bool labelled = false;
};

const char *const words[] = {"alpha", "beta", "gamma", "x1", "delta"};
const char *const pieces[] = {"alpha", "beta",      "*em*", "`co de`", "[link](u)",  "x&amp;y",
                              "a_b",   "{++add++}", "$m$",  "it's",    "\"quoted\"", "H~2~O"};
const char *const code_texts[] = {"x = 1", "  two", "a <b>", "*not em*", "\tt", "    deep"};

struct generator {
    Bytes &in;
    std::vector<line> lines;

    std::string text()
    {
        std::string s = words[in.pick(std::size(words))];
        for (unsigned n = in.pick(4); n > 0; --n)
            s += std::string(" ") + pieces[in.pick(std::size(pieces))];
        return s;
    }

    void blank(const std::string &units) { lines.push_back({units, own::blank, ""}); }

    void paragraph(const std::string &units, const std::string &first)
    {
        lines.push_back({units, own::none, first + text()});
        for (unsigned n = in.pick(3); n > 0; --n) {
            // A line indented as code right after a paragraph line is lazy.
            const bool as_code = in.pick(3) == 0;
            lines.push_back({units, as_code ? own::code : own::lazy, text()});
        }
    }

    // Blocks at one container level; each after a blank line.
    void blocks(const std::string &units, unsigned depth, bool first_is_para)
    {
        const unsigned count = 1 + in.pick(3);
        for (unsigned b = 0; b < count; ++b) {
            if (b > 0) blank(units);
            block(units, depth, b == 0 && first_is_para);
        }
    }

    void block(const std::string &units, unsigned depth, bool para_only)
    {
        switch (para_only ? 0 : in.pick(depth < 3 ? 7 : 5)) {
        case 0:
            paragraph(units, "");
            return;
        case 1: // indented code, a blank line inside it now and then
            for (unsigned n = 1 + in.pick(3); n > 0; --n) {
                lines.push_back({units, own::code, code_texts[in.pick(std::size(code_texts))]});
                if (n > 1 && in.pick(3) == 0) lines.push_back({units, own::blank_code, ""});
            }
            return;
        case 2: { // fenced code
            const std::string fence(3 + in.pick(2), '`');
            lines.push_back({units, own::none, fence + (in.pick(2) ? "" : "py")});
            for (unsigned n = in.pick(3); n > 0; --n) {
                if (in.pick(4) == 0)
                    blank(units);
                else
                    lines.push_back(
                        {units, own::fixed, code_texts[in.pick(std::size(code_texts))]});
            }
            lines.push_back({units, own::fixed, fence});
            return;
        }
        case 3:
            lines.push_back(
                {units, own::none, std::string(1 + in.pick(3), '#') + " " + text(), true});
            return;
        case 4:
            lines.push_back({units, own::none, "***"});
            return;
        case 5: // block quote
            blocks(units + ">", depth + 1, false);
            return;
        default: { // list, loose or tight
            static const char *const markers[] = {"* ", "- ", "+ ", "1. "};
            const std::string marker = markers[in.pick(std::size(markers))];
            const bool loose = in.pick(2);
            for (unsigned n = 1 + in.pick(3); n > 0; --n) {
                const size_t first = lines.size();
                blocks(units + "I", depth + 1, true);
                // The item's first line follows the marker at the list's level.
                lines[first].units = units;
                lines[first].text = marker + lines[first].text;
                if (n > 1 && (loose || lines.size() - first > 1)) blank(units);
            }
            return;
        }
        }
    }
};

std::string level(Bytes &in, bool ascii = false)
{
    static const char *const forms[] = {"\t",    "    ",       " \t",        "  \t",
                                        "   \t", "\xc2\xa0\t", "\xc2\xa0   "};
    return forms[in.pick(std::size(forms) - (ascii ? 2 : 0))];
}

// A level right after a quote marker: four spaces there need the marker's
// own space before them.
std::string level_after(Bytes &in, bool after_quote, bool ascii = false)
{
    const std::string form = level(in, ascii);
    return after_quote && form == "    " ? " " + form : form;
}

// One form of a line; the first line of the text has no line end before it.
std::string write(const line &l, Bytes &in, bool first_of_text)
{
    std::string s;
    size_t last_quote = l.units.rfind('>');
    const bool blank_line = l.kind == own::blank || l.kind == own::blank_code;
    size_t written =
        blank_line ? (last_quote == std::string::npos ? 0 : last_quote + 1) : l.units.size();
    // A paragraph's later line in a list item of the outer level needs not
    // the item's level.
    if (l.kind == own::lazy && l.units == "I" && in.pick(3) == 0) written = 0;
    for (size_t i = 0; i < written; ++i) {
        if (l.units[i] == 'I') {
            s += level_after(in, i > 0 && l.units[i - 1] == '>', l.labelled);
            continue;
        }
        // A quote marker that leads its line once the levels before it are
        // stripped may follow a short indentation.
        if (i == 0 || l.units[i - 1] == 'I') {
            static const char *const shorts[] = {"", "  ", "   ", " "};
            const bool one_space_ok = i == 0 && !first_of_text;
            s += shorts[in.pick(std::size(shorts) - (one_space_ok ? 0 : 1))];
        }
        s += ">";
    }
    const bool after_quote = written > 0 && l.units[written - 1] == '>';
    switch (l.kind) {
    case own::none: {
        // The classifier passes over a short indentation before a block's
        // marker, and the quote strips one space of text.
        static const char *const shorts[] = {"", "  ", "   ", " "};
        const bool one_space_ok = after_quote || (written == 0 && !first_of_text);
        s += shorts[in.pick(std::size(shorts) - (one_space_ok ? 0 : 1))];
        break;
    }
    case own::fixed:
        break;
    case own::lazy: {
        static const char *const shorts[] = {"", "  ", "   ", "\xc2\xa0 ", " "};
        // One space after a quote marker is text the quote strips; at the
        // start of a line the line end takes it; elsewhere it is text.
        const bool one_space_ok = after_quote || (written == 0 && !first_of_text);
        s += shorts[in.pick(std::size(shorts) - (one_space_ok ? 0 : 1))];
        break;
    }
    case own::code: {
        static const char *const before_tab[] = {" ", "  ", "   ", "\xc2\xa0", "\xc2\xa0 "};
        if (in.pick(3) == 0)
            s += std::string(before_tab[in.pick(std::size(before_tab))]) + "\t";
        else
            s += level_after(in, after_quote);
        break;
    }
    case own::blank:
    case own::blank_code: {
        const size_t levels = l.units.size() - written + (l.kind == own::blank_code ? 1 : 0);
        // Spaces before a line end are a hard line break: the last is a tab.
        for (size_t n = in.pick(static_cast<unsigned>(levels) + 1); n > 0; --n)
            s += n > 1 ? level_after(in, after_quote && s.back() == '>') : "\t";
        break;
    }
    }
    return s + l.text;
}

std::string write_all(const std::vector<line> &lines, Bytes &in)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i)
        s += write(lines[i], in, i == 0) + "\n";
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned long extension_choices[] = {0, EXT_COMPATIBILITY, EXT_NOTES | EXT_SMART,
                                               EXT_CRITIC, EXT_NO_LABELS};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    generator g{in, {}};
    g.blocks("", 0, in.pick(2));
    const std::string first = write_all(g.lines, in);
    const std::string want =
        fuzz_support::render_html_whole(first, extensions, [](cvl_engine *) {});
    for (int form = 0; form < 2; ++form) {
        const std::string text = write_all(g.lines, in);
        const std::string got =
            fuzz_support::render_html_whole(text, extensions, [](cvl_engine *) {});
        if (got == want) continue;
        std::fprintf(stderr, "--- text\n%s--- page\n%s\n--- first text\n%s--- its page\n%s\n",
                     text.c_str(), got.c_str(), first.c_str(), want.c_str());
        __builtin_trap();
    }
    return 0;
}
