// Finding CriticMarkup markers with the trie and pairing them.
#include "markup/critic.h"

#include "markup/core/stack.h"
#include "markup/token_pair.h"
#include "markup/token_types.h"
#include "markup/trie.h"

namespace
{

struct Key {
    const char *text;
    uint16_t type;
};

// "\{" twice is harmless: a repeated key only rewrites its match type.
// Two backslashes and "\<" are escapes as the lexer reads them: the pair
// keeps its second backslash from escaping the next byte, and "\<<}" closes
// no comment.
const Key critic_keys[] = {
    {"{++", CRITIC_ADD_OPEN},     {"++}", CRITIC_ADD_CLOSE},      {"{--", CRITIC_DEL_OPEN},
    {"--}", CRITIC_DEL_CLOSE},    {"{~~", CRITIC_SUB_OPEN},       {"~>", CRITIC_SUB_ARROW},
    {"~~}", CRITIC_SUB_CLOSE},    {"{==", CRITIC_HIGHLIGHT_OPEN}, {"==}", CRITIC_HIGHLIGHT_CLOSE},
    {"{>>", CRITIC_COMMENT_OPEN}, {"<<}", CRITIC_COMMENT_CLOSE},  {"\\{", CRITIC_TEXT},
    {"\\}", CRITIC_TEXT},         {"\\{", CRITIC_TEXT},           {"\\+", CRITIC_TEXT},
    {"\\-", CRITIC_TEXT},         {"\\~", CRITIC_TEXT},           {"\\>", CRITIC_TEXT},
    {"\\=", CRITIC_TEXT},         {"\\\\", CRITIC_TEXT},          {"\\<", CRITIC_TEXT},
};

struct Rule {
    uint16_t opener, closer, pair;
};

const Rule critic_rules[] = {
    {CRITIC_ADD_OPEN, CRITIC_ADD_CLOSE, CRITIC_ADDITION},
    {CRITIC_DEL_OPEN, CRITIC_DEL_CLOSE, CRITIC_DELETION},
    {CRITIC_SUB_OPEN, CRITIC_SUB_CLOSE, CRITIC_SUBSTITUTION},
    {CRITIC_HIGHLIGHT_OPEN, CRITIC_HIGHLIGHT_CLOSE, CRITIC_HIGHLIGHT},
    {CRITIC_COMMENT_OPEN, CRITIC_COMMENT_CLOSE, CRITIC_COMMENT},
};

// The markers and their pairs never change, and zeroing the two tables
// (a few hundred KiB) costs more than searching most texts: each is built
// once, on first use, into a function-local static (initialised exactly
// once, also with several threads) and only read after that.
trie *build_critic_trie()
{
    trie *t = trie_create(0);
    if (!t) return nullptr;
    for (const Key &k : critic_keys) {
        if (!trie_insert(t, k.text, k.type)) {
            trie_destroy(t);
            return nullptr;
        }
    }
    trie_prepare(t);
    return t;
}

token_pair_table *build_critic_pairs()
{
    token_pair_table *table = token_pair_table_create();
    if (!table) return nullptr;
    for (const Rule &r : critic_rules)
        token_pair_table_add(table, r.opener, r.closer, r.pair, PAIR_EMPTY_ALLOWED | PAIR_WRAP);
    return table;
}

bool add_child(token *root, uint16_t type, size_t start, size_t len)
{
    token *t = token_create(type, start, len);
    if (!t) return false;
    token_add_child(root, t);
    return true;
}

} // namespace

token *cvl_critic_tokenize(const char *text, size_t start, size_t len)
{
    if (!text) return nullptr;
    static trie *const markers = build_critic_trie();
    if (!markers) return nullptr;
    trie_match *matches = trie_search_leftmost_longest(markers, text, start, len);
    if (!matches) return nullptr;

    // A tree cut short by a failed allocation would be resolved wrongly (an
    // opener without its closer, an arrow torn from its substitution), so it
    // is dropped whole and nothing changes.
    token *root = token_create(TOKEN_ROOT, 0, 0);
    size_t c = start;
    bool complete = root != nullptr;
    for (trie_match *m = matches->next; m && complete; m = m->next) {
        if (m->start < c) continue;
        if (c < m->start) complete = add_child(root, CRITIC_TEXT, c, m->start - c);
        complete = complete && add_child(root, m->match_type, m->start, m->len);
        c = m->start + m->len;
    }
    if (complete && c - start < len) complete = add_child(root, CRITIC_TEXT, c, len - (c - start));
    trie_match_list_destroy(matches);
    if (!complete) {
        token_destroy(root);
        return nullptr;
    }
    return root;
}

token *cvl_critic_parse(const char *text, size_t start, size_t len)
{
    token *root = cvl_critic_tokenize(text, start, len);
    if (!root) return nullptr;
    static token_pair_table *const pairs = build_critic_pairs();
    stack *openers = stack_new(0);
    if (pairs && openers) {
        token_pair_match(root, pairs, openers, 0);
    } else {
        // Unpaired markers would be resolved wrongly (a lone arrow is erased):
        // better to change nothing.
        token_destroy(root);
        root = nullptr;
    }
    stack_free(openers);
    return root;
}
