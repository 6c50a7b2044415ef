// Emphasis and strong against a plain model. The first byte picks the
// extension bits (plain Markdown, notes, CriticMarkup: none of them changes
// how stars and underscores pair); each further byte picks one piece (runs
// of one to four "*" or "_", escaped ones, letters, a digit, spaces, a tab,
// punctuation, quotes, apostrophes, braces, CriticMarkup additions (paired
// only with that extension), a letter outside ASCII (which
// has no character class), line ends before a letter, a star or an
// underscore, and blank lines); the pieces form paragraphs.
// The model lexes the text, takes the open/close decisions of the star and
// underscore runs from the bytes around them (the weighing of star runs
// inside words, underscores inside words) and of the quotes, pairs double
// additions, then double braces and then the marks with the quotes and braces on one stack per
// level (nearest opener of the same kind; touching marks never pair; quotes
// and braces wrap), turns the pairs into emphasis and strong spans and writes
// the exact paragraphs: which marks become <em> and <strong> tags and which
// stay text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/extensions.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/inline_model.hpp"

namespace
{

const char *const pieces[] = {
    "*",     "**",   "***",  "****", "_",     "__",    "___",      "____",  "a",
    "b",     "ab",   "7",    " ",    "  ",    "     ", "\t",       ",",     ".",
    "!",     "?",    "\\*",  "\\_",  "\"",    "\nq",   "\n q",     "  \nq", " \nq",
    "\r\nq", "\n*q", "\n_q", "a*",   "*a",    "_a",    "a_",       "'",     "s",
    "{",     "}",    "{{",   "}}",   "\n\nq", "\rq",   "\xc3\xa9", "{++",   "++}",
};

// Long pieces: hundreds of waiting openers or closers in one paragraph, so
// that more than a thousand candidates wait on the stack, or spans nest past
// the writer's depth limit.
const std::string long_pieces[] = {fuzz_support::repeated(" *a"), fuzz_support::repeated(" _a"),
                                   fuzz_support::repeated("a* "), fuzz_support::repeated("a_ "),
                                   fuzz_support::repeated("\"a"), fuzz_support::repeated("{a")};

struct Model : fuzz_support::InlineModel {
    bool compatibility = false, critic = false;
    std::vector<std::vector<int>> paragraphs{{}};

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }
    static bool boundary(char c) { return space(c) || std::ispunct(static_cast<unsigned char>(c)); }
    static bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
    static bool mark(char c) { return c == '*' || c == '_'; }

    size_t line_end_len(size_t i) const
    {
        if (at(i) == '\r') return at(i + 1) == '\n' ? 2 : 1;
        return at(i) == '\n' ? 1 : 0;
    }
    // After a line end: one space and then a visible byte, which the line
    // end takes and the paragraph drops as the next line's indentation.
    bool one_space_then_visible(size_t i) const
    {
        char c = at(i + 1);
        return at(i) == ' ' && c && !space(c);
    }

    std::vector<int> &line() { return paragraphs.back(); }

    void lex()
    {
        size_t i = 0, text = 0;
        auto flush = [&](size_t end) {
            if (text < end) line().push_back(add(TOKEN_TEXT, text, end - text));
        };
        while (i < src.size()) {
            char c = src[i];
            size_t le = line_end_len(i);
            if (c == '*' || c == '_' || c == '"' || c == '\t') {
                flush(i);
                line().push_back(add(c == '*'   ? TOKEN_MARK_STAR
                                     : c == '_' ? TOKEN_MARK_UNDERSCORE
                                     : c == '"' ? TOKEN_MARK_QUOTE_DOUBLE
                                                : TOKEN_MARK_TAB,
                                     i, 1));
                text = ++i;
            } else if (src.compare(i, 3, "{++") == 0 || src.compare(i, 3, "++}") == 0) {
                flush(i);
                line().push_back(
                    add(c == '{' ? TOKEN_CRITIC_ADD_OPEN : TOKEN_CRITIC_ADD_CLOSE, i, 3));
                text = i += 3;
            } else if (c == '\'' || c == '{' || c == '}') {
                bool two = at(i + 1) == c;
                int type =
                    c == '\''  ? (two ? TOKEN_MARK_QUOTE_APOSTROPHES : TOKEN_MARK_QUOTE_SINGLE)
                    : c == '{' ? (two ? TOKEN_MARK_BRACE_DOUBLE_LEFT : TOKEN_MARK_BRACE_LEFT)
                               : (two ? TOKEN_MARK_BRACE_DOUBLE_RIGHT : TOKEN_MARK_BRACE_RIGHT);
                flush(i);
                line().push_back(add(type, i, two ? 2 : 1));
                text = i += two ? 2 : 1;
            } else if (c == '+') {
                flush(i);
                line().push_back(add(TOKEN_MARK_PLUS, i, 1));
                text = ++i;
            } else if (c == '\\' && mark(at(i + 1))) {
                flush(i);
                line().push_back(add(TOKEN_MARK_ESCAPE, i, 2));
                text = i += 2;
            } else if (le || c == ' ') {
                size_t n = 0;
                while (at(i + n) == ' ')
                    n++;
                size_t end_len = line_end_len(i + n);
                if (!end_len) {
                    // A single space is text unless a tab follows; longer
                    // runs are cut into four-space tokens and a remainder.
                    size_t len = n >= 4 ? 4 : n;
                    if (n == 1 && at(i + 1) != '\t') {
                        i++;
                        continue;
                    }
                    flush(i);
                    line().push_back(
                        add(n >= 4 ? TOKEN_MARK_SPACES_4 : TOKEN_MARK_SPACES_SHORT, i, len));
                    text = i += len;
                    continue;
                }
                flush(i);
                int type = n >= 2 ? TOKEN_MARK_LINE_BREAK : TOKEN_MARK_LINE_END;
                line().push_back(add(type, i, n + end_len));
                i += n + end_len;
                if ((n == 0 || n >= 2) && one_space_then_visible(i)) i++;
                if (at(i) == '\n') {
                    // A blank line ends the paragraph.
                    paragraphs.emplace_back();
                    i++;
                }
                text = i;
            } else {
                i++;
            }
        }
        flush(src.size());
    }

    void open_close(const std::vector<int> &chain)
    {
        for (int id : chain) {
            Node &n = nodes[id];
            char byte_before = n.start ? src[n.start - 1] : '\0';
            if (n.type == TOKEN_MARK_QUOTE_SINGLE) {
                char after = at(n.start + 1), next = at(n.start + 2);
                bool word = !boundary(byte_before) && !boundary(after);
                bool possessive = !space(byte_before) && boundary(byte_before) &&
                                  (after == 's' || after == 'S') && boundary(next);
                if (word || possessive) n.type = TOKEN_MARK_APOSTROPHE;
            }
            if (n.type == TOKEN_MARK_QUOTE_DOUBLE || n.type == TOKEN_MARK_QUOTE_SINGLE) {
                if (space(byte_before)) n.may_close = false;
                if (space(at(n.start + 1))) n.may_open = false;
                continue;
            }
            if (n.type != TOKEN_MARK_STAR && n.type != TOKEN_MARK_UNDERSCORE) continue;
            size_t first = n.start, last = n.start + 1;
            while (first > 0 && mark(src[first - 1]))
                first--;
            while (mark(at(last)))
                last++;
            char before = first ? src[first - 1] : '\0', after = at(last);
            if (n.type == TOKEN_MARK_UNDERSCORE) {
                if (space(before)) n.may_close = false;
                if (alnum(before)) n.may_open = false;
                if (space(after)) n.may_open = false;
                if (alnum(after)) n.may_close = false;
                continue;
            }
            if (space(before)) n.may_close = false;
            if (space(after)) {
                n.may_open = false;
                continue;
            }
            if (!n.may_close) continue;
            size_t r_first = n.start, r_last = n.start + 1;
            while (r_first > 0 && src[r_first - 1] == '*')
                r_first--;
            while (at(r_last) == '*')
                r_last++;
            size_t R = r_last - r_first;
            size_t p = first, L = 0, T = 0;
            while (p > 0 && !boundary(src[p - 1]))
                p--;
            while (p > 0 && src[p - 1] == '*')
                p--, L++;
            p = last;
            while (!boundary(at(p)))
                p++;
            while (at(p) == '*')
                p++, T++;
            if (L + T == 0) continue;
            fuzz_support::weigh_star_run(L, R, T, n.may_open, n.may_close);
        }
    }

    // The double braces of the bracket table, then the emphasis table: marks
    // link, quotes and braces wrap.
    enum Table { CRITIC, BRACKETS, EMPHASIS };

    int pair_type(Table table, int opener, int closer) const
    {
        if (table == CRITIC)
            return critic && opener == TOKEN_CRITIC_ADD_OPEN && closer == TOKEN_CRITIC_ADD_CLOSE
                       ? TOKEN_SPAN_CRITIC_ADD
                       : 0;
        if (table == BRACKETS)
            return opener == TOKEN_MARK_BRACE_DOUBLE_LEFT && closer == TOKEN_MARK_BRACE_DOUBLE_RIGHT
                       ? TOKEN_SPAN_TRANSCLUDE
                       : 0;
        if (opener != closer &&
            !(opener == TOKEN_MARK_BRACE_LEFT && closer == TOKEN_MARK_BRACE_RIGHT))
            return 0;
        switch (opener) {
        case TOKEN_MARK_QUOTE_DOUBLE:
            return TOKEN_SPAN_QUOTE_DOUBLE;
        case TOKEN_MARK_QUOTE_SINGLE:
            return TOKEN_SPAN_QUOTE_SINGLE;
        case TOKEN_MARK_BRACE_LEFT:
            return compatibility ? 0 : TOKEN_SPAN_BRACE;
        case TOKEN_MARK_STAR:
        case TOKEN_MARK_UNDERSCORE:
            return opener;
        default:
            return 0;
        }
    }
    bool opens(Table table, int t) const
    {
        if (table == CRITIC) return critic && t == TOKEN_CRITIC_ADD_OPEN;
        if (table == BRACKETS) return t == TOKEN_MARK_BRACE_DOUBLE_LEFT;
        return t == TOKEN_MARK_STAR || t == TOKEN_MARK_UNDERSCORE || t == TOKEN_MARK_QUOTE_DOUBLE ||
               t == TOKEN_MARK_QUOTE_SINGLE || (t == TOKEN_MARK_BRACE_LEFT && !compatibility);
    }
    bool closes(Table table, int t) const
    {
        if (table == CRITIC) return critic && t == TOKEN_CRITIC_ADD_CLOSE;
        if (table == BRACKETS) return t == TOKEN_MARK_BRACE_DOUBLE_RIGHT;
        return t == TOKEN_MARK_STAR || t == TOKEN_MARK_UNDERSCORE || t == TOKEN_MARK_QUOTE_DOUBLE ||
               t == TOKEN_MARK_QUOTE_SINGLE || (t == TOKEN_MARK_BRACE_RIGHT && !compatibility);
    }
    static bool empty_allowed(int pair)
    {
        return pair != TOKEN_SPAN_BRACE && pair != TOKEN_MARK_STAR && pair != TOKEN_MARK_UNDERSCORE;
    }

    // One table over a chain: stars and underscores are only linked.
    void pair(std::vector<int> &chain, Table table)
    {
        match(
            chain, [&](int t) { return opens(table, t); }, [&](int t) { return closes(table, t); },
            [&](int opener, int closer) {
                int pt = pair_type(table, opener, closer);
                bool link = pt == TOKEN_MARK_STAR || pt == TOKEN_MARK_UNDERSCORE;
                return PairRule{pt, empty_allowed(pt), false, !link};
            });
    }

    // depth counts the child walks the writer is in; at its limit a span's
    // children are not written.
    void write_chain(std::string &out, const std::vector<int> &chain, int depth) const
    {
        for (int id : chain) {
            const Node &n = nodes[id];
            switch (n.type) {
            case TOKEN_MARK_EMPH_OPEN:
            case TOKEN_MARK_EMPH_CLOSE:
            case TOKEN_MARK_STRONG_OPEN:
            case TOKEN_MARK_STRONG_CLOSE:
                out += fuzz_support::emphasis_tag(n.type);
                break;
            case TOKEN_MARK_QUOTE_DOUBLE:
                out += "&quot;";
                break;
            case TOKEN_MARK_QUOTE_SINGLE:
                out += "'";
                break;
            case TOKEN_MARK_ESCAPE:
                fuzz_support::append_escaped(out, src[n.start + 1]);
                break;
            case TOKEN_MARK_SPACES_SHORT:
            case TOKEN_MARK_SPACES_4:
                out += " ";
                break;
            case TOKEN_MARK_LINE_END:
                if (id != chain.back()) out += "\n";
                break;
            case TOKEN_MARK_LINE_BREAK:
                if (id != chain.back()) out += "<br />\n";
                break;
            case TOKEN_SPAN_EMPH:
            case TOKEN_SPAN_STRONG:
            case TOKEN_SPAN_QUOTE_DOUBLE:
            case TOKEN_SPAN_QUOTE_SINGLE:
            case TOKEN_SPAN_BRACE:
            case TOKEN_SPAN_TRANSCLUDE:
                if (depth < 1000) write_chain(out, n.children, depth + 1);
                break;
            case TOKEN_SPAN_CRITIC_ADD:
                // The markers are consumed; the element is the pair's own.
                out += "<ins>";
                if (depth < 1000)
                    write_chain(out, {n.children.begin() + 1, n.children.end() - 1}, depth + 1);
                out += "</ins>";
                break;
            default: // text, tabs, braces, plus signs, unpaired marks and markers
                out += src.substr(n.start, n.len);
            }
        }
    }

    std::string html()
    {
        lex();
        std::string out;
        for (std::vector<int> &chain : paragraphs) {
            open_close(chain);
            pair(chain, CRITIC);
            pair(chain, BRACKETS);
            pair(chain, EMPHASIS);
            emphasis(chain);
            out += out.empty() ? "<p>" : "\n\n<p>";
            write_chain(out, chain, 3); // the export chain, the root and the paragraph
            out += "</p>";
        }
        return out;
    }
};

// A first line that would not start a paragraph (indentation, a bullet, an
// enumerator, a rule of marks) gets a letter in front.
std::string as_paragraph(std::string text)
{
    std::string first = text.substr(0, text.find_first_of("\r\n"));
    size_t other = first.find_first_not_of("*_ \t");
    bool marks_only = other == std::string::npos;
    bool blank_in_marks = first.find_first_of(" \t") < other;
    char c = text.empty() ? '\0' : text[0];
    if (marks_only || blank_in_marks || c == '\n' || c == '\r' ||
        std::isdigit(static_cast<unsigned char>(c)))
        text.insert(0, "q");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 49) return 0;
    std::string text = fuzz_support::spell(data, size, pieces, long_pieces);
    Model model;
    model.src = as_paragraph(text);
    model.compatibility = data[0] & 1;
    model.critic = data[0] & 4;
    const unsigned long choices[] = {EXT_COMPATIBILITY, EXT_NOTES, EXT_CRITIC};
    unsigned long extensions = EXT_SKIP_METADATA;
    for (size_t bit = 0; bit < std::size(choices); bit++)
        if (data[0] & (1u << bit)) extensions |= choices[bit];
    if (fuzz_support::render_html(model.src, extensions) != model.html()) __builtin_trap();
    return 0;
}
