// Inline content written in equivalent forms must write one page, and a
// header's, table cell's, term's, definition's or list item's inline
// content writes what a paragraph of it writes. The content is a chain of
// sites, each with forms the rules read alike:
// - a lone mark between blanks ("*", "_", "#", "+", "=", "!", "%", "/",
//   "~", "^", "$", "'", "-", ",", "&", a double quote, ">", a letter):
//   space on both sides takes both pairing flags from the marks that have
//   them, so the mark is written as its byte, as its escape is (a backslash
//   before ASCII punctuation), as its named reference is ("&amp;" in any
//   case, "&quot;", "&gt;": the writer escapes the byte to the same), and as
//   a numeric reference is once the page's references are decoded; marks
//   that would pair or cut a cell ("|", "`", brackets, parentheses, braces,
//   "<", the backslash) only escaped or as references; runs of stars and
//   underscores between blanks likewise, every byte in one form;
// - with smart typography, dashes, an ellipsis (also spaced) and an
//   apostrophe inside a word against the references they are written as;
// - a word with a letter written as a numeric reference, where only letters,
//   digits or the word's ends stand beside it;
// - emphasis and strong by stars or by underscores, between blanks, also
//   nested;
// - a code span in runs of any length, padded or not: the one token after
//   the opening run and the one before the closing run are dropped when
//   they are blanks (a tab, or a run of two or three spaces, no-break spaces
//   among them) or a line end, or trimmed when they are text;
// - blanks between sites: one space, or a run of two, three or four spaces;
// - a line end with or without one space before it (the space belongs to
//   the line-end token, but a hash mark before it takes it);
// - a hard line break of two or more spaces (no-break spaces among them) or
//   of a backslash, after a word that ends in a letter or digit (so no mark
//   reads the byte after it);
// - whole pieces (code, links, also opened by two-byte brackets without
//   notes, images, math, sup/sub, quotes, entities, CriticMarkup, raw HTML,
//   an inline comment) and halves of a pair on different sites, as they are.
// The first byte picks the check and the extensions:
// - forms: a paragraph of several lines, alone or in a block quote, once in
//   the first form of every site and once in forms the input picks: the
//   pages are equal once numeric references are decoded;
// - header: an ATX header of one line (a closing hash run, blanks after it
//   or neither), or a setext header of one or two lines, against the
//   paragraph of the same content in other forms: the header writes the
//   paragraph's content (an ATX header without its trailing blanks);
//   labels are left off; a table of contents before or after the header
//   writes that content again in its entry, and the header is unchanged;
// - held: a table head or body cell between blanks, a defined term, a
//   definition and a tight list item against the paragraph, both trimmed of
//   the blanks at their ends.
// Kept out, because the rules read them differently: a lone dot (three of
// them with spaces between are an ellipsis); a lone mark at the start of a
// line (list item, header and quote markers) or at the end of an ATX header
// (a closing run); lone backticks, brackets, parentheses, braces and angle
// brackets not escaped (they pair across sites, and a bracket may be a
// label); tabs before a line end (the tab token writes a tab); notes,
// numbered by first use; a last bracket in a header (a manual label); a
// paragraph that is an image alone (a figure); the raw-format tail after a
// code span, which copies its padding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "markup/extensions.h"

#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

// A site of the content: its forms, the first the plainest.
struct Site {
    std::vector<std::string> forms;
};

const char *const words[] = {"alpha", "Bc", "x1", "na\xc3\xafve", "it's", "a_b_c", "1-2"};

const char *const pieces[] = {
    "`code`",   "``a`b``",      "[link](u)", "[t](u \"T\")", "![img](p.png)", "$m$",
    "$$d$$",    "\\\\(x\\\\)",  "a\\*b",     "x&amp;y",      "&copy;",        "&#233;",
    "<b>t</b>", "<http://x.y>", "'s'",       "\"q\"",        "x^2^",          "H~2~O",
    "x^2",      "{++add++}",    "{--del--}", "{~~a~>b~~}",   "{==hi==}",      "{>>c<<}",
    "a--b",     "a---b",        "wait...",   "<!-- c -->",   "[%none]"};

// Without notes, openers of two bytes start plain links; their second byte
// is link text.
const char *const two_byte_links[] = {"[^a](u)", "[#b](u)", "[?c](u)", "[>d](u)", "[%e](u)"};

// Emphasis and strong between blanks, by stars or by underscores: a blank
// before the opener and after the closer, a letter or code on their other
// side, give both marks the same flags; a strong pair around an emphasis
// pair of its run's other character nests as three stars do.
const std::vector<std::string> emphasis[] = {
    {"*em*", "_em_"},
    {"**st**", "__st__"},
    {"*a `b` c*", "_a `b` c_"},
    {"**x1 y**", "__x1 y__"},
    {"***both***", "___both___", "**_both_**", "__*both*__"},
    {"*a **b** c*", "_a __b__ c_", "*a __b__ c*", "_a **b** c_"}};

// Halves of a pair: an opener for one site, its closer for a later one.
const char *const halves[][2] = {{"*op", "cl*"},     {"**op", "cl**"}, {"_op", "cl_"},
                                 {"\"op", "cl\""},   {"'op", "cl'"},   {"{++op", "cl++}"},
                                 {"{==op", "cl==}"}, {"x^op", "cl^y"}};

// Lone marks written as they are, and marks that would pair or cut a cell
// unless escaped.
const char lone_marks[] = "*_#+=!%/~^$'-,&\">a";
const char escaped_marks[] = "|`[](){}<\\";
// Runs of emphasis marks between blanks, which neither open nor close.
const char *const lone_runs[] = {"**", "__", "*_", "***"};

// The named references of a byte that the writer copies as they are.
std::vector<std::string> named_references(char byte)
{
    switch (byte) {
    case '&':
        return {"&amp;", "&AMP;"};
    case '"':
        return {"&quot;"};
    case '>':
        return {"&gt;"};
    case '<':
        return {"&lt;"};
    default:
        return {};
    }
}

// With smart typography, dashes, an ellipsis and an apostrophe between
// blanks or letters are written as the references they stand for.
const std::vector<std::string> typography[] = {{"--", "&#8211;", "&#x2013;"},
                                               {"---", "&#8212;"},
                                               {"...", ". . .", "&#8230;"},
                                               {"it's", "it&#8217;s"}};

bool alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string reference(unsigned code, bool hex)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, hex ? "&#x%x;" : "&#%u;", code);
    return buf;
}

// Code span contents that neither start nor end with a blank or a backslash.
const char *const code_contents[] = {"a", "x y", "*s*", "a`b", "<&>", "$m$", "_u_", "\"q\""};
// Single tokens the span drops or trims: nothing, a text space, a run of two
// or three spaces, a tab, a line end (with its space; line ends come last).
// A space before a tab is a token of its own, so the tab would stay.
const char *const pads[] = {"", " ", "  ", "   ", "\xc2\xa0\xc2\xa0", "\t", "\n", " \n"};

struct generator {
    Bytes &in;
    unsigned line_ends; // how many sites may still end a line
    bool padded_code;   // code spans may be padded with line ends
    bool smart;         // typography is written as its entities
    bool notes;         // openers of two bytes start notes

    // A word, also with a letter written as a numeric reference where only
    // letters, digits or the word's ends stand beside it (no mark reads it).
    Site word()
    {
        const std::string w = words[in.pick(std::size(words))];
        Site s{{w}};
        for (size_t i = 0; i < w.size(); ++i) {
            const size_t len = static_cast<unsigned char>(w[i]) < 0x80 ? 1 : 2;
            const bool letter = len == 2 || alnum(w[i]);
            const bool quiet =
                letter && (i == 0 || alnum(w[i - 1])) && (i + len == w.size() || alnum(w[i + len]));
            if (quiet && in.pick(2)) {
                const unsigned code = len == 1 ? static_cast<unsigned char>(w[i])
                                               : ((static_cast<unsigned char>(w[i]) & 0x1Fu) << 6) |
                                                     (static_cast<unsigned char>(w[i + 1]) & 0x3Fu);
                s.forms.push_back(w.substr(0, i) + reference(code, in.pick(2)) + w.substr(i + len));
            }
            i += len - 1;
        }
        return s;
    }

    std::vector<Site> content()
    {
        std::vector<Site> sites{word()};
        std::vector<const char *> open; // closers still to place
        const unsigned n = 1 + in.pick(12);
        for (unsigned i = 0; i < n; ++i) {
            const bool new_line = line_ends > 0 && in.pick(4) == 0;
            if (new_line) {
                sites.push_back(line_end(sites.back()));
                --line_ends;
            } else
                sites.push_back(gap(sites.back()));
            // A lone mark never starts a line.
            switch (in.pick(new_line ? 5 : 6)) {
            case 0:
                sites.push_back(word());
                break;
            case 1:
                if (!notes && in.pick(4) == 0)
                    sites.push_back({{two_byte_links[in.pick(std::size(two_byte_links))]}});
                else
                    sites.push_back({{pieces[in.pick(std::size(pieces))]}});
                break;
            case 2:
                if (!open.empty() && in.pick(2)) {
                    sites.push_back({{open.back()}});
                    open.pop_back();
                } else {
                    const auto &h = halves[in.pick(std::size(halves))];
                    sites.push_back({{h[0]}});
                    open.push_back(h[1]);
                }
                break;
            case 3:
                sites.push_back(code_span(new_line));
                break;
            case 4:
                sites.push_back({emphasis[in.pick(std::size(emphasis))]});
                break;
            default:
                if (smart && in.pick(4) == 0)
                    sites.push_back({typography[in.pick(std::size(typography))]});
                else if (in.pick(6) == 0)
                    sites.push_back(mark(lone_runs[in.pick(std::size(lone_runs))], true));
                else if (in.pick(3))
                    sites.push_back(mark({lone_marks[in.pick(std::size(lone_marks) - 1)]}, true));
                else
                    sites.push_back(
                        mark({escaped_marks[in.pick(std::size(escaped_marks) - 1)]}, false));
                break;
            }
        }
        // The content ends with a word, so no mark ends a header.
        sites.push_back(gap(sites.back()));
        sites.push_back(word());
        return sites;
    }

    // Blanks between two sites: a run of two or three spaces and one of four
    // write one space each, as a single space does; a hash mark takes the
    // spaces after it.
    Site gap(const Site &before)
    {
        if (before.forms[0].back() == '#') return {{" "}};
        return {{" ", "  ", "   ", "    "}};
    }

    // A line end after the site before it; a hard break only after a word
    // that ends in a letter or digit.
    Site line_end(const Site &before)
    {
        const std::string &last = before.forms[0];
        const char c = last.empty() ? ' ' : last.back();
        if (alnum(c) && in.pick(2))
            return {
                {"  \n", "   \n", "     \n", "\xc2\xa0\xc2\xa0\n", " \xc2\xa0\n", "\\\n"},
            };
        // A hash mark takes the blanks after it.
        if (c == '#') return {{"\n"}};
        return {{"\n", " \n"}};
    }

    // A lone mark or run of marks: as it is when it is written so, every
    // byte escaped when they are ASCII punctuation, every byte as a numeric
    // reference, a named reference of a single byte.
    Site mark(const std::string &run, bool literal)
    {
        Site s;
        if (literal) s.forms.push_back(run);
        std::string escaped, decimal, hex;
        for (char byte : run) {
            escaped += std::string("\\") + byte;
            decimal += reference(static_cast<unsigned char>(byte), false);
            hex += reference(static_cast<unsigned char>(byte), true);
        }
        if (!alnum(run[0])) s.forms.push_back(escaped);
        s.forms.push_back(decimal);
        s.forms.push_back(hex);
        if (run.size() == 1)
            for (std::string &named : named_references(run[0]))
                s.forms.push_back(named);
        return s;
    }

    // A code span in runs of any length its content does not hold, but of
    // three only where they start no line (there they open a fence).
    Site code_span(bool line_start)
    {
        const std::string content = code_contents[in.pick(std::size(code_contents))];
        const size_t shortest = content.find('`') == std::string::npos ? 1 : 2;
        const size_t longest = line_start ? 2 : 3;
        const size_t all = padded_code ? std::size(pads) : std::size(pads) - 2;
        const std::string first(shortest, '`');
        Site s{{first + content + first}};
        for (int k = 0; k < 3; ++k) {
            const std::string run(shortest + in.pick(longest - shortest + 1), '`');
            const std::string before = pads[in.pick(all)];
            const std::string after = pads[in.pick(run.size() == 3 ? std::size(pads) - 2 : all)];
            s.forms.push_back(run + before + content + after + run);
        }
        return s;
    }

    // The text in the first form of every site, or in forms the input picks.
    std::string write(const std::vector<Site> &sites, bool pick)
    {
        std::string text;
        for (const Site &s : sites)
            text += s.forms[pick ? in.pick(s.forms.size()) : 0];
        return text;
    }
};

// Numeric references decoded and written as the writer writes the byte.
std::string decoded(const std::string &html)
{
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html.compare(i, 2, "&#") == 0) {
            size_t j = i + 2;
            const bool hex = j < html.size() && (html[j] == 'x' || html[j] == 'X');
            if (hex) ++j;
            unsigned long code = 0;
            size_t digits = 0;
            for (; j < html.size() && digits < 7; ++j, ++digits) {
                const char c = html[j];
                int v = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (v < 0) break;
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            if (digits > 0 && j < html.size() && html[j] == ';' && code > 0 && code < 0x110000) {
                if (code == '"')
                    out += "&quot;";
                else if (code == '&')
                    out += "&amp;";
                else if (code == '<')
                    out += "&lt;";
                else if (code == '>')
                    out += "&gt;";
                else {
                    utf8proc_uint8_t bytes[4];
                    const utf8proc_ssize_t n =
                        utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes);
                    out.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
                }
                i = j;
                continue;
            }
        }
        out += html[i];
    }
    return out;
}

// What stands between an element's opening tag and its closing tag, when
// the page is that element alone.
std::string inner(const std::string &page, const std::string &open, const std::string &close)
{
    if (page.size() < open.size() + close.size() || page.compare(0, open.size(), open) != 0 ||
        page.compare(page.size() - close.size(), close.size(), close) != 0)
        return "(not one " + open + " element) " + page;
    return page.substr(open.size(), page.size() - open.size() - close.size());
}

std::string trimmed_end(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string trimmed(std::string s)
{
    s = trimmed_end(s);
    size_t at = 0;
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
        ++at;
    return s.substr(at);
}

void expect(const char *what, const std::string &a, const std::string &b, const std::string &got,
            const std::string &want)
{
    if (got == want) return;
    std::fprintf(stderr, "%s\n--- text\n%s\n--- against\n%s\n--- got\n%s\n--- want\n%s\n", what,
                 a.c_str(), b.c_str(), got.c_str(), want.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned mode = in.pick(3);
    const unsigned long extension_choices[] = {0,
                                               EXT_COMPATIBILITY,
                                               EXT_SMART,
                                               EXT_CRITIC,
                                               EXT_CRITIC | EXT_CRITIC_ACCEPT,
                                               EXT_CRITIC | EXT_CRITIC_REJECT,
                                               EXT_SMART | EXT_CRITIC | EXT_NOTES};
    // Tables and definitions need the dialect.
    unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    if (mode == 2) extensions &= ~static_cast<unsigned long>(EXT_COMPATIBILITY);
    extensions |= EXT_SKIP_METADATA | EXT_NO_LABELS;
    const bool smart = extensions & EXT_SMART, notes = extensions & EXT_NOTES;
    const auto page = [&](const std::string &text) {
        return decoded(fuzz_support::render_html(text, extensions));
    };

    if (mode == 0) {
        generator g{in, 8, true, smart, notes};
        const std::vector<Site> sites = g.content();
        // In a block quote, every line after the marker.
        const std::string marker = in.pick(2) ? "> " : "";
        const auto lines = [&](const std::string &text) {
            std::string out = marker;
            for (char c : text)
                out += c == '\n' ? "\n" + marker : std::string(1, c);
            return out;
        };
        const std::string a = lines(g.write(sites, false)), b = lines(g.write(sites, true));
        expect("forms", a, b, page(b), page(a));
        return 0;
    }

    // A setext header may have two lines; an ATX header or another block one.
    const bool setext = mode == 1 && in.pick(2);
    generator g{in, setext ? 1u : 0u, false, smart, notes};
    std::vector<Site> sites = g.content();
    const std::string a = g.write(sites, true), b = g.write(sites, true);
    const std::string paragraph = inner(page(b), "<p>", "</p>");
    if (mode == 1) {
        const unsigned level = 1 + in.pick(setext ? 2 : 6);
        std::string text;
        if (setext) {
            text = a + (level == 1 ? "\n===" : "\n---");
        } else {
            // Closing runs and blanks at the end, which the header drops.
            static const char *const closings[] = {"", " #", " ##", "  ", "\t", " # "};
            text = std::string(level, '#') + " " + a + closings[in.pick(std::size(closings))];
        }
        const std::string h = "h" + std::to_string(level);
        const std::string want = setext ? paragraph : trimmed_end(paragraph);
        expect("header", text, b, inner(page(text), "<" + h + ">", "</" + h + ">"), want);
        if (extensions & EXT_COMPATIBILITY) return 0;
        // A table of contents writes the header's content again, after or
        // before the header; its entry keeps an ATX header's trailing blanks.
        const bool toc_first = in.pick(2);
        const std::string with_toc = toc_first ? "{{TOC}}\n\n" + text : text + "\n\n{{TOC}}";
        const std::string toc_page = page(with_toc);
        // Without header ids (the extensions above) an entry has no link.
        const size_t div = toc_page.find("<div class=\"TOC\">");
        const size_t from = div == std::string::npos ? div : toc_page.find("<li>", div);
        const size_t to = toc_page.rfind("</li>");
        const std::string entry = from == std::string::npos || to == std::string::npos || to < from
                                      ? "(no entry) " + toc_page
                                      : toc_page.substr(from + 4, to - from - 4);
        expect("contents", with_toc, b, trimmed_end(entry), trimmed_end(paragraph));
        const size_t header = toc_page.find("<" + h + ">");
        const size_t header_end = toc_page.rfind("</" + h + ">");
        expect("header beside contents", with_toc, b,
               header == std::string::npos || header_end == std::string::npos
                   ? "(no header) " + toc_page
                   : toc_page.substr(header + h.size() + 2, header_end - header - h.size() - 2),
               want);
        return 0;
    }
    // One line of inline content in another block, and the element that
    // holds it there.
    struct Holder {
        const char *before, *after, *open, *close;
    };
    static const Holder holders[] = {{"| ", " |\n| --- |", "<th>", "</th>"},
                                     {"| h |\n| --- |\n| ", " |", "<td>", "</td>"},
                                     {"", "\n: d", "<dt>", "</dt>"},
                                     {"t\n: ", "", "<dd>", "</dd>"},
                                     {"* ", "", "<li>", "</li>"},
                                     {"1. ", "", "<li>", "</li>"}};
    const Holder &h = holders[in.pick(std::size(holders))];
    const std::string text = h.before + a + h.after;
    const std::string held = page(text);
    const size_t from = held.find(h.open), to = held.rfind(h.close);
    const std::string content =
        from == std::string::npos || to == std::string::npos || to < from
            ? "(no " + std::string(h.open) + " element) " + held
            : held.substr(from + std::strlen(h.open), to - from - std::strlen(h.open));
    expect("held", text, b, trimmed(content), trimmed(paragraph));
    return 0;
}
