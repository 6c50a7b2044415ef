// Automatic linking: defined abbreviations and glossary terms found in the
// text become reference tokens, as if the author had bracketed them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "markup/core/char_class.h"
#include "markup/core/cjk_blocks.hpp"
#include "markup/core/unicode_letters.h"
#include "markup/core/utf8_decode.hpp"
#include "markup/export.h"
#include "markup/note.h"

namespace
{

const uint16_t max_depth = 1000;

// Emphasis and strong (115, 125) are what the emphasis pass has made of the
// runs (124, 126) by the time terms are tagged.
bool descends(uint16_t type)
{
    switch (type) {
    case 0:
    case 20:
    case 21:
    case 50:
    case 53:
    case 54:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 77:
    case 80:
    case 81:
    case 82:
    case 83:
    case 107:
    case 109:
    case 110:
    case 112:
    case 115:
    case 118:
    case 119:
    case 124:
    case 125:
    case 126:
    case 200:
    case 201:
        return true;
    default:
        return false;
    }
}

constexpr uint32_t no_char = UINT32_MAX;

// Combining marks (general category M: Mn, Mc, Me): an accent or a vowel
// sign written as a second character still belongs to the one before it.
// The blocks of combining diacritical marks count whole, so a mark newer
// than utf8proc's tables counts there too.
bool is_combining_mark(uint32_t cp)
{
    if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
        (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
        (cp >= 0xFE20 && cp <= 0xFE2F))
        return true;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME;
}

// Thai, Lao, Myanmar and Khmer, which put no spaces between words either.
bool writes_no_spaces(uint32_t cp)
{
    return (cp >= 0x0E00 && cp <= 0x0EFF) || (cp >= 0x1000 && cp <= 0x109F) ||
           (cp >= 0x1780 && cp <= 0x17FF);
}

// Letters, digits and "_" make words, and so do bytes that are no valid
// UTF-8 (a doubtful boundary tags nothing). Other non-ASCII characters
// (curly quotes, dashes, no-break spaces) end a word as ASCII ones do, and
// so do the letters of scripts without spaces: a term beside a particle
// ("日本は") is still a use of it. Combining marks are never asked about
// here: they go with the character they belong to.
bool is_word_char(uint32_t cp)
{
    if (cp == no_char) return true;
    if (corvelle::is_cjk(cp) || writes_no_spaces(cp)) return false;
    if (cp < 0x80) return char_is_alphanumeric(static_cast<unsigned char>(cp)) || cp == '_';
    return unicode_is_letter_7_0(cp);
}

// The character that starts at pos (pos is inside the NUL-terminated text).
uint32_t char_at(const char *source, size_t pos)
{
    corvelle::decoded_char c = corvelle::utf8_decode(source + pos);
    return c.length ? c.code_point : no_char;
}

// The character that ends just before pos (pos > 0); pos moves to its start.
uint32_t step_back(const char *source, size_t &pos)
{
    size_t from = pos;
    do
        from--;
    while (from > 0 && pos - from < 4 && (static_cast<unsigned char>(source[from]) & 0xC0) == 0x80);
    corvelle::decoded_char c = corvelle::utf8_decode(source + from);
    uint32_t cp = c.length == pos - from ? c.code_point : no_char;
    pos = from;
    return cp;
}

// The character before pos, or the one that the combining marks just before
// pos belong to (pos > 0): "ไม่" ends in a Thai letter, not in a mark.
uint32_t base_before(const char *source, size_t pos)
{
    uint32_t cp = step_back(source, pos);
    while (pos > 0 && is_combining_mark(cp))
        cp = step_back(source, pos);
    return cp;
}

// An emphasis or strong marker beside the text is markup, not a letter of
// the word, though "_" is one elsewhere ("snake_case").
bool is_emphasis_marker(const token *t)
{
    return t && t->type >= TOKEN_MARK_EMPH_OPEN && t->type <= TOKEN_MARK_STRONG_CLOSE;
}

// A match that starts inside a longer word ("AI" in "MAIN") is no use of the
// term; nor is one that starts on a combining mark, which belongs to the
// character before it.
bool starts_word(const char *source, const token *text, size_t start)
{
    if (start == 0) return true;
    if (is_combining_mark(char_at(source, start))) return false;
    bool marker_before = start == text->start && is_emphasis_marker(text->prev);
    return marker_before || !is_word_char(base_before(source, start)) ||
           !is_word_char(char_at(source, start));
}

// Nor is one that ends inside a longer word or before a combining mark,
// since that splits a character from its marks whatever the character is.
bool ends_word(const char *source, const token *text, size_t end)
{
    if (is_combining_mark(char_at(source, end))) return false;
    bool marker_after = end == text->start + text->len && is_emphasis_marker(text->next);
    return source[end] == '\0' || marker_after || !is_word_char(char_at(source, end)) ||
           !is_word_char(base_before(source, end));
}

// The node after `state` on its failure chain where a key ends, or 0.
size_t next_key(const trie *t, size_t state)
{
    if (t->output) return t->output[state];
    do
        state = t->node[state].fail;
    while (state != 0 && t->node[state].match_type == 0);
    return state;
}

// Jump pointers over a tree of trie nodes (0 is the root) in skew-binary
// steps: the first node on the way up that a monotone condition no longer
// holds "past" is found in logarithmically many steps. Nodes are linked
// parents first.
struct climb {
    std::vector<size_t> up, jump, rank;

    explicit climb(size_t nodes) : up(nodes, 0), jump(nodes, 0), rank(nodes, 0) {}

    void link(size_t v, size_t parent)
    {
        size_t j = jump[parent];
        up[v] = parent;
        rank[v] = rank[parent] + 1;
        jump[v] = rank[parent] - rank[j] == rank[j] - rank[jump[j]] ? jump[j] : parent;
    }

    template <class Past> size_t first_not(size_t v, Past past) const
    {
        while (v != 0 && past(v))
            v = past(jump[v]) ? jump[v] : up[v];
        return v;
    }
};

// What a key's first character says about where it may start: a combining
// mark starts no word, a word character only after a non-word one. Unsure
// when the key's bytes alone do not settle the character.
enum class key_head : uint8_t { unsure, word, mark };

// The last (up to 4) bytes of a node's path, NUL-terminated; returns their count.
size_t path_tail(const trie *t, const climb &tree, size_t v, char (&bytes)[5])
{
    size_t n = std::min<size_t>(tree.rank[v], 4);
    bytes[n] = '\0';
    for (size_t i = n; i > 0; --i, v = tree.up[v])
        bytes[i - 1] = t->node[v].c;
    return n;
}

// Of a path no longer than 4 bytes, or its first 4.
key_head head_of(const char *path, size_t length)
{
    corvelle::decoded_char c = corvelle::utf8_decode(path);
    // The decoder reads at most 4 bytes; a shorter path's end may have cut
    // short a character that the text completes.
    if (c.length == 0 && length < 4) return key_head::unsure;
    uint32_t cp = c.length ? c.code_point : no_char;
    if (is_combining_mark(cp)) return key_head::mark;
    return is_word_char(cp) ? key_head::word : key_head::unsure;
}

// Per trie node, what whole-word matching can settle from the path alone, so
// that keys starting inside a word are passed over without looking at the text.
struct term_index {
    const trie *keys;
    std::vector<size_t> depth;
    std::vector<key_head> head;    // of the path's first character
    std::vector<bool> word_before; // the path ends in a word character (and its marks)
    climb chain;                   // up: the next key on the failure chain
                                   // that may start a word where the path ends
};

// Whether a key that ends where the path of `v` ends starts inside a word,
// as the path shows it whatever text comes before.
bool starts_inside_word(const term_index &index, const climb &tree, size_t v, size_t key)
{
    size_t offset = tree.rank[v] - index.keys->node[key].key_length;
    size_t before = tree.first_not(v, [&](size_t u) { return tree.rank[u] > offset; });
    return index.head[key] == key_head::mark ||
           (index.head[key] == key_head::word && index.word_before[before]);
}

// Whether the path of `v`, whose last n bytes are given, ends in a word
// character, as the step back from its end (and over the combining marks
// there) finds it in any text: a step that stops at the path's start only
// because the path begins there settles nothing.
bool ends_in_word(const term_index &index, const climb &tree, size_t v, const char *bytes, size_t n)
{
    size_t pos = n;
    uint32_t cp = step_back(bytes, pos);
    if (pos == 0 && n < 4 && (static_cast<unsigned char>(bytes[0]) & 0xC0) == 0x80) return false;
    if (!is_combining_mark(cp)) return is_word_char(cp);
    size_t mark_start = tree.rank[v] - (n - pos);
    return index
        .word_before[tree.first_not(v, [&](size_t u) { return tree.rank[u] > mark_start; })];
}

term_index index_terms(const trie *keys)
{
    size_t nodes = keys->used;
    term_index index{
        keys, {}, std::vector<key_head>(nodes), std::vector<bool>(nodes, false), climb(nodes)};
    climb tree(nodes); // the trie itself, ranked by depth, to find a node's ancestors
    std::vector<size_t> queue{0};
    for (size_t head = 0; head < queue.size(); ++head) {
        size_t v = queue[head];
        if (v != 0) {
            char bytes[5];
            size_t n = path_tail(keys, tree, v, bytes);
            index.head[v] = tree.rank[v] > 4 ? index.head[tree.up[v]] : head_of(bytes, n);
            index.word_before[v] = ends_in_word(index, tree, v, bytes, n);
            // Keys the path shows starting inside a word are skipped here;
            // those it cannot settle stay on the chain for the text to judge.
            size_t key = next_key(keys, v);
            while (key != 0 && starts_inside_word(index, tree, v, key))
                key = index.chain.up[key];
            index.chain.link(v, key);
        }
        for (size_t c : keys->node[v].child)
            if (c) {
                tree.link(c, v);
                queue.push_back(c);
            }
    }
    index.depth = std::move(tree.rank);
    return index;
}

struct term_match {
    size_t start;
    size_t len;
    uint16_t type;

    size_t end() const { return start + len; }
};

// The matches still open follow each other without overlapping, each the
// first and longest found from the end of the one before. A new match, which
// ends after all of them, replaces the first one it starts before or with;
// one that starts inside an open match loses to it. Returns 0 when it won,
// else the end of the match it lost to.
size_t offer(std::vector<term_match> &found, size_t settled, const term_match &m)
{
    auto rival =
        std::partition_point(found.begin() + static_cast<std::ptrdiff_t>(settled), found.end(),
                             [&](const term_match &o) { return o.end() <= m.start; });
    if (rival != found.end() && rival->start < m.start) return rival->end();
    found.erase(rival, found.end());
    found.push_back(m);
    return 0;
}

// The whole-word matches in the text that a sweep from the left keeps: the
// one that starts first, the longest of those, then the same again from its
// end. One pass: the state follows only text after the last match settled,
// and the first match still open settles once every match that can still
// grow starts after it. At each end only the keys up to the first one that
// wins are looked at, and not one by one: the chain leaves out keys that
// start inside a word, and a key that loses to an open match is followed by
// the first key that starts after that match.
std::vector<term_match> find_terms(const char *source, const token *text, const term_index &terms)
{
    const trie *t = terms.keys;
    std::vector<term_match> found;
    size_t settled = 0; // found[0, settled) are final
    size_t from = text->start;
    size_t state = 0;
    size_t end = text->start + text->len;
    for (size_t i = text->start; i < end && source[i] != '\0'; ++i) {
        unsigned char byte = static_cast<unsigned char>(source[i]);
        while (state != 0 && t->node[state].child[byte] == 0)
            state = t->node[state].fail;
        state = t->node[state].child[byte];
        size_t at = i + 1;
        while (settled < found.size() && found[settled].start < at - terms.depth[state]) {
            from = found[settled++].end();
            while (terms.depth[state] > at - from)
                state = t->node[state].fail;
        }
        size_t key = t->node[state].match_type ? state : terms.chain.up[state];
        if (key == 0 || !ends_word(source, text, at)) continue;
        while (key != 0) {
            const trie_node &n = t->node[key];
            term_match m{at - n.key_length, n.key_length, n.match_type};
            if (!starts_word(source, text, m.start)) {
                key = terms.chain.up[key];
                continue;
            }
            size_t lost_to = offer(found, settled, m);
            if (lost_to == 0) break;
            key = terms.chain.first_not(
                key, [&](size_t k) { return t->node[k].key_length > at - lost_to; });
        }
    }
    return found;
}

// Tags the matches in one text token; returns the last token of its pieces.
token *tag_text(const char *source, token *text, const term_index &terms)
{
    size_t end = text->start + text->len;
    std::vector<term_match> found = find_terms(source, text, terms);
    if (found.empty()) return text;
    // The matches lie inside the text and do not overlap, so splitting them
    // out from the last one back always splits the text token itself; the
    // pieces never land at the chain's end more than once.
    for (auto m = found.rbegin(); m != found.rend(); ++m) {
        if (text->type != TOKEN_TEXT || m->end() > text->start + text->len) break;
        token_split_range(text, m->start, m->len, m->type);
    }
    token *last = text;
    while (last->next && last->next->start < end)
        last = last->next;
    return last;
}

void walk(cvl_engine *engine, token *first, const term_index &terms, uint16_t depth)
{
    if (depth >= max_depth) return;
    const char *source = engine->source->text;
    for (token *t = first; t; t = t->next) {
        if (t->type == TOKEN_TEXT)
            t = tag_text(source, t, terms);
        else if (descends(t->type))
            walk(engine, t->child, terms, depth + 1);
    }
}

void insert_keys(trie *terms, stack *notes, bool abbreviations)
{
    for (size_t i = 0; notes && i < notes->count; i++) {
        cvl_note *note = static_cast<cvl_note *>(notes->items[i]);
        const char *key = abbreviations ? note->label_form : note->clean_form;
        if (key && key[0])
            trie_insert(terms, key,
                        abbreviations ? TOKEN_SPAN_BRACKET_ABBREVIATION
                                      : TOKEN_SPAN_BRACKET_GLOSSARY);
    }
}

bool is_empty(const stack *s)
{
    return !s || s->count == 0;
}

} // namespace

extern "C" void cvl_autolink_terms(cvl_engine *engine)
{
    if (!engine || !engine->source) return;
    if (is_empty(engine->abbreviation_stack) && is_empty(engine->glossary_stack)) return;
    trie *terms = trie_create(0);
    if (!terms) return;
    insert_keys(terms, engine->abbreviation_stack, true);
    insert_keys(terms, engine->glossary_stack, false);
    trie_prepare(terms);
    cvl_autolink_walk(engine, engine->root, terms);
    trie_destroy(terms);
}

extern "C" void cvl_autolink_walk(cvl_engine *engine, token *first, trie *terms)
{
    if (engine && engine->source && terms) walk(engine, first, index_terms(terms), 0);
}

extern "C" void cvl_autolink_token(cvl_engine *engine, token *text, trie *terms)
{
    if (engine && engine->source && text && terms && text->type == TOKEN_TEXT)
        tag_text(engine->source->text, text, index_terms(terms));
}
