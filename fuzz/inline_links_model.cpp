// Inline links and images against a plain model. The first byte picks plain
// Markdown (compatibility) or the dialect, whether the paragraph starts with
// an image, whether text or a line end follows the last piece and whether
// over a thousand unclosed openers come first; each further byte picks one
// piece: brackets and the openers of two bytes, image openers, parentheses,
// angle brackets, destinations (plain, bracketed, with nested parentheses,
// holding "&" or a non-ASCII letter), titles in the three quote forms,
// attributes and image sizes, escapes, quotes, emphasis and code spans,
// spaces, no-break spaces, tabs, line ends and a little text.
// The model lexes the paragraph, pairs brackets, parentheses, angle brackets
// and backticks (the nearest opener of the closer's kind, dropping the
// openers above it, each pair wrapped), then quotes by their open/close
// decisions, and writes the exact HTML: which brackets form inline links and
// images, the href, src, alt, title and attributes written escaped, what
// stays literal text, links inside link texts, images alone in their
// paragraph as figures, and angle brackets as web addresses, raw tags or
// text. Where the stated rules leave the outcome open (a title or an
// attribute list that runs past the closing parenthesis) the input is not
// checked.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <strings.h>

#include "markup/engine.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/inline_model.hpp"
#include "fuzz/link_scanners_model.hpp"

namespace
{

using fuzz_support::CONSUMED;
using fuzz_support::escaped;
using namespace link_scanners;

const char *const pieces[] = {
    "[",
    "]",
    "![",
    "[^",
    "(",
    ")",
    "<",
    ">",
    "a",
    "b c",
    " ",
    "  ",
    "\t",
    "\nq",
    "\"",
    "'",
    "&",
    "&amp;",
    ":",
    "=",
    "/",
    "\\[",
    "\\]",
    "\\(",
    "\\)",
    "\\\"",
    "\\<",
    "\\ ",
    "\\a",
    "u",
    "x.y",
    "http://x.y/?p=1&q=2",
    "(a(b)c)",
    "[a](u)",
    "![i](p.png)",
    "(<a b>)",
    "(<u>)",
    "(u \"t\")",
    "(u 't')",
    "(u (t))",
    "(u \"t's\")",
    "(u 'a \"b\"')",
    "(u \"\")",
    "( u )",
    "()",
    " \"t\"",
    " 't'",
    " (t)",
    " k=v",
    " k=\"v w\"",
    " k='<v>'",
    " loop",
    " width=300px",
    " height=\"10em\"",
    " width=\"50%\"",
    "(p.png width=20 height=\"2em\")",
    "(u \"t\" k=v)",
    "[b]",
    "\xc2\xa0",
    "[?",
    "[#",
    "\r\nq",
    " *e* ",
    " **s** ",
    " `c` ",
    "(\xc3\xbc)",
};

// The model's own token types, beyond those of the lexer.
constexpr int T_OTHER = 1000;       // a token that writes its own source bytes
constexpr int T_STRONG_STAR = 1001; // "**", always a whole strong marker here

bool html_tag(const char *s)
{
    if (s[0] != '<') return false;
    if (s[1] == '/') {
        if (!alpha(s[2])) return false;
        size_t n = 3;
        while (alnum(s[n]) || s[n] == '-')
            n++;
        return s[n + blanks(s + n)] == '>';
    }
    // An attribute may follow the tag name directly, so the name may end
    // anywhere.
    if (!alpha(s[1])) return false;
    for (size_t n = 2;; n++) {
        if (attribute_run(s + n, true)) return true;
        if (!alnum(s[n]) && s[n] != '-') return false;
    }
}

bool url(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && alpha(s[i]))
        i++;
    if (i == 0 || s.compare(i, 3, "://") != 0) return false;
    i += 3;
    if (i == s.size()) return false;
    return s.find_first_of(" \t\n\r>", i) == std::string::npos &&
           s.find(nbsp, i) == std::string::npos;
}

struct Unchecked {
};

struct Model : fuzz_support::InlineModel {
    bool compatibility = false;
    bool in_link = false; // a link holds no other link: inside one, links are their text
    std::vector<int> line;

    size_t line_break_at(size_t i) const
    {
        if (at(i) == '\r') return at(i + 1) == '\n' ? 2 : 1;
        return at(i) == '\n' ? 1 : 0;
    }

    // The lexer's longest match at i; 0 when the byte is text.
    int lex_at(size_t i, size_t &len) const
    {
        char c = at(i);
        len = 1;
        switch (c) {
        case '\n':
            return TOKEN_MARK_LINE_END;
        case '\r':
            len = at(i + 1) == '\n' ? 2 : 1;
            return TOKEN_MARK_LINE_END;
        case '[':
            len = 2;
            switch (at(i + 1)) {
            case '>':
                return TOKEN_MARK_BRACKET_ABBREVIATION_LEFT;
            case '^':
                return TOKEN_MARK_BRACKET_FOOTNOTE_LEFT;
            case '?':
                return TOKEN_MARK_BRACKET_GLOSSARY_LEFT;
            case '#':
                return TOKEN_MARK_BRACKET_CITATION_LEFT;
            case '%':
                return TOKEN_MARK_BRACKET_VARIABLE_LEFT;
            default:
                len = 1;
                return TOKEN_MARK_BRACKET_LEFT;
            }
        case ']':
            return TOKEN_MARK_BRACKET_RIGHT;
        case '!':
            if (at(i + 1) != '[') return 0;
            len = 2;
            return TOKEN_MARK_BRACKET_IMAGE_LEFT;
        case '(':
            return TOKEN_MARK_PAREN_LEFT;
        case ')':
            return TOKEN_MARK_PAREN_RIGHT;
        case '<':
            return TOKEN_MARK_ANGLE_LEFT;
        case '>':
            return TOKEN_MARK_ANGLE_RIGHT;
        case '"':
            return TOKEN_MARK_QUOTE_DOUBLE;
        case '\'':
            len = at(i + 1) == '\'' ? 2 : 1;
            return len == 2 ? TOKEN_MARK_QUOTE_APOSTROPHES : TOKEN_MARK_QUOTE_SINGLE;
        case ':':
        case '=':
        case '/':
        case '%':
            return T_OTHER;
        case '&': {
            if (strncasecmp(src.c_str() + i, "&amp;", 5) == 0) {
                len = 5;
                return TOKEN_MARK_AMPERSAND_ENTITY;
            }
            size_t n = 1;
            while (alnum(at(i + n)))
                n++;
            if (n > 1 && at(i + n) == ';') {
                len = n + 1;
                return T_OTHER;
            }
            return TOKEN_MARK_AMPERSAND;
        }
        case '\t':
            return TOKEN_MARK_TAB;
        case '*':
            len = at(i + 1) == '*' ? 2 : 1;
            return len == 2 ? T_STRONG_STAR : TOKEN_MARK_STAR;
        case '`':
            return TOKEN_MARK_BACKTICKS;
        case '\\': {
            char d = at(i + 1);
            if (size_t end = line_break_at(i + 1)) {
                len = 1 + end;
                return TOKEN_MARK_LINE_BREAK;
            }
            if (d == ' ' || (std::ispunct(static_cast<unsigned char>(d)) && d != '\\')) {
                len = 2;
                return TOKEN_MARK_ESCAPE;
            }
            return TOKEN_MARK_BACKSLASH;
        }
        case ' ':
        case '\xc2': {
            // A run of spaces and no-break spaces, counted in spaces.
            size_t units = 0, n = 0;
            for (;; units++) {
                if (at(i + n) == ' ')
                    n++;
                else if (src.compare(i + n, 2, nbsp) == 0)
                    n += 2;
                else
                    break;
            }
            if (!units) return 0;
            if (size_t end = line_break_at(i + n)) {
                if (units >= 2) {
                    len = n + end;
                    return TOKEN_MARK_LINE_BREAK;
                }
                if (c == ' ') {
                    len = 1 + end;
                    return TOKEN_MARK_LINE_END;
                }
                return 0;
            }
            if (units >= 4) {
                len = 0;
                for (int k = 0; k < 4; k++)
                    len += at(i + len) == ' ' ? 1 : 2;
                return TOKEN_MARK_SPACES_4;
            }
            if (units >= 2) {
                len = n;
                return TOKEN_MARK_SPACES_SHORT;
            }
            len = n;
            return at(i + n) == '\t' ? TOKEN_MARK_SPACES_SHORT : 0;
        }
        default:
            return 0;
        }
    }

    void lex()
    {
        auto match = [this](size_t i, size_t &len) { return lex_at(i, len); };
        auto token = [this](int type, size_t start, size_t len) {
            line.push_back(add(type, start, len));
            return start + len;
        };
        lex_line(line, match, token);
    }

    static int pair_type(int opener, int closer)
    {
        if (closer == TOKEN_MARK_BRACKET_RIGHT) {
            switch (opener) {
            case TOKEN_MARK_BRACKET_LEFT:
            case TOKEN_MARK_BRACKET_ABBREVIATION_LEFT:
            case TOKEN_MARK_BRACKET_FOOTNOTE_LEFT:
            case TOKEN_MARK_BRACKET_GLOSSARY_LEFT:
            case TOKEN_MARK_BRACKET_CITATION_LEFT:
                return TOKEN_SPAN_BRACKET; // notes are off
            case TOKEN_MARK_BRACKET_IMAGE_LEFT:
                return TOKEN_SPAN_BRACKET_IMAGE;
            default:
                return 0;
            }
        }
        if (opener == TOKEN_MARK_PAREN_LEFT && closer == TOKEN_MARK_PAREN_RIGHT)
            return TOKEN_SPAN_PAREN;
        if (opener == TOKEN_MARK_ANGLE_LEFT && closer == TOKEN_MARK_ANGLE_RIGHT)
            return TOKEN_SPAN_ANGLE;
        if (opener == TOKEN_MARK_BACKTICKS && closer == TOKEN_MARK_BACKTICKS)
            return TOKEN_SPAN_CODE;
        return 0;
    }
    static bool opens(int t)
    {
        return t == TOKEN_MARK_BRACKET_LEFT || t == TOKEN_MARK_BRACKET_ABBREVIATION_LEFT ||
               t == TOKEN_MARK_BRACKET_FOOTNOTE_LEFT || t == TOKEN_MARK_BRACKET_GLOSSARY_LEFT ||
               t == TOKEN_MARK_BRACKET_CITATION_LEFT || t == TOKEN_MARK_BRACKET_IMAGE_LEFT ||
               t == TOKEN_MARK_PAREN_LEFT || t == TOKEN_MARK_ANGLE_LEFT ||
               t == TOKEN_MARK_BACKTICKS;
    }

    // The bracket table over the paragraph: a closer takes the nearest
    // opener it pairs with, the openers above it are dropped, and the pair
    // is wrapped into a parent.
    void pair()
    {
        std::vector<size_t> stack;
        for (size_t i = 0; i < line.size(); i++) {
            Node &r = nodes[line[i]];
            bool paired = false;
            bool closer = r.type == TOKEN_MARK_BRACKET_RIGHT || r.type == TOKEN_MARK_PAREN_RIGHT ||
                          r.type == TOKEN_MARK_ANGLE_RIGHT || r.type == TOKEN_MARK_BACKTICKS;
            for (size_t k = closer ? stack.size() : 0; k-- > 0;) {
                size_t j = stack[k];
                int pt = pair_type(nodes[line[j]].type, r.type);
                if (!pt) continue;
                nodes[line[j]].partner = line[i];
                r.partner = line[j];
                stack.resize(k);
                i = wrap(line, j, i, pt);
                paired = true;
                break;
            }
            if (!paired && opens(nodes[line[i]].type)) stack.push_back(i);
        }
    }

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }
    static bool punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

    // The open/close decisions of quotes; an apostrophe inside a word, or
    // after punctuation and before an "s" that ends a word, pairs with
    // nothing.
    void open_close()
    {
        for (Node &n : nodes) {
            if (n.type != TOKEN_MARK_QUOTE_DOUBLE && n.type != TOKEN_MARK_QUOTE_SINGLE) continue;
            char before = n.start ? src[n.start - 1] : '\0', after = at(n.start + 1);
            if (n.type == TOKEN_MARK_QUOTE_SINGLE) {
                bool word = !space(before) && !punct(before) && !space(after) && !punct(after);
                char next = at(n.start + 2);
                bool possessive =
                    punct(before) && (after == 's' || after == 'S') && (space(next) || punct(next));
                if (word || possessive) n.may_open = n.may_close = false;
            }
            if (space(before)) n.may_close = false;
            if (space(after)) n.may_open = false;
        }
    }

    // The quotes of the emphasis table: per level, children first, each
    // pair wrapped; stars here always pair within their own span and are
    // left out.
    void pair_quotes(std::vector<int> &chain)
    {
        std::vector<size_t> stack;
        for (size_t i = 0; i < chain.size(); i++) {
            if (!nodes[chain[i]].children.empty()) {
                std::vector<int> children = nodes[chain[i]].children;
                pair_quotes(children);
                nodes[chain[i]].children = children;
            }
            Node &r = nodes[chain[i]];
            bool quote = r.type == TOKEN_MARK_QUOTE_DOUBLE || r.type == TOKEN_MARK_QUOTE_SINGLE;
            if (!quote) continue;
            bool paired = false;
            if (r.may_close) {
                for (size_t k = stack.size(); k-- > 0;) {
                    size_t j = stack[k];
                    if (nodes[chain[j]].type != r.type) continue;
                    stack.resize(k);
                    i = wrap(chain, j, i,
                             r.type == TOKEN_MARK_QUOTE_DOUBLE ? TOKEN_SPAN_QUOTE_DOUBLE
                                                               : TOKEN_SPAN_QUOTE_SINGLE);
                    paired = true;
                    break;
                }
            }
            if (!paired && nodes[chain[i]].may_open) stack.push_back(i);
        }
    }

    std::string source_of(int id) const { return src.substr(nodes[id].start, nodes[id].len); }

    struct Link {
        bool has_url = false;
        std::string url, title;
        bool has_attributes = false;
        std::string attributes;
    };

    // The parts of an inline link inside the parenthesis pair; false when
    // the pair gives no link.
    bool inline_link(const Node &parens, Link &link) const
    {
        const Node &open = nodes[parens.children.front()];
        size_t close = nodes[parens.children.back()].start;
        const char *s = src.c_str();
        size_t pos = open.start + open.len;
        pos = std::min(pos + spaced_break(s + pos), close);
        size_t n = std::min(visible_run(s + pos), close - pos);
        if (n) {
            std::string d = src.substr(pos, n);
            if (d.size() >= 2 && d.front() == '<' && d.back() == '>') d = d.substr(1, d.size() - 2);
            link.has_url = true;
            link.url = d;
            pos += n;
        }
        pos = std::min(pos + spaced_break(s + pos), close);
        if (size_t t = title(s + pos)) {
            if (pos + t > close) throw Unchecked{};
            link.title = src.substr(pos + 1, t - 2);
            pos += t;
            pos = std::min(pos + spaced_break(s + pos), close);
        }
        if (size_t a = attr_list(s + pos)) {
            if (pos + a > close) throw Unchecked{};
            link.has_attributes = true;
            link.attributes = src.substr(pos, a);
            pos = std::min(pos + a + spaced_break(s + pos + a), close);
        }
        // Anything but blanks left before ")" makes the pair no link.
        return pos == close && !(link.has_attributes && compatibility);
    }

    static bool is_line_end(int type)
    {
        return type == TOKEN_MARK_LINE_END || type == TOKEN_MARK_LINE_BREAK;
    }

    bool alone(const std::vector<int> &chain, size_t k) const
    {
        if (k != 0) return false;
        size_t i = 1;
        if (i < chain.size() && (nodes[chain[i]].type == TOKEN_SPAN_PAREN ||
                                 nodes[chain[i]].type == TOKEN_SPAN_BRACKET))
            i++;
        if (i < chain.size() && nodes[chain[i]].type == TOKEN_MARK_LINE_END) i++;
        if (i + 1 == chain.size() && nodes[chain[i]].type == TOKEN_MARK_LINE_BREAK) i++;
        return i == chain.size();
    }

    void write_image(std::string &out, Node &bracket, const Link &link, bool figure)
    {
        if (figure) {
            out.erase(out.size() - 3); // the paragraph's "<p>"
            out += "<figure>\n";
        }
        out += "<img src=\"" + escaped(link.url) + "\"";
        // The source of the children without the consumed brackets and the
        // emphasis markers of this level, escaped but for its entities.
        std::string alt;
        for (int id : bracket.children) {
            const int type = nodes[id].type;
            if (type == CONSUMED || type == TOKEN_MARK_STAR || type == T_STRONG_STAR) continue;
            const std::string piece = source_of(id);
            const bool entity = type == TOKEN_MARK_AMPERSAND_ENTITY ||
                                (type == T_OTHER && piece.size() > 2 && piece[0] == '&');
            alt += entity ? piece : escaped(piece);
        }
        out += " alt=\"" + alt + "\"";
        if (!link.title.empty()) write_attribute(out, "title", link.title);
        write_image_attributes(out, link.attributes);
        out += " />";
        if (figure) {
            out += "\n<figcaption>";
            write_chain(out, bracket.children);
            out += "</figcaption>\n</figure>";
            end_para = false;
        }
    }

    void write_link(std::string &out, Node &bracket, const Link &link)
    {
        const bool outer = !in_link;
        if (outer) {
            out += "<a href=\"" + escaped(link.url) + "\"";
            if (!link.title.empty()) out += " title=\"" + escaped(link.title) + "\"";
            write_link_attributes(out, link.attributes);
            out += ">";
        }
        const Node &open = nodes[bracket.children.front()];
        // The opener's second byte joins the link text as it stands,
        // whatever follows it.
        if (open.len >= 2) out += src[open.start + 1];
        in_link = true;
        write_chain(out, bracket.children);
        in_link = !outer;
        if (outer) out += "</a>";
    }

    // Returns the number of following siblings the bracket consumed.
    int write_bracket(std::string &out, Node &bracket, const std::vector<int> &chain, size_t k)
    {
        Link link;
        bool linked = k + 1 < chain.size() && nodes[chain[k + 1]].type == TOKEN_SPAN_PAREN &&
                      inline_link(nodes[chain[k + 1]], link);
        // No definitions: a bracket without an inline destination links
        // nowhere and writes itself.
        if (!linked) {
            write_chain(out, bracket.children);
            return 0;
        }
        nodes[bracket.children.front()].type = CONSUMED;
        nodes[bracket.children.back()].type = CONSUMED;
        if (bracket.type == TOKEN_SPAN_BRACKET_IMAGE)
            write_image(out, bracket, link, alone(chain, k) && !compatibility);
        else
            write_link(out, bracket, link);
        return 1;
    }

    void write_angle(std::string &out, const Node &span)
    {
        size_t inner = span.start + 1, inner_len = span.len - 2;
        size_t n = std::min(visible_run(src.c_str() + inner), inner_len);
        std::string address = src.substr(inner, n);
        if (n >= 2 && address.front() == '<' && address.back() == '>')
            address = address.substr(1, n - 2);
        if (n && n == inner_len && url(address)) // an address fills the brackets
            out += in_link ? escaped(address)
                           : "<a href=\"" + escaped(address) + "\">" + escaped(address) + "</a>";
        else if (html_tag(src.c_str() + span.start))
            out += src.substr(span.start, span.len);
        else
            write_chain(out, span.children);
    }

    void write_chain(std::string &out, const std::vector<int> &chain)
    {
        int skip = 0;
        for (size_t k = 0; k < chain.size(); k++) {
            if (skip) {
                skip--;
                continue;
            }
            Node &n = nodes[chain[k]];
            bool last = k + 1 == chain.size();
            switch (n.type) {
            case CONSUMED:
                break;
            case TOKEN_MARK_QUOTE_DOUBLE:
                out += "&quot;";
                break;
            case TOKEN_MARK_ANGLE_LEFT:
                out += "&lt;";
                break;
            case TOKEN_MARK_ANGLE_RIGHT:
                out += "&gt;";
                break;
            case TOKEN_MARK_AMPERSAND:
            case TOKEN_MARK_AMPERSAND_ENTITY:
                out += "&amp;";
                break;
            case TOKEN_MARK_TAB:
                out += "\t";
                break;
            case TOKEN_MARK_SPACES_4:
            case TOKEN_MARK_SPACES_SHORT:
                out += " ";
                break;
            case TOKEN_MARK_ESCAPE:
                write_escape(out, n, compatibility);
                break;
            case TOKEN_MARK_LINE_END:
                if (!last) out += "\n";
                break;
            case TOKEN_MARK_LINE_BREAK:
                if (!last) out += "<br />\n";
                break;
            case TOKEN_SPAN_PAREN:
            case TOKEN_SPAN_QUOTE_SINGLE:
            case TOKEN_SPAN_QUOTE_DOUBLE:
                write_chain(out, n.children);
                break;
            case TOKEN_MARK_STAR:
            case T_STRONG_STAR: {
                // Stars come as whole spans between spaces: a run before a
                // letter opens.
                bool opening = alnum(at(n.start + n.len));
                const char *tag = n.type == TOKEN_MARK_STAR ? "em>" : "strong>";
                out += std::string(opening ? "<" : "</") + tag;
                break;
            }
            case TOKEN_SPAN_CODE: // a span of one letter between single backticks
                out += "<code>" + src.substr(n.start + 1, n.len - 2) + "</code>";
                break;
            case TOKEN_SPAN_ANGLE:
                write_angle(out, n);
                break;
            case TOKEN_SPAN_BRACKET:
            case TOKEN_SPAN_BRACKET_IMAGE:
                skip = write_bracket(out, n, chain, k);
                break;
            default: // text, openers and closers, and the rest write their source
                out += source_of(chain[k]);
            }
        }
    }

    bool end_para = true;

    std::string html()
    {
        lex();
        open_close();
        pair();
        pair_quotes(line);
        std::string out = "<p>";
        write_chain(out, line);
        if (end_para) out += "</p>";
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 120) return 0;
    const bool compatibility = data[0] & 1, image_first = data[0] & 2, suffix = !(data[0] & 4);
    std::string text = image_first ? "![" : "x ";
    // Over a thousand open candidates make the matcher look for a possible
    // partner before it searches.
    if ((data[0] & 40) == 40) text += std::string(1001, data[0] & 16 ? '[' : '(');
    for (size_t i = 1; i < size; i++)
        text += pieces[data[i] % std::size(pieces)];
    // A paragraph ends in neither blanks nor a line end.
    if (suffix || blank(text.back()) || text.back() == nbsp[1]) text += " z";
    // Or in a line end, plain or with a hard break.
    if (!suffix && (data[0] & 64)) text += data[0] & 128 ? "  \n" : "\n";
    Model model;
    model.src = text;
    model.compatibility = compatibility;
    std::string expected;
    try {
        expected = model.html();
    } catch (Unchecked) {
        return 0;
    }
    std::string got =
        fuzz_support::render_html(text, compatibility ? EXT_COMPATIBILITY : EXT_SKIP_METADATA);
    if (got != expected) {
        std::fprintf(stderr, "text:     [%s]\nexpected: [%s]\ngot:      [%s]\n", text.c_str(),
                     expected.c_str(), got.c_str());
        __builtin_trap();
    }
    return 0;
}
