// Superscript and subscript against a plain model. The first byte picks
// plain Markdown (compatibility) and CriticMarkup; each further byte picks
// one piece (carets, tildes, double tildes, letters, a digit, a letter
// outside ASCII, no-break spaces, spaces, a tab, punctuation, escaped
// carets, tildes and stars, backticks, one or two stars with a space on one
// side, underscores, the markers and whole forms of CriticMarkup
// substitutions, whose bytes include tildes, line ends before a letter,
// blank lines, and long runs of waiting openers); the pieces form paragraphs.
// The model lexes the text, takes the open/close decisions of the carets and
// tildes (a space beside them, the same byte earlier or later in the same
// space-delimited word) and stretches a mark that can do neither over the
// word after it, splits the substitution dividers, pairs with the
// CriticMarkup, bracket and emphasis tables in turn, runs the emphasis pass
// and writes the exact paragraphs: which marks pair into <sup> and <sub>,
// which one-sided marks write a one-word superscript or subscript and which
// stay text, inside and around code spans, emphasis and substitutions.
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

using fuzz_support::CONSUMED;
using fuzz_support::escaped;

// clang-format off
const char *const pieces[] = {
    "^", "~", "~~", "a", "b", "x2", "7", "\xc3\xa9", " ", "\u00a0a", "\u00a0\u00a0b", "\t", ",", ".",
    "!", "-", "\\^", "\\~", "\\*", "`", "\nq", "\r\nq", "\n\nq", " *", "* ", " **", "** ", "{~~",
    "~>", "~~}", "a^", "~b", "{~~a~>b~~}", "{~~^a~>~b~~}", "_",
};
// clang-format on

// Long pieces: hundreds of waiting openers in one paragraph (the escaped
// mark later in the word lets each one open), so that more than a thousand
// candidates wait on the stack.
const std::string long_pieces[] = {fuzz_support::repeated("a^b\\^ "),
                                   fuzz_support::repeated("a~b\\~ "),
                                   fuzz_support::repeated(" *a")};

struct Model : fuzz_support::InlineModel {
    bool compatibility = false, critic = false;

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }
    static bool boundary(char c) { return space(c) || std::ispunct(static_cast<unsigned char>(c)); }
    static bool mark(char c) { return c == '*' || c == '_'; }
    static bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
    bool nbsp(size_t i) const { return at(i) == '\xc2' && at(i + 1) == '\xa0'; }
    static bool line_end(int t) { return t == TOKEN_MARK_LINE_END || t == TOKEN_MARK_LINE_BREAK; }
    static bool sup_sub(int t) { return t == TOKEN_MARK_CARET || t == TOKEN_MARK_TILDE; }

    // The paragraphs: a line end followed by a lone one (a blank line) ends
    // one; the paragraph's last line end writes nothing, so both go.
    std::vector<std::vector<int>> lex()
    {
        std::vector<int> line;
        auto lex_at = [&](size_t i, size_t &len) -> int {
            char c = src[i];
            len = 1;
            switch (c) {
            case '^':
                return TOKEN_MARK_CARET;
            case '~':
                if (at(i + 1) == '~' && at(i + 2) == '}') return len = 3, TOKEN_CRITIC_SUB_CLOSE;
                if (at(i + 1) == '>') return len = 2, TOKEN_CRITIC_SUB_DIVIDER;
                return TOKEN_MARK_TILDE;
            case '{':
                return src.compare(i, 3, "{~~") == 0 ? (len = 3, TOKEN_CRITIC_SUB_OPEN) : 0;
            case '*':
                return TOKEN_MARK_STAR;
            case '_':
                return TOKEN_MARK_UNDERSCORE;
            case '`':
                while (at(i + len) == '`')
                    len++;
                return TOKEN_MARK_BACKTICKS;
            case '\\':
                return (len = 2, TOKEN_MARK_ESCAPE);
            case '\t':
                return TOKEN_MARK_TAB;
            case '\r':
                return len = at(i + 1) == '\n' ? 2 : 1, TOKEN_MARK_LINE_END;
            case '\n':
                return TOKEN_MARK_LINE_END;
            case ' ':
            case '\xc2': {
                // Space runs count a no-break space as one space. A single
                // space is text unless a tab follows; longer runs are cut
                // into four-space tokens and a remainder. Spaces before a
                // line end go with it: two or more make a line break.
                size_t n = 0, bytes = 0;
                for (; n < 4 && (at(i + bytes) == ' ' || nbsp(i + bytes)); n++)
                    bytes += at(i + bytes) == ' ' ? 1 : 2;
                size_t plain = 0;
                while (at(i + plain) == ' ')
                    plain++;
                if (at(i + plain) == '\n' || at(i + plain) == '\r')
                    return len = plain + (src.compare(i + plain, 2, "\r\n") == 0 ? 2 : 1),
                           plain >= 2 ? TOKEN_MARK_LINE_BREAK : TOKEN_MARK_LINE_END;
                if (n == 0) return 0;
                if (n == 4) return len = bytes, TOKEN_MARK_SPACES_4;
                if (n == 1 && at(i + bytes) != '\t') return 0;
                return len = bytes, TOKEN_MARK_SPACES_SHORT;
            }
            default:
                return 0;
            }
        };
        auto token = [&](int type, size_t start, size_t len) {
            if (type == TOKEN_CRITIC_SUB_DIVIDER) { // split by the open/close pass
                line.push_back(add(TOKEN_CRITIC_SUB_DIVIDER_OLD_END, start, 1));
                line.push_back(add(TOKEN_CRITIC_SUB_DIVIDER_NEW_START, start + 1, 1));
            } else {
                line.push_back(add(type, start, len));
            }
            return start + len;
        };
        lex_line(line, lex_at, token);
        std::vector<std::vector<int>> paragraphs{{}};
        for (size_t k = 0; k < line.size(); k++) {
            const Node &n = nodes[line[k]];
            if (line_end(n.type) && k + 1 < line.size() && src[n.start + n.len] == '\n') {
                paragraphs.emplace_back();
                k++;
            } else {
                paragraphs.back().push_back(line[k]);
            }
        }
        return paragraphs;
    }

    // Whether byte c occurs in the space-delimited word around position i,
    // before it (step -1) or after it (step 1).
    bool in_word(size_t i, char c, int step) const
    {
        for (size_t k = i; step < 0 ? k > 0 : at(k + 1) != '\0';) {
            k += static_cast<size_t>(step);
            if (space(src[k])) return false;
            if (src[k] == c) return true;
        }
        return false;
    }

    void open_close(std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            Node &n = nodes[chain[k]];
            char before = n.start ? src[n.start - 1] : '\0';
            if (n.type == TOKEN_MARK_STAR || n.type == TOKEN_MARK_UNDERSCORE) {
                // Each star piece has a space on one side of its run, so the
                // weighing of runs inside words never applies.
                size_t first = n.start, last = n.start + 1;
                while (first > 0 && mark(src[first - 1]))
                    first--;
                while (mark(at(last)))
                    last++;
                char run_before = first ? src[first - 1] : '\0', run_after = at(last);
                if (space(run_before)) n.may_close = false;
                if (space(run_after)) n.may_open = false;
                if (n.type == TOKEN_MARK_UNDERSCORE) {
                    if (alnum(run_before)) n.may_open = false;
                    if (alnum(run_after)) n.may_close = false;
                }
                continue;
            }
            if (!sup_sub(n.type)) continue;
            if (compatibility) {
                n.type = TOKEN_TEXT;
                continue;
            }
            char c = src[n.start];
            if (space(before) || !in_word(n.start, c, -1)) n.may_close = false;
            if (space(at(n.start + 1)) || !in_word(n.start, c, 1)) n.may_open = false;
            if (n.may_open || n.may_close) continue;
            // A one-sided mark covers the word after it.
            size_t end = n.start + 1;
            while (!boundary(at(end)))
                end++;
            if (end == n.start + 1) continue;
            n.len = end - n.start;
            int child = add(TOKEN_TEXT, n.start + 1, end - n.start - 1);
            nodes[chain[k]].children.push_back(child);
            while (k + 1 < chain.size() && nodes[chain[k + 1]].start < end) {
                Node &covered = nodes[chain[k + 1]];
                if (covered.start + covered.len <= end) {
                    chain.erase(chain.begin() + static_cast<long>(k) + 1);
                    continue;
                }
                covered.len -= end - covered.start;
                covered.start = end;
                break;
            }
        }
    }

    using Rule = PairRule;

    void pair(std::vector<int> &chain)
    {
        auto is = [](std::vector<int> types) {
            return [types](int t) {
                for (int u : types)
                    if (t == u) return true;
                return false;
            };
        };
        if (critic)
            match(chain, is({TOKEN_CRITIC_SUB_OPEN, TOKEN_CRITIC_SUB_DIVIDER_NEW_START}),
                  is({TOKEN_CRITIC_SUB_DIVIDER_OLD_END, TOKEN_CRITIC_SUB_CLOSE}), [](int o, int c) {
                      if (o == TOKEN_CRITIC_SUB_OPEN && c == TOKEN_CRITIC_SUB_DIVIDER_OLD_END)
                          return Rule{TOKEN_SPAN_CRITIC_SUB_OLD};
                      if (o == TOKEN_CRITIC_SUB_DIVIDER_NEW_START && c == TOKEN_CRITIC_SUB_CLOSE)
                          return Rule{TOKEN_SPAN_CRITIC_SUB_NEW};
                      return Rule{};
                  });
        match(chain, is({TOKEN_MARK_BACKTICKS}), is({TOKEN_MARK_BACKTICKS}), [](int, int) {
            return Rule{TOKEN_SPAN_CODE, false, true, true};
        });
        auto marks =
            is({TOKEN_MARK_STAR, TOKEN_MARK_UNDERSCORE, TOKEN_MARK_CARET, TOKEN_MARK_TILDE});
        match(chain, marks, marks, [](int o, int c) {
            if (o != c) return Rule{};
            if (o == TOKEN_MARK_STAR) return Rule{TOKEN_PAIR_STAR, false, false, false};
            if (o == TOKEN_MARK_UNDERSCORE) return Rule{TOKEN_PAIR_UNDERSCORE, false, false, false};
            return Rule{o == TOKEN_MARK_CARET ? TOKEN_SPAN_SUPERSCRIPT : TOKEN_SPAN_SUBSCRIPT,
                        false};
        });
        emphasis(chain);
    }

    std::string text_of(const Node &n) const { return escaped(src.substr(n.start, n.len)); }

    // Code context: every token as its source text, escaped.
    void write_code(std::string &out, int id) const
    {
        const Node &n = nodes[id];
        if (n.type == CONSUMED) return;
        if (n.children.empty())
            out += text_of(n);
        else if (sup_sub(n.type))
            out += src[n.start] + text_of(nodes[n.children[0]]);
        for (int child : n.children)
            if (!sup_sub(n.type)) write_code(out, child);
    }

    // The span's inner tokens lose their blank edges: a blank run or a line
    // end goes, a text loses its spaces and tabs.
    void write_code_span(std::string &out, const Node &span)
    {
        std::vector<int> inner(span.children.begin() + 1, span.children.end() - 1);
        auto trim = [&](int id, bool front) {
            Node &n = nodes[id];
            if (n.type == TOKEN_MARK_TAB || n.type == TOKEN_MARK_SPACES_4 ||
                n.type == TOKEN_MARK_SPACES_SHORT || n.type == TOKEN_MARK_LINE_END)
                n.type = CONSUMED;
            else if (n.type == TOKEN_TEXT)
                while (n.len && (src[front ? n.start : n.start + n.len - 1] == ' ' ||
                                 src[front ? n.start : n.start + n.len - 1] == '\t'))
                    n.start += front ? 1 : 0, n.len--;
        };
        trim(inner.front(), true);
        trim(inner.back(), false);
        out += "<code>";
        for (int id : inner)
            write_code(out, id);
        out += "</code>";
    }

    void write_chain(std::string &out, const std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            const Node &n = nodes[chain[k]];
            const char *tag = n.type == TOKEN_MARK_CARET ? "sup>" : "sub>";
            switch (n.type) {
            case TOKEN_MARK_CARET:
            case TOKEN_MARK_TILDE:
                if (n.partner >= 0)
                    out += std::string(n.start < nodes[n.partner].start ? "<" : "</") + tag;
                else if (n.len == 1)
                    out += src[n.start];
                else
                    out += std::string("<") + tag + text_of(nodes[n.children[0]]) + "</" + tag;
                break;
            case TOKEN_MARK_EMPH_OPEN:
            case TOKEN_MARK_EMPH_CLOSE:
            case TOKEN_MARK_STRONG_OPEN:
            case TOKEN_MARK_STRONG_CLOSE:
                out += fuzz_support::emphasis_tag(n.type);
                break;
            case TOKEN_MARK_ESCAPE:
                fuzz_support::append_escaped(out, src[n.start + 1]);
                break;
            case TOKEN_MARK_SPACES_SHORT:
            case TOKEN_MARK_SPACES_4:
                out += " ";
                break;
            case TOKEN_MARK_LINE_END:
                out += "\n";
                break;
            case TOKEN_MARK_LINE_BREAK:
                out += "<br />\n";
                break;
            case TOKEN_SPAN_CODE:
                write_code_span(out, n);
                break;
            case TOKEN_SPAN_CRITIC_SUB_OLD:
            case TOKEN_SPAN_CRITIC_SUB_NEW: {
                bool old = n.type == TOKEN_SPAN_CRITIC_SUB_OLD;
                // Only the two halves together are a substitution.
                bool whole = old ? k + 1 < chain.size() &&
                                       nodes[chain[k + 1]].type == TOKEN_SPAN_CRITIC_SUB_NEW
                                 : k > 0 && nodes[chain[k - 1]].type == TOKEN_SPAN_CRITIC_SUB_OLD;
                if (!whole) {
                    write_chain(out, n.children);
                    break;
                }
                out += old ? "<del>" : "<ins>";
                write_chain(out, {n.children.begin() + 1, n.children.end() - 1});
                out += old ? "</del>" : "</ins>";
                break;
            }
            case TOKEN_SPAN_SUPERSCRIPT:
            case TOKEN_SPAN_SUBSCRIPT:
            case TOKEN_SPAN_EMPH:
            case TOKEN_SPAN_STRONG:
                write_chain(out, n.children);
                break;
            default: // text, tabs, unpaired stars, backticks and markers
                out += text_of(n);
            }
        }
    }

    std::string html()
    {
        std::string out;
        for (std::vector<int> &chain : lex()) {
            open_close(chain);
            pair(chain);
            out += out.empty() ? "<p>" : "\n\n<p>";
            write_chain(out, chain);
            out += "</p>";
        }
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 49) return 0;
    std::string text = fuzz_support::spell(data, size, pieces, long_pieces);
    // Only a letter or a caret first keeps the line a plain paragraph.
    if (!std::isalpha(static_cast<unsigned char>(text[0])) && text[0] != '^') text.insert(0, "q");
    Model model;
    model.src = text;
    model.compatibility = data[0] & 1;
    model.critic = data[0] & 2;
    unsigned long extensions = EXT_SKIP_METADATA;
    if (model.compatibility) extensions |= EXT_COMPATIBILITY;
    if (model.critic) extensions |= EXT_CRITIC;
    if (fuzz_support::render_html(model.src, extensions) != model.html()) __builtin_trap();
    return 0;
}
