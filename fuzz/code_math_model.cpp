// Code spans, math, escapes and angle brackets against a plain model. The
// first byte picks plain Markdown (compatibility) or the dialect; each
// further byte picks one piece (backtick runs, dollar signs, the four
// two-backslash math delimiters, a lone backslash, parentheses, angle
// brackets, ampersands and entities, web and e-mail addresses, slashes,
// colons, spaces, tabs, double quotes, two apostrophes, raw-format tails,
// HTML comment marks, line ends before a letter or a dollar sign and a few
// letters); the pieces form one paragraph between "&x " and " z". The rest
// of the first byte puts the paragraph at top level, in a bulleted or
// numbered list item, in a block quote or in a table's head or body cell
// (where line ends are left out). A line after the first in a list item or
// block quote starts with the item's indentation or a quote marker, or is a
// lazy line, as its piece's byte says.
// The model lexes the paragraph's bytes (dropping the quote marker and
// indentation that start a line), takes the open/close decisions of the
// dollar signs (a dropped byte reads as a space), pairs with the HTML
// comment, bracket and emphasis tables in turn (wrapping each pair) and writes the exact paragraph:
// which backtick runs pair and the trimmed, escaped code text of each span, or its raw text before
// an accepted tail; which math delimiters pair and what each math span writes; which escapes are
// taken; which angle-bracket pairs are web or e-mail addresses, raw HTML tags or plain text. E-mail
// addresses are written as random numeric character references, which the check reads back before
// comparing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

#include "markup/engine.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/inline_model.hpp"

namespace
{

using fuzz_support::CONSUMED;

const char *const pieces[] = {
    "`",     "``",    "$",   "$$",    "\\\\(",   "\\\\)",    "\\\\[", "\\\\]", "\\",
    "(",     ")",     "<",   ">",     "a",       " ",        "  ",    "&",     "http://x.y",
    "b",     "/",     ":",   "   ",   "`a`",     "$a$",      "<b>",   "\"",    "\t",
    "&amp;", "&AMP;", "&a;", ";",     "{=html}", "{=latex}", "\nq",   "\n q",  "\n  q",
    "<!--",  "-->",   "'",   "m@x.y", "\n$$",    "\n$",
};

// Where the paragraph stands: at top level, in a bulleted or numbered list
// item, in a block quote, or as a one-line table cell in the head or the
// body.
enum Container { TOP, LIST, NUMBERED, QUOTE, HEAD_CELL, BODY_CELL, CONTAINERS };

// The lexer match that stands for bytes outside the paragraph: the
// container's opening and closing marks.
constexpr int OUTSIDE = -1;

struct Model : fuzz_support::InlineModel {
    bool compatibility = false;
    Container container = TOP;
    size_t body_start = 0, body_end = 0; // the paragraph's bytes in src
    std::vector<int> line;
    // Bytes the paragraph leaves out (indentation, quote markers), which the
    // decisions read as spaces.
    std::vector<bool> stripped;

    // After a line end: one space and then a visible byte.
    bool one_space_then_visible(size_t i) const
    {
        char c = at(i + 1);
        return at(i) == ' ' && c && c != ' ' && c != '\t' && c != '\n' && c != '\r';
    }

    // The lexer's longest match at i for this alphabet; 0 when the byte is
    // text. A line end that takes the next line's single space is reported
    // with that space, as the lexer does.
    int lex_at(size_t i, size_t &len) const
    {
        if (i < body_start || i >= body_end) {
            len = (i < body_start ? body_start : src.size()) - i;
            return OUTSIDE;
        }
        char c = at(i);
        switch (c) {
        case '\n':
            len = 1;
            if (one_space_then_visible(i + 1)) len = 2;
            return TOKEN_MARK_LINE_END;
        case '`':
            len = 1;
            while (at(i + len) == '`')
                len++;
            return TOKEN_MARK_BACKTICKS;
        case '$':
            if (at(i + 1) == '$') {
                len = 2;
                return TOKEN_MARK_MATH_DOLLAR_DOUBLE;
            }
            len = 1;
            return TOKEN_MARK_MATH_DOLLAR;
        case '(':
            len = 1;
            return TOKEN_MARK_PAREN_LEFT;
        case ')':
            len = 1;
            return TOKEN_MARK_PAREN_RIGHT;
        case '<':
            if (src.compare(i, 4, "<!--") == 0) {
                len = 4;
                return TOKEN_MARK_HTML_COMMENT_OPEN;
            }
            len = 1;
            return TOKEN_MARK_ANGLE_LEFT;
        case '-': {
            if (src.compare(i, 3, "-->") == 0) {
                len = 3;
                return TOKEN_MARK_HTML_COMMENT_CLOSE;
            }
            size_t n = 1;
            while (n < 3 && at(i + n) == '-')
                n++;
            len = n;
            return n == 3 ? TOKEN_MARK_DASH_EM : TOKEN_MARK_DASH_EN;
        }
        case '>':
            len = 1;
            return TOKEN_MARK_ANGLE_RIGHT;
        case '&': {
            if (strncasecmp(src.c_str() + i, "&amp;", 5) == 0) {
                len = 5;
                return TOKEN_MARK_AMPERSAND_ENTITY;
            }
            size_t n = 1;
            while (std::isalnum(static_cast<unsigned char>(at(i + n))))
                n++;
            if (n > 1 && at(i + n) == ';') {
                len = n + 1;
                return TOKEN_MARK_HTML_ENTITY;
            }
            len = 1;
            return TOKEN_MARK_AMPERSAND;
        }
        case '"':
            len = 1;
            return TOKEN_MARK_QUOTE_DOUBLE;
        case '\'':
            len = at(i + 1) == '\'' ? 2 : 1;
            return len == 2 ? TOKEN_MARK_QUOTE_APOSTROPHES : TOKEN_MARK_QUOTE_SINGLE;
        case '\t':
            len = 1;
            return TOKEN_MARK_TAB;
        case '{':
            if (at(i + 1) == '=') {
                len = 2;
                return TOKEN_MARK_RAW_FILTER_LEFT;
            }
            return 0;
        case '}':
            len = 1;
            return TOKEN_MARK_BRACE_RIGHT;
        case ':':
            len = 1;
            return TOKEN_MARK_COLON;
        case '/':
            len = 1;
            return TOKEN_MARK_SLASH;
        case '\\': {
            char d = at(i + 1);
            if (d == '\n') {
                len = 2;
                return TOKEN_MARK_LINE_BREAK;
            }
            if (d == '\\') {
                char e = at(i + 2);
                if (e == '(') {
                    len = 3;
                    return TOKEN_MARK_MATH_PAREN_OPEN;
                }
                if (e == ')') {
                    len = 3;
                    return TOKEN_MARK_MATH_PAREN_CLOSE;
                }
                if (e == '[') {
                    len = 3;
                    return TOKEN_MARK_MATH_BRACKET_OPEN;
                }
                if (e == ']') {
                    len = 3;
                    return TOKEN_MARK_MATH_BRACKET_CLOSE;
                }
                len = 2;
                return TOKEN_MARK_ESCAPE;
            }
            // A backslash that escapes nothing is a token by itself.
            len = 1;
            if (d == ' ' || (std::ispunct(static_cast<unsigned char>(d)) && d != '\\')) {
                len = 2;
                return TOKEN_MARK_ESCAPE;
            }
            return TOKEN_MARK_BACKSLASH;
        }
        case ' ': {
            size_t n = 0;
            while (at(i + n) == ' ')
                n++;
            if (at(i + n) == '\n') {
                len = n + 1;
                if (n >= 2 && one_space_then_visible(i + n + 1)) len++;
                return n >= 2 ? TOKEN_MARK_LINE_BREAK : TOKEN_MARK_LINE_END;
            }
            if (n >= 4) {
                len = 4;
                return TOKEN_MARK_SPACES_4;
            }
            if (n >= 2) {
                len = n;
                return TOKEN_MARK_SPACES_SHORT;
            }
            if (at(i + 1) == '\t') {
                len = 1;
                return TOKEN_MARK_SPACES_SHORT;
            }
            return 0;
        }
        default:
            return 0;
        }
    }

    void lex()
    {
        auto token = [this](int type, size_t start, size_t len) {
            size_t i = start + len;
            if (type == OUTSIDE) return i;
            if (type != TOKEN_MARK_LINE_END && type != TOKEN_MARK_LINE_BREAK) {
                line.push_back(add(type, start, len));
                return i;
            }
            // The next line's single space is cut off the line end and, like
            // any indentation that starts a paragraph line (a list item
            // strips four spaces, then two or three are dropped), it is not
            // part of the paragraph. A block quote's line also loses its
            // quote marker and every space that starts its text; elsewhere a
            // single space starting the text stays.
            size_t end = src[i - 1] == ' ' ? i - 1 : i;
            line.push_back(add(type, start, end - start));
            size_t n = 0;
            if (container == QUOTE && at(i) == '>') i++;
            while (at(i + n) == ' ')
                n++;
            if (n >= 4 && container != QUOTE) {
                i += 4;
                n -= 4;
            }
            if (n >= 2 || container == QUOTE) i += n;
            for (size_t k = end; k < i; k++)
                stripped[k] = true;
            return i;
        };
        auto match = [this](size_t i, size_t &len) { return lex_at(i, len); };
        stripped.assign(src.size(), false);
        lex_line(line, match, token);
    }

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }

    void open_close()
    {
        for (int id : line) {
            Node &n = nodes[id];
            char before = n.start == 0 ? '\0' : stripped[n.start - 1] ? ' ' : src[n.start - 1];
            char after = at(n.start + n.len);
            auto punct = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; };
            if (n.type == TOKEN_MARK_QUOTE_SINGLE) {
                bool word = !space(before) && !punct(before) && !space(after) && !punct(after);
                char next = at(n.start + 2);
                bool possessive =
                    punct(before) && (after == 's' || after == 'S') && (space(next) || punct(next));
                if (word || possessive) n.type = TOKEN_MARK_APOSTROPHE;
            }
            if (n.type == TOKEN_MARK_QUOTE_DOUBLE || n.type == TOKEN_MARK_QUOTE_SINGLE) {
                if (space(before)) n.may_close = false;
                if (space(after)) n.may_open = false;
            }
            if (compatibility ||
                (n.type != TOKEN_MARK_MATH_DOLLAR && n.type != TOKEN_MARK_MATH_DOLLAR_DOUBLE))
                continue;
            if (space(before)) n.may_close = false;
            if (std::isalnum(static_cast<unsigned char>(before))) n.may_open = false;
            if (space(after)) n.may_open = false;
            if (std::isalnum(static_cast<unsigned char>(after))) n.may_close = false;
        }
    }

    // The tables in the order they run: HTML comments, brackets, then the
    // emphasis table, restricted to what the alphabet produces: quotes, the
    // raw-format braces (which may not touch) and a backtick run closed by
    // two apostrophes of its length (linked, not wrapped).
    enum Table { COMMENTS, BRACKETS, EMPHASIS };

    int table_pair_type(Table table, int opener, int closer) const
    {
        if (table == COMMENTS)
            return opener == TOKEN_MARK_HTML_COMMENT_OPEN && closer == TOKEN_MARK_HTML_COMMENT_CLOSE
                       ? TOKEN_SPAN_HTML_COMMENT
                       : 0;
        return table == BRACKETS ? pair_type(opener, closer) : late_pair_type(opener, closer);
    }
    static bool table_opens(Table table, int t)
    {
        return table == COMMENTS   ? t == TOKEN_MARK_HTML_COMMENT_OPEN
               : table == BRACKETS ? opens(t)
                                   : late_opens(t);
    }
    static bool table_closes(Table table, int t)
    {
        return table == COMMENTS   ? t == TOKEN_MARK_HTML_COMMENT_CLOSE
               : table == BRACKETS ? closes(t)
                                   : late_closes(t);
    }

    int late_pair_type(int opener, int closer) const
    {
        if (opener == TOKEN_MARK_QUOTE_DOUBLE && closer == TOKEN_MARK_QUOTE_DOUBLE)
            return TOKEN_SPAN_QUOTE_DOUBLE;
        if (opener == TOKEN_MARK_QUOTE_SINGLE && closer == TOKEN_MARK_QUOTE_SINGLE)
            return TOKEN_SPAN_QUOTE_SINGLE;
        if (opener == TOKEN_MARK_BACKTICKS && closer == TOKEN_MARK_QUOTE_APOSTROPHES)
            return TOKEN_PAIR_QUOTE_BACKTICK;
        if (opener == TOKEN_MARK_RAW_FILTER_LEFT && closer == TOKEN_MARK_BRACE_RIGHT &&
            !compatibility)
            return TOKEN_SPAN_RAW_FILTER;
        return 0;
    }
    static bool late_opens(int t)
    {
        return t == TOKEN_MARK_QUOTE_DOUBLE || t == TOKEN_MARK_QUOTE_SINGLE ||
               t == TOKEN_MARK_RAW_FILTER_LEFT || t == TOKEN_MARK_BACKTICKS;
    }
    static bool late_closes(int t)
    {
        return t == TOKEN_MARK_QUOTE_DOUBLE || t == TOKEN_MARK_QUOTE_SINGLE ||
               t == TOKEN_MARK_BRACE_RIGHT || t == TOKEN_MARK_QUOTE_APOSTROPHES;
    }

    int pair_type(int opener, int closer) const
    {
        if (opener == TOKEN_MARK_PAREN_LEFT && closer == TOKEN_MARK_PAREN_RIGHT)
            return TOKEN_SPAN_PAREN;
        if (opener == TOKEN_MARK_ANGLE_LEFT && closer == TOKEN_MARK_ANGLE_RIGHT)
            return TOKEN_SPAN_ANGLE;
        if (opener == TOKEN_MARK_BACKTICKS && closer == TOKEN_MARK_BACKTICKS)
            return TOKEN_SPAN_CODE;
        if (compatibility) return 0; // plain Markdown has no math
        if (opener == TOKEN_MARK_MATH_PAREN_OPEN && closer == TOKEN_MARK_MATH_PAREN_CLOSE)
            return TOKEN_SPAN_MATH;
        if (opener == TOKEN_MARK_MATH_BRACKET_OPEN && closer == TOKEN_MARK_MATH_BRACKET_CLOSE)
            return TOKEN_SPAN_MATH;
        if ((opener == TOKEN_MARK_MATH_DOLLAR || opener == TOKEN_MARK_MATH_DOLLAR_DOUBLE) &&
            closer == opener)
            return TOKEN_SPAN_MATH;
        return 0;
    }
    static bool opens(int t)
    {
        return t == TOKEN_MARK_PAREN_LEFT || t == TOKEN_MARK_ANGLE_LEFT ||
               t == TOKEN_MARK_BACKTICKS || t == TOKEN_MARK_MATH_PAREN_OPEN ||
               t == TOKEN_MARK_MATH_BRACKET_OPEN || t == TOKEN_MARK_MATH_DOLLAR ||
               t == TOKEN_MARK_MATH_DOLLAR_DOUBLE;
    }
    static bool closes(int t)
    {
        return t == TOKEN_MARK_PAREN_RIGHT || t == TOKEN_MARK_ANGLE_RIGHT ||
               t == TOKEN_MARK_BACKTICKS || t == TOKEN_MARK_MATH_PAREN_CLOSE ||
               t == TOKEN_MARK_MATH_BRACKET_CLOSE || t == TOKEN_MARK_MATH_DOLLAR ||
               t == TOKEN_MARK_MATH_DOLLAR_DOUBLE;
    }

    // Every pair but the backtick-quote link is wrapped; code spans and raw
    // tails may not touch, code spans and backtick quotes need equal runs.
    void pair(std::vector<int> &line, Table table)
    {
        match(
            line, [table](int t) { return table_opens(table, t); },
            [table](int t) { return table_closes(table, t); },
            [&](int opener, int closer) {
                int pt = table_pair_type(table, opener, closer);
                bool code = pt == TOKEN_SPAN_CODE, quote = pt == TOKEN_PAIR_QUOTE_BACKTICK;
                return PairRule{pt, !code && pt != TOKEN_SPAN_RAW_FILTER, code || quote, !quote};
            });
    }

    std::string source_of(int id) const { return src.substr(nodes[id].start, nodes[id].len); }

    void code_chain(std::string &out, const std::vector<int> &chain) const
    {
        for (size_t k = 0; k < chain.size(); k++) {
            const Node &n = nodes[chain[k]];
            switch (n.type) {
            case TOKEN_MARK_ANGLE_LEFT:
                out += "&lt;";
                break;
            case TOKEN_MARK_ANGLE_RIGHT:
                out += "&gt;";
                break;
            case TOKEN_MARK_AMPERSAND:
                out += "&amp;";
                break;
            case TOKEN_MARK_QUOTE_DOUBLE:
                out += "&quot;";
                break;
            case TOKEN_MARK_HTML_COMMENT_OPEN:
                out += "&lt;!--";
                break;
            case TOKEN_MARK_HTML_COMMENT_CLOSE:
                out += "--&gt;";
                break;
            case TOKEN_MARK_AMPERSAND_ENTITY: // shown as typed, in any letter case
            case TOKEN_MARK_HTML_ENTITY:
                out += "&amp;" + src.substr(n.start + 1, n.len - 1);
                break;
            case TOKEN_MARK_ESCAPE: {
                char c = src[n.start + 1];
                out += '\\';
                bool consumed_next = k + 1 < chain.size() && nodes[chain[k + 1]].type == CONSUMED;
                if (!(c == ' ' && consumed_next)) fuzz_support::append_escaped(out, c);
                break;
            }
            case CONSUMED:
                break;
            default:
                if (!n.children.empty())
                    code_chain(out, n.children);
                else
                    out += src.substr(n.start, n.len);
            }
        }
    }

    // What a math delimiter writes where no dollar pair turns it into one.
    static const char *math_mark(int type)
    {
        switch (type) {
        case TOKEN_MARK_MATH_PAREN_OPEN:
            return "\\(";
        case TOKEN_MARK_MATH_PAREN_CLOSE:
            return "\\)";
        case TOKEN_MARK_MATH_BRACKET_OPEN:
            return "\\[";
        case TOKEN_MARK_MATH_BRACKET_CLOSE:
            return "\\]";
        case TOKEN_MARK_MATH_DOLLAR:
            return "$";
        default:
            return "$$";
        }
    }

    void math_chain(std::string &out, const std::vector<int> &chain) const
    {
        for (int id : chain) {
            const Node &n = nodes[id];
            bool opening = n.partner >= 0 && n.start < nodes[n.partner].start;
            switch (n.type) {
            case TOKEN_MARK_MATH_PAREN_OPEN:
            case TOKEN_MARK_MATH_PAREN_CLOSE:
            case TOKEN_MARK_MATH_BRACKET_OPEN:
            case TOKEN_MARK_MATH_BRACKET_CLOSE:
                out += math_mark(n.type);
                break;
            case TOKEN_MARK_MATH_DOLLAR:
                out += n.partner < 0 ? "$" : opening ? "\\(" : "\\)";
                break;
            case TOKEN_MARK_MATH_DOLLAR_DOUBLE:
                out += n.partner < 0 ? "$$" : opening ? "\\[" : "\\]";
                break;
            default:
                code_chain(out, {id});
            }
        }
    }

    static bool url(const std::string &s)
    {
        size_t i = 0;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
            i++;
        if (i == 0 || s.compare(i, 3, "://") != 0) return false;
        i += 3;
        if (i == s.size()) return false;
        for (; i < s.size(); i++)
            if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '>')
                return false;
        return true;
    }

    static bool email(const std::string &s)
    {
        size_t at_sign = s.find('@');
        if (at_sign == 0 || at_sign == std::string::npos || at_sign + 1 == s.size()) return false;
        for (size_t i = 0; i < at_sign; i++)
            if (!std::isalnum(static_cast<unsigned char>(s[i])) && !std::strchr("!$%+-./_~", s[i]))
                return false;
        return s.find_first_of(" \t\n\r>", at_sign) == std::string::npos;
    }

    bool html_tag_at(size_t i) const
    {
        if (at(i) != '<') return false;
        i++;
        bool closing = at(i) == '/';
        if (closing) i++;
        if (!std::isalpha(static_cast<unsigned char>(at(i)))) return false;
        while (std::isalnum(static_cast<unsigned char>(at(i))) || at(i) == '-')
            i++;
        while (at(i) == ' ' || at(i) == '\t')
            i++;
        if (!closing && at(i) == '/') i++;
        return at(i) == '>';
    }

    // A raw-format tail accepted for HTML when its text names html.
    bool raw_html(int tail) const
    {
        const Node &open = nodes[nodes[tail].children.front()];
        std::string filter = src.substr(open.start + 2, nodes[open.partner].start - open.start - 2);
        return filter == "*" || filter == "{=*}" || filter.find("html") != std::string::npos;
    }

    // Returns how many following siblings the span consumed.
    int code_span(std::string &out, Node &span, int next)
    {
        std::vector<int> &ch = span.children;
        Node &after = nodes[ch[1]];
        auto blank = [](int t) {
            return t == TOKEN_MARK_TAB || t == TOKEN_MARK_SPACES_4 ||
                   t == TOKEN_MARK_SPACES_SHORT || t == TOKEN_MARK_LINE_END;
        };
        if (blank(after.type))
            after.type = CONSUMED;
        else if (after.type == TOKEN_TEXT)
            while (after.len && (src[after.start] == ' ' || src[after.start] == '\t')) {
                after.start++;
                after.len--;
            }
        if (next >= 0 && nodes[next].type == TOKEN_SPAN_RAW_FILTER) {
            if (raw_html(next)) {
                // As written, a quote's markers on a later line as spaces.
                size_t from = nodes[ch.front()].start + nodes[ch.front()].len;
                for (size_t i = from; i < nodes[ch.back()].start; i++)
                    out += stripped[i] ? ' ' : src[i];
            }
            return 1;
        }
        Node &before = nodes[ch[ch.size() - 2]];
        if (blank(before.type))
            before.type = CONSUMED;
        else if (before.type == TOKEN_TEXT)
            while (before.len && (src[before.start + before.len - 1] == ' ' ||
                                  src[before.start + before.len - 1] == '\t'))
                before.len--;
        nodes[ch.front()].type = CONSUMED;
        nodes[ch.back()].type = CONSUMED;
        out += "<code>";
        code_chain(out, ch);
        out += "</code>";
        return 0;
    }

    void angle(std::string &out, const Node &span)
    {
        size_t inner = span.start + 1, inner_len = span.len - 2;
        size_t n = 0;
        while (n < inner_len && !std::strchr(" \t\n\r", src[inner + n]))
            n++;
        std::string address = src.substr(inner, n);
        if (n >= 2 && address.front() == '<' && address.back() == '>')
            address = address.substr(1, n - 2);
        if (n < inner_len) n = 0; // an address fills the brackets
        if (n && email(address)) {
            out += "<a href=\"mailto:";
            for (char c : address)
                fuzz_support::append_escaped(out, c);
            out += "\">";
            for (char c : address)
                fuzz_support::append_escaped(out, c);
            out += "</a>";
        } else if (n && url(address)) {
            out += "<a href=\"";
            for (char c : address)
                fuzz_support::append_escaped(out, c);
            out += "\">";
            for (char c : address)
                fuzz_support::append_escaped(out, c);
            out += "</a>";
        } else if (html_tag_at(span.start)) {
            // Written as it stands, the bytes the paragraph leaves out (a
            // quote's markers on a later line) as spaces.
            for (size_t i = span.start; i < span.start + span.len; i++)
                out += stripped[i] ? ' ' : src[i];
        } else {
            write_chain(out, span.children);
        }
    }

    void write_chain(std::string &out, const std::vector<int> &chain)
    {
        int skip = 0;
        for (size_t k = 0; k < chain.size(); k++) {
            int id = chain[k];
            Node &n = nodes[id];
            if (skip) {
                skip--;
                continue;
            }
            switch (n.type) {
            case TOKEN_MARK_PAREN_LEFT:
                out += "(";
                break;
            case TOKEN_MARK_AMPERSAND_ENTITY:
                out += "&amp;";
                break;
            case TOKEN_MARK_QUOTE_DOUBLE:
                out += "&quot;";
                break;
            case TOKEN_MARK_TAB:
                out += "\t";
                break;
            case TOKEN_MARK_LINE_END:
                out += "\n";
                break; // never the paragraph's last token here
            case TOKEN_MARK_LINE_BREAK:
                out += "<br />\n";
                break;
            case TOKEN_SPAN_QUOTE_SINGLE:
            case TOKEN_SPAN_QUOTE_DOUBLE:
            case TOKEN_SPAN_RAW_FILTER:
                write_chain(out, n.children);
                break;
            case TOKEN_MARK_HTML_COMMENT_OPEN:
                out += "&lt;!--";
                break;
            case TOKEN_MARK_HTML_COMMENT_CLOSE:
                out += "--&gt;";
                break;
            case TOKEN_MARK_PAREN_RIGHT:
                out += ")";
                break;
            case TOKEN_MARK_ANGLE_LEFT:
                out += "&lt;";
                break;
            case TOKEN_MARK_ANGLE_RIGHT:
                out += "&gt;";
                break;
            case TOKEN_MARK_AMPERSAND:
                out += "&amp;";
                break;
            case TOKEN_MARK_COLON:
                out += ":";
                break;
            case TOKEN_MARK_SPACES_4:
            case TOKEN_MARK_SPACES_SHORT:
                out += " ";
                break;
            case TOKEN_MARK_ESCAPE:
                write_escape(out, n, compatibility);
                break;
            case TOKEN_MARK_MATH_PAREN_OPEN:
            case TOKEN_MARK_MATH_PAREN_CLOSE:
            case TOKEN_MARK_MATH_BRACKET_OPEN:
            case TOKEN_MARK_MATH_BRACKET_CLOSE:
            case TOKEN_MARK_MATH_DOLLAR:
            case TOKEN_MARK_MATH_DOLLAR_DOUBLE:
                out += math_mark(n.type);
                break;
            case TOKEN_SPAN_PAREN:
                write_chain(out, n.children);
                break;
            case TOKEN_SPAN_CODE:
                skip = code_span(out, n, k + 1 < chain.size() ? chain[k + 1] : -1);
                break;
            case TOKEN_SPAN_MATH:
                out += "<span class=\"math\">";
                math_chain(out, n.children);
                out += "</span>";
                break;
            case TOKEN_SPAN_ANGLE:
                angle(out, n);
                break;
            default:
                out +=
                    source_of(id); // text, entities, comments, backtick runs, braces, backslashes
            }
        }
    }

    std::string html()
    {
        lex();
        open_close();
        pair(line, COMMENTS);
        pair(line, BRACKETS);
        pair(line, EMPHASIS);
        static const std::string table =
            "<table>\n<colgroup>\n<col />\n</colgroup>\n\n<thead>\n<tr>\n";
        static const std::string open[] = {
            "<p>",
            "<ul>\n<li>",
            "<ol>\n<li>",
            "<blockquote>\n<p>",
            table + "\t<th>",
            table + "\t<th>a</th>\n</tr>\n</thead>\n\n<tbody>\n<tr>\n\t<td>"};
        static const char *const close[] = {"</p>",
                                            "</li>\n</ul>",
                                            "</li>\n</ol>",
                                            "</p>\n</blockquote>",
                                            "</th>\n</tr>\n</thead>\n</table>",
                                            "</td>\n</tr>\n</tbody>\n</table>"};
        std::string out = open[container];
        write_chain(out, line);
        return out + close[container];
    }
};

// Reads numeric character references back; only obfuscated addresses hold
// them here.
std::string read_numeric_references(const std::string &html)
{
    std::string out;
    for (size_t i = 0; i < html.size(); i++) {
        if (html.compare(i, 2, "&#") == 0) {
            bool hex = i + 2 < html.size() && html[i + 2] == 'x';
            size_t end = html.find(';', i);
            if (end != std::string::npos) {
                out += static_cast<char>(
                    std::stoi(html.substr(i + 2 + hex, end - i - 2 - hex), nullptr, hex ? 16 : 10));
                i = end;
                continue;
            }
        }
        out += html[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 49) return 0;
    Model model;
    model.compatibility = data[0] & 1;
    model.container = static_cast<Container>((data[0] >> 1) % CONTAINERS);
    if (model.compatibility && model.container >= HEAD_CELL)
        model.container = TOP; // plain Markdown has no tables
    bool cell = model.container == HEAD_CELL || model.container == BODY_CELL;
    // Each line after the first carries the container's mark when the
    // piece's byte asks for it, and is a lazy line otherwise.
    static const char *const opening[] = {"", "- ", "1. ", "> ", "|", "|a|\n|-|\n|"};
    static const char *const line_mark[] = {"", "  ", "   ", ">", "", ""};
    std::string text = opening[model.container];
    model.body_start = text.size();
    text += "&x ";
    for (size_t i = 1; i < size; i++) {
        const char *piece = pieces[data[i] % std::size(pieces)];
        if (*piece == '\n') {
            if (cell) continue; // a table row is one line
            text += '\n';
            if (data[i] / std::size(pieces) & 1) text += line_mark[model.container];
            piece++;
        }
        text += piece;
    }
    text += " z";
    model.body_end = text.size();
    if (model.container == HEAD_CELL) text += "|\n|-|";
    if (model.container == BODY_CELL) text += "|";
    model.src = text;
    if (read_numeric_references(fuzz_support::render_html(
            text, model.compatibility ? EXT_COMPATIBILITY : EXT_SKIP_METADATA)) != model.html())
        __builtin_trap();
    return 0;
}
