// Abbreviation, citation, glossary and footnote definitions into notes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/line_indent.hpp"
#include "markup/note.h"

namespace
{

bool is_space_token(const token *t)
{
    return t->type == TOKEN_MARK_TAB || t->type == TOKEN_MARK_SPACES_4 ||
           t->type == TOKEN_MARK_SPACES_SHORT;
}

// Drops the first character of the note's clean_form and, when asked, the
// blanks after it: "? term" gives "term", "> HTML" gives "HTML".
void drop_clean_prefix(cvl_note *note, bool then_blanks)
{
    char *text = note->clean_form;
    if (!text || !text[0]) return;
    size_t skip = 1;
    while (then_blanks && (text[skip] == ' ' || text[skip] == '\t'))
        skip++;
    memmove(text, text + skip, strlen(text + skip) + 1);
}

// An abbreviation is keyed by itself as written; its clean_form becomes the
// expansion: what follows the label and the colon, up to the block's end.
// Counted from the label, since a lead space may stand before it.
void make_abbreviation(const char *source, cvl_note *note, const token *label, token *block)
{
    drop_clean_prefix(note, true);
    free(note->label_form);
    note->label_form = note->clean_form;
    note->clean_form = nullptr;
    token *third = label->next ? label->next->next : nullptr;
    if (third) {
        size_t end = block->start + block->len;
        if (end > third->start)
            note->clean_form =
                cvl_covered_range_clean(source, block, third->start, end - third->start, false);
    }
}

// The label of a block whose first child (past a list item's marker) is
// first, past one lead space: the classifier passed over that space, which
// stays a text token of its own and writes nothing.
token *definition_label(token *first, const char *source)
{
    token *label = first && first->type == TOKEN_BLOCK_PARA ? first->child : first;
    if (label && label->next && corvelle::is_lead_space(label, source)) {
        label->type = TOKEN_CONSUMED;
        label = label->next;
    }
    return label;
}

} // namespace

void cvl_skip_space_tokens(token **cursor)
{
    if (!cursor) return;
    while (*cursor && is_space_token(*cursor))
        *cursor = (*cursor)->next;
}

void cvl_definition_consume_label(token *label, const char *source)
{
    token *t = label;
    while (t) {
        if (is_space_token(t)) t->type = TOKEN_CONSUMED;
        if (t->type == TOKEN_CONSUMED) {
            t = t->next ? t->next->next : nullptr; // two on: past the colon
        } else {
            if (t->type == TOKEN_TEXT) token_trim_leading_whitespace(t, source);
            return;
        }
    }
}

void cvl_process_definition_block(cvl_engine *engine, token *block)
{
    if (!engine || !block || !engine->source) return;
    const char *source = engine->source->text;
    // A list item puts its marker before the definition's first block,
    // which holds the label and is the note's content.
    token *first = corvelle::block_first_line(block);
    token *label = definition_label(first, source);

    stack *target = nullptr;
    bool lowercase = false;
    switch (block->type) {
    case TOKEN_BLOCK_DEF_ABBREVIATION:
        target = engine->abbreviation_stack;
        break;
    case TOKEN_BLOCK_DEF_CITATION:
        target = engine->citation_stack;
        lowercase = true;
        break;
    case TOKEN_BLOCK_DEF_GLOSSARY:
        target = engine->glossary_stack;
        break;
    case TOKEN_BLOCK_DEF_FOOTNOTE:
        target = engine->footnote_stack;
        lowercase = true;
        break;
    case TOKEN_BLOCK_DEF_LINK: {
        token *cursor = label;
        if (label) cvl_process_link_definition(engine, &cursor);
        block->type = TOKEN_PROCESSED_DEFINITION;
        return;
    }
    default:
        fprintf(stderr, "process %d\n", block->type);
        block->type = TOKEN_PROCESSED_DEFINITION;
        return;
    }

    if (label) {
        cvl_note *note = cvl_note_create(source, label, first, lowercase);
        if (note) {
            if (block->type == TOKEN_BLOCK_DEF_ABBREVIATION)
                make_abbreviation(source, note, label, block);
            if (block->type == TOKEN_BLOCK_DEF_GLOSSARY) drop_clean_prefix(note, true);
            if (!stack_push(target, note)) cvl_note_destroy(note);
        }
        label->type = TOKEN_CONSUMED;
        if (label->next) label->next->type = TOKEN_CONSUMED;
        cvl_definition_consume_label(label, source);
    }
    block->type = TOKEN_PROCESSED_DEFINITION;
}

void cvl_process_definitions(cvl_engine *engine)
{
    if (!engine || !engine->definition_block_stack) return;
    stack *blocks = engine->definition_block_stack;
    for (size_t i = 0; i < blocks->count; i++)
        cvl_process_definition_block(engine, static_cast<token *>(blocks->items[i]));
}
