// Inline content in headers, table cells and definition lists against a
// model. The first bytes pick CriticMarkup off, on, accepted or rejected,
// the line ends (LF, CR LF or CR) and whether headers get labels; the
// others build a document of ATX headers (closing hash runs, manual labels,
// tails whose pairs hold a hash run), setext headers of one or two lines,
// tables (head and body rows, with or without outer bars, indented,
// spanning columns) and definition lists (terms of one or two lines,
// definitions with a continuation line), with blank lines between blocks.
// Their inline content is drawn from units that each write the same HTML
// wherever they stand (emphasis and strong, code spans, sup/sub, changes,
// inline links, implicit references to manual labels, escapes, quotes with
// smart typography off) and from halves of a pair placed on both sides of
// a boundary:
// - a line end or hard line break inside one paragraph (a setext header, a
//   definition and its continuation line): the halves pair across it;
// - two term lines, two definitions, or a cell's bar (also the bar inside a
//   code span or a link's destination, which cuts the cell there): each
//   side is a parent of its own and pairs never cross one, so both halves
//   stay text.
// The model checks the whole HTML body: each header's level, id (the label
// of its whole line, or of its manual label) and content (an ATX header's
// trailing blanks trimmed), each cell, term and definition. A cell with a
// half holds only plain words besides it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "markup/extensions.h"

#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"
#include "fuzz/label_model.hpp"

namespace
{

using fuzz_support::Bytes;

// What a change writes: an addition or a deletion.
enum Change { none, addition, deletion };

// Source and HTML; for a change the HTML is its content, and its source is
// what it writes with CriticMarkup off.
struct Unit {
    const char *src, *html;
    Change change = none;
};

const Unit units[] = {
    {"a", "a"},
    {"Bc", "Bc"},
    {"x1", "x1"},
    {"*em*", "<em>em</em>"},
    {"**st**", "<strong>st</strong>"},
    {"_u_", "<em>u</em>"},
    {"__su__", "<strong>su</strong>"},
    {"*a `b` c*", "<em>a <code>b</code> c</em>"},
    {"`c d`", "<code>c d</code>"},
    {"` x `", "<code>x</code>"},
    {"`*k*`", "<code>*k*</code>"},
    {"`<&`", "<code>&lt;&amp;</code>"},
    {"`a\\|b`", "<code>a\\|b</code>"},
    {"``a`b``", "<code>a`b</code>"},
    {"a^b^", "a<sup>b</sup>"},
    {"H~2~", "H<sub>2</sub>"},
    {"{++ad++}", "ad", addition},
    {"{--de--}", "de", deletion},
    {"[t](/u)", "<a href=\"/u\">t</a>"},
    {"*[t](/u)*", "<em><a href=\"/u\">t</a></em>"},
    {"\\*", "*"},
    {"\\_", "_"},
    {"\\`", "`"},
    {"\\|", "|"},
    {"\\[", "["},
    {"\\#", "#"},
    {"\\ ", "&nbsp;"},
    {"a\tb", "a\tb"},
    {"&", "&amp;"},
    {"\"q\"", "&quot;q&quot;"},
    {"it's", "it's"},
};

const char *const words[] = {"a", "Bc", "x1"};

// Whole cells whose marks the open/close pass decides, in head and body rows
// alike: a star between spaces stays a star, a caret marks the word after it.
struct FlagCell {
    const char *src, *html;
};

const FlagCell flag_cells[] = {
    {" * a * ", " * a * "},
    {" x^2 y ", " x<sup>2</sup> y "},
    {" a * b ", " a * b "},
};

// Cells cut by a bar inside a pair: each side keeps its bytes as text.
const char *const cut_pairs[][2] = {{"`a", "b`"}, {"[t](/u", "v)"}, {"{++a", "b++}"}};

// The two halves of a pair; joined is the HTML of the pair across a line
// end, with "\n" where the line end stands.
struct Halves {
    const char *open, *close, *joined;
    Change change = none;
    bool code = false; // a line break inside writes its source bytes
};

const Halves halves[] = {
    {"*a", "b*", "<em>a\nb</em>"},
    {"**a", "b**", "<strong>a\nb</strong>"},
    {"`a", "b`", "<code>a\nb</code>", none, true},
    {"{++a", "b++}", "a\nb", addition},
    {"[t", "u](/v)", "<a href=\"/v\">t\nu</a>"},
};

// Tails of an ATX header: a hash run inside a pair, or before the end of an
// unpaired star, and what they write. A run that a pair closer follows is
// no closing run; one inside a code span writes its bytes, its spaces too.
// The last two end in a hash run: it is the closing run when nothing
// follows, and text before a manual label or another closing run.
struct Tail {
    const char *src, *alone, *followed;
};

const Tail atx_tails[] = {
    {" *a ##*", " <em>a ##</em>", " <em>a ##</em>"},
    {" `a ## `", " <code>a ## </code>", " <code>a ## </code>"},
    {" *a ##", " *a", " *a ##"},
    {" `a #", " `a", " `a #"},
};

const char *const manual_labels[] = {"[Lab el]", "[x]", "[a.b]"};

// Implicit references to two of the manual labels, which every header link
// enters under its keys: a link to the header when one carries the label,
// else text. Headers hold none (a last bracket is a manual label there).
const char *const references[] = {"[Lab el]", "[a.b]"};

// Where a line end's own bytes are written; the text's line ends are
// spelled as the input picks once the document is built.
constexpr char source_line_end = '\x03';

struct Doc {
    // CriticMarkup off, on, on and accepted, on and rejected.
    enum Critic { off, markup, accept, reject } critic = off;
    std::string text, html;
    int last_kind = -1;

    std::string written(const char *src, const char *html, Change change) const
    {
        if (change == none) return html;
        switch (critic) {
        case off:
            return src;
        case markup:
            return std::string(change == addition ? "<ins>" : "<del>") + html +
                   (change == addition ? "</ins>" : "</del>");
        case accept:
            return change == addition ? html : "";
        default:
            return change == deletion ? html : "";
        }
    }
    std::string html_of(const Unit &u) const { return written(u.src, u.html, u.change); }

    // Whether references may stand in the content; which labels a header has.
    bool references_allowed = false;
    bool labelled[std::size(references)] = {};
    // Header ids and links, off with EXT_NO_LABELS.
    bool labels = true;

    // What a manual label writes: nothing once the header's label is asked
    // for; without labels nothing asks, and it is a bracket that finds no
    // link.
    std::string manual_label(const std::string &manual)
    {
        if (!labels) return manual;
        for (size_t r = 0; r < std::size(references); r++)
            if (manual == references[r]) labelled[r] = true;
        return "";
    }

    std::string header_element(int level, const std::string &id, const std::string &content) const
    {
        std::string tag = std::to_string(level);
        return "<h" + tag + (labels ? " id=\"" + id + "\"" : "") + ">" + content + "</h" + tag +
               ">";
    }

    // Units joined by single spaces; bars only where allowed.

    void content(Bytes &in, std::string &src, std::string &out, unsigned max, bool bars)
    {
        for (unsigned n = 1 + in.pick(max); n > 0; n--) {
            if (!src.empty()) src += " ", out += " ";
            if (references_allowed && in.pick(8) == 0) {
                // Resolved once the whole document is known: a mark for now.
                size_t r = in.pick(std::size(references));
                src += references[r];
                out += static_cast<char>(1 + r);
            } else {
                const Unit &u = units[in.pick(std::size(units))];
                src += u.src;
                out += html_of(u);
            }
        }
        if (bars && in.pick(4) == 0) src += " `a|b`", out += " <code>a|b</code>";
    }

    void block(const std::string &src, const std::string &out)
    {
        if (!html.empty()) text += "\n", html += "\n\n";
        text += src;
        html += out;
    }

    void atx(Bytes &in)
    {
        int level = 1 + static_cast<int>(in.pick(6));
        std::string src, out;
        content(in, src, out, 4, true);
        const Tail *tail = in.pick(3) == 0 ? &atx_tails[in.pick(std::size(atx_tails))] : nullptr;
        std::string manual = in.pick(3) == 0 ? manual_labels[in.pick(3)] : "";
        std::string manual_html = manual_label(manual);
        bool closing = in.pick(2);
        if (tail) {
            src += tail->src;
            out += manual.empty() && !closing ? tail->alone : tail->followed;
        }
        std::string line = std::string(static_cast<size_t>(level), '#') + " " + src;
        if (!manual.empty()) line += " " + manual, out += " " + manual_html;
        if (closing) line += " " + std::string(1 + in.pick(3), '#');
        // The element trims the blanks its content ends in.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        std::string id = label_model::label(manual.empty() ? line : manual);
        block(line + "\n", header_element(level, id, out));
    }

    // Lines of one paragraph, a pair's halves perhaps across the line end.
    void joined_lines(Bytes &in, std::string &src, std::string &out, unsigned lines)
    {
        content(in, src, out, 3, false);
        for (unsigned l = 1; l < lines; l++) {
            std::string more_src, more_out;
            content(in, more_src, more_out, 3, false);
            // A line end, or a hard line break of two spaces or a backslash.
            static const char *const ends[] = {"\n", "  \n", "\\\n"};
            std::string end = ends[in.pick(3)];
            std::string end_html = end == "\n" ? end : "<br />\n";
            // The indentation of the next line is dropped with its token,
            // but after a backslash break a single space is text.
            std::string indent(in.pick(4), ' ');
            std::string kept = end == "\\\n" && indent == " " ? indent : "";
            if (in.pick(2)) {
                const Halves &h = halves[in.pick(std::size(halves))];
                std::string joined = h.joined, open = h.open, close = h.close;
                // In code the line end writes its own bytes, marked for now.
                std::string code_end = end;
                code_end.back() = source_line_end;
                joined.replace(joined.find('\n'), 1, (h.code ? code_end : end_html) + kept);
                src += " " + open + end + indent + close + " " + more_src;
                out += " " +
                       written((open + end_html + kept + close).c_str(), joined.c_str(), h.change) +
                       " " + more_out;
            } else {
                src += end + indent + more_src;
                out += end_html + kept + more_out;
            }
        }
    }

    void setext(Bytes &in)
    {
        int level = 1 + static_cast<int>(in.pick(2));
        std::string src, out;
        joined_lines(in, src, out, 1 + in.pick(2));
        std::string manual = in.pick(3) == 0 ? manual_labels[in.pick(3)] : "";
        std::string manual_html = manual_label(manual);
        if (!manual.empty()) src += " " + manual, out += " " + manual_html;
        std::string underline(3 + in.pick(3), level == 1 ? '=' : '-');
        std::string id = label_model::label(manual.empty() ? src : manual);
        // A "-" underline may or may not count towards the label: either
        // spelling is the model's.
        if (level == 2 && manual.empty())
            alternatives.push_back({label_model::label(src + underline), id});
        block(src + "\n" + underline + "\n", header_element(level, id, out));
    }

    // Halves on both sides of a boundary that ends a parent: each is text.
    // A closing backtick may open a code span with a later one, so it only
    // stands before plain words.
    void split(Bytes &in, std::string &before_src, std::string &before_out, std::string &after_src,
               std::string &after_out, bool words_after)
    {
        const Halves *h = &halves[in.pick(std::size(halves))];
        if (!words_after && h->open[0] == '`') h = &halves[0];
        before_src += h->open;
        before_out += h->open;
        after_src = h->close + after_src;
        after_out = h->close + after_out;
    }

    void words_into(Bytes &in, std::string &src, unsigned max)
    {
        for (unsigned n = in.pick(max + 1); n > 0; n--)
            src += std::string(src.empty() ? "" : " ") + words[in.pick(3)];
    }

    // A table row's cells as source and HTML; cells with halves hold plain
    // words besides them.
    void row(Bytes &in, std::string &line, std::string &out, bool head)
    {
        const char *cell_tag = head ? "th" : "td";
        struct Cell {
            std::string src, html;
            size_t bars = 1; // the bar run after it: two or more span columns
        };
        std::vector<Cell> cells_out;
        auto push = [&](const std::string &src, const std::string &html) {
            cells_out.push_back({src, html, in.pick(6) == 0 ? 2u : 1u});
        };
        unsigned cells = 1 + in.pick(3);
        // Without a leading bar the first cell starts the line: plain content.
        bool leading_bar = in.pick(4) != 0, trailing_bar = in.pick(4) != 0;
        if (!leading_bar && !trailing_bar && cells == 1) cells = 2;
        for (unsigned c = 0; c < cells; c++) {
            unsigned how = !leading_bar && c == 0 ? 3 : in.pick(7);
            if (how == 0) { // a pair cut by its own bar
                std::string pre, post;
                words_into(in, pre, 2);
                words_into(in, post, 2);
                const char *const *cut = cut_pairs[in.pick(std::size(cut_pairs))];
                std::string a = " " + pre + (pre.empty() ? "" : " ") + cut[0];
                std::string b = cut[1] + std::string(post.empty() ? "" : " ") + post + " ";
                push(a, a);
                push(b, b);
            } else if (how == 2) {
                const FlagCell &f = flag_cells[in.pick(std::size(flag_cells))];
                push(f.src, f.html);
            } else if (how == 3) { // no blanks before the content
                std::string src, html;
                content(in, src, html, 2, false);
                std::string after = in.pick(2) ? " " : "";
                push(src + after, html + after);
            } else if (how == 1) { // halves on both sides of a cell bar
                std::string pre, post;
                words_into(in, pre, 2);
                words_into(in, post, 2);
                std::string a = " " + pre + (pre.empty() ? "" : " "), a_out = a;
                std::string b = std::string(post.empty() ? "" : " ") + post + " ", b_out = b;
                split(in, a, a_out, b, b_out, true);
                a += " ", a_out += " ", b = " " + b, b_out = " " + b_out;
                push(a, a_out);
                push(b, b_out);
            } else {
                std::string src, html;
                content(in, src, html, 3, false);
                push(" " + src + " ", " " + html + " ");
            }
        }
        // Without a trailing bar the line end takes the last cell's blank.
        if (!trailing_bar) {
            Cell &last = cells_out.back();
            last.bars = 0;
            if (last.src.back() == ' ' && last.html.back() == ' ')
                last.src.pop_back(), last.html.pop_back();
        }
        // The indentation before the first bar is dropped with its token; a
        // single space at the start of the text is text, dropped only before
        // a bar.
        line = std::string(text.empty() && !leading_bar ? 0 : in.pick(4), ' ') +
               (leading_bar ? "|" : "");
        out += "<tr>\n";
        for (const Cell &cell : cells_out) {
            line += cell.src + std::string(cell.bars, '|');
            out += std::string("\t<") + cell_tag;
            if (cell.bars >= 2) out += " colspan=\"" + std::to_string(cell.bars) + "\"";
            out += ">" + cell.html + "</" + cell_tag + ">\n";
        }
        out += "</tr>\n";
    }

    void table(Bytes &in)
    {
        std::string src, out;
        unsigned columns = 1 + in.pick(3);
        out = "<table>\n<colgroup>\n";
        for (unsigned c = 0; c < columns; c++)
            out += "<col />\n";
        out += "</colgroup>\n\n<thead>\n";
        for (unsigned r = 1 + in.pick(2); r > 0; r--) {
            std::string line;
            row(in, line, out, true);
            src += line + "\n";
        }
        out += "</thead>\n\n<tbody>\n";
        src += "|";
        for (unsigned c = 0; c < columns; c++)
            src += "---|";
        src += "\n";
        for (unsigned r = 1 + in.pick(3); r > 0; r--) {
            std::string line;
            row(in, line, out, false);
            src += line + "\n";
        }
        out += "</tbody>\n</table>";
        block(src, out);
    }

    void definition_list(Bytes &in)
    {
        std::string src, out = "<dl>\n";
        // Each term line is a term of its own.
        unsigned terms = 1 + in.pick(2);
        std::string carry_src, carry_out;
        for (unsigned t = 0; t < terms; t++) {
            std::string s, h;
            content(in, s, h, 3, false);
            s = carry_src + s, h = carry_out + h;
            carry_src.clear(), carry_out.clear();
            if (t + 1 < terms && in.pick(2)) {
                s += " ", h += " ";
                carry_src = carry_out = " ";
                split(in, s, h, carry_src, carry_out, false);
            }
            // A term keeps its indentation token, which writes one space.
            bool indented = t > 0 && in.pick(3) == 0;
            // A hard line break is the term's last token and writes nothing.
            static const char *const ends[] = {"\n", "  \n", "\\\n"};
            src += (indented ? std::string(1 + in.pick(3), ' ') : "") + s + ends[in.pick(3)];
            out += "<dt>" + std::string(indented ? " " : "") + h + "</dt>\n";
        }
        unsigned definitions = 1 + in.pick(2);
        for (unsigned d = 0; d < definitions; d++) {
            std::string s, h;
            joined_lines(in, s, h, 1 + in.pick(2));
            s = carry_src + s, h = carry_out + h;
            carry_src.clear(), carry_out.clear();
            if (d + 1 < definitions && in.pick(2)) {
                s += " ", h += " ";
                carry_src = carry_out = " ";
                split(in, s, h, carry_src, carry_out, false);
            }
            src += ": " + s + "\n";
            out += std::string(d ? "\n\n" : "") + "<dd> " + h + "</dd>";
        }
        block(src, out + "\n</dl>");
    }

    std::vector<std::pair<std::string, std::string>> alternatives;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 400) return 0;
    Bytes in{data, size};
    Doc doc;
    doc.critic = static_cast<Doc::Critic>(in.pick(4));
    static const char *const line_ends[] = {"\n", "\r\n", "\r"};
    const std::string eol = line_ends[in.pick(3)];
    doc.labels = in.pick(2);
    static const unsigned long critic_extensions[] = {0, EXT_CRITIC, EXT_CRITIC | EXT_CRITIC_ACCEPT,
                                                      EXT_CRITIC | EXT_CRITIC_REJECT};
    unsigned long extensions =
        EXT_SKIP_METADATA | critic_extensions[doc.critic] | (doc.labels ? 0 : EXT_NO_LABELS);
    for (unsigned count = 0; in.more() && count < 8; count++) {
        int kind = static_cast<int>(in.pick(4));
        // Two tables or two definition lists in a row would merge.
        if (kind >= 2 && kind == doc.last_kind) doc.block("Sep.\n", "<p>Sep.</p>");
        doc.last_kind = kind;
        doc.references_allowed = kind >= 2;
        switch (kind) {
        case 0:
            doc.atx(in);
            break;
        case 1:
            doc.setext(in);
            break;
        case 2:
            doc.table(in);
            break;
        default:
            doc.definition_list(in);
        }
    }
    std::string text, expected;
    for (char c : doc.text)
        text += c == '\n' ? eol : std::string(1, c);
    for (char c : doc.html) {
        if (c == source_line_end) {
            expected += eol;
            continue;
        }
        size_t r = static_cast<size_t>(c) - 1;
        if (r >= std::size(references)) {
            expected += c;
            continue;
        }
        std::string ref = references[r], inner = ref.substr(1, ref.size() - 2);
        expected += doc.labelled[r]
                        ? "<a href=\"#" + label_model::label(ref) + "\">" + inner + "</a>"
                        : ref;
    }
    std::string html = fuzz_support::render_html(text, extensions);
    for (const auto &[from, to] : doc.alternatives) {
        std::string old_value = "id=\"" + from + "\"", new_value = "id=\"" + to + "\"";
        for (size_t at = html.find(old_value); at != std::string::npos;
             at = html.find(old_value, at + new_value.size()))
            html.replace(at, old_value.size(), new_value);
    }
    if (html != expected) {
        fprintf(stderr, "text:\n%s\nexpected:\n%s\nactual:\n%s\n", text.c_str(), expected.c_str(),
                html.c_str());
        __builtin_trap();
    }
    return 0;
}
