// Code spans, math, escapes and angle brackets against a plain model. The
// first byte picks plain Markdown (compatibility) or the dialect; each
// further byte picks one piece (backtick runs, dollar signs, the four
// two-backslash math delimiters, a lone backslash, parentheses, angle
// brackets, ampersands and entities, web and e-mail addresses, slashes,
// colons, spaces, tabs, double quotes, two apostrophes, raw-format tails,
// HTML comment marks, line ends before a letter and a few letters); the
// pieces form one paragraph between "&x " and " z".
// The model lexes the text (dropping the indentation that starts a line),
// takes the open/close decisions of the dollar signs, pairs with the HTML
// comment, bracket and emphasis tables in turn (wrapping each pair) and
// writes the exact paragraph: which backtick runs pair and the trimmed,
// escaped code text of each span, or its raw text before an accepted tail;
// which math delimiters pair and what each math span writes; which escapes
// are taken; which angle-bracket pairs are web or e-mail addresses, raw HTML
// tags or plain text. E-mail addresses are written as random numeric
// character references, which the check reads back before comparing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"

namespace
{

const char *const pieces[] = {
    "`",       "``",       "$",   "$$",   "\\\\(", "\\\\)", "\\\\[", "\\\\]",      "\\",    "(",
    ")",       "<",        ">",   "a",    " ",     "  ",    "&",     "http://x.y", "b",     "/",
    ":",       "   ",      "`a`", "$a$",  "<b>",   "\"",    "\t",    "&amp;",      "&a;",   ";",
    "{=html}", "{=latex}", "\nq", "\n q", "\n  q", "<!--",  "-->",   "'",          "m@x.y",
};

// Token types of the lexer that this alphabet can produce.
enum : int {
    T_LPAREN = 143,
    T_RPAREN = 144,
    T_LT = 145,
    T_GT = 146,
    T_AMP = 149,
    T_COMMENT_OPEN = 167,
    T_COMMENT_CLOSE = 168,
    T_BACKTICK = 152,
    T_COLON = 154,
    T_DASH3 = 155,
    T_DASH = 156,
    T_APOSTROPHE = 158,
    T_APOSTROPHES = 164,
    T_INNER_APOSTROPHE = 151,
    T_QUOTE = 159,
    T_AMP_ENTITY = 150,
    T_ENTITY = 166,
    T_ESCAPE = 165,
    T_MATH_OPEN = 170,
    T_MATH_CLOSE = 171,
    T_DISPLAY_OPEN = 172,
    T_DISPLAY_CLOSE = 173,
    T_DOLLAR = 174,
    T_DOLLARS = 175,
    T_SLASH = 179,
    T_HARD_BREAK = 212,
    T_LINE_END = 214,
    T_TAB = 182,
    T_SPACE4 = 183,
    T_RAW_OPEN = 207,
    T_BRACE_CLOSE = 209,
    T_SPACES = 184,
    T_BACKSLASH = 206,
    T_CONSUMED = 210,
    T_TEXT = 219,
    P_ANGLE = 105,
    P_CODE = 106,
    P_MATH = 116,
    P_PARENS = 117,
    P_SINGLE_QUOTES = 118,
    P_QUOTES = 119,
    P_BACKTICK_QUOTES = 120,
    P_RAW = 121,
    P_COMMENT = 169,
};

struct Node {
    int type;
    size_t start, len;
    bool may_open = true, may_close = true;
    int partner = -1;
    std::vector<int> children;
};

struct Model {
    std::string src;
    bool compatibility = false;
    std::vector<Node> nodes;
    std::vector<int> line;

    int add(int type, size_t start, size_t len)
    {
        nodes.push_back(Node{type, start, len, true, true, -1, {}});
        return static_cast<int>(nodes.size()) - 1;
    }

    char at(size_t i) const { return i < src.size() ? src[i] : '\0'; }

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
        char c = at(i);
        switch (c) {
        case '\n':
            len = 1;
            if (one_space_then_visible(i + 1)) len = 2;
            return T_LINE_END;
        case '`':
            len = 1;
            while (at(i + len) == '`')
                len++;
            return T_BACKTICK;
        case '$':
            if (at(i + 1) == '$') {
                len = 2;
                return T_DOLLARS;
            }
            len = 1;
            return T_DOLLAR;
        case '(':
            len = 1;
            return T_LPAREN;
        case ')':
            len = 1;
            return T_RPAREN;
        case '<':
            if (src.compare(i, 4, "<!--") == 0) {
                len = 4;
                return T_COMMENT_OPEN;
            }
            len = 1;
            return T_LT;
        case '-': {
            if (src.compare(i, 3, "-->") == 0) {
                len = 3;
                return T_COMMENT_CLOSE;
            }
            size_t n = 1;
            while (n < 3 && at(i + n) == '-')
                n++;
            len = n;
            return n == 3 ? T_DASH3 : T_DASH;
        }
        case '>':
            len = 1;
            return T_GT;
        case '&': {
            if (src.compare(i, 5, "&amp;") == 0) {
                len = 5;
                return T_AMP_ENTITY;
            }
            size_t n = 1;
            while (std::isalnum(static_cast<unsigned char>(at(i + n))))
                n++;
            if (n > 1 && at(i + n) == ';') {
                len = n + 1;
                return T_ENTITY;
            }
            len = 1;
            return T_AMP;
        }
        case '"':
            len = 1;
            return T_QUOTE;
        case '\'':
            len = at(i + 1) == '\'' ? 2 : 1;
            return len == 2 ? T_APOSTROPHES : T_APOSTROPHE;
        case '\t':
            len = 1;
            return T_TAB;
        case '{':
            if (at(i + 1) == '=') {
                len = 2;
                return T_RAW_OPEN;
            }
            return 0;
        case '}':
            len = 1;
            return T_BRACE_CLOSE;
        case ':':
            len = 1;
            return T_COLON;
        case '/':
            len = 1;
            return T_SLASH;
        case '\\': {
            char d = at(i + 1);
            if (d == '\n') {
                len = 2;
                return T_HARD_BREAK;
            }
            if (d == '\\') {
                char e = at(i + 2);
                if (e == '(') {
                    len = 3;
                    return T_MATH_OPEN;
                }
                if (e == ')') {
                    len = 3;
                    return T_MATH_CLOSE;
                }
                if (e == '[') {
                    len = 3;
                    return T_DISPLAY_OPEN;
                }
                if (e == ']') {
                    len = 3;
                    return T_DISPLAY_CLOSE;
                }
                len = 2;
                return T_ESCAPE;
            }
            // A backslash that escapes nothing is a token by itself.
            len = 1;
            if (d == ' ' || (std::ispunct(static_cast<unsigned char>(d)) && d != '\\')) {
                len = 2;
                return T_ESCAPE;
            }
            return T_BACKSLASH;
        }
        case ' ': {
            size_t n = 0;
            while (at(i + n) == ' ')
                n++;
            if (at(i + n) == '\n') {
                len = n + 1;
                if (n >= 2 && one_space_then_visible(i + n + 1)) len++;
                return n >= 2 ? T_HARD_BREAK : T_LINE_END;
            }
            if (n >= 4) {
                len = 4;
                return T_SPACE4;
            }
            if (n >= 2) {
                len = n;
                return T_SPACES;
            }
            if (at(i + 1) == '\t') {
                len = 1;
                return T_SPACES;
            }
            return 0;
        }
        default:
            return 0;
        }
    }

    void lex()
    {
        size_t i = 0, text = 0;
        while (i < src.size()) {
            size_t len = 0;
            int type = lex_at(i, len);
            if (!type) {
                i++;
                continue;
            }
            if (text < i) line.push_back(add(T_TEXT, text, i - text));
            i += len;
            text = i;
            if (type == T_LINE_END || type == T_HARD_BREAK) {
                // The next line's single space is cut off the line end and,
                // like any indentation that starts a paragraph line, dropped.
                size_t end = src[i - 1] == ' ' ? i - 1 : i;
                line.push_back(add(type, i - len, end - (i - len)));
                if (at(i) == ' ' && at(i + 1) == ' ') {
                    size_t n = 0;
                    while (at(i + n) == ' ')
                        n++;
                    if (n <= 3) i += n; // two or three spaces: an indentation token
                    text = i;
                }
                continue;
            }
            line.push_back(add(type, i - len, len));
        }
        if (text < src.size()) line.push_back(add(T_TEXT, text, src.size() - text));
    }

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }

    void open_close()
    {
        for (int id : line) {
            Node &n = nodes[id];
            char before = n.start ? src[n.start - 1] : '\0', after = at(n.start + n.len);
            auto punct = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; };
            if (n.type == T_APOSTROPHE) {
                bool word = !space(before) && !punct(before) && !space(after) && !punct(after);
                char next = at(n.start + 2);
                bool possessive =
                    punct(before) && (after == 's' || after == 'S') && (space(next) || punct(next));
                if (word || possessive) n.type = T_INNER_APOSTROPHE;
            }
            if (n.type == T_QUOTE || n.type == T_APOSTROPHE) {
                if (space(before)) n.may_close = false;
                if (space(after)) n.may_open = false;
            }
            if (compatibility || (n.type != T_DOLLAR && n.type != T_DOLLARS)) continue;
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
            return opener == T_COMMENT_OPEN && closer == T_COMMENT_CLOSE ? P_COMMENT : 0;
        return table == BRACKETS ? pair_type(opener, closer) : late_pair_type(opener, closer);
    }
    static bool table_opens(Table table, int t)
    {
        return table == COMMENTS   ? t == T_COMMENT_OPEN
               : table == BRACKETS ? opens(t)
                                   : late_opens(t);
    }
    static bool table_closes(Table table, int t)
    {
        return table == COMMENTS   ? t == T_COMMENT_CLOSE
               : table == BRACKETS ? closes(t)
                                   : late_closes(t);
    }

    int late_pair_type(int opener, int closer) const
    {
        if (opener == T_QUOTE && closer == T_QUOTE) return P_QUOTES;
        if (opener == T_APOSTROPHE && closer == T_APOSTROPHE) return P_SINGLE_QUOTES;
        if (opener == T_BACKTICK && closer == T_APOSTROPHES) return P_BACKTICK_QUOTES;
        if (opener == T_RAW_OPEN && closer == T_BRACE_CLOSE && !compatibility) return P_RAW;
        return 0;
    }
    static bool late_opens(int t)
    {
        return t == T_QUOTE || t == T_APOSTROPHE || t == T_RAW_OPEN || t == T_BACKTICK;
    }
    static bool late_closes(int t)
    {
        return t == T_QUOTE || t == T_APOSTROPHE || t == T_BRACE_CLOSE || t == T_APOSTROPHES;
    }

    int pair_type(int opener, int closer) const
    {
        if (opener == T_LPAREN && closer == T_RPAREN) return P_PARENS;
        if (opener == T_LT && closer == T_GT) return P_ANGLE;
        if (opener == T_BACKTICK && closer == T_BACKTICK) return P_CODE;
        if (compatibility) return 0; // plain Markdown has no math
        if (opener == T_MATH_OPEN && closer == T_MATH_CLOSE) return P_MATH;
        if (opener == T_DISPLAY_OPEN && closer == T_DISPLAY_CLOSE) return P_MATH;
        if ((opener == T_DOLLAR || opener == T_DOLLARS) && closer == opener) return P_MATH;
        return 0;
    }
    static bool opens(int t)
    {
        return t == T_LPAREN || t == T_LT || t == T_BACKTICK || t == T_MATH_OPEN ||
               t == T_DISPLAY_OPEN || t == T_DOLLAR || t == T_DOLLARS;
    }
    static bool closes(int t)
    {
        return t == T_RPAREN || t == T_GT || t == T_BACKTICK || t == T_MATH_CLOSE ||
               t == T_DISPLAY_CLOSE || t == T_DOLLAR || t == T_DOLLARS;
    }

    // One stack per level over a list of siblings, children first; every pair
    // is wrapped into a parent.
    void pair(std::vector<int> &line, Table table)
    {
        std::vector<size_t> stack; // indices into line
        for (size_t i = 0; i < line.size(); i++) {
            if (!nodes[line[i]].children.empty()) {
                std::vector<int> children = nodes[line[i]].children;
                pair(children, table);
                nodes[line[i]].children = children;
            }
            Node &r = nodes[line[i]];
            bool paired = false;
            if (r.may_close && table_closes(table, r.type) && r.partner < 0) {
                for (size_t k = stack.size(); k-- > 0;) {
                    size_t j = stack[k];
                    Node &q = nodes[line[j]];
                    int pt = table_pair_type(table, q.type, r.type);
                    if (!pt) continue;
                    if ((pt == P_CODE || pt == P_RAW) && j + 1 == i && q.start + q.len == r.start)
                        break;
                    if ((pt == P_CODE || pt == P_BACKTICK_QUOTES) && q.len != r.len) continue;
                    q.partner = line[i];
                    r.partner = line[j];
                    stack.resize(k);
                    paired = true;
                    if (pt == P_BACKTICK_QUOTES) break;
                    int parent = add(pt, q.start, r.start + r.len - q.start);
                    nodes[parent].may_open = nodes[parent].may_close = false;
                    nodes[parent].children.assign(line.begin() + static_cast<long>(j),
                                                  line.begin() + static_cast<long>(i) + 1);
                    line.erase(line.begin() + static_cast<long>(j) + 1,
                               line.begin() + static_cast<long>(i) + 1);
                    line[j] = parent;
                    i = j;
                    break;
                }
            }
            if (paired) continue;
            Node &o = nodes[line[i]];
            if (o.may_open && table_opens(table, o.type) && o.partner < 0) stack.push_back(i);
        }
    }

    std::string source_of(int id) const { return src.substr(nodes[id].start, nodes[id].len); }

    void code_chain(std::string &out, const std::vector<int> &chain) const
    {
        for (size_t k = 0; k < chain.size(); k++) {
            const Node &n = nodes[chain[k]];
            switch (n.type) {
            case T_LT:
                out += "&lt;";
                break;
            case T_GT:
                out += "&gt;";
                break;
            case T_AMP:
                out += "&amp;";
                break;
            case T_AMP_ENTITY:
                out += "&amp;amp;";
                break;
            case T_QUOTE:
                out += "&quot;";
                break;
            case T_COMMENT_OPEN:
                out += "&lt;!--";
                break;
            case T_COMMENT_CLOSE:
                out += "--&gt;";
                break;
            case T_ENTITY:
                out += "&amp;" + src.substr(n.start + 1, n.len - 1);
                break;
            case T_ESCAPE: {
                char c = src[n.start + 1];
                out += '\\';
                bool consumed_next = k + 1 < chain.size() && nodes[chain[k + 1]].type == T_CONSUMED;
                if (!(c == ' ' && consumed_next)) fuzz_support::append_escaped(out, c);
                break;
            }
            case T_CONSUMED:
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
        case T_MATH_OPEN:
            return "\\(";
        case T_MATH_CLOSE:
            return "\\)";
        case T_DISPLAY_OPEN:
            return "\\[";
        case T_DISPLAY_CLOSE:
            return "\\]";
        case T_DOLLAR:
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
            case T_MATH_OPEN:
            case T_MATH_CLOSE:
            case T_DISPLAY_OPEN:
            case T_DISPLAY_CLOSE:
                out += math_mark(n.type);
                break;
            case T_DOLLAR:
                out += n.partner < 0 ? "$" : opening ? "\\(" : "\\)";
                break;
            case T_DOLLARS:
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
            return t == T_TAB || t == T_SPACE4 || t == T_SPACES || t == T_LINE_END;
        };
        if (blank(after.type))
            after.type = T_CONSUMED;
        else if (after.type == T_TEXT)
            while (after.len && (src[after.start] == ' ' || src[after.start] == '\t')) {
                after.start++;
                after.len--;
            }
        if (next >= 0 && nodes[next].type == P_RAW) {
            if (raw_html(next)) {
                size_t from = nodes[ch.front()].start + nodes[ch.front()].len;
                out += src.substr(from, nodes[ch.back()].start - from);
            }
            return 1;
        }
        Node &before = nodes[ch[ch.size() - 2]];
        if (blank(before.type))
            before.type = T_CONSUMED;
        else if (before.type == T_TEXT)
            while (before.len && (src[before.start + before.len - 1] == ' ' ||
                                  src[before.start + before.len - 1] == '\t'))
                before.len--;
        nodes[ch.front()].type = T_CONSUMED;
        nodes[ch.back()].type = T_CONSUMED;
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
            out += src.substr(span.start, span.len);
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
            case T_LPAREN:
                out += "(";
                break;
            case T_AMP_ENTITY:
                out += "&amp;";
                break;
            case T_QUOTE:
                out += "&quot;";
                break;
            case T_TAB:
                out += "\t";
                break;
            case T_LINE_END:
                out += "\n";
                break; // never the paragraph's last token here
            case T_HARD_BREAK:
                out += "<br />\n";
                break;
            case P_SINGLE_QUOTES:
            case P_QUOTES:
            case P_RAW:
                write_chain(out, n.children);
                break;
            case T_COMMENT_OPEN:
                out += "&lt;!--";
                break;
            case T_COMMENT_CLOSE:
                out += "--&gt;";
                break;
            case T_RPAREN:
                out += ")";
                break;
            case T_LT:
                out += "&lt;";
                break;
            case T_GT:
                out += "&gt;";
                break;
            case T_AMP:
                out += "&amp;";
                break;
            case T_COLON:
                out += ":";
                break;
            case T_SPACE4:
            case T_SPACES:
                out += " ";
                break;
            case T_ESCAPE:
                if (src[n.start + 1] == ' ')
                    out += compatibility ? " " : "&nbsp;";
                else
                    fuzz_support::append_escaped(out, src[n.start + 1]);
                break;
            case T_MATH_OPEN:
            case T_MATH_CLOSE:
            case T_DISPLAY_OPEN:
            case T_DISPLAY_CLOSE:
            case T_DOLLAR:
            case T_DOLLARS:
                out += math_mark(n.type);
                break;
            case P_PARENS:
                write_chain(out, n.children);
                break;
            case P_CODE:
                skip = code_span(out, n, k + 1 < chain.size() ? chain[k + 1] : -1);
                break;
            case P_MATH:
                out += "<span class=\"math\">";
                math_chain(out, n.children);
                out += "</span>";
                break;
            case P_ANGLE:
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
        std::string out = "<p>";
        write_chain(out, line);
        return out + "</p>";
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
    std::string text = "&x ";
    for (size_t i = 1; i < size; i++)
        text += pieces[data[i] % std::size(pieces)];
    text += " z";
    Model model;
    model.src = text;
    model.compatibility = data[0] & 1;
    if (read_numeric_references(fuzz_support::render_html(
            text, model.compatibility ? EXT_COMPATIBILITY : EXT_SKIP_METADATA)) != model.html())
        __builtin_trap();
    return 0;
}
