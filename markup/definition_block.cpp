// Abbreviation, citation, glossary and footnote definitions into notes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/labels.h"
#include "markup/line_indent.hpp"
#include "markup/note.h"
#include "markup/parse_passes.hpp"
#include "markup/token_walk.hpp"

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
// stays a text token of its own.
token *definition_label(token *first, const char *source)
{
    token *label = first && first->type == TOKEN_BLOCK_PARA ? first->child : first;
    if (label && label->next && corvelle::is_lead_space(label, source)) label = label->next;
    return label;
}

// A definition writes nothing, its lead space included; a line that is no
// definition keeps it, as any paragraph's first line does.
void consume_lead_space(token *label, const char *source)
{
    if (label->prev && corvelle::is_lead_space(label->prev, source))
        label->prev->type = TOKEN_CONSUMED;
}

// A strong mark stands for the two one-byte marks of its run, an emphasis
// mark for one: they become those marks again, each "*" or "_" by its byte.
void unmake_emphasis_mark(token *t, const char *source)
{
    const bool strong = t->type == TOKEN_MARK_STRONG_OPEN || t->type == TOKEN_MARK_STRONG_CLOSE;
    if (!strong && t->type != TOKEN_MARK_EMPH_OPEN && t->type != TOKEN_MARK_EMPH_CLOSE) return;
    auto mark_at = [source](size_t offset) {
        return source[offset] == '_' ? TOKEN_MARK_UNDERSCORE : TOKEN_MARK_STAR;
    };
    if (strong) {
        token *second = token_create(mark_at(t->start + 1), t->start + 1, 1);
        if (!second) return;
        second->prev = t;
        second->next = t->next;
        if (t->next) t->next->prev = second;
        t->next = second;
        t->len = 1;
    }
    t->type = mark_at(t->start);
}

// Puts t's children in its place among parent's children and frees t.
token *give_place_to_children(token *parent, token *t)
{
    token *first = t->child;
    token *last = first->tail;
    first->prev = t->prev;
    last->next = t->next;
    if (t->prev) t->prev->next = first;
    if (t->next) t->next->prev = last;
    if (parent->child == t) parent->child = first;
    if (!last->next) parent->child->tail = last;
    t->child = nullptr;
    t->prev = t->next = nullptr;
    token_destroy(t);
    return first;
}

// The tokens of the lines after a link definition were paired as part of
// the definition, whose marks are never weighed for opening and closing.
// That pairing is undone: every span gives its tokens back and every mark
// is the lexer's again, unpaired.
void unpair_children(token *parent, const char *source)
{
    for (token *t = parent->child; t;) {
        if (t->child) {
            t = give_place_to_children(parent, t);
            continue;
        }
        if (t->partner && t->partner->partner == t) {
            t->partner->partner = nullptr; // a partner left in the definition
            t->partner->unpaired = 1;
        }
        t->partner = nullptr;
        t->may_open = t->may_close = t->unpaired = 1;
        unmake_emphasis_mark(t, source);
        if (!t->next) parent->child->tail = t;
        t = t->next;
    }
}

// The inline passes of the parse, over one paragraph.
void pair_as_paragraph(cvl_engine *engine, token *para)
{
    cvl_assign_open_close(engine, para, 0);
    stack *openers = stack_new(0);
    for (token_pair_table *table : corvelle::pairing_tables(engine))
        cvl_pair_blocks(para, table, openers);
    stack_free(openers);
    cvl_pair_emphasis(para->child);
}

bool is_quote_pair(const token *t)
{
    return t->type == TOKEN_SPAN_QUOTE_DOUBLE || t->type == TOKEN_SPAN_QUOTE_SINGLE;
}

// A destination in angle brackets or parentheses, the first thing after the
// colon, which may run over lines.
bool is_destination(const token *t, size_t after_label, const char *source)
{
    if (t->type != TOKEN_SPAN_ANGLE && t->type != TOKEN_SPAN_PAREN) return false;
    const char *p = source + after_label;
    if (*p == ':') p++;
    p += strspn(p, " \t");
    return static_cast<size_t>(p - source) == t->start;
}

// A span opened after the label and closed on a later line (emphasis, code,
// a comment) would carry that line's text into the definition, which writes
// nothing: such spans give their tokens back before the reading, so that the
// line end is found and the text after it kept as a paragraph. Quotes and
// the destination stay whole: a title or destination can run over lines.
void open_spans_across_line_end(token *holder, const token *label, const char *source)
{
    const size_t after_label = label->start + label->len;
    const size_t line_end = after_label + strcspn(source + after_label, "\r\n");
    for (token *t = holder->child; t;) {
        const bool across =
            t->start >= after_label && t->start < line_end && t->start + t->len > line_end;
        if (across && t->child && !is_quote_pair(t) && !is_destination(t, after_label, source))
            t = give_place_to_children(holder, t);
        else
            t = t->next;
    }
}

// Moves the tokens from rest on, the lines that follow a link definition in
// its block, into a paragraph of their own right after the block: the
// definition writes nothing, but the author's text must reach the page, and
// read as any paragraph's. holder is the token whose children rest is among;
// rest may be its first child, when nothing was defined.
void keep_as_paragraph(cvl_engine *engine, token *block, token *holder, token *rest)
{
    if (!rest) return;
    token *para = token_create(TOKEN_BLOCK_PARA, rest->start, 0);
    if (!para) return;
    if (token *last = rest->prev) {
        last->next = nullptr;
        holder->child->tail = last;
        holder->len = last->start + last->len - holder->start;
    } else {
        holder->child = nullptr;
        holder->len = 0;
    }
    block->len = holder->start + holder->len - block->start;

    rest->prev = nullptr;
    para->child = rest;
    unpair_children(para, engine->source->text);
    para->len = para->child->tail->start + para->child->tail->len - para->start;
    pair_as_paragraph(engine, para);
    corvelle::link_after(block, para);
}

// Puts the block's children after it in its parent's chain, in their order;
// the block stays, empty.
void hand_children_up(token *block)
{
    token *first = block->child;
    if (!first) return;
    block->child = nullptr;
    block->len = 0;
    corvelle::link_chain_after(block, first);
}

// A block whose label does not read as a definition defines nothing, and its
// lines are the author's text: they go after the block, which writes
// nothing, as the blocks a note's lines were parsed into, or as a paragraph.
void keep_undefined(cvl_engine *engine, token *block, token *holder)
{
    if (block->type == TOKEN_BLOCK_DEF_GLOSSARY || block->type == TOKEN_BLOCK_DEF_FOOTNOTE)
        hand_children_up(block);
    else
        keep_as_paragraph(engine, block, holder, holder->child);
}

// The bracket that labels a note of the block's kind.
uint16_t note_bracket(uint16_t block_type)
{
    switch (block_type) {
    case TOKEN_BLOCK_DEF_ABBREVIATION:
        return TOKEN_SPAN_BRACKET_ABBREVIATION;
    case TOKEN_BLOCK_DEF_CITATION:
        return TOKEN_SPAN_BRACKET_CITATION;
    case TOKEN_BLOCK_DEF_GLOSSARY:
        return TOKEN_SPAN_BRACKET_GLOSSARY;
    default:
        return TOKEN_SPAN_BRACKET_FOOTNOTE;
    }
}

// The line scanner also takes a label that a bracket pair inside it has
// split: only its kind's bracket with the colon right after it is one.
bool is_note_label(const token *label, uint16_t block_type)
{
    return label && label->type == note_bracket(block_type) && label->next &&
           label->next->type == TOKEN_MARK_COLON;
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
        if (t->type != TOKEN_CONSUMED) {
            if (t->type == TOKEN_TEXT) token_trim_leading_whitespace(t, source);
            return;
        }
        // Two on from the label passes over its colon; past a blank only
        // one, or the word after it would be skipped and the blank after
        // that word consumed.
        if (t == label)
            t = t->next ? t->next->next : nullptr;
        else
            t = t->next;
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
    token *holder = first && first->type == TOKEN_BLOCK_PARA ? first : block;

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
        if (label && label->type == TOKEN_SPAN_BRACKET)
            open_spans_across_line_end(holder, label, source);
        token *cursor = label;
        if (label && cvl_process_link_definition(engine, &cursor)) {
            consume_lead_space(label, source);
            keep_as_paragraph(engine, block, holder, cursor);
        } else {
            keep_undefined(engine, block, holder);
        }
        block->type = TOKEN_PROCESSED_DEFINITION;
        return;
    }
    default:
        fprintf(stderr, "process %d\n", block->type);
        block->type = TOKEN_PROCESSED_DEFINITION;
        return;
    }

    if (is_note_label(label, block->type)) {
        consume_lead_space(label, source);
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
    } else {
        keep_undefined(engine, block, holder);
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
