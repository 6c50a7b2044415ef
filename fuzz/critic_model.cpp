// CriticMarkup accept and reject against a plain model of the stated rules.
// The model finds markers and escapes leftmost-longest, lets each closer pair
// with the nearest open opener of its kind (dropping the candidates above it),
// nests each pair around what lies between, and resolves each token by the
// accept or reject rule. Checked against it: the tokenizer's and the parser's
// trees (types, ranges, nesting, partners), accept and reject of the whole
// text and of a range, and the rule applied to each single token of a tree.
// Input: byte 0 picks raw or built text and an optional long run of one
// opener (over a thousand open candidates); bytes 1 and 2 pick the range;
// the rest is the raw text, or picks the pieces of the built text (markers,
// escapes, their loose characters and a little text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "markup/critic.h"

#include "fuzz/token_tree_check.hpp"

namespace
{

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

struct Key {
    const char *text;
    uint16_t type;
};

const Key keys[] = {
    {"{++", CRITIC_ADD_OPEN},     {"++}", CRITIC_ADD_CLOSE},      {"{--", CRITIC_DEL_OPEN},
    {"--}", CRITIC_DEL_CLOSE},    {"{~~", CRITIC_SUB_OPEN},       {"~>", CRITIC_SUB_ARROW},
    {"~~}", CRITIC_SUB_CLOSE},    {"{==", CRITIC_HIGHLIGHT_OPEN}, {"==}", CRITIC_HIGHLIGHT_CLOSE},
    {"{>>", CRITIC_COMMENT_OPEN}, {"<<}", CRITIC_COMMENT_CLOSE},  {"\\{", CRITIC_TEXT},
    {"\\}", CRITIC_TEXT},         {"\\+", CRITIC_TEXT},           {"\\-", CRITIC_TEXT},
    {"\\~", CRITIC_TEXT},         {"\\>", CRITIC_TEXT},           {"\\=", CRITIC_TEXT},
    {"\\\\", CRITIC_TEXT},        {"\\<", CRITIC_TEXT},
};

const char *const pieces[] = {
    "{++", "++}", "{--", "--}", "{~~", "~>", "~~}", "{==", "==}", "{>>", "<<}", "\\",       "{",
    "}",   "+",   "-",   "~",   ">",   "<",  "=",   "a",   "b",   " ",   "\n",  "\xc3\xa9",
};

const char *const openers[] = {"{++", "{--", "{~~", "{==", "{>>"};

struct Node {
    uint16_t type;
    size_t start, len;
    bool paired; // a marker with a partner
    std::vector<Node> children;
    size_t end() const { return start + len; }
};

uint16_t closer_of(uint16_t opener)
{
    switch (opener) {
    case CRITIC_ADD_OPEN:
        return CRITIC_ADD_CLOSE;
    case CRITIC_DEL_OPEN:
        return CRITIC_DEL_CLOSE;
    case CRITIC_SUB_OPEN:
        return CRITIC_SUB_CLOSE;
    case CRITIC_HIGHLIGHT_OPEN:
        return CRITIC_HIGHLIGHT_CLOSE;
    case CRITIC_COMMENT_OPEN:
        return CRITIC_COMMENT_CLOSE;
    default:
        return 0;
    }
}

uint16_t pair_of(uint16_t opener)
{
    switch (opener) {
    case CRITIC_ADD_OPEN:
        return CRITIC_ADDITION;
    case CRITIC_DEL_OPEN:
        return CRITIC_DELETION;
    case CRITIC_SUB_OPEN:
        return CRITIC_SUBSTITUTION;
    case CRITIC_HIGHLIGHT_OPEN:
        return CRITIC_HIGHLIGHT;
    case CRITIC_COMMENT_OPEN:
        return CRITIC_COMMENT;
    default:
        return 0;
    }
}

bool is_closer(uint16_t type)
{
    return type == CRITIC_ADD_CLOSE || type == CRITIC_DEL_CLOSE || type == CRITIC_SUB_CLOSE ||
           type == CRITIC_HIGHLIGHT_CLOSE || type == CRITIC_COMMENT_CLOSE;
}

// The flat token list of text[start, start + len): at each offset the longest
// key that starts there wins, and text between keys is one text token.
// Empty when the range holds no key.
std::vector<Node> model_tokens(const std::string &text, size_t start, size_t len)
{
    std::vector<Node> out;
    const size_t end = start + len;
    size_t gap = start;
    bool found = false;
    for (size_t i = start; i < end;) {
        const Key *best = nullptr;
        size_t best_len = 0;
        for (const Key &k : keys) {
            const size_t n = std::char_traits<char>::length(k.text);
            if (n > best_len && i + n <= end && text.compare(i, n, k.text) == 0) {
                best = &k;
                best_len = n;
            }
        }
        if (!best) {
            ++i;
            continue;
        }
        found = true;
        if (gap < i) out.push_back({CRITIC_TEXT, gap, i - gap, false, {}});
        out.push_back({best->type, i, best_len, false, {}});
        i += best_len;
        gap = i;
    }
    if (!found) return {};
    if (gap < end) out.push_back({CRITIC_TEXT, gap, end - gap, false, {}});
    return out;
}

// Nests tokens[lo, hi) by the partner indexes: a pair becomes a node holding
// its opener, what lies between and its closer.
std::vector<Node> nest(const std::vector<Node> &tokens, const std::vector<size_t> &partner,
                       size_t lo, size_t hi)
{
    std::vector<Node> out;
    for (size_t i = lo; i < hi; ++i) {
        const size_t p = partner[i];
        Node leaf = tokens[i];
        leaf.paired = p != SIZE_MAX;
        if (p == SIZE_MAX || p < i) {
            out.push_back(leaf);
            continue;
        }
        Node closer = tokens[p];
        closer.paired = true;
        Node pair{pair_of(leaf.type), leaf.start, closer.end() - leaf.start, false, {leaf}};
        for (Node &inner : nest(tokens, partner, i + 1, p))
            pair.children.push_back(std::move(inner));
        pair.children.push_back(closer);
        out.push_back(std::move(pair));
        i = p;
    }
    return out;
}

std::vector<Node> model_parse(const std::string &text, size_t start, size_t len)
{
    const std::vector<Node> tokens = model_tokens(text, start, len);
    std::vector<size_t> partner(tokens.size(), SIZE_MAX);
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const uint16_t type = tokens[i].type;
        if (is_closer(type)) {
            for (size_t k = open.size(); k-- > 0;) {
                if (closer_of(tokens[open[k]].type) != type) continue;
                partner[i] = open[k];
                partner[open[k]] = i;
                open.resize(k);
                break;
            }
        } else if (closer_of(type) != 0) {
            open.push_back(i);
        }
    }
    return nest(tokens, partner, 0, tokens.size());
}

std::string resolve(const std::string &text, const Node &t, bool accept);

std::string resolve_all(const std::string &text, const std::vector<Node> &nodes, size_t from,
                        size_t to, bool accept)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += resolve(text, nodes[i], accept);
    return out;
}

// What one token leaves of its bytes under the accept or the reject rule.
std::string resolve(const std::string &text, const Node &t, bool accept)
{
    const std::string own = text.substr(t.start, t.len);
    const size_t n = t.children.size();
    switch (t.type) {
    case CRITIC_ADD_OPEN:
    case CRITIC_ADD_CLOSE:
        return accept && t.paired ? "" : own;
    case CRITIC_DEL_OPEN:
    case CRITIC_DEL_CLOSE:
        return !accept && t.paired ? "" : own;
    case CRITIC_SUB_OPEN:
    case CRITIC_SUB_CLOSE:
    case CRITIC_HIGHLIGHT_OPEN:
    case CRITIC_HIGHLIGHT_CLOSE:
        return t.paired ? "" : own;
    case CRITIC_SUB_ARROW:
        return "";
    case CRITIC_ADDITION:
        return accept ? resolve_all(text, t.children, 0, n, true) : "";
    case CRITIC_DELETION:
        return accept ? "" : resolve_all(text, t.children, 0, n, false);
    case CRITIC_HIGHLIGHT:
        return resolve_all(text, t.children, 0, n, accept);
    case CRITIC_COMMENT:
        return "";
    case CRITIC_SUBSTITUTION: {
        // The arrow met first walking back from the closer splits old from new.
        size_t arrow = n;
        for (size_t i = n; i-- > 0;) {
            if (t.children[i].type == CRITIC_SUB_ARROW) {
                arrow = i;
                break;
            }
        }
        if (arrow == n) return accept ? resolve_all(text, t.children, 0, n, true) : "";
        return accept ? resolve_all(text, t.children, arrow + 1, n, true)
                      : resolve_all(text, t.children, 0, arrow + 1, false);
    }
    default:
        return own;
    }
}

// The text with text[start, start + len) resolved by the model.
std::string model_range(const std::string &text, size_t start, size_t len, bool accept)
{
    const std::vector<Node> nodes = model_parse(text, start, len);
    if (nodes.empty()) return text;
    return text.substr(0, start) + resolve_all(text, nodes, 0, nodes.size(), accept) +
           text.substr(start + len);
}

void check_tree(const token *t, const Node &want)
{
    check(t->type == want.type && t->start == want.start && t->len == want.len);
    const token *c = t->child;
    for (const Node &w : want.children) {
        check(c != nullptr);
        check_tree(c, w);
        c = c->next;
    }
    check(c == nullptr);
    if (want.children.empty()) {
        check((t->partner != nullptr) == want.paired);
        check(t->unpaired == (want.paired ? 0 : 1));
    } else {
        // A pair's markers are each other's partners; the pair itself has none.
        check(t->partner == nullptr);
        check(t->child->partner == t->child->tail && t->child->tail->partner == t->child);
    }
}

void check_root(const token *root, const std::vector<Node> &want, size_t end)
{
    if (want.empty()) {
        check(root == nullptr);
        return;
    }
    check(root != nullptr);
    check(token_tree_check::first_breach(root).empty());
    check(root->type == 0 && root->start == 0 && root->len == end);
    const token *c = root->child;
    for (const Node &w : want) {
        check(c != nullptr);
        check_tree(c, w);
        c = c->next;
    }
    check(c == nullptr);
}

std::string applied(const std::string &text, void (*op)(DString *, size_t, size_t), size_t start,
                    size_t len)
{
    DString *s = d_string_new(text.c_str());
    op(s, start, len);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

std::string applied_all(const std::string &text, void (*op)(DString *))
{
    DString *s = d_string_new(text.c_str());
    op(s);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

// Applies the rule to each token of the whole text's tree, one at a time on
// a fresh copy: only that token's bytes change, as the model resolves them.
void check_single_tokens(const std::string &text, const token *first, const Node *want,
                         size_t count, size_t &budget)
{
    const token *t = first;
    for (size_t i = 0; i < count && t && budget > 0; ++i, t = t->next, --budget) {
        for (bool accept : {true, false}) {
            DString *s = d_string_new(text.c_str());
            if (accept)
                cvl_critic_accept_token(s, const_cast<token *>(t));
            else
                cvl_critic_reject_token(s, const_cast<token *>(t));
            const std::string expected = text.substr(0, want[i].start) +
                                         resolve(text, want[i], accept) +
                                         text.substr(want[i].end());
            check(std::string(s->text, s->length) == expected);
            d_string_free(s, true);
        }
        check_single_tokens(text, t->child, want[i].children.data(), want[i].children.size(),
                            budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    std::string text;
    if (mode & 1) {
        // DString holds NUL-terminated text: cut at the first NUL.
        text.assign(reinterpret_cast<const char *>(data) + 3, size - 3);
        text = text.c_str();
    } else {
        const size_t count = sizeof pieces / sizeof *pieces;
        // An optional long run of one opener, placed after the first third.
        const size_t run_at = 3 + (size - 3) / 3;
        for (size_t i = 3; i < size; ++i) {
            if ((mode & 2) && i == run_at) {
                const char *opener = openers[data[i] % 5];
                for (int k = 0; k < 1000 + (mode >> 4); ++k)
                    text += opener;
            }
            text += pieces[data[i] % count];
        }
    }
    const size_t start = data[1] % (text.size() + 1);
    const size_t len = data[2] % (text.size() - start + 1);

    const std::vector<Node> whole = model_parse(text, 0, text.size());
    token *root = cvl_critic_tokenize(text.c_str(), 0, text.size());
    check_root(root, model_tokens(text, 0, text.size()), text.size());
    token_destroy(root);
    root = cvl_critic_parse(text.c_str(), 0, text.size());
    check_root(root, whole, text.size());
    token *part = cvl_critic_parse(text.c_str(), start, len);
    check_root(part, model_parse(text, start, len), start + len);
    token_destroy(part);

    check(applied_all(text, cvl_critic_accept_all) == model_range(text, 0, text.size(), true));
    check(applied_all(text, cvl_critic_reject_all) == model_range(text, 0, text.size(), false));
    check(applied(text, cvl_critic_accept_range, start, len) ==
          model_range(text, start, len, true));
    check(applied(text, cvl_critic_reject_range, start, len) ==
          model_range(text, start, len, false));

    size_t budget = 64;
    if (root) check_single_tokens(text, root->child, whole.data(), whole.size(), budget);
    token_destroy(root);
    return 0;
}
