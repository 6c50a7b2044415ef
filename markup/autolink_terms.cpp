// Automatic linking: defined abbreviations and glossary terms found in the
// text become reference tokens, as if the author had bracketed them.
#include "markup/export.h"
#include "markup/note.h"

namespace
{

const uint16_t max_depth = 1000;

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
    case 118:
    case 119:
    case 124:
    case 126:
    case 200:
    case 201:
        return true;
    default:
        return false;
    }
}

bool is_word_byte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c >= 0x80;
}

// A match inside a longer word ("AI" in "MAIN") is no use of the term.
bool is_whole_word(const char *source, const trie_match *m)
{
    size_t end = m->start + m->len;
    if (m->start > 0 && is_word_byte(static_cast<unsigned char>(source[m->start - 1])) &&
        is_word_byte(static_cast<unsigned char>(source[m->start])))
        return false;
    if (source[end] != '\0' && is_word_byte(static_cast<unsigned char>(source[end])) &&
        is_word_byte(static_cast<unsigned char>(source[end - 1])))
        return false;
    return true;
}

// Tags the matches in one text token; returns the last token of its pieces.
token *tag_text(const char *source, token *text, trie *terms)
{
    size_t end = text->start + text->len;
    trie_match *head = trie_search_all(terms, source, text->start, text->len);
    if (!head) return text;
    for (trie_match *m = head->next; m;) {
        trie_match *next = m->next;
        if (!is_whole_word(source, m)) trie_match_remove(m);
        m = next;
    }
    trie_matches_keep_leftmost_longest(head);
    token *current = text;
    for (trie_match *m = head->next; m && current; m = m->next) {
        while (current && current->start + current->len <= m->start)
            current = current->next;
        if (!current || current->type != TOKEN_TEXT) break;
        token_split_range(current, m->start, m->len, m->match_type);
        token *middle = current->start == m->start ? current : current->next;
        if (!middle || middle->type != m->match_type) break;
        current = middle->next;
    }
    trie_match_list_destroy(head);
    token *last = text;
    while (last->next && last->next->start < end)
        last = last->next;
    return last;
}

void walk(cvl_engine *engine, token *first, trie *terms, uint16_t depth)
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
    if (engine && engine->source && terms) walk(engine, first, terms, 0);
}

extern "C" void cvl_autolink_token(cvl_engine *engine, token *text, trie *terms)
{
    if (engine && engine->source && text && terms && text->type == TOKEN_TEXT)
        tag_text(engine->source->text, text, terms);
}
