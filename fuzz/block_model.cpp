// Builds documents from lines of a small alphabet (blank lines, paragraphs,
// ATX and setext headers, rules, fenced and indented code, HTML block lines,
// block quotes, bulleted and enumerated items, with indented continuations)
// and checks the engine against a plain model of the line types and the
// block grammar: every line of the text gets the model's line type, the
// block tree has the model's block kinds, nesting and line ranges, the page
// opens the model's block elements in order, each code block comes out in
// the HTML as its lines unchanged, escaped, with nothing else inside, and
// each HTML block as its lines without the markers of its containers. The first byte picks
// the extensions (metadata allowed or skipped, compatibility mode, or
// CriticMarkup with smart typography and notes).
// The model reads the grammar as its generator resolves it: a blank line is
// taken into the list item before it, a line that fits no rule of the open
// block ends that block, and plain, indented and table lines read as
// continuations where a block takes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "markup/api.h"
#include "markup/block_parser.h"
#include "markup/extensions.h"
#include "markup/lines.h"
#include "markup/output_formats.h"
#include "markup/token_types.h"

#include "fuzz/bare_engine.hpp"
#include "fuzz/html_escape_model.hpp"
#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

// Line starts: indentation, container markers, or both.
const char *const prefixes[] = {
    "",     "",       "",       " ",       "  ",   "   ",     "    ",  "     ", "\t",   "        ",
    "\t\t", "> ",     "> > ",   " > ",     "* ",   "- ",      "+ ",    "1. ",   "10. ", "-\t",
    "  * ", "    * ", "    > ", "    1. ", "\t- ", "    ```", "> ```", "* ```", " \t",  "   \t"};
// Line contents, none starting with whitespace.
const char *const bases[] = {"",
                             "alpha",
                             "beta gamma",
                             "x < y & \"z\" > w",
                             "a &amp; b \\* c &copy;",
                             "*a* _b_ `c` **d**",
                             "a <!-- c --> {++i++} {>>n<<} ~~s~~",
                             "$m$ \\\\(x\\\\) ^u^ --> x",
                             "alpha  ",
                             "beta ",
                             "#h",
                             "1.5 x",
                             "# h",
                             "## h2 ##",
                             "===",
                             "---",
                             "--",
                             "***",
                             "* * *",
                             "- - -",
                             "___",
                             "```",
                             "````",
                             "`````",
                             "``````",
                             "```py",
                             "````rb",
                             "```` py",
                             "* a",
                             "- b",
                             "1. c",
                             "> q",
                             "<div>",
                             "</div> x"};

struct mline {
    std::string text; // as the current parse sees it, markers and indentation stripped
    size_t index;     // line number in the document
};

struct mblock {
    int type;
    size_t first, last;
    std::vector<mblock> kids;
};

bool blank_text(const std::string &s)
{
    return s.find_first_not_of(" \t") == std::string::npos;
}

bool only_of(const std::string &s, char c, size_t *count)
{
    *count = 0;
    for (char x : s) {
        if (x == c)
            ++*count;
        else if (x != ' ' && x != '\t')
            return false;
    }
    return true;
}

size_t run_of(const std::string &s, char c)
{
    size_t n = 0;
    while (n < s.size() && s[n] == c)
        ++n;
    return n;
}

// Hyphens of the first token's kind up to the line end, as the classifier
// counts them, or 0 when another kind of token comes first. The lexer cuts
// a hyphen run into tokens of three (em dashes) and a rest of one or two
// (en dashes).
size_t hyphen_count(const std::string &r)
{
    const bool em = run_of(r, '-') >= 3;
    size_t count = 0;
    for (size_t p = 0; p < r.size();) {
        if (r[p] == ' ' || r[p] == '\t') {
            ++p;
            continue;
        }
        if (r[p] != '-') return 0;
        for (size_t run = run_of(r.substr(p), '-'); run > 0;) {
            const size_t piece = run >= 3 ? 3 : run;
            if ((piece == 3) != em) return 0;
            count += piece;
            run -= piece;
            p += piece;
        }
    }
    return count;
}

// The line type of a line of the alphabet, as the classifier's table gives it.
int classify(const std::string &s, bool compatible)
{
    if (blank_text(s)) return TOKEN_LINE_EMPTY;
    if (s.compare(0, 4, "    ") == 0) return TOKEN_LINE_INDENTED_SPACE;
    const std::string r = s.substr(std::min<size_t>(run_of(s, ' '), 3));
    // The classifier passes over one to three spaces before a tab too.
    if (r[0] == '\t') return TOKEN_LINE_INDENTED_TAB;
    size_t n = 0;
    if (r[0] == '>') return TOKEN_LINE_BLOCKQUOTE;
    const size_t hashes = run_of(r, '#');
    if (hashes >= 1 && hashes <= 6 && r.size() > hashes + 1 && r[hashes] == ' ')
        return TOKEN_LINE_ATX_1 + static_cast<int>(hashes) - 1;
    if ((only_of(r, '*', &n) || only_of(r, '_', &n)) && n >= 3) return TOKEN_LINE_HR;
    if (run_of(r, '-') >= 2 && blank_text(r.substr(run_of(r, '-')))) return TOKEN_LINE_SETEXT_2;
    if (run_of(r, '=') >= 2 && blank_text(r.substr(run_of(r, '=')))) return TOKEN_LINE_SETEXT_1;
    if (r[0] == '-' && hyphen_count(r) >= 3) return TOKEN_LINE_HR;
    if ((r[0] == '*' || r[0] == '-' || r[0] == '+') && r.size() > 1 &&
        (r[1] == ' ' || r[1] == '\t'))
        return TOKEN_LINE_LIST_BULLETED;
    const size_t digits = r.find_first_not_of("0123456789");
    if (digits != 0 && digits != std::string::npos && r[digits] == '.' && r.size() > digits + 1 &&
        (r[digits + 1] == ' ' || r[digits + 1] == '\t'))
        return TOKEN_LINE_LIST_ENUMERATED;
    // The HTML scanner looks at the line from its first token on.
    if (s.compare(0, 5, "<div>") == 0 || s.compare(0, 6, "</div>") == 0) return TOKEN_LINE_HTML;
    const size_t ticks = run_of(r, '`');
    if (ticks >= 3 && !compatible) {
        const int size = static_cast<int>(std::min<size_t>(ticks, 5)) - 3;
        if (blank_text(r.substr(ticks))) return TOKEN_LINE_FENCE_BACKTICK_3 + size;
        if (r.find('`', ticks) == std::string::npos)
            return TOKEN_LINE_FENCE_BACKTICK_START_3 + size;
    }
    return TOKEN_LINE_PLAIN;
}

bool continues(int type) // plain, indented and table lines read as continuations
{
    return type >= TOKEN_LINE_CONTINUATION && type <= TOKEN_LINE_TABLE_SEPARATOR;
}

bool indented(int type)
{
    return type == TOKEN_LINE_INDENTED_TAB || type == TOKEN_LINE_INDENTED_SPACE;
}

bool bare_fence(int type)
{
    return type >= TOKEN_LINE_FENCE_BACKTICK_3 && type <= TOKEN_LINE_FENCE_BACKTICK_5;
}

bool info_fence(int type)
{
    return type >= TOKEN_LINE_FENCE_BACKTICK_START_3 && type <= TOKEN_LINE_FENCE_BACKTICK_START_5;
}

// One tab, with the one to three spaces before it that reach its stop, or
// four spaces.
std::string drop_indent(const std::string &s)
{
    const size_t lead = run_of(s, ' ');
    if (lead < 4 && lead < s.size() && s[lead] == '\t') return s.substr(lead + 1);
    if (s.compare(0, 4, "    ") == 0) return s.substr(4);
    return s;
}

std::string drop_marker(const std::string &s) // a list or quote marker and the blanks after it
{
    std::string r = s.substr(std::min<size_t>(run_of(s, ' '), 3));
    if (r[0] == '>')
        r = r.substr(1);
    else
        r = r.substr(r.find_first_of(" \t"));
    return r.substr(std::min(r.size(), r.find_first_not_of(" \t")));
}

struct code_block {
    std::string info, content;
};

// A block ends where its last child ends (the clean-up adds its lines' tokens
// to it one by one); list items and block quotes keep the range of their
// lines.
struct model {
    size_t last_line; // the document's last line, the one without a line end
    std::vector<code_block> code;
    const std::vector<std::string> &doc_lines;
    std::vector<std::string> html; // the HTML blocks' texts as the page should hold them
    unsigned long extensions;

    bool final_empty; // the last line is empty and so holds no byte at all

    // A line holds bytes unless it is the last line and nothing is left of it.
    bool holds_bytes(const mline &l) const { return l.index != last_line || !l.text.empty(); }

    // A list or list item keeps the range of its lines as they were cut.
    size_t wrap_last(const std::vector<mline> &lines, size_t i, size_t end) const
    {
        return end - 1 > i && final_empty && lines[end - 1].index == last_line
                   ? lines[end - 2].index
                   : lines[end - 1].index;
    }

    // A block that the clean-up builds from its lines' tokens ends with the
    // last line that still holds some; with none it keeps its lines' range.
    mblock leaf(int type, const std::vector<mline> &lines, size_t i, size_t end) const
    {
        mblock b{type, lines[i].index, wrap_last(lines, i, end), {}};
        for (size_t k = end; k-- > i;) {
            if (holds_bytes(lines[k])) {
                b.last = lines[k].index;
                break;
            }
        }
        return b;
    }

    std::string line_text(const mline &l) const
    {
        return l.index == last_line ? l.text : l.text + "\n";
    }

    // A rule as the text's first line may open metadata when that is allowed.
    int line_type(const mline &l, bool top) const
    {
        const int type = classify(l.text, extensions & EXT_COMPATIBILITY);
        const bool metadata = !(extensions & (EXT_COMPATIBILITY | EXT_SKIP_METADATA));
        return top && metadata && l.index == 0 && type == TOKEN_LINE_SETEXT_2 ? TOKEN_LINE_META_RULE
                                                                              : type;
    }

    std::vector<mblock> parse(const std::vector<mline> &lines, bool top = false)
    {
        std::vector<int> type;
        for (const mline &l : lines)
            type.push_back(line_type(l, top));
        const size_t n = lines.size();
        const auto at = [&](size_t j) { return j < n ? type[j] : 0; };
        std::vector<mblock> out;
        size_t i = 0;
        while (i < n) {
            const int t = type[i];
            size_t j = i + 1;
            if (t == TOKEN_LINE_EMPTY) {
                while (at(j) == TOKEN_LINE_EMPTY)
                    ++j;
                out.push_back(leaf(TOKEN_BLOCK_BLANK_LINES, lines, i, j));
            } else if (t >= TOKEN_LINE_ATX_1 && t <= TOKEN_LINE_ATX_6) {
                out.push_back(leaf(TOKEN_BLOCK_H1 + t - TOKEN_LINE_ATX_1, lines, i, j));
            } else if (t >= TOKEN_LINE_HR && t <= TOKEN_LINE_META_RULE) {
                out.push_back(leaf(TOKEN_BLOCK_HR, lines, i, j));
            } else if (t == TOKEN_LINE_BLOCKQUOTE) {
                while (at(j) == TOKEN_LINE_BLOCKQUOTE || continues(at(j)))
                    ++j;
                std::vector<mline> inner;
                for (size_t k = i; k < j; ++k) {
                    const std::string &s = lines[k].text;
                    const size_t lead = run_of(s, ' ');
                    if (lead <= 3 && s[lead] == '>')
                        inner.push_back({drop_marker(s), lines[k].index});
                    else
                        inner.push_back({lead <= 3 ? s.substr(lead) : s, lines[k].index});
                }
                out.push_back(
                    {TOKEN_BLOCK_BLOCKQUOTE, lines[i].index, lines[j - 1].index, parse(inner)});
            } else if (t == TOKEN_LINE_LIST_BULLETED || t == TOKEN_LINE_LIST_ENUMERATED) {
                mblock list{t == TOKEN_LINE_LIST_BULLETED ? TOKEN_BLOCK_LIST_BULLETED
                                                          : TOKEN_BLOCK_LIST_ENUMERATED,
                            lines[i].index,
                            0,
                            {}};
                size_t k = i;
                do {
                    size_t e = k + 1;
                    while (continues(at(e)))
                        ++e;
                    bool chunks = false;
                    while (at(e) == TOKEN_LINE_EMPTY) {
                        chunks = true;
                        while (at(e) == TOKEN_LINE_EMPTY)
                            ++e;
                        if (!indented(at(e))) break;
                        ++e;
                        while (continues(at(e)))
                            ++e;
                    }
                    mblock item{chunks ? TOKEN_BLOCK_LIST_ITEM : TOKEN_BLOCK_LIST_ITEM_TIGHT,
                                lines[k].index,
                                wrap_last(lines, k, e),
                                {}};
                    if (e > k + 1) { // a one-line item is not parsed again
                        std::vector<mline> inner{{drop_marker(lines[k].text), lines[k].index}};
                        for (size_t m = k + 1; m < e; ++m)
                            inner.push_back({drop_indent(lines[m].text), lines[m].index});
                        item.kids = parse(inner);
                    }
                    list.kids.push_back(std::move(item));
                    k = e;
                } while (at(k) == t);
                j = k;
                list.last = wrap_last(lines, i, j);
                for (size_t m = 0; m + 1 < list.kids.size(); ++m) {
                    mblock &item = list.kids[m];
                    if (item.type != TOKEN_BLOCK_LIST_ITEM) continue;
                    if (!item.kids.empty() && item.kids[0].type == TOKEN_BLOCK_PARA)
                        list.type = list.type == TOKEN_BLOCK_LIST_BULLETED
                                        ? TOKEN_BLOCK_LIST_BULLETED_LOOSE
                                    : list.type == TOKEN_BLOCK_LIST_ENUMERATED
                                        ? TOKEN_BLOCK_LIST_ENUMERATED_LOOSE
                                        : list.type;
                    else
                        item.type = TOKEN_BLOCK_LIST_ITEM_TIGHT;
                }
                out.push_back(std::move(list));
            } else if (t == TOKEN_LINE_PLAIN) {
                while (continues(at(j)))
                    ++j;
                int block = TOKEN_BLOCK_PARA;
                if (at(j) == TOKEN_LINE_SETEXT_1) block = TOKEN_BLOCK_SETEXT_1;
                if (at(j) == TOKEN_LINE_SETEXT_2) block = TOKEN_BLOCK_SETEXT_2;
                // The clean-up drops an underline, and the header ends with its text.
                out.push_back(leaf(block, lines, i, j));
                if (block != TOKEN_BLOCK_PARA) ++j;
            } else if (indented(t)) {
                while (indented(at(j)) || at(j) == TOKEN_LINE_EMPTY)
                    ++j;
                size_t end = j; // trailing blank lines are dropped from the code
                while (type[end - 1] == TOKEN_LINE_EMPTY)
                    --end;
                code_block c;
                for (size_t k = i; k < end; ++k)
                    c.content += line_text({drop_indent(lines[k].text), lines[k].index});
                code.push_back(c);
                out.push_back(leaf(TOKEN_BLOCK_CODE_INDENTED, lines, i, end));
            } else if (t == TOKEN_LINE_HTML) {
                while (continues(at(j)) ||
                       (at(j) >= TOKEN_LINE_HR && at(j) <= TOKEN_LINE_META_RULE) ||
                       (at(j) >= TOKEN_LINE_HTML && at(j) <= TOKEN_LINE_META))
                    ++j;
                const mblock b = leaf(TOKEN_BLOCK_HTML, lines, i, j);
                // Each line whole, but from its first token on where a
                // container's marker stood before that.
                std::string written;
                for (size_t k = i; k < j && lines[k].index <= b.last; ++k) {
                    const std::string &whole = doc_lines[lines[k].index];
                    const size_t col = whole.size() - lines[k].text.size() +
                                       lines[k].text.find_first_not_of(" \t");
                    written += blank_text(whole.substr(0, col))
                                   ? line_text({whole, lines[k].index})
                                   : line_text({whole.substr(col), lines[k].index});
                }
                html.push_back(written);
                out.push_back(b);
            } else if (bare_fence(t) || info_fence(t)) {
                const size_t ticks = run_of(lines[i].text.substr(run_of(lines[i].text, ' ')), '`');
                const int opened = static_cast<int>(std::min<size_t>(ticks, 5)) - 3;
                code_block c;
                if (info_fence(t)) {
                    const std::string rest =
                        lines[i].text.substr(lines[i].text.find_first_not_of(" `"));
                    c.info = rest.substr(0, rest.find_first_of(" \t"));
                }
                while (j < n) {
                    const int size = bare_fence(type[j]) ? type[j] - TOKEN_LINE_FENCE_BACKTICK_3
                                     : info_fence(type[j])
                                         ? type[j] - TOKEN_LINE_FENCE_BACKTICK_START_3
                                         : -1;
                    if (size >= opened && bare_fence(type[j])) {
                        ++j;
                        break;
                    }
                    if (size >= opened) break; // an info fence this long opens the next block
                    c.content += line_text(lines[j]);
                    ++j;
                }
                code.push_back(c);
                out.push_back(leaf(TOKEN_BLOCK_CODE_FENCED, lines, i, j));
            } else {
                std::fprintf(stderr, "model: line type %d outside the alphabet\n", t);
                abort();
            }
            i = j;
        }
        return out;
    }
};

bool is_block(int type)
{
    return type >= TOKEN_BLOCK_BLOCKQUOTE && type <= TOKEN_BLOCK_TOC && type != 61;
}

struct tree_reader {
    std::vector<size_t> starts; // byte offset of each line's start

    size_t line_of(size_t offset) const
    {
        return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                   starts.begin()) -
               1;
    }

    std::vector<mblock> blocks(const token *parent) const
    {
        std::vector<mblock> out;
        for (const token *t = parent->child; t != nullptr; t = t->next) {
            if (!is_block(t->type)) continue;
            out.push_back({t->type, line_of(t->start),
                           line_of(t->start + (t->len > 0 ? t->len - 1 : 0)), blocks(t)});
        }
        return out;
    }
};

std::string shown(const std::vector<mblock> &blocks)
{
    std::string s;
    for (const mblock &b : blocks) {
        s += std::to_string(b.type) + "[" + std::to_string(b.first) + "-" + std::to_string(b.last) +
             "]";
        if (!b.kids.empty()) s += "(" + shown(b.kids) + ")";
        s += " ";
    }
    return s;
}

// The block elements the writer opens for the blocks, in document order
// (paragraphs left out: tight lists write theirs without tags).
void block_tags(const std::vector<mblock> &blocks, std::vector<std::string> &tags)
{
    for (const mblock &b : blocks) {
        const int t = b.type;
        if (t == TOKEN_BLOCK_BLOCKQUOTE) tags.push_back("blockquote");
        if (t == TOKEN_BLOCK_CODE_FENCED || t == TOKEN_BLOCK_CODE_INDENTED) tags.push_back("pre");
        if (t >= TOKEN_BLOCK_H1 && t <= TOKEN_BLOCK_H6)
            tags.push_back("h" + std::to_string(t - TOKEN_BLOCK_H1 + 1));
        if (t == TOKEN_BLOCK_SETEXT_1 || t == TOKEN_BLOCK_SETEXT_2)
            tags.push_back(t == TOKEN_BLOCK_SETEXT_1 ? "h1" : "h2");
        if (t == TOKEN_BLOCK_HR) tags.push_back("hr");
        if (t == TOKEN_BLOCK_LIST_BULLETED || t == TOKEN_BLOCK_LIST_BULLETED_LOOSE)
            tags.push_back("ul");
        if (t == TOKEN_BLOCK_LIST_ENUMERATED || t == TOKEN_BLOCK_LIST_ENUMERATED_LOOSE)
            tags.push_back("ol");
        if (t == TOKEN_BLOCK_LIST_ITEM || t == TOKEN_BLOCK_LIST_ITEM_TIGHT) tags.push_back("li");
        block_tags(b.kids, tags);
    }
}

// The same elements as the page opens them.
std::vector<std::string> page_tags(const std::string &html)
{
    static const char *const names[] = {"blockquote", "pre", "h1", "h2", "h3", "h4",
                                        "h5",         "h6",  "hr", "ul", "ol", "li"};
    std::vector<std::string> tags;
    for (size_t p = html.find('<'); p != std::string::npos; p = html.find('<', p + 1)) {
        for (const char *name : names) {
            const size_t n = std::char_traits<char>::length(name);
            if (html.compare(p + 1, n, name) == 0 &&
                (html[p + 1 + n] == '>' || html[p + 1 + n] == ' '))
                tags.emplace_back(name);
        }
    }
    return tags;
}

std::string joined(const std::vector<std::string> &tags)
{
    std::string s;
    for (const std::string &t : tags)
        s += t + " ";
    return s;
}

// Code text of the page, with the escapes of ">" and quotes undone (both
// are safe either way); "<" and "&" must come escaped.
bool read_code(const std::string &html, size_t from, size_t to, std::string *text)
{
    text->clear();
    for (size_t p = from; p < to; ++p) {
        const char c = html[p];
        if (c == '<') return false;
        if (c != '&') {
            *text += c;
            continue;
        }
        bool known = false;
        for (const char *entity : {"&lt;", "&gt;", "&amp;", "&quot;"}) {
            const std::string e(entity);
            if (html.compare(p, e.size(), e) == 0) {
                *text += e == "&lt;" ? '<' : e == "&gt;" ? '>' : e == "&amp;" ? '&' : '"';
                p += e.size() - 1;
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

[[noreturn]] void breach(const std::string &text, const std::string &what)
{
    std::fprintf(stderr, "text:\n---\n%s\n---\n%s\n", text.c_str(), what.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    const unsigned long extension_choices[] = {EXT_SKIP_METADATA, 0, EXT_COMPATIBILITY,
                                               EXT_SKIP_METADATA | EXT_CRITIC | EXT_SMART |
                                                   EXT_NOTES};
    const unsigned long extensions = extension_choices[in.pick(std::size(extension_choices))];
    const bool final_line_end = in.pick(2) == 1;
    const size_t count = 1 + in.pick(40);
    std::vector<std::string> doc_lines;
    for (size_t k = 0; k < count; ++k) {
        std::string prefix = prefixes[in.pick(std::size(prefixes))];
        std::string base = bases[in.pick(std::size(bases))];
        // Whitespace before a line end would join the line end token.
        if (base.empty()) prefix.erase(prefix.find_last_not_of(" \t") + 1);
        // A bullet star before a star rule would count into the rule.
        if (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, "* ") == 0 && base[0] == '*')
            base = "alpha";
        doc_lines.push_back(prefix + base);
    }
    std::string text;
    for (size_t k = 0; k < doc_lines.size(); ++k)
        text += doc_lines[k] + (k + 1 < doc_lines.size() || final_line_end ? "\n" : "");
    if (final_line_end) doc_lines.emplace_back();

    model m{doc_lines.size() - 1, {}, doc_lines, {}, extensions, doc_lines.back().empty()};
    std::vector<mline> lines;
    for (size_t k = 0; k < doc_lines.size(); ++k)
        lines.push_back({doc_lines[k], k});
    std::vector<mblock> expected = m.parse(lines, true);

    tree_reader reader;
    size_t offset = 0;
    for (const std::string &l : doc_lines) {
        reader.starts.push_back(offset);
        offset += l.size() + 1;
    }

    fuzz_support::bare_engine bare(extensions, text.data(), text.size());
    cvl_engine &engine = bare.engine;
    token *root = cvl_tokenize_range(&engine, 0, engine.source->length, false);
    size_t k = 0;
    for (const token *line = root->child; line != nullptr; line = line->next, ++k) {
        if (k >= doc_lines.size()) breach(text, "more line tokens than lines");
        const int want = m.line_type({doc_lines[k], k}, true);
        if (line->type != want)
            breach(text, "line " + std::to_string(k) + " has type " + std::to_string(line->type) +
                             ", model " + std::to_string(want));
    }
    if (k != doc_lines.size()) breach(text, "fewer line tokens than lines");
    cvl_block_parse(&engine, root);
    const std::string got = shown(reader.blocks(root)), want = shown(expected);
    if (got != want) breach(text, "tree:  " + got + "\nmodel: " + want);
    token_destroy(root);

    char *converted = cvl_text_convert(text.c_str(), extensions, OUT_HTML, 0);
    const std::string html = converted != nullptr ? converted : "";
    free(converted);
    std::vector<std::string> want_tags;
    block_tags(expected, want_tags);
    if (page_tags(html) != want_tags)
        breach(text, "elements " + joined(page_tags(html)) + "\nmodel    " + joined(want_tags) +
                         "\nin\n" + html);
    size_t at = 0, found = 0;
    while ((at = html.find("<pre><code", at)) != std::string::npos) {
        const size_t open_end = html.find('>', at + 10);
        const size_t close = html.find("</code></pre>", at);
        if (found >= m.code.size() || open_end == std::string::npos || close == std::string::npos)
            breach(text, "unexpected code block in\n" + html);
        const code_block &c = m.code[found++];
        const std::string open = html.substr(at, open_end + 1 - at);
        const std::string want_open =
            c.info.empty() ? "<pre><code>"
                           : "<pre><code class=\"" + fuzz_support::escaped(c.info) + "\">";
        std::string content;
        if (open != want_open || !read_code(html, open_end + 1, close, &content) ||
            content != c.content)
            breach(text, "code block " + std::to_string(found - 1) + " should open " + want_open +
                             " and hold\n" + fuzz_support::escaped(c.content) + "\nin\n" + html);
        at = close;
    }
    if (found != m.code.size()) breach(text, "code blocks missing from\n" + html);
    at = 0;
    // An HTML block starts a line of the page, or follows an item's tag.
    const auto starts_line = [&](size_t p) {
        return p == 0 || html[p - 1] == '\n' || (p >= 4 && html.compare(p - 4, 4, "<li>") == 0);
    };
    for (const std::string &block : m.html) {
        size_t from = at;
        while ((at = html.find(block, from)) != std::string::npos && !starts_line(at))
            from = at + 1;
        if (at == std::string::npos)
            breach(text, "HTML block missing:\n" + block + "\nin\n" + html);
        at += block.size();
    }
    return 0;
}
