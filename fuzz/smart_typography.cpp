// Smart typography of the HTML writer. The first byte picks the language
// and quotes language, the second the mode.
//
// Model mode: the rest of the input, mapped onto letters, digits, spaces,
// quotes, hyphens, dots, commas, backticks, line breaks (LF, CR LF, two
// spaces, backslash), emphasis stars and link brackets, forms one paragraph
// in one of several containers.
// A small model of the lexer, the open/close pass, the bracket pairing and
// the quote and emphasis pairing predicts the exact paragraph with and
// without EXT_SMART, each quote written with the entity of its quotes
// language.
//
// Free mode: arbitrary text is written with and without EXT_SMART. The two
// pages agree once quotes, dashes and ellipses are folded to one form each;
// code spans, code blocks, raw HTML and link addresses come out the same.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/export.h"
#include "markup/token_types.h"

#include "fuzz/inline_model.hpp"

namespace
{

// Opening and closing single, then opening and closing double quote, by
// quotes language.
const char *const quote_entities[4][7] = {
    {"&#8216;", "&#8216;", "&#39;", "&#8218;", "&#8250;", "&#8216;", "&#8217;"},
    {"&#8217;", "&#8217;", "&#8217;", "&#8216;", "&#8249;", "&#8217;", "&#8217;"},
    {"&#8220;", "&#8222;", "&#171;", "&#8222;", "&#187;", "&#171;", "&#8221;"},
    {"&#8221;", "&#8221;", "&#187;", "&#8220;", "&#171;", "&#187;", "&#8221;"},
};

std::string render(const std::string &text, unsigned long extensions, short language, int quotes,
                   std::vector<std::string> *kept = nullptr)
{
    DString *source = d_string_new(text.c_str());
    cvl_engine *engine = cvl_engine_from_dstring(source, extensions);
    if (!engine) {
        d_string_free(source, true);
        return {};
    }
    cvl_engine_set_language(engine, language);
    if (quotes >= 0) engine->quotes_language = static_cast<uint16_t>(quotes);
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    cvl_export_tree(out, engine, OUT_HTML);
    std::string html(out->text, out->length);
    if (kept) {
        // The output of every token that typography must leave alone, in
        // document order.
        auto walk = [&](auto &self, const token *t, int depth) -> void {
            for (; t; t = t->next) {
                bool literal = t->type == TOKEN_SPAN_CODE || t->type == TOKEN_BLOCK_CODE_FENCED ||
                               t->type == TOKEN_BLOCK_CODE_INDENTED ||
                               t->type == TOKEN_BLOCK_HTML || t->type == TOKEN_SPAN_HTML_COMMENT;
                if (literal) {
                    if (t->emit_start <= html.size() && t->emit_len <= html.size() - t->emit_start)
                        kept->push_back(html.substr(t->emit_start, t->emit_len));
                    else
                        kept->push_back("?");
                    continue;
                }
                if (depth < 900) self(self, t->child, depth + 1);
            }
        };
        if (engine->root) walk(walk, engine->root->child, 0);
    }
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    return html;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

bool is_punct(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

enum Kind {
    TEXT,
    SPACES,
    ENUMERATOR,
    APOSTROPHE,
    SINGLE,
    DOUBLE,
    TWO_APOSTROPHES,
    BACKTICKS,
    EM,
    EN,
    ELLIPSIS,
    LINE_END,
    HARD_BREAK,
    STAR,
    OPEN_BRACKET,
    CLOSE_BRACKET // "](u)": a bracket closer and the link's address
};

struct Tok {
    Kind kind;
    size_t start, len;
    bool open = true, close = true;
    long partner = -1;
    bool code = false;                 // a backtick run that pairs as a code span
    bool link = false;                 // a bracket that pairs as a link
    bool strong = false, gone = false; // stars of strong emphasis
};

// The length of the line break (CR LF, LF or CR) at i, 0 if none.
size_t line_break(const std::string &s, size_t i)
{
    if (!s.compare(i, 2, "\r\n")) return 2;
    return i < s.size() && (s[i] == '\n' || s[i] == '\r') ? 1 : 0;
}

// The lexer's tokens of a line over the model's alphabet, with one TEXT
// token for each gap between them.
std::vector<Tok> lex(const std::string &s)
{
    std::vector<Tok> toks;
    size_t i = 0;
    auto at = [&](size_t k) { return k < s.size() ? s[k] : '\0'; };
    while (i < s.size()) {
        Tok t{TEXT, i, 1};
        size_t blank = s[i] == '\\' ? 1 : !s.compare(i, 2, "  ") ? 2 : 0;
        size_t end = line_break(s, i + blank);
        if (end && blank) {
            t = {HARD_BREAK, i, blank + end};
        } else if (line_break(s, i)) {
            t = {LINE_END, i, line_break(s, i)};
        } else if (s[i] == '*') {
            t = {STAR, i, 1};
        } else if (s[i] == '[') {
            t = {OPEN_BRACKET, i, 1};
        } else if (!s.compare(i, 4, "](u)")) {
            t = {CLOSE_BRACKET, i, 4};
        } else if (!s.compare(i, 3, "---")) {
            t = {EM, i, 3};
        } else if (!s.compare(i, 2, "--")) {
            t = {EN, i, 2};
        } else if (s[i] == '-') {
            t = {EN, i, 1};
        } else if (!s.compare(i, 3, "...")) {
            t = {ELLIPSIS, i, 3};
        } else if (!s.compare(i, 5, ". . .")) {
            t = {ELLIPSIS, i, 5};
        } else if (!s.compare(i, 2, "''")) {
            t = {TWO_APOSTROPHES, i, 2};
        } else if (s[i] == '\'') {
            t = {SINGLE, i, 1};
        } else if (s[i] == '"') {
            t = {DOUBLE, i, 1};
        } else if (s[i] == '`') {
            size_t n = 1;
            while (at(i + n) == '`')
                n++;
            t = {BACKTICKS, i, n};
        } else if (s[i] == ' ' && at(i + 1) == ' ') {
            size_t n = 2;
            while (n < 4 && at(i + n) == ' ')
                n++;
            t = {SPACES, i, n};
        } else if (is_digit(s[i])) {
            size_t j = i;
            while (is_digit(at(j)))
                j++;
            if (at(j) == '.' && is_space(at(j + 1))) t = {ENUMERATOR, i, j + 1 - i};
        }
        if (t.kind == TEXT && !toks.empty() && toks.back().kind == TEXT)
            toks.back().len++;
        else
            toks.push_back(t);
        i += t.len;
    }
    return toks;
}

// Searches the open candidates from the top for an opener of the given kind
// (and length, when not 0); pairs it with r and drops the candidates above.
bool pair_with_candidate(std::vector<Tok> &toks, std::vector<size_t> &stack, size_t r, Kind kind,
                         size_t len)
{
    for (size_t i = stack.size(); i-- > 0;) {
        Tok &q = toks[stack[i]];
        if (q.kind != kind || (len && q.len != len)) continue;
        q.partner = long(r);
        toks[r].partner = long(stack[i]);
        stack.resize(i);
        return true;
    }
    return false;
}

// The quote and emphasis pairing (the emphasis table) among the tokens of
// one level, [from, to): code spans and link texts are levels of their own.
void pair_level(std::vector<Tok> &toks, size_t from, size_t to)
{
    std::vector<size_t> stack;
    for (size_t r = from; r < to; r++) {
        Tok &t = toks[r];
        if (t.code || t.link) {
            if (t.link) pair_level(toks, r + 1, size_t(t.partner));
            r = size_t(t.partner);
            continue;
        }
        if (t.kind == BACKTICKS) stack.push_back(r);
        if (t.kind == TWO_APOSTROPHES) pair_with_candidate(toks, stack, r, BACKTICKS, 2);
        if (t.kind != SINGLE && t.kind != DOUBLE && t.kind != STAR) continue;
        // Emphasis may not be empty: a star right after its would-be opener
        // stays unpaired as a closer.
        bool touching = false;
        for (size_t i = stack.size(); t.kind == STAR && i-- > 0;)
            if (toks[stack[i]].kind == STAR) {
                touching = stack[i] + 1 == r;
                break;
            }
        if (t.close && !touching) pair_with_candidate(toks, stack, r, t.kind, 0);
        if (t.partner < 0 && t.open) stack.push_back(r);
    }
}

// The emphasis pass: an opener directly followed by another whose partner
// directly precedes the closer makes strong emphasis of the two pairs.
void strong_emphasis(std::vector<Tok> &toks)
{
    for (size_t p = 0; p + 1 < toks.size(); p++) {
        Tok &r = toks[p + 1];
        long q = toks[p].partner;
        if (toks[p].kind != STAR || toks[p].gone || q <= long(p) || r.kind != STAR ||
            r.partner != q - 1 || r.start != toks[p].start + 1 ||
            toks[size_t(q) - 1].start + 1 != toks[size_t(q)].start)
            continue;
        toks[p].strong = toks[size_t(q)].strong = true;
        r.gone = toks[size_t(q) - 1].gone = true;
    }
}

bool is_boundary(char c)
{
    return is_space(c) || is_punct(c);
}

// May close and may open of a star, from the run of stars it stands in and
// the star runs at the far ends of the neighbouring words.
void weigh_star(const std::string &s, Tok &t)
{
    auto at = [&](long k) { return k >= 0 && size_t(k) < s.size() ? s[size_t(k)] : '\0'; };
    long first = long(t.start), last = long(t.start) + 1;
    while (at(first - 1) == '*')
        first--;
    while (at(last) == '*')
        last++;
    if (is_space(at(first - 1))) t.close = false;
    if (is_space(at(last))) t.open = false;
    if (!t.open || !t.close) return;
    long k = first;
    while (k > 0 && !is_boundary(at(k - 1)))
        k--;
    long L = 0, T = 0, R = last - first;
    while (at(k - 1 - L) == '*')
        L++;
    k = last;
    while (!is_boundary(at(k)))
        k++;
    while (at(k + T) == '*')
        T++;
    if (L + T == 0) return;
    fuzz_support::weigh_star_run(size_t(L), size_t(R), size_t(T), t.open, t.close);
}

// The open/close pass, code spans and links (the bracket table), then the
// quote and emphasis pairing.
void assign_and_pair(const std::string &s, std::vector<Tok> &toks, bool smart)
{
    auto at = [&](long k) { return k >= 0 && size_t(k) < s.size() ? s[size_t(k)] : '\0'; };
    for (Tok &t : toks) {
        char before = at(long(t.start) - 1), after = at(long(t.start + t.len));
        if (t.kind == EN && t.len == 1 && smart && !(is_digit(before) && is_digit(after)))
            t.kind = TEXT;
        if (t.kind == SINGLE) {
            bool inner =
                !is_space(before) && !is_punct(before) && !is_space(after) && !is_punct(after);
            char next = at(long(t.start) + 2);
            bool possessive = is_punct(before) && (after == 's' || after == 'S') &&
                              (is_space(next) || is_punct(next));
            if (inner || possessive) t.kind = APOSTROPHE;
        }
        if (t.kind == STAR) weigh_star(s, t);
        if (t.kind == SINGLE || t.kind == DOUBLE) {
            if (is_space(before)) t.close = false;
            if (is_space(after)) t.open = false;
        }
    }
    std::vector<size_t> stack;
    for (size_t r = 0; r < toks.size(); r++) {
        Tok &t = toks[r];
        if (t.kind == BACKTICKS) {
            if (pair_with_candidate(toks, stack, r, BACKTICKS, t.len))
                t.code = toks[size_t(t.partner)].code = true;
            else
                stack.push_back(r);
        } else if (t.kind == OPEN_BRACKET) {
            stack.push_back(r);
        } else if (t.kind == CLOSE_BRACKET) {
            if (pair_with_candidate(toks, stack, r, OPEN_BRACKET, 0))
                t.link = toks[size_t(t.partner)].link = true;
        }
    }
    pair_level(toks, 0, toks.size());
    strong_emphasis(toks);
}

// A code span: its content literal, with the blanks and line ends next to
// each run left out.
std::string code_span(const std::string &s, const std::vector<Tok> &toks, size_t opener)
{
    size_t closer = size_t(toks[opener].partner);
    std::string html = "<code>";
    for (size_t i = opener + 1; i < closer; i++) {
        const Tok &t = toks[i];
        bool first = i == opener + 1, last = i + 1 == closer;
        if ((t.kind == SPACES || t.kind == LINE_END) && (first || last)) continue;
        std::string source = s.substr(t.start, t.len);
        if (t.kind == TEXT) {
            size_t from = first ? source.find_first_not_of(' ') : 0;
            size_t to = last ? source.find_last_not_of(' ') : source.size() - 1;
            source = from == std::string::npos || to == std::string::npos || to < from
                         ? ""
                         : source.substr(from, to + 1 - from);
        }
        html += t.kind == DOUBLE ? "&quot;" : source;
    }
    return html + "</code>";
}

// The page text of the tokens [from, to).
std::string written(const std::string &s, const std::vector<Tok> &toks, size_t from, size_t to,
                    bool smart, int column)
{
    std::string html;
    for (size_t i = from; i < to; i++) {
        const Tok &t = toks[i];
        std::string source = s.substr(t.start, t.len);
        bool paired = t.partner >= 0, opens = t.partner > long(i);
        switch (t.kind) {
        case SPACES:
            html += ' ';
            break;
        case LINE_END: // nothing as the paragraph's last token
            if (i + 1 < toks.size()) html += '\n';
            break;
        case HARD_BREAK:
            if (i + 1 < toks.size()) html += "<br />\n";
            break;
        case STAR:
            if (t.strong)
                html += opens ? "<strong>" : "</strong>";
            else if (!t.gone)
                html += paired ? (opens ? "<em>" : "</em>") : "*";
            break;
        case OPEN_BRACKET:
            if (t.link) {
                html += "<a href=\"u\">" +
                        written(s, toks, i + 1, size_t(t.partner), smart, column) + "</a>";
                i = size_t(t.partner);
            } else {
                html += source;
            }
            break;
        case APOSTROPHE:
            html += smart ? "&#8217;" : source;
            break;
        case EM:
            html += smart ? "&#8212;" : source;
            break;
        case EN:
            html += smart ? "&#8211;" : source;
            break;
        case ELLIPSIS:
            html += smart ? "&#8230;" : source;
            break;
        case SINGLE:
            html += smart && paired ? quote_entities[opens ? 0 : 1][column] : "'";
            break;
        case DOUBLE:
            html += smart && paired ? quote_entities[opens ? 2 : 3][column] : "&quot;";
            break;
        case BACKTICKS:
            if (t.code) {
                html += code_span(s, toks, i);
                i = size_t(t.partner);
            } else {
                html += smart && paired ? quote_entities[2][column] : source;
            }
            break;
        case TWO_APOSTROPHES:
            html += smart && paired ? quote_entities[3][column] : source;
            break;
        default:
            html += source;
        }
    }
    return html;
}

std::string expected(const std::string &s, bool smart, int quotes)
{
    std::vector<Tok> toks = lex(s);
    assign_and_pair(s, toks, smart);
    return written(s, toks, 0, toks.size(), smart, quotes >= 1 && quotes <= 6 ? quotes : 0);
}

// Builds the paragraph's text from the input. Every line after a break
// starts with a letter or a quote (so no line starts a block of its own)
// and no break follows a space; a bare paragraph has no words around it;
// brackets do not nest.
std::string paragraph(const uint8_t *data, size_t size, bool breaks, bool bare)
{
    // Breaks: N, R, C plain (LF, CR LF, CR); H, h, B, b hard (two spaces or
    // a backslash before LF or CR LF).
    static const char alphabet[] = "as1 '\"-.,`NRCHhBb*[]";
    std::string text = bare ? "" : "x ";
    bool in_link = false;
    auto last = [&] { return text.empty() ? '\n' : text.back(); };
    for (size_t i = 0; i < size && i < 200; i++) {
        char c = alphabet[data[i] % (sizeof alphabet - 1)];
        bool is_break = strchr("NRCHhBb", c);
        if (is_break && !breaks) c = ' ', is_break = false;
        if ((last() == '\n' || last() == '\r') && !strchr("as'\"", c)) text += 'w';
        if (is_break) {
            if (last() == ' ') text += 'w';
            static const char *const breaks_by_symbol[] = {"\n",     "\r\n", "\r",    "  \n",
                                                           "  \r\n", "\\\n", "\\\r\n"};
            text += breaks_by_symbol[strchr("NRCHhBb", c) - "NRCHhBb"];
        } else if (c == '[' || c == ']') {
            if (in_link == (c == ']')) text += c == '[' ? "[" : "](u)";
            in_link = c == '[';
        } else {
            text += c;
        }
    }
    // A bare paragraph may end with its line end or a hard break.
    if ((!bare && (last() == '\n' || last() == '\r')) || (bare && last() == ' ') || text.empty())
        text += 'w';
    return bare ? text : text + " z";
}

// The paragraph alone, or inside a blockquote, a list item (as its first or
// second paragraph) or a list item in a blockquote, or one line of it inside
// a header or a table head or body cell, where only the paragraph's own
// output is compared.
void model_mode(const uint8_t *data, size_t size, short language, int quotes, int context)
{
    // Before the text, before each continuation line, after the text, and
    // around the paragraph in the page.
    static const char *const frames[][5] = {
        {"", "", "\n", "<p>", "</p>"},
        {"> ", "> ", "\n", "<p>", "</p>"},
        {"- ", "  ", "\n", "<li>", "</li>"},
        {"- w\n\n    ", "", "\n", "<li>w\n\n", "</li>"},
        {"> - ", "> ", "\n", "<li>", "</li>"},
        {"# ", "", "\n", "\">", "</h1>"},
        {"| b |\n|---|\n| ", "", " |\n", "<td> ", " </td>"},
        {"| ", "", " |\n|---|\n", "<th> ", " </th>"},
    };
    bool bare = context / int(std::size(frames)) % 2;
    context %= int(std::size(frames));
    const char *const *frame = frames[context];
    std::string line = paragraph(data, size, context <= 4, bare);
    std::string text = frame[0];
    for (size_t i = 0; i < line.size(); i++) {
        text += line[i];
        bool ends = line[i] == '\n' || (line[i] == '\r' && line_break(line, i) == 1);
        if (ends && i + 1 < line.size()) text += frame[1];
    }
    if (line.back() != '\n' && line.back() != '\r') text += frame[2];
    // The quotes language the page uses: the one set, else the language's.
    static const int language_quotes[] = {0, 5, 3, 2, 1, 6, 0, 0};
    int used = quotes >= 0 ? quotes : language_quotes[language];
    for (bool smart : {false, true}) {
        std::string html = render(text, smart ? EXT_SMART : 0, language, quotes);
        std::string want = frame[3] + expected(line, smart, used) + frame[4];
        if (context == 0 ? html.compare(0, want.size(), want) != 0
                         : html.find(want) == std::string::npos) {
            fprintf(stderr, "text: %s\nsmart: %d quotes %d\nwant: %s\ngot:  %s\n", text.c_str(),
                    smart, used, want.c_str(), html.c_str());
            __builtin_trap();
        }
    }
}

unsigned digit_value(char c)
{
    return is_digit(c) ? unsigned(c - '0')
                       : unsigned(tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

bool starts(const std::string &s, size_t i, const char *part)
{
    return !s.compare(i, strlen(part), part);
}

// Decodes ASCII numeric references (obfuscated addresses, drawn at random).
std::string decoded(const std::string &html)
{
    std::string plain;
    for (size_t i = 0; i < html.size();) {
        if (starts(html, i, "&#")) {
            bool hex = i + 2 < html.size() && (html[i + 2] == 'x' || html[i + 2] == 'X');
            size_t j = i + (hex ? 3 : 2);
            unsigned long value = 0;
            size_t first = j;
            while (j < html.size() && j - first < 8 &&
                   (hex ? isxdigit(static_cast<unsigned char>(html[j])) : is_digit(html[j])))
                value = value * (hex ? 16 : 10) + digit_value(html[j++]);
            if (j > first && j < html.size() && html[j] == ';' && value < 128 && value > 0) {
                plain += static_cast<char>(value);
                i = j + 1;
                continue;
            }
        }
        plain += html[i++];
    }
    return plain;
}

// Folds the typography: quote forms to Q, dash forms to D (runs of either
// to one), and drops dots, spaces and ellipses.
std::string folded(const std::string &html)
{
    static const char *const quotes[] = {"&quot;",  "&#8216;", "&#8217;", "&#8218;", "&#8220;",
                                         "&#8221;", "&#8222;", "&#171;",  "&#187;",  "&#8249;",
                                         "&#8250;", "'",       "`"};
    static const char *const dashes[] = {"&#8211;", "&#8212;", "-"};
    std::string plain = decoded(html);
    std::string out;
    for (size_t i = 0; i < plain.size();) {
        char mark = 0;
        size_t n = 0;
        for (const char *q : quotes)
            if (starts(plain, i, q)) mark = 'Q', n = strlen(q);
        for (const char *d : dashes)
            if (!mark && starts(plain, i, d)) mark = 'D', n = strlen(d);
        if (!mark && starts(plain, i, "&#8230;")) {
            i += 7;
            continue;
        }
        if (!mark && starts(plain, i, "\xC2\xA0")) {
            i += 2;
            continue;
        }
        if (!mark && (plain[i] == '.' || plain[i] == ' ')) {
            i++;
            continue;
        }
        if (mark) {
            if (out.empty() || out.back() != mark) out += mark;
            i += n;
        } else {
            out += plain[i++];
        }
    }
    return out;
}

std::vector<std::string> addresses(const std::string &html)
{
    std::vector<std::string> found;
    for (size_t i = html.find(" href=\""); i != std::string::npos;
         i = html.find(" href=\"", i + 1)) {
        // An attribute that raw HTML leaves open at its line end is no
        // address: what follows it is the page's text.
        const size_t end = html.find_first_of("\"\n", i + 7);
        if (end == std::string::npos || html[end] == '\n') continue;
        found.push_back(decoded(html.substr(i + 7, end - i - 7)));
    }
    return found;
}

void free_mode(const uint8_t *data, size_t size, short language, int quotes,
               unsigned long extensions)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (text.find('\0') != std::string::npos) return;
    std::vector<std::string> kept_plain, kept_smart;
    std::string plain = render(text, extensions, language, quotes, &kept_plain);
    std::string smart = render(text, extensions | EXT_SMART, language, quotes, &kept_smart);
    if (kept_plain != kept_smart) {
        fprintf(stderr, "literal output differs\n");
        __builtin_trap();
    }
    if (addresses(plain) != addresses(smart)) {
        fprintf(stderr, "addresses differ\n");
        __builtin_trap();
    }
    if (folded(plain) != folded(smart)) {
        fprintf(stderr, "plain: %s\nsmart: %s\n", plain.c_str(), smart.c_str());
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    short language = static_cast<short>(data[0] % 8);
    int quotes = data[0] & 8 ? (data[0] >> 4) % 8 : -1;
    static const unsigned long extensions[] = {0, EXT_COMPATIBILITY, EXT_NOTES};
    if (data[1] % 2)
        model_mode(data + 2, size - 2, language, quotes, data[1] / 2);
    else
        free_mode(data + 2, size - 2, language, quotes, extensions[(data[1] / 2) % 3]);
    return 0;
}
