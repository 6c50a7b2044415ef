// Builds random lists (bullets of each kind, enumerators with any start
// number, one to three spaces or a tab after the marker, items indented by
// one to three spaces, nesting by tabs or four spaces, continuation lines
// indented or lazy, hard line breaks, blank lines between and inside items,
// items that open with a paragraph, a quote or fenced code, and paragraphs,
// nested lists, indented and fenced code and quotes after them), with
// paragraphs between lists, and checks the whole HTML page against a plain
// model: the block tree the generator meant, written with the writer's
// spacing and its tight and loose rules. A blank line anywhere inside an
// item makes it loose; a list is loose when an item before its last is loose
// and opens with a paragraph, and a tight list's paragraphs (also those in
// its quotes) carry no tags. A list element never has a start attribute.
// Paragraph lines hold inline content (emphasis and strong by stars and
// underscores, code spans, escapes, CriticMarkup additions and deletions,
// also accepted or rejected, superscripts and subscripts, inline links;
// blanks of tabs and space runs between words) whose pairs may span the
// paragraph's indented and lazy lines and its quote markers: a paragraph's
// inline content is its lines without the container markers and
// indentation, joined by their line ends, and pairs and code spans write it
// as the same paragraph at the top level would.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "markup/extensions.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/inline_model.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

const char *const words[] = {"alpha", "beta gamma", "delta", "x1", "epsilon zeta", "eta"};

// Inline words, each fixed in what it may do: a mark after a space only
// opens and one before a space only closes, a caret or tilde pair stays in
// its word, and a caret alone in its word marks the rest of it. Words stand
// between blanks.
const char *const inline_words[] = {"a",    "bc",   "*a",  "a*",  "**a",  "a**",  "_a",   "a_",
                                    "`a",   "a`",   "\\*", "\\`", "{++a", "a++}", "{--a", "a--}",
                                    "a^b^", "a~b~", "a^b", "``a", "a``",  "[a",   "a](u)"};

enum kind { PARA, LIST, ITEM, CODE, QUOTE };

bool blank(const std::string &line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

struct node {
    explicit node(kind of) : k(of) {}
    kind k;
    bool bulleted = false, loose = false;
    bool fenced = false;
    std::string info;               // a fenced block's info word
    std::vector<std::string> lines; // a paragraph's texts, a code block's lines
    std::vector<std::string> ends;  // what ends a paragraph's line before its line feed
    std::vector<node> kids;
};

struct generator {
    Bytes &in;
    bool fences; // compatibility mode has no fenced code
    std::vector<std::string> lines;
    // Quotes around these lines.
    unsigned quoted = 0;

    std::string word() { return words[in.pick(std::size(words))]; }

    // Inline words for a paragraph's next line, as the line should read:
    // two spaces or a backslash before its line end make a hard line break
    // (a backslash only after a letter, which keeps a mark before it closing).
    std::string text_line(node &para)
    {
        static const char *const ends[] = {"", "", "", "", "  ", "\\"};
        std::string w = inline_words[in.pick(std::size(inline_words))];
        static const char *const blanks[] = {" ", " ", " ", "  ", "\t", "    "};
        for (unsigned n = in.pick(3); n > 0; --n)
            w += std::string(blanks[in.pick(std::size(blanks))]) +
                 inline_words[in.pick(std::size(inline_words))];
        std::string end = ends[in.pick(std::size(ends))];
        if (end == "\\" && !std::isalpha(static_cast<unsigned char>(w.back()))) end = "  ";
        para.lines.push_back(w);
        para.ends.push_back(end);
        return w + end;
    }

    // Nesting by tabs or by four spaces, one choice per line; one to three
    // spaces before a tab reach the tab's stop.
    void emit(size_t level, const std::string &text)
    {
        static const char *const steps[] = {"\t", "    ", "    ", "    ", " \t", "  \t", "   \t"};
        const std::string step = steps[in.pick(std::size(steps))];
        std::string s;
        for (size_t k = 0; k < level; ++k)
            s += step;
        lines.push_back(s + text);
    }

    // Blank lines, empty or of spaces and tabs only.
    void blanks()
    {
        static const char *const blank[] = {"", "", "", " ", "  ", "\t", "    "};
        for (unsigned n = 1 + in.pick(2); n > 0; --n)
            lines.emplace_back(blank[in.pick(std::size(blank))]);
    }

    // A lazy line of the paragraph: one to three spaces before it are
    // indentation that the paragraph drops, but for one space after a
    // backslash break, which only a break of spaces takes with it.
    void lazy(const node &para, const std::string &text)
    {
        static const char *const spaces[] = {"", "", " ", "  ", "   "};
        std::string lead = spaces[in.pick(std::size(spaces))];
        const size_t n = para.ends.size();
        if (lead == " " && n > 1 && para.ends[n - 2] == "\\") lead = "";
        emit(0, lead + text);
    }

    // Further lines of a paragraph at a level: indented there, or lazy.
    void continue_para(node &para, size_t level)
    {
        for (unsigned n = in.pick(3); n > 0; --n) {
            const std::string w = text_line(para);
            if (in.pick(2) == 0)
                lazy(para, w);
            else
                emit(level, w);
        }
    }

    // Lists of alternating kinds, one right after the other. A list of the
    // kind of a list just before it, blank lines between, would continue it.
    void list_group(size_t level, std::vector<node> &out)
    {
        bool bulleted =
            !out.empty() && out.back().k == LIST ? !out.back().bulleted : in.pick(2) == 0;
        for (unsigned n = 1 + (in.pick(4) == 0); n > 0; --n) {
            out.push_back(list(level, bulleted));
            bulleted = !bulleted;
        }
    }

    node list(size_t level, bool bulleted)
    {
        node l{LIST};
        l.bulleted = bulleted;
        const unsigned count = 1 + in.pick(level == 0 ? 4 : 3);
        for (unsigned i = 0; i < count; ++i) {
            const size_t first = lines.size();
            l.kids.push_back(item(level, bulleted, i + 1 == count));
            bool blanks_inside = false;
            for (size_t k = first; k < lines.size(); ++k)
                blanks_inside = blanks_inside || blank(lines[k]);
            // Only an item that opens with a paragraph makes its list loose.
            if (blanks_inside && i + 1 < count && l.kids.back().kids[0].k == PARA) l.loose = true;
        }
        return l;
    }

    // A quote whose first line starts with the given text; a later line may
    // leave out its marker. An item that opens with one needs a second line.
    // The paragraph may sit in a second quote, whose later lines may leave
    // out its marker or both.
    node quote(size_t first_level, const std::string &start, size_t level, bool two)
    {
        node q{QUOTE};
        node p{PARA};
        const std::string markers = in.pick(3) == 0 ? "> > " : "> ";
        for (unsigned m = 0, count = 1 + (two || in.pick(2) == 0); m < count; ++m) {
            const std::string v = text_line(p);
            const unsigned form = in.pick(3);
            if (m == 0 || form == 0)
                emit(m == 0 ? first_level : level, (m == 0 ? start : "") + markers + v);
            else if (form == 1)
                emit(level, "> " + v);
            else
                lazy(p, v);
        }
        if (markers.size() > 2) {
            node inner{QUOTE};
            inner.kids.push_back(p);
            q.kids.push_back(inner);
        } else {
            q.kids.push_back(p);
        }
        return q;
    }

    // A quote that holds lists: their lines, each after a quote marker and
    // its own space (none before a tab, which reaches its stop either way).
    node quote_of_lists(size_t level)
    {
        generator inner{in, fences, {}, quoted + 1};
        node q{QUOTE};
        inner.list_group(0, q.kids);
        for (const std::string &l : inner.lines)
            emit(level, (l.empty() || l[0] == '\t' ? ">" : "> ") + l);
        return q;
    }

    // Fenced code, closed by a fence as long as the opening one.
    node fence(size_t first_level, const std::string &start, size_t level)
    {
        static const char *const infos[] = {"", "", "py", "c++"};
        node c{CODE};
        c.fenced = true;
        c.info = infos[in.pick(std::size(infos))];
        const std::string ticks = in.pick(2) == 0 ? "```" : "````";
        emit(first_level, start + ticks + c.info);
        for (unsigned m = in.pick(3); m > 0; --m) {
            const std::string v = "code " + word();
            emit(level, v);
            c.lines.push_back(v);
        }
        emit(level, ticks);
        return c;
    }

    node item(size_t level, bool bulleted, bool last)
    {
        static const char *const enumerators[] = {"1.", "2.", "7.", "10.", "0.", "123."};
        static const char *const after[] = {" ", " ", "  ", "   ", "\t"};
        static const char *const leads[] = {"", "", "", "", " ", "  ", "   "};
        std::string marker = bulleted ? std::string(1, "*-+"[in.pick(3)])
                                      : enumerators[in.pick(std::size(enumerators))];
        node it{ITEM};
        const std::string lead = leads[in.pick(std::size(leads))];
        const std::string start = lead + marker + after[in.pick(std::size(after))];
        const unsigned opening = in.pick(6);
        if (opening == 0) {
            it.kids.push_back(quote(level, start, level + 1, true));
        } else if (opening == 1 && fences) {
            it.kids.push_back(fence(level, start, level + 1));
        } else {
            node para{PARA};
            emit(level, start + text_line(para));
            continue_para(para, level + 1);
            it.kids.push_back(para);
        }
        if (level < 2 && in.pick(4) == 0) list_group(level + 1, it.kids);
        for (unsigned n = in.pick(3); n > 0; --n) {
            blanks();
            // Indented lines after indented code or a list would join them.
            const node &before = it.kids.back();
            const bool code_joins = before.k == LIST || (before.k == CODE && !before.fenced);
            const unsigned choice = in.pick(code_joins ? 4 : 5);
            if (choice == 0 || (choice == 1 && level >= 2)) {
                node p{PARA};
                emit(level + 1, text_line(p));
                continue_para(p, level + 1);
                it.kids.push_back(p);
            } else if (choice == 1) {
                list_group(level + 1, it.kids);
            } else if (choice == 2 && quoted < 2 && in.pick(2) == 0) {
                it.kids.push_back(quote_of_lists(level + 1));
            } else if (choice == 2) {
                it.kids.push_back(quote(level + 1, "", level + 1, false));
            } else if (choice == 3 && fences) {
                it.kids.push_back(fence(level + 1, "", level + 1));
            } else if (choice == 4) {
                node c{CODE};
                for (unsigned m = 1 + in.pick(2); m > 0; --m) {
                    const std::string v = "code " + word();
                    emit(level + 2, v);
                    c.lines.push_back(v);
                }
                it.kids.push_back(c);
            }
        }
        if (!last && in.pick(3) == 0) blanks();
        return it;
    }
};

// A paragraph's inline content written as the engine writes it.
struct Inline : fuzz_support::InlineModel {
    bool compatibility = false, critic = false, accept = false, reject = false;

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
    }

    std::vector<int> lex()
    {
        std::vector<int> chain;
        lex_line(
            chain,
            [&](size_t i, size_t &len) {
                const char c = src[i];
                len = 1;
                if (c == '*') return int{TOKEN_MARK_STAR};
                if (c == '_') return int{TOKEN_MARK_UNDERSCORE};
                if (c == '`') {
                    while (at(i + len) == '`')
                        len++;
                    return int{TOKEN_MARK_BACKTICKS};
                }
                if (c == '[') return int{TOKEN_MARK_BRACKET_LEFT};
                if (c == ']') return int{TOKEN_MARK_BRACKET_RIGHT};
                if (c == '(') return int{TOKEN_MARK_PAREN_LEFT};
                if (c == ')') return int{TOKEN_MARK_PAREN_RIGHT};
                if (c == '\t') return int{TOKEN_MARK_TAB};
                if (c == ' ' && at(i + 1) == ' ') {
                    // Four spaces make one token, two or three another.
                    while (len < 4 && at(i + len) == ' ')
                        len++;
                    if (!space(at(i + len)))
                        return int{len == 4 ? TOKEN_MARK_SPACES_4 : TOKEN_MARK_SPACES_SHORT};
                    len = 1;
                }
                if (c == '^') return compatibility ? 0 : int{TOKEN_MARK_CARET};
                if (c == '~') return compatibility ? 0 : int{TOKEN_MARK_TILDE};
                if (c == '\n') return int{TOKEN_MARK_LINE_END};
                if (src.compare(i, 2, "\r\n") == 0) {
                    len = 2;
                    return int{TOKEN_MARK_LINE_END};
                }
                len = 3;
                if (src.compare(i, 3, "{++") == 0) return int{TOKEN_CRITIC_ADD_OPEN};
                if (src.compare(i, 3, "++}") == 0) return int{TOKEN_CRITIC_ADD_CLOSE};
                if (src.compare(i, 3, "{--") == 0) return int{TOKEN_CRITIC_DEL_OPEN};
                if (src.compare(i, 3, "--}") == 0) return int{TOKEN_CRITIC_DEL_CLOSE};
                if (src.compare(i, 3, "  \n") == 0) return int{TOKEN_MARK_LINE_BREAK};
                if (src.compare(i, 4, "  \r\n") == 0 || src.compare(i, 3, "\\\r\n") == 0) {
                    len = src[i] == ' ' ? 4 : 3;
                    return int{TOKEN_MARK_LINE_BREAK};
                }
                len = 2;
                if (c == '\\')
                    return at(i + 1) == '\n' ? int{TOKEN_MARK_LINE_BREAK} : int{TOKEN_MARK_ESCAPE};
                return 0;
            },
            [&](int type, size_t i, size_t len) {
                chain.push_back(add(type, i, len));
                return i + len;
            });
        return chain;
    }

    static bool sup_sub(int type) { return type == TOKEN_MARK_CARET || type == TOKEN_MARK_TILDE; }

    // Marks by the bytes around their run; a caret or tilde pairs within its
    // word, or, alone there, takes the rest of the word as its one child.
    void open_close(std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            Node &n = nodes[chain[k]];
            if (n.type == TOKEN_MARK_STAR || n.type == TOKEN_MARK_UNDERSCORE) {
                size_t first = n.start, last = n.start + 1;
                while (first > 0 && (src[first - 1] == '*' || src[first - 1] == '_'))
                    first--;
                while (at(last) == '*' || at(last) == '_')
                    last++;
                n.may_close = !(first == 0 || space(src[first - 1]));
                n.may_open = !space(at(last));
            } else if (sup_sub(n.type)) {
                const char c = src[n.start];
                size_t first = n.start, last = n.start + 1;
                while (first > 0 && !space(src[first - 1]))
                    first--;
                while (!space(at(last)))
                    last++;
                n.may_close = src.find(c, first) < n.start;
                n.may_open = src.find(c, n.start + 1) < last;
                if (n.may_open || n.may_close) continue;
                // The words here hold letters after the mark: the text token
                // there gives them up.
                const size_t start = n.start + 1;
                size_t end = start;
                while (std::isalnum(static_cast<unsigned char>(at(end))))
                    end++;
                n.len = end - n.start;
                const int id = chain[k], child = add(TOKEN_TEXT, start, end - start);
                nodes[id].children.push_back(child);
                Node &text = nodes[chain[k + 1]];
                text.len -= end - text.start;
                text.start = end;
                if (text.len == 0) chain.erase(chain.begin() + static_cast<long>(k) + 1);
            }
        }
    }

    void pair(std::vector<int> &chain)
    {
        auto changes = [](int opens) {
            return [opens](int t) {
                return t == (opens ? TOKEN_CRITIC_ADD_OPEN : TOKEN_CRITIC_ADD_CLOSE) ||
                       t == (opens ? TOKEN_CRITIC_DEL_OPEN : TOKEN_CRITIC_DEL_CLOSE);
            };
        };
        if (critic)
            match(chain, changes(true), changes(false), [](int o, int c) {
                if (o == TOKEN_CRITIC_ADD_OPEN && c == TOKEN_CRITIC_ADD_CLOSE)
                    return PairRule{TOKEN_SPAN_CRITIC_ADD};
                if (o == TOKEN_CRITIC_DEL_OPEN && c == TOKEN_CRITIC_DEL_CLOSE)
                    return PairRule{TOKEN_SPAN_CRITIC_DEL};
                return PairRule{};
            });
        auto brackets = [](int opens) {
            return [opens](int t) {
                return t == TOKEN_MARK_BACKTICKS ||
                       t == (opens ? TOKEN_MARK_BRACKET_LEFT : TOKEN_MARK_BRACKET_RIGHT) ||
                       t == (opens ? TOKEN_MARK_PAREN_LEFT : TOKEN_MARK_PAREN_RIGHT);
            };
        };
        match(chain, brackets(true), brackets(false), [](int o, int c) {
            if (o == TOKEN_MARK_BACKTICKS && c == TOKEN_MARK_BACKTICKS)
                return PairRule{TOKEN_SPAN_CODE, false, true, true};
            if (o == TOKEN_MARK_BRACKET_LEFT && c == TOKEN_MARK_BRACKET_RIGHT)
                return PairRule{TOKEN_SPAN_BRACKET};
            if (o == TOKEN_MARK_PAREN_LEFT && c == TOKEN_MARK_PAREN_RIGHT)
                return PairRule{TOKEN_SPAN_PAREN};
            return PairRule{};
        });
        auto marks = [](int t) {
            return t == TOKEN_MARK_STAR || t == TOKEN_MARK_UNDERSCORE || sup_sub(t);
        };
        match(chain, marks, marks, [](int o, int c) {
            if (o != c) return PairRule{};
            if (o == TOKEN_MARK_CARET) return PairRule{TOKEN_SPAN_SUPERSCRIPT, false};
            if (o == TOKEN_MARK_TILDE) return PairRule{TOKEN_SPAN_SUBSCRIPT, false};
            return PairRule{o, false, false, false};
        });
        emphasis(chain);
    }

    std::string source(const Node &n) const { return src.substr(n.start, n.len); }

    // Code context: everything as its source, escapes with their backslash.
    void code(std::string &out, const std::vector<int> &chain) const
    {
        for (int id : chain) {
            const Node &n = nodes[id];
            if (n.type == fuzz_support::CONSUMED)
                continue;
            else if (sup_sub(n.type) && !n.children.empty())
                out += src[n.start] + fuzz_support::escaped(source(nodes[n.children[0]]));
            else if (!n.children.empty())
                code(out, n.children);
            else if (n.type == TOKEN_MARK_ESCAPE)
                out += "\\" + fuzz_support::escaped(source(n).substr(1));
            else if (n.type == TOKEN_MARK_LINE_BREAK || n.type == TOKEN_MARK_SPACES_SHORT ||
                     n.type == TOKEN_MARK_SPACES_4 || n.type == TOKEN_MARK_TAB)
                out += source(n);
            else
                out += fuzz_support::escaped(source(n));
        }
    }

    // A code span's edge tokens lose their blanks; line ends there vanish.
    void code_span(std::string &out, const Node &span)
    {
        std::vector<int> inner(span.children.begin() + 1, span.children.end() - 1);
        for (int k = 0; k < 2 && !inner.empty(); k++) {
            Node &edge = nodes[k == 0 ? inner.front() : inner.back()];
            if (edge.type == TOKEN_MARK_LINE_END || edge.type == TOKEN_MARK_TAB ||
                edge.type == TOKEN_MARK_SPACES_SHORT || edge.type == TOKEN_MARK_SPACES_4)
                edge.type = fuzz_support::CONSUMED;
            if (edge.type != TOKEN_TEXT) continue;
            while (k == 0 && edge.len > 0 && (src[edge.start] == ' ' || src[edge.start] == '\t'))
                edge.start++, edge.len--;
            while (
                k == 1 && edge.len > 0 &&
                (src[edge.start + edge.len - 1] == ' ' || src[edge.start + edge.len - 1] == '\t'))
                edge.len--;
        }
        out += "<code>";
        code(out, inner);
        out += "</code>";
    }

    bool in_link = false;

    void write(std::string &out, const std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            const int id = chain[k];
            const Node n = nodes[id];
            switch (n.type) {
            case TOKEN_SPAN_BRACKET:
                // Followed by a destination, it is a link: its brackets and
                // the destination write nothing of their own.
                // A link holds no other link: inside one, a link is its text.
                if (k + 1 < chain.size() && nodes[chain[k + 1]].type == TOKEN_SPAN_PAREN) {
                    const bool outer = !in_link;
                    if (outer) out += "<a href=\"u\">";
                    in_link = true;
                    write(out, {n.children.begin() + 1, n.children.end() - 1});
                    in_link = !outer;
                    if (outer) out += "</a>";
                    k++;
                } else {
                    write(out, n.children);
                }
                break;
            case TOKEN_SPAN_PAREN:
                write(out, n.children);
                break;
            case TOKEN_MARK_SPACES_SHORT:
            case TOKEN_MARK_SPACES_4:
                out += " ";
                break;
            case TOKEN_MARK_EMPH_OPEN:
            case TOKEN_MARK_EMPH_CLOSE:
            case TOKEN_MARK_STRONG_OPEN:
            case TOKEN_MARK_STRONG_CLOSE:
                out += fuzz_support::emphasis_tag(n.type);
                break;
            case TOKEN_MARK_CARET:
            case TOKEN_MARK_TILDE: {
                const bool sup = n.type == TOKEN_MARK_CARET;
                if (!n.children.empty()) {
                    out += sup ? "<sup>" : "<sub>";
                    write(out, n.children);
                    out += sup ? "</sup>" : "</sub>";
                } else if (n.partner < 0) {
                    out += sup ? "^" : "~";
                } else {
                    const bool opens = n.start < nodes[n.partner].start;
                    out += sup ? (opens ? "<sup>" : "</sup>") : (opens ? "<sub>" : "</sub>");
                }
                break;
            }
            case TOKEN_MARK_ESCAPE:
                write_escape(out, n, compatibility);
                break;
            case TOKEN_MARK_LINE_END:
                if (id != chain.back()) out += "\n";
                break;
            case TOKEN_MARK_LINE_BREAK:
                if (id != chain.back()) out += "<br />\n";
                break;
            case TOKEN_SPAN_CODE:
                code_span(out, n);
                break;
            case TOKEN_SPAN_CRITIC_ADD:
            case TOKEN_SPAN_CRITIC_DEL: {
                // Accepted or rejected, a change is its plain content or
                // nothing.
                const bool add = n.type == TOKEN_SPAN_CRITIC_ADD;
                const bool decided = accept || reject;
                if (decided && add != accept) break;
                if (!decided) out += add ? "<ins>" : "<del>";
                write(out, {n.children.begin() + 1, n.children.end() - 1});
                if (!decided) out += add ? "</ins>" : "</del>";
                break;
            }
            case TOKEN_SPAN_EMPH:
            case TOKEN_SPAN_STRONG:
            case TOKEN_SPAN_SUPERSCRIPT:
            case TOKEN_SPAN_SUBSCRIPT:
                write(out, n.children);
                break;
            default: // text, unpaired marks and markers
                out += fuzz_support::escaped(source(n));
            }
        }
    }
};

// The HTML of a paragraph's lines, each with what ends it; the last line's
// end is the paragraph's last token and writes nothing.
std::string inline_html(const std::vector<std::string> &lines, const std::vector<std::string> &ends,
                        const std::string &eol, unsigned long extensions)
{
    Inline m;
    m.compatibility = extensions & EXT_COMPATIBILITY;
    m.critic = extensions & EXT_CRITIC;
    m.accept = extensions & EXT_CRITIC_ACCEPT;
    m.reject = extensions & EXT_CRITIC_REJECT;
    for (size_t k = 0; k < lines.size(); ++k)
        m.src += lines[k] + (k + 1 < lines.size() ? ends[k] + eol : "");
    std::vector<int> chain = m.lex();
    m.open_close(chain);
    m.pair(chain);
    std::string out;
    m.write(out, chain);
    return out;
}

// The writer's spacing and tight state, as the block rules set them.
struct writer {
    std::string out;
    int newline_run = 2;
    bool tight = false;
    bool last_line_open; // the text's last line has no line end
    unsigned long extensions;
    std::string eol; // the text's line end, which code writes as it stands

    void pad(int n)
    {
        while (newline_run < n) {
            out += '\n';
            ++newline_run;
        }
    }

    void block(const node &b, bool last_in_text)
    {
        switch (b.k) {
        case PARA:
            pad(2);
            if (!tight) out += "<p>";
            out += inline_html(b.lines, b.ends, eol, extensions);
            if (!tight) out += "</p>";
            newline_run = 0;
            break;
        case LIST: {
            const bool saved = tight;
            tight = !b.loose;
            pad(2);
            out += b.bulleted ? "<ul>" : "<ol>";
            newline_run = 0;
            blocks(b.kids, last_in_text);
            pad(1);
            out += b.bulleted ? "</ul>" : "</ol>";
            newline_run = 0;
            tight = saved;
            break;
        }
        case ITEM:
            pad(1);
            out += "<li>";
            newline_run = 2;
            blocks(b.kids, last_in_text);
            out += "</li>";
            newline_run = 0;
            break;
        case QUOTE:
            pad(2);
            out += "<blockquote>\n";
            newline_run = 2;
            blocks(b.kids, last_in_text);
            pad(1);
            out += "</blockquote>";
            newline_run = 0;
            break;
        case CODE:
            pad(2);
            out += b.info.empty() ? "<pre><code>" : "<pre><code class=\"" + b.info + "\">";
            for (size_t k = 0; k < b.lines.size(); ++k)
                out +=
                    b.lines[k] +
                    (!b.fenced && last_in_text && k + 1 == b.lines.size() && last_line_open ? ""
                                                                                            : eol);
            out += "</code></pre>";
            newline_run = 0;
            break;
        }
    }

    void blocks(const std::vector<node> &bs, bool last_in_text)
    {
        for (size_t k = 0; k < bs.size(); ++k)
            block(bs[k], last_in_text && k + 1 == bs.size());
    }
};

[[noreturn]] void breach(const std::string &text, const std::string &want, const std::string &got)
{
    std::fprintf(stderr, "text:\n---\n%s\n---\nmodel:\n%s\n---\npage:\n%s\n---\n", text.c_str(),
                 want.c_str(), got.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned long extension_choices[] = {0,
                                               EXT_SKIP_METADATA,
                                               EXT_COMPATIBILITY,
                                               EXT_SKIP_METADATA | EXT_NOTES | EXT_CRITIC,
                                               EXT_CRITIC | EXT_CRITIC_ACCEPT,
                                               EXT_CRITIC | EXT_CRITIC_REJECT};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    bool final_line_end = in.pick(2) == 1;
    const std::string eol = in.pick(4) == 0 ? "\r\n" : "\n";
    generator g{in, !(extensions & EXT_COMPATIBILITY), {}};
    std::vector<node> doc;
    for (unsigned n = 1 + in.pick(3); n > 0; --n) {
        if (in.pick(4) == 0) {
            if (!doc.empty()) g.blanks();
            doc.push_back(g.quote_of_lists(0));
            g.blanks();
        } else if (!doc.empty() || in.pick(3) == 0) {
            // A paragraph between lists; the list after it may follow at once.
            if (!doc.empty()) g.blanks();
            node p{PARA};
            g.emit(0, g.text_line(p));
            doc.push_back(p);
            if (in.pick(2) == 0) g.blanks();
        }
        g.list_group(0, doc);
    }
    // Spaces or a backslash at the very end of the text make no line break.
    const std::string &last = g.lines.back();
    if (!last.empty() && (last.back() == ' ' || last.back() == '\\')) final_line_end = true;
    std::string text;
    for (size_t k = 0; k < g.lines.size(); ++k)
        text += g.lines[k] + (k + 1 < g.lines.size() || final_line_end ? eol : "");
    // Blank lines at the end, also those of quotes, leave the last line
    // without bytes of its own.
    bool open = !final_line_end;
    for (size_t k = g.lines.size();
         k-- > 0 && g.lines[k].find_first_not_of(" \t>") == std::string::npos;)
        open = false;
    writer w{{}, 2, false, open, extensions, eol};
    w.blocks(doc, true);
    std::string want = w.out;
    while (!want.empty() && want.back() == '\n')
        want.pop_back();
    const std::string got = fuzz_support::render_html(text, extensions);
    if (got != want) breach(text, want, got);
    return 0;
}
