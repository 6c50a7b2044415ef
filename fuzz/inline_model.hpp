// The frame of the plain inline models: the token tree as a list of nodes,
// the lexer's loop, the wrapping of a pair and the emphasis pass. Each model
// keeps its own lexer cases, open/close rules, pairing tables and writer;
// token types are those of markup/token_types.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/html_escape_model.hpp"
#include "markup/token_types.h"

namespace fuzz_support
{

// What a writer retypes a marker to once it has used it up: it writes
// nothing, as in the engine.
constexpr int CONSUMED = TOKEN_BLOCK_EMPTY_LINE;

// A piece repeated 350 times: a long run of one kind of token.
inline std::string repeated(const char *piece)
{
    std::string out;
    for (int i = 0; i < 350; i++)
        out += piece;
    return out;
}

// The text the input spells: each byte after the first picks a piece, or one
// of the long pieces past the end of the short ones.
template <size_t N, size_t M>
std::string spell(const uint8_t *data, size_t size, const char *const (&pieces)[N],
                  const std::string (&long_pieces)[M])
{
    std::string text;
    for (size_t i = 1; i < size; i++) {
        size_t n = data[i] % (N + M);
        text += n < N ? pieces[n] : long_pieces[n - N];
    }
    return text;
}

// What an emphasis or strong marker writes.
inline const char *emphasis_tag(int type)
{
    switch (type) {
    case TOKEN_MARK_EMPH_OPEN:
        return "<em>";
    case TOKEN_MARK_EMPH_CLOSE:
        return "</em>";
    case TOKEN_MARK_STRONG_OPEN:
        return "<strong>";
    default:
        return "</strong>";
    }
}

// A star run of R stars that may both open and close, in a word whose
// neighbouring words end in L stars before it and T stars after it (L + T >
// 0): clears what the run may not do.
inline void weigh_star_run(size_t L, size_t R, size_t T, bool &may_open, bool &may_close)
{
    if (L + T == R) {
        if (L == T)
            may_open = may_close = false;
        else if (L == 0)
            may_close = false;
        else if (T == 0)
            may_open = false;
    } else if (L == T + R) {
        may_open = false;
    } else if (R + L == T) {
        may_close = false;
    } else {
        if (R != L) may_close = false;
        if (R != T) may_open = false;
    }
}

struct InlineModel {
    struct Node {
        int type;
        size_t start, len;
        bool may_open = true, may_close = true;
        int partner = -1;
        std::vector<int> children;
    };

    std::string src;
    std::vector<Node> nodes;

    int add(int type, size_t start, size_t len)
    {
        nodes.push_back(Node{type, start, len, true, true, -1, {}});
        return static_cast<int>(nodes.size()) - 1;
    }

    char at(size_t i) const { return i < src.size() ? src[i] : '\0'; }

    // The lexer's loop: at each byte the longest match, lex_at(i, len)
    // giving its type (0 for a text byte) and length, and text tokens for
    // the bytes between. token(type, start, len) adds a match to the line
    // and returns where the text after it starts.
    template <class LexAt, class Token>
    void lex_line(std::vector<int> &line, LexAt lex_at, Token token)
    {
        size_t i = 0, text = 0;
        while (i < src.size()) {
            size_t len = 0;
            int type = lex_at(i, len);
            if (!type) {
                i++;
                continue;
            }
            if (text < i) line.push_back(add(TOKEN_TEXT, text, i - text));
            text = i = token(type, i, len);
        }
        if (text < src.size()) line.push_back(add(TOKEN_TEXT, text, src.size() - text));
    }

    // An escape writes the byte it escapes; an escaped space is a no-break
    // space outside compatibility mode.
    void write_escape(std::string &out, const Node &n, bool compatibility) const
    {
        if (src[n.start + 1] == ' ')
            out += compatibility ? " " : "&nbsp;";
        else
            append_escaped(out, src[n.start + 1]);
    }

    // The emphasis pass: linked star and underscore pairs become emphasis,
    // or strong when a second pair sits directly inside the first, touching
    // it on both sides. It does not enter code or math spans.
    void emphasis(std::vector<int> &chain)
    {
        for (size_t k = 0; k < chain.size(); k++) {
            int p = chain[k];
            if ((nodes[p].type == TOKEN_MARK_STAR || nodes[p].type == TOKEN_MARK_UNDERSCORE) &&
                nodes[p].partner >= 0 && nodes[nodes[p].partner].start > nodes[p].start) {
                int q = nodes[p].partner;
                size_t qk = k + 1;
                while (chain[qk] != q)
                    qk++;
                int r = chain[k + 1];
                int s = nodes[r].partner;
                bool strong = r != q && nodes[r].type == nodes[p].type && s >= 0 &&
                              chain[qk - 1] == s && nodes[p].start + 1 == nodes[r].start &&
                              nodes[s].start + 1 == nodes[q].start;
                std::vector<int> inner(chain.begin() + static_cast<long>(k),
                                       chain.begin() + static_cast<long>(qk) + 1);
                if (strong) {
                    inner.erase(inner.end() - 2);
                    inner.erase(inner.begin() + 1);
                }
                nodes[p].type = strong ? TOKEN_MARK_STRONG_OPEN : TOKEN_MARK_EMPH_OPEN;
                nodes[q].type = strong ? TOKEN_MARK_STRONG_CLOSE : TOKEN_MARK_EMPH_CLOSE;
                if (strong) { // each marker takes the byte of the pair inside
                    nodes[p].len = nodes[q].len = 2;
                    nodes[q].start--;
                }
                size_t start = nodes[p].start, end = nodes[q].start + nodes[q].len;
                int parent = add(strong ? TOKEN_SPAN_STRONG : TOKEN_SPAN_EMPH, start, end - start);
                nodes[parent].children = inner;
                chain.erase(chain.begin() + static_cast<long>(k) + 1,
                            chain.begin() + static_cast<long>(qk) + 1);
                chain[k] = parent;
            }
            // Adding nodes moves them: work on a copy of the children.
            std::vector<int> children = nodes[chain[k]].children;
            int type = nodes[chain[k]].type;
            if (children.empty() || type == TOKEN_SPAN_CODE || type == TOKEN_SPAN_MATH) continue;
            emphasis(children);
            nodes[chain[k]].children = children;
        }
    }

    // A table's rule for one opener and closer type: the pair type (0 for
    // none) and its options.
    struct PairRule {
        int type = 0;
        bool empty_allowed = true, equal_length = false, wrap = true;
    };

    // The matcher over a chain, children first: a closer searches the
    // waiting openers from the nearest down and pairs with the first one its
    // rule allows; an opener that touches it in a pair that may not be empty
    // ends the search. Pairs never cross a parent. opens(type),
    // closes(type) and rule(opener, closer) give the table.
    template <class Opens, class Closes, class Rule>
    void match(std::vector<int> &chain, Opens opens, Closes closes, Rule rule)
    {
        std::vector<size_t> stack;
        for (size_t i = 0; i < chain.size(); i++) {
            // Adding nodes moves them: work on a copy of the children.
            std::vector<int> children = nodes[chain[i]].children;
            if (!children.empty()) {
                match(children, opens, closes, rule);
                nodes[chain[i]].children = children;
            }
            Node &r = nodes[chain[i]];
            bool paired = false;
            if (r.may_close && closes(r.type) && r.partner < 0) {
                for (size_t k = stack.size(); k-- > 0;) {
                    size_t j = stack[k];
                    Node &q = nodes[chain[j]];
                    PairRule pr = rule(q.type, r.type);
                    if (!pr.type) continue;
                    if (!pr.empty_allowed && j + 1 == i && q.start + q.len == r.start) break;
                    if (pr.equal_length && q.len != r.len) continue;
                    q.partner = chain[i];
                    r.partner = chain[j];
                    stack.resize(k);
                    paired = true;
                    if (pr.wrap) i = wrap(chain, j, i, pr.type);
                    break;
                }
            }
            if (paired) continue;
            Node &o = nodes[chain[i]];
            if (o.may_open && opens(o.type) && o.partner < 0) stack.push_back(i);
        }
    }

    // Wraps the pair of the opener chain[j] and the closer chain[i]: a new
    // parent of the given type spans them, takes them and what lies between
    // as its children and stands in their place. The parent neither opens
    // nor closes. Returns j, the parent's place.
    size_t wrap(std::vector<int> &chain, size_t j, size_t i, int type)
    {
        size_t start = nodes[chain[j]].start, end = nodes[chain[i]].start + nodes[chain[i]].len;
        int parent = add(type, start, end - start);
        nodes[parent].may_open = nodes[parent].may_close = false;
        nodes[parent].children.assign(chain.begin() + static_cast<long>(j),
                                      chain.begin() + static_cast<long>(i) + 1);
        chain.erase(chain.begin() + static_cast<long>(j) + 1,
                    chain.begin() + static_cast<long>(i) + 1);
        chain[j] = parent;
        return j;
    }
};

} // namespace fuzz_support
