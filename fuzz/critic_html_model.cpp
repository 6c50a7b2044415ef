// CriticMarkup in HTML against a plain model. The first byte picks the
// extensions: CriticMarkup pairs on or off, changes accepted, rejected,
// both or neither, smart typography (dashes), plain Markdown. Each further
// byte picks one piece: the markers of additions, deletions, comments,
// highlights and substitutions with their "~>", markers whose first byte is
// escaped, letters, a letter and a hyphen (hyphens before a closer),
// spaces, star runs with a space on one side (so that no run needs the
// weighing of runs inside words), backtick runs, tabs, line ends (LF or
// CR LF, with or without one space of indentation), hard
// breaks, blank lines, ATX headers and block quotes (each line starts with
// a letter, so that every other line stays paragraph text), and long runs
// of one marker.
// The model lexes the text longest match first, splits "~>", pairs the
// CriticMarkup markers (nearest waiting opener of the kind, wrapped), then
// backtick runs of equal length into code spans, then the stars, runs the
// emphasis pass and writes the exact blocks: which changes become <ins>,
// <del>, comment spans and <mark>, which are kept plain or dropped when
// accepted or rejected, which markers stay text, and code spans that show
// markers literally, with the depth limits of pairing and writing. It also
// checks the pairs the writer records as changes, in writing order, and the
// token tree the export leaves: each token's type, range, partner and
// children, with the markers the writer used up retyped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/extensions.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/inline_model.hpp"
#include "fuzz/token_tree_check.hpp"

namespace
{

const char *const pieces[] = {
    "{++",  "++}",   "{--",   "--}",   "{>>",     "<<}",     "{~~",   "~>",    "~~}",  "{==",
    "==}",  "\\{++", "\\{--", "\\{>>", "\\{==",   "\\++}",   "\\--}", "\\==}", "\\~>", "a",
    "b",    " ",     " *",    "* ",    " **",     "** ",     "`",     "``",    "\t",   "\nq",
    "\n q", "\r\nq", "  \nq", "\n\nq", "\n\n# q", "\n\n> q", "b-",
};

// Long pieces: over a thousand waiting openers in one paragraph, or changes
// nested past the depth limits of pairing and writing.
const std::string long_pieces[] = {fuzz_support::repeated("{++"), fuzz_support::repeated("++}"),
                                   fuzz_support::repeated("{--"), fuzz_support::repeated("--}"),
                                   fuzz_support::repeated("{~~a~>")};

// The lexer's marker patterns among the bytes of the pieces; '\\', '`',
// spaces and line ends are lexed apart.
struct Key {
    const char *text;
    int type;
    size_t taken = 0; // bytes of text the token takes when fewer than all
};
const Key keys[] = {
    {"{++", TOKEN_CRITIC_ADD_OPEN},
    {"++}", TOKEN_CRITIC_ADD_CLOSE},
    {"{--", TOKEN_CRITIC_DEL_OPEN},
    {"--}", TOKEN_CRITIC_DEL_CLOSE},
    {"{>>", TOKEN_CRITIC_COMMENT_OPEN},
    {"<<}", TOKEN_CRITIC_COMMENT_CLOSE},
    {"{~~", TOKEN_CRITIC_SUB_OPEN},
    {"~>", TOKEN_CRITIC_SUB_DIVIDER},
    {"~~}", TOKEN_CRITIC_SUB_CLOSE},
    {"{==", TOKEN_CRITIC_HIGHLIGHT_OPEN},
    {"==}", TOKEN_CRITIC_HIGHLIGHT_CLOSE},
    {"---", TOKEN_MARK_DASH_EM},
    {"--", TOKEN_MARK_DASH_EN},
    {"-", TOKEN_MARK_DASH_EN},
    // Hyphens before a deletion closer leave it its dashes.
    {"---}", TOKEN_MARK_DASH_EN, 1},
    {"----}", TOKEN_MARK_DASH_EN, 2},
    {"+", TOKEN_MARK_PLUS},
    {"=", TOKEN_MARK_EQUALS},
    {">", TOKEN_MARK_ANGLE_RIGHT},
    {"}", TOKEN_MARK_BRACE_RIGHT},
    {"*", TOKEN_MARK_STAR},
};

// A line feed at the start of a line: the blank line that ends a block.
constexpr int PARAGRAPH_BREAK = -1;

// A blank line ends a block; a header ends with its line; a quote takes
// the lines that follow it.
enum Kind { PARAGRAPH, HEADER, QUOTE };
struct Block {
    Kind kind;
    std::vector<int> chain;
};

struct Model : fuzz_support::InlineModel {
    bool critic = false, accept = false, reject = false, smart = false;
    std::vector<Block> blocks;
    std::vector<int> changes; // the change pairs the writer reaches, in order

    static bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }

    // After a line end: one space and then a visible byte. The lexer's line
    // end takes the space, and the paragraph drops it as indentation.
    bool one_space_then_visible(size_t i) const
    {
        char c = at(i + 1);
        return at(i) == ' ' && c && !space(c);
    }
    size_t line_end_len(size_t i) const
    {
        if (at(i) == '\r') return at(i + 1) == '\n' ? 2 : 1;
        return at(i) == '\n' ? 1 : 0;
    }

    int lex_at(size_t i, size_t &len) const
    {
        char c = src[i];
        if (c == '#') { // only as "# " at the start of a line
            len = 2;
            return TOKEN_MARK_HASH_1;
        }
        if (c == '\t') {
            len = 1;
            return TOKEN_MARK_TAB;
        }
        if (c == '\\') { // the pieces escape only punctuation
            len = 2;
            return TOKEN_MARK_ESCAPE;
        }
        if (c == '`') {
            for (len = 1; at(i + len) == '`'; len++) {
            }
            return TOKEN_MARK_BACKTICKS;
        }
        if (c == '\n' && i > 0 && src[i - 1] == '\n') {
            len = 1;
            return PARAGRAPH_BREAK;
        }
        if (c == ' ' || line_end_len(i)) {
            size_t n = 0;
            while (at(i + n) == ' ')
                n++;
            if (size_t end = line_end_len(i + n)) {
                len = n + end;
                return n >= 2 ? TOKEN_MARK_LINE_BREAK : TOKEN_MARK_LINE_END;
            }
            if (n == 1 && at(i + 1) == '\t') {
                len = 1;
                return TOKEN_MARK_SPACES_SHORT;
            }
            if (n == 1) return 0;
            len = n >= 4 ? 4 : n;
            return n >= 4 ? TOKEN_MARK_SPACES_4 : TOKEN_MARK_SPACES_SHORT;
        }
        const Key *best = nullptr;
        size_t matched = 0;
        for (const Key &k : keys) {
            size_t n = std::strlen(k.text);
            if (n > matched && src.compare(i, n, k.text) == 0) {
                matched = n;
                best = &k;
            }
        }
        len = best && best->taken ? best->taken : matched;
        return best ? best->type : 0;
    }

    // Blank lines end blocks; a header ends with its line.
    void lex()
    {
        std::vector<int> all;
        lex_line(
            all, [this](size_t i, size_t &len) { return lex_at(i, len); },
            [&](int type, size_t start, size_t len) {
                all.push_back(add(type, start, len));
                size_t i = start + len;
                bool line_end = type == TOKEN_MARK_LINE_END || type == TOKEN_MARK_LINE_BREAK;
                // A line end with one space before it leaves the next line's
                // space as text.
                bool own_space = type == TOKEN_MARK_LINE_END && src[start] == ' ';
                if (line_end && !own_space && one_space_then_visible(i)) i++;
                return i;
            });
        blocks.push_back({PARAGRAPH, {}});
        bool line_start = true;
        for (int id : all) {
            Node &n = nodes[id];
            if (n.type == PARAGRAPH_BREAK) {
                if (!blocks.back().chain.empty()) blocks.push_back({PARAGRAPH, {}});
                continue;
            }
            Block &b = blocks.back();
            if (b.chain.empty() && n.type == TOKEN_MARK_HASH_1) {
                b.kind = HEADER;
                n.type = TOKEN_MARK_HEADER_1; // the header's line marker
            } else if (b.chain.empty() && n.type == TOKEN_MARK_ANGLE_RIGHT) {
                b.kind = QUOTE; // the quote marker is stripped off
                continue;
            } else if (b.kind == QUOTE && line_start && n.type == TOKEN_TEXT) {
                // So are the spaces that start a quoted line.
                while (src[n.start] == ' ')
                    n.start++, n.len--;
            }
            b.chain.push_back(id);
            line_start = n.type == TOKEN_MARK_LINE_END || n.type == TOKEN_MARK_LINE_BREAK;
            if (line_start && b.kind == HEADER) blocks.push_back({PARAGRAPH, {}});
        }
        if (blocks.back().chain.empty()) blocks.pop_back();
    }

    // "~>" becomes its "~" and its ">"; a star run with a space before it
    // cannot close, one with a space after it cannot open.
    void open_close(std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            Node &n = nodes[chain[k]];
            if (n.type == TOKEN_CRITIC_SUB_DIVIDER) {
                n.type = TOKEN_CRITIC_SUB_DIVIDER_OLD_END;
                n.len = 1;
                size_t start = n.start + 1;
                chain.insert(chain.begin() + static_cast<long>(++k),
                             add(TOKEN_CRITIC_SUB_DIVIDER_NEW_START, start, 1));
            } else if (smart && n.type == TOKEN_MARK_DASH_EN && n.len == 1) {
                n.type = TOKEN_TEXT; // no digits around it
            } else if (n.type == TOKEN_MARK_STAR) {
                size_t first = n.start, last = n.start + 1;
                while (first > 0 && src[first - 1] == '*')
                    first--;
                while (at(last) == '*')
                    last++;
                if (first == 0 || space(src[first - 1])) n.may_close = false;
                if (space(at(last))) n.may_open = false;
            }
        }
    }

    enum Table { CRITIC, BRACKETS, EMPHASIS };
    struct Rule {
        int pair = 0;
        bool wrap = true, equal_length = false, empty_allowed = true;
    };

    Rule rule(Table table, int opener, int closer) const
    {
        static const int critic_pairs[][3] = {
            {TOKEN_CRITIC_ADD_OPEN, TOKEN_CRITIC_ADD_CLOSE, TOKEN_SPAN_CRITIC_ADD},
            {TOKEN_CRITIC_DEL_OPEN, TOKEN_CRITIC_DEL_CLOSE, TOKEN_SPAN_CRITIC_DEL},
            {TOKEN_CRITIC_COMMENT_OPEN, TOKEN_CRITIC_COMMENT_CLOSE, TOKEN_SPAN_CRITIC_COMMENT},
            {TOKEN_CRITIC_SUB_OPEN, TOKEN_CRITIC_SUB_DIVIDER_OLD_END, TOKEN_SPAN_CRITIC_SUB_OLD},
            {TOKEN_CRITIC_SUB_DIVIDER_NEW_START, TOKEN_CRITIC_SUB_CLOSE, TOKEN_SPAN_CRITIC_SUB_NEW},
            {TOKEN_CRITIC_HIGHLIGHT_OPEN, TOKEN_CRITIC_HIGHLIGHT_CLOSE,
             TOKEN_SPAN_CRITIC_HIGHLIGHT},
        };
        Rule r;
        if (table == CRITIC) {
            for (const auto &p : critic_pairs)
                if (critic && p[0] == opener && p[1] == closer) r.pair = p[2];
        } else if (opener == closer && table == BRACKETS && opener == TOKEN_MARK_BACKTICKS) {
            r = {TOKEN_SPAN_CODE, true, true, false};
        } else if (opener == closer && table == EMPHASIS && opener == TOKEN_MARK_STAR) {
            r = {TOKEN_MARK_STAR, false, false, false}; // linked, not wrapped
        }
        return r;
    }
    bool opens(Table table, int type) const
    {
        if (table == BRACKETS) return type == TOKEN_MARK_BACKTICKS;
        if (table == EMPHASIS) return type == TOKEN_MARK_STAR;
        return critic &&
               (type == TOKEN_CRITIC_ADD_OPEN || type == TOKEN_CRITIC_DEL_OPEN ||
                type == TOKEN_CRITIC_COMMENT_OPEN || type == TOKEN_CRITIC_SUB_OPEN ||
                type == TOKEN_CRITIC_SUB_DIVIDER_NEW_START || type == TOKEN_CRITIC_HIGHLIGHT_OPEN);
    }
    bool closes(Table table, int type) const
    {
        if (table == BRACKETS) return type == TOKEN_MARK_BACKTICKS;
        if (table == EMPHASIS) return type == TOKEN_MARK_STAR;
        return critic &&
               (type == TOKEN_CRITIC_ADD_CLOSE || type == TOKEN_CRITIC_DEL_CLOSE ||
                type == TOKEN_CRITIC_COMMENT_CLOSE || type == TOKEN_CRITIC_SUB_DIVIDER_OLD_END ||
                type == TOKEN_CRITIC_SUB_CLOSE || type == TOKEN_CRITIC_HIGHLIGHT_CLOSE);
    }

    // One table over a chain, children first: a closer takes the nearest
    // waiting opener it pairs with and drops the candidates above it. No
    // pairing at depth 1000 or below.
    void pair(std::vector<int> &chain, Table table, int depth)
    {
        if (depth == 1000) return;
        std::vector<size_t> stack;
        for (size_t i = 0; i < chain.size(); i++) {
            // Adding nodes moves them: work on a copy of the children.
            std::vector<int> children = nodes[chain[i]].children;
            if (!children.empty()) {
                pair(children, table, depth + 1);
                nodes[chain[i]].children = children;
            }
            const Node &r = nodes[chain[i]];
            bool paired = false;
            if (r.may_close && r.partner < 0 && closes(table, r.type)) {
                for (size_t k = stack.size(); k-- > 0;) {
                    size_t j = stack[k];
                    Node &q = nodes[chain[j]];
                    Rule rl = rule(table, q.type, r.type);
                    if (!rl.pair) continue;
                    if (!rl.empty_allowed && j + 1 == i && q.start + q.len == r.start) break;
                    if (rl.equal_length && q.len != r.len) continue;
                    q.partner = chain[i];
                    nodes[chain[i]].partner = chain[j];
                    stack.resize(k);
                    paired = true;
                    if (rl.wrap) i = wrap(chain, j, i, rl.pair);
                    break;
                }
            }
            if (paired) continue;
            const Node &o = nodes[chain[i]];
            if (o.may_open && o.partner < 0 && opens(table, o.type)) stack.push_back(i);
        }
    }

    // Code context: markers show as their source, with the HTML
    // metacharacters escaped. depth counts the child walks the writer is
    // in; at its limit a token's children are not written.
    void write_code(std::string &out, const std::vector<int> &chain, int depth) const
    {
        for (int id : chain) {
            const Node &n = nodes[id];
            switch (n.type) {
            case TOKEN_CRITIC_COMMENT_OPEN:
                out += "{&gt;&gt;";
                break;
            case TOKEN_CRITIC_COMMENT_CLOSE:
                out += "&lt;&lt;}";
                break;
            case TOKEN_CRITIC_SUB_DIVIDER_OLD_END:
                out += "~";
                break;
            case TOKEN_CRITIC_SUB_DIVIDER_NEW_START:
            case TOKEN_MARK_ANGLE_RIGHT:
                out += "&gt;";
                break;
            case TOKEN_MARK_ESCAPE:
                out += "\\";
                fuzz_support::append_escaped(out, src[n.start + 1]);
                break;
            case fuzz_support::CONSUMED:
                break;
            default:
                if (!n.children.empty()) {
                    if (depth < 1000) write_code(out, n.children, depth + 1);
                } else
                    out += src.substr(n.start, n.len);
            }
        }
    }

    // The blank runs and line ends at the inner edges of a code span are
    // consumed; text there loses its spaces.
    void write_code_span(std::string &out, const Node &span, int depth)
    {
        const std::vector<int> &c = span.children;
        for (bool leading : {true, false}) {
            Node &edge = nodes[c[leading ? 1 : c.size() - 2]];
            if (edge.type == TOKEN_MARK_TAB || edge.type == TOKEN_MARK_SPACES_4 ||
                edge.type == TOKEN_MARK_SPACES_SHORT || edge.type == TOKEN_MARK_LINE_END) {
                edge.type = fuzz_support::CONSUMED;
            } else if (edge.type == TOKEN_TEXT) {
                auto blank = [this](size_t at) { return src[at] == ' ' || src[at] == '\t'; };
                while (edge.len > 0 && leading && blank(edge.start))
                    edge.start++, edge.len--;
                while (edge.len > 0 && !leading && blank(edge.start + edge.len - 1))
                    edge.len--;
            }
        }
        nodes[c.front()].type = nodes[c.back()].type = fuzz_support::CONSUMED;
        out += "<code>";
        write_code(out, c, depth); // the depth is not raised
        out += "</code>";
    }

    // A change pair: its markers consumed, its content written in the
    // element, plain, or (kept false) not at all once changes are decided.
    void write_change(std::string &out, const Node &pair, int depth, bool kept, const char *open,
                      const char *close)
    {
        bool decided = accept || reject;
        if (decided && !kept) return;
        nodes[pair.children.front()].type = fuzz_support::CONSUMED;
        nodes[pair.children.back()].type = fuzz_support::CONSUMED;
        if (!decided) out += open;
        write_children(out, pair, depth);
        if (!decided) out += close;
    }

    void write_children(std::string &out, const Node &n, int depth)
    {
        if (depth < 1000) write_chain(out, n.children, depth + 1);
    }

    void write_chain(std::string &out, const std::vector<int> &chain, int depth)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            int id = chain[k];
            const Node n = nodes[id];
            int prev = k > 0 ? nodes[chain[k - 1]].type : 0;
            int next = k + 1 < chain.size() ? nodes[chain[k + 1]].type : 0;
            if (n.type >= TOKEN_SPAN_CRITIC_ADD && n.type < TOKEN_SPAN_CRITIC_HIGHLIGHT)
                changes.push_back(id);
            switch (n.type) {
            case TOKEN_SPAN_CRITIC_ADD:
                write_change(out, n, depth, !reject, "<ins>", "</ins>");
                break;
            case TOKEN_SPAN_CRITIC_DEL:
                write_change(out, n, depth, !accept, "<del>", "</del>");
                break;
            case TOKEN_SPAN_CRITIC_COMMENT:
                write_change(out, n, depth, false, "<span class=\"critic comment\">", "</span>");
                break;
            case TOKEN_SPAN_CRITIC_SUB_OLD:
                if (next == TOKEN_SPAN_CRITIC_SUB_NEW)
                    write_change(out, n, depth, !accept, "<del>", "</del>");
                else
                    write_children(out, n, depth);
                break;
            case TOKEN_SPAN_CRITIC_SUB_NEW:
                if (prev == TOKEN_SPAN_CRITIC_SUB_OLD)
                    write_change(out, n, depth, !reject, "<ins>", "</ins>");
                else
                    write_children(out, n, depth);
                break;
            case TOKEN_SPAN_CRITIC_HIGHLIGHT:
                write_change(out, n, depth, true, "<mark>", "</mark>");
                break;
            case TOKEN_CRITIC_COMMENT_OPEN:
                out += "{&gt;&gt;";
                break;
            case TOKEN_CRITIC_COMMENT_CLOSE:
                out += "&lt;&lt;}";
                break;
            case TOKEN_CRITIC_SUB_DIVIDER_NEW_START:
            case TOKEN_MARK_ANGLE_RIGHT:
                out += "&gt;";
                break;
            case TOKEN_SPAN_CODE:
                write_code_span(out, n, depth);
                break;
            case TOKEN_MARK_EMPH_OPEN:
            case TOKEN_MARK_EMPH_CLOSE:
            case TOKEN_MARK_STRONG_OPEN:
            case TOKEN_MARK_STRONG_CLOSE:
                out += fuzz_support::emphasis_tag(n.type);
                break;
            case TOKEN_SPAN_EMPH:
            case TOKEN_SPAN_STRONG:
                write_children(out, n, depth);
                break;
            case TOKEN_MARK_ESCAPE:
                write_escape(out, n, false);
                break;
            case TOKEN_MARK_SPACES_SHORT:
            case TOKEN_MARK_SPACES_4:
                out += " ";
                break;
            case TOKEN_MARK_TAB:
                out += "\t";
                break;
            case TOKEN_MARK_DASH_EM:
            case TOKEN_MARK_DASH_EN:
                out += smart ? (n.type == TOKEN_MARK_DASH_EM ? "&#8212;" : "&#8211;")
                             : src.substr(n.start, n.len);
                break;
            case TOKEN_MARK_LINE_END:
                if (k + 1 < chain.size()) out += "\n";
                break;
            case TOKEN_MARK_LINE_BREAK:
                if (k + 1 < chain.size()) out += "<br />\n";
                break;
            case fuzz_support::CONSUMED:
            case TOKEN_MARK_HEADER_1:
                break;
            default: // text, the other markers, unpaired stars and backticks
                out += src.substr(n.start, n.len);
            }
        }
    }

    std::string html()
    {
        lex();
        std::string out;
        static const char *const open[] = {"<p>", "<h1>", "<blockquote>\n<p>"};
        static const char *const close[] = {"</p>", "</h1>", "</p>\n</blockquote>"};
        for (Block &b : blocks) {
            // A quoted paragraph lies one level deeper for pairing and writing.
            int level = b.kind == QUOTE ? 1 : 0;
            open_close(b.chain);
            pair(b.chain, CRITIC, level);
            pair(b.chain, BRACKETS, level);
            pair(b.chain, EMPHASIS, level);
            emphasis(b.chain);
            if (!out.empty()) out += "\n\n";
            out += open[b.kind];
            write_chain(out, b.chain, 3 + level); // the export chain, the root and the block
            // A header loses the spaces and tabs that end its text.
            while (b.kind == HEADER && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            out += close[b.kind];
        }
        return out;
    }
};

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// A chain of the tree the export leaves against the model's: each token's
// type, range, partner and children.
void check_chain(const token *t, const Model &m, const std::vector<int> &chain)
{
    for (int id : chain) {
        const auto &n = m.nodes[static_cast<size_t>(id)];
        check(t && t->type == n.type && t->start == n.start && t->len == n.len);
        if (n.partner < 0)
            check(!t->partner);
        else
            check(t->partner && t->partner->start == m.nodes[static_cast<size_t>(n.partner)].start);
        check_chain(t->child, m, n.children);
        t = t->next;
    }
    check(!t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 49) return 0;
    Model model;
    model.src = "q" + fuzz_support::spell(data, size, pieces, long_pieces);
    model.critic = data[0] & 1;
    model.smart = data[0] & 8;
    model.accept = data[0] & 2;
    model.reject = data[0] & 4;
    unsigned long extensions = EXT_SKIP_METADATA | EXT_NO_LABELS;
    if (model.critic) extensions |= EXT_CRITIC;
    if (model.accept) extensions |= EXT_CRITIC_ACCEPT;
    if (model.reject) extensions |= EXT_CRITIC_REJECT;
    if (model.smart) extensions |= EXT_SMART;
    // Plain Markdown changes nothing here.
    if (data[0] & 16) extensions |= EXT_COMPATIBILITY;
    std::string want = model.html();
    // The recorded changes die with the engine: keep type, start and length.
    std::vector<size_t> changes;
    std::string html = fuzz_support::render_html(model.src, extensions, [&](cvl_engine *engine) {
        const stack *s = engine->writer_definition_stack;
        for (size_t i = 0; i < s->count; i++) {
            const token *t = static_cast<const token *>(s->items[i]);
            changes.insert(changes.end(), {t->type, t->start, t->len});
        }
        check(token_tree_check::first_breach(engine->root).empty());
        // The text blocks, in order; blank lines between them are left out.
        static const int types[] = {TOKEN_BLOCK_PARA, TOKEN_BLOCK_H1, TOKEN_BLOCK_BLOCKQUOTE};
        auto block = model.blocks.begin();
        for (const token *t = engine->root->child; t; t = t->next) {
            if (t->type != TOKEN_BLOCK_PARA && t->type != TOKEN_BLOCK_H1 &&
                t->type != TOKEN_BLOCK_BLOCKQUOTE)
                continue;
            check(block != model.blocks.end() && t->type == types[block->kind]);
            const token *text = t;
            if (block->kind == QUOTE) { // one paragraph inside
                text = t->child;
                check(text && text->type == TOKEN_BLOCK_PARA && !text->next);
            }
            check_chain(text->child, model, block->chain);
            ++block;
        }
        check(block == model.blocks.end());
    });
    check(html == want);
    std::vector<size_t> recorded;
    for (int id : model.changes) {
        const auto &n = model.nodes[static_cast<size_t>(id)];
        recorded.insert(recorded.end(), {static_cast<size_t>(n.type), n.start, n.len});
    }
    check(changes == recorded);
    return 0;
}
