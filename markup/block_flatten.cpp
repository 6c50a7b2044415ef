// Block clean-up: once a block is complete its line tokens are dissolved, so
// that the block directly holds the inline tokens of its lines. Lines that
// later stages read as lines (rules, HTML, fences, table rows, separators,
// tables of contents) stay whole.
#include "markup/block_parser.h"

#include <cstring>
#include <vector>

#include "markup/blanks.hpp"
#include "markup/line_indent.hpp"

namespace
{

bool is_line_end(uint16_t type)
{
    return type == TOKEN_MARK_LINE_BREAK || type == TOKEN_MARK_LINE_END;
}

bool is_indent(uint16_t type)
{
    return type == TOKEN_MARK_TAB || type == TOKEN_MARK_SPACES_4;
}

bool is_code_block(uint16_t type)
{
    return type == TOKEN_BLOCK_CODE_FENCED || type == TOKEN_BLOCK_CODE_INDENTED;
}

// Line types whose tokens move up into the block.
bool dissolves(uint16_t type)
{
    switch (type) {
    case TOKEN_LINE_SETEXT_1:
    case TOKEN_LINE_SETEXT_2:
    case TOKEN_LINE_TABLE:
    case TOKEN_LINE_TABLE_SEPARATOR:
    case TOKEN_LINE_DEFINITION:
    case TOKEN_LINE_META:
    case TOKEN_LINE_HTML_COMMENT_END:
    case TOKEN_LINE_EMPTY:
    case TOKEN_LINE_HTML_COMMENT_START:
        return true;
    default:
        return (type >= TOKEN_LINE_CONTINUATION && type <= TOKEN_LINE_INDENTED_SPACE) ||
               (type >= TOKEN_LINE_ATX_1 && type <= TOKEN_LINE_DEF_LINK);
    }
}

// Detaches t from any chain so that it can be appended elsewhere.
token *detach(token *t)
{
    t->next = nullptr;
    t->prev = nullptr;
    t->tail = t;
    return t;
}

void drop_leading_indents(token *line, bool all)
{
    while (line->child != nullptr && is_indent(line->child->type)) {
        token_drop_first_child(line);
        if (!all) break;
    }
}

// Moves a line's children to the end of the block's children.
void move_children_up(token *block, token *line)
{
    token *children = line->child;
    line->child = nullptr;
    if (children != nullptr) token_add_child(block, children);
}

bool is_blank(const token *t, const char *source)
{
    return is_indent(t->type) || t->type == TOKEN_MARK_SPACES_SHORT ||
           corvelle::is_blank_text(t, source);
}

// Drops the blanks between a row's last "|" and its line end (or the end of
// the text): spaces alone there go into the line end's token and open no
// cell, so a tab there, which table alignment turns into spaces, opens none
// either.
void drop_blanks_after_last_pipe(token *line, const char *source)
{
    if (line->child == nullptr || source == nullptr) return;
    token *last = line->child->tail;
    if (is_line_end(last->type)) last = last->prev;
    token *pipe = last;
    while (pipe != nullptr && is_blank(pipe, source))
        pipe = pipe->prev;
    if (pipe == nullptr || pipe == last || pipe->type != TOKEN_MARK_PIPE) return;
    token_chain_remove_range(pipe->next, last);
    if (pipe->next == nullptr) line->child->tail = pipe;
}

void clean_table_line(token *block, token *line, const char *source)
{
    // A one-space indent on the text's first line is a text token of its own,
    // not the short indentation dropped from every line, and would open an
    // empty first cell.
    corvelle::drop_indent_before(line, source, TOKEN_MARK_PIPE);
    drop_blanks_after_last_pipe(line, source);
    if (line->type == TOKEN_LINE_TABLE ||
        (line->type == TOKEN_LINE_TABLE_SEPARATOR && block->type == TOKEN_BLOCK_TABLE_BODY))
        line->type = TOKEN_BLOCK_TABLE_ROW;
    cvl_table_row_split(line);
    token_add_child(block, line);
}

// The engine's list of blocks of this type, if it keeps one.
stack *list_of(cvl_engine *engine, uint16_t type)
{
    if ((type >= TOKEN_BLOCK_H1 && type <= TOKEN_BLOCK_H6) || type == TOKEN_BLOCK_SETEXT_1 ||
        type == TOKEN_BLOCK_SETEXT_2)
        return engine->header_stack;
    if (type == TOKEN_BLOCK_TABLE) return engine->table_stack;
    if (type >= TOKEN_BLOCK_DEF_ABBREVIATION && type <= TOKEN_BLOCK_DEF_LINK)
        return engine->definition_block_stack;
    return nullptr;
}

// Takes a block off the engine's list of its kind, which must never hold a
// token that has been freed. The block was pushed while the paragraph now
// cleaned up was parsed, so the search runs back from the newest entry.
void forget_block(cvl_engine *engine, const token *block)
{
    stack *blocks = list_of(engine, block->type);
    if (blocks == nullptr) return;
    for (size_t i = blocks->count; i-- > 0;) {
        if (blocks->items[i] != block) continue;
        memmove(blocks->items + i, blocks->items + i + 1,
                (blocks->count - i - 1) * sizeof *blocks->items);
        blocks->count--;
        return;
    }
}

// A definition whose content was parsed again into blocks may start with a
// block (a setext header, say), which its clean-up dissolves and frees.
// The newest goes first, so each is found at the end of its list.
void forget_nested_first_blocks(cvl_engine *engine, token *lines)
{
    std::vector<const token *> firsts;
    for (token *line = lines; line != nullptr; line = line->next)
        if (line->type == TOKEN_BLOCK_DEFINITION && line->child != nullptr)
            firsts.push_back(line->child);
    for (auto first = firsts.rbegin(); first != firsts.rend(); ++first)
        forget_block(engine, *first);
}

// A definition nested in a block (definitions without a term form a
// paragraph): its content joins the block, with the colon it started with
// and the blanks after the colon, which the clean-up of the content dropped.
// Only a colon inside the definition was dropped from it; a byte before the
// definition belongs to the text before it, or lies outside a parsed range.
void clean_nested_definition(cvl_engine *engine, token *block, token *definition)
{
    token *first = definition->child;
    if (first != nullptr) first->type = TOKEN_LINE_PLAIN; // dissolved and freed below
    cvl_block_flatten(engine, definition);
    first = definition->child;
    const char *source = engine->source != nullptr ? engine->source->text : nullptr;
    if (first != nullptr && source != nullptr) {
        size_t gap = first->start;
        while (size_t n = corvelle::blank_before(source, gap, definition->start))
            gap -= n;
        if (gap > definition->start && source[gap - 1] == ':') {
            token *colon = token_create(TOKEN_MARK_COLON, gap - 1, 1);
            if (colon != nullptr) token_add_child(block, colon);
            token *blanks =
                gap < first->start ? token_create(TOKEN_TEXT, gap, first->start - gap) : nullptr;
            if (blanks != nullptr) token_add_child(block, blanks);
        }
    }
    move_children_up(block, definition);
    token_destroy(definition);
}

void flatten_lines(cvl_engine *engine, token *block)
{
    const bool fenced = block->type == TOKEN_BLOCK_CODE_FENCED;
    const bool setext = block->type == TOKEN_BLOCK_SETEXT_1 || block->type == TOKEN_BLOCK_SETEXT_2;
    const bool definition = block->type == TOKEN_BLOCK_DEFINITION;
    const bool table_part =
        block->type == TOKEN_BLOCK_TABLE_HEAD || block->type == TOKEN_BLOCK_TABLE_BODY;

    const char *source = engine->source != nullptr ? engine->source->text : nullptr;
    token *line = block->child;
    block->child = nullptr;
    forget_nested_first_blocks(engine, line);

    while (line != nullptr) {
        token *next = line->next;
        detach(line);

        // Lines only: a nested block is cleaned already, and an indented code
        // block's first blanks beyond its level are code.
        if (!fenced && line->type <= TOKEN_LINE_HTML_COMMENT_START && line->child != nullptr &&
            line->child->type == TOKEN_MARK_SPACES_SHORT)
            token_drop_first_child(line);

        const uint16_t type = line->type;
        if (setext && (type == TOKEN_LINE_SETEXT_1 || type == TOKEN_LINE_SETEXT_2)) {
            token_destroy(line);
        } else if (table_part && (type == TOKEN_LINE_TABLE || type == TOKEN_LINE_TABLE_SEPARATOR)) {
            clean_table_line(block, line, source);
        } else if (type == TOKEN_BLOCK_DEFINITION) {
            clean_nested_definition(engine, block, line);
        } else if (dissolves(type)) {
            if (definition && (type == TOKEN_LINE_SETEXT_1 || type == TOKEN_LINE_SETEXT_2 ||
                               type == TOKEN_LINE_DEFINITION)) {
                if (type == TOKEN_LINE_DEFINITION)
                    corvelle::drop_indent_before(line, source, TOKEN_MARK_COLON);
                token_drop_first_child(line);
            }
            if (!fenced) drop_leading_indents(line, !is_code_block(block->type));
            move_children_up(block, line);
            token_destroy(line); // emptied
        } else {
            token_add_child(block, line);
        }
        line = next;
    }
}

void drop_trailing_empty_lines(token *block)
{
    while (block->child != nullptr && block->child->tail->type == TOKEN_LINE_EMPTY)
        token_drop_last_child(block);
}

} // namespace

extern "C" {

void cvl_block_flatten(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr || block->child == nullptr) return;
    switch (block->type) {
    case TOKEN_BLOCK_DEFLIST:
        cvl_definition_list_clean(engine, block);
        return;
    case TOKEN_BLOCK_META:
        cvl_metadata_parse(engine, block);
        return;
    case TOKEN_BLOCK_TABLE:
        cvl_table_clean(engine, block);
        return;
    case TOKEN_BLOCK_CODE_INDENTED:
        drop_trailing_empty_lines(block);
        break;
    default:
        break;
    }
    flatten_lines(engine, block);
}

void cvl_definition_list_clean(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr) return;
    for (token *child = block->child; child != nullptr; child = child->next) {
        // Every line of the paragraph is a term: left a line, one that had
        // continued it would never be written.
        if (corvelle::continues_paragraph(child->type)) {
            drop_leading_indents(child, true);
            child->type = TOKEN_BLOCK_TERM;
        } else if (child->type == TOKEN_BLOCK_DEFINITION) {
            cvl_block_flatten(engine, child);
        } else if (child->type == TOKEN_LINE_EMPTY) {
            child->type = TOKEN_BLOCK_EMPTY_LINE;
        }
    }
}

void cvl_table_clean(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr) return;
    for (token *child = block->child; child != nullptr; child = child->next) {
        if (child->type == TOKEN_LINE_EMPTY)
            child->type = TOKEN_BLOCK_EMPTY_LINE;
        else if (child->type == TOKEN_BLOCK_TABLE_HEAD || child->type == TOKEN_BLOCK_TABLE_BODY)
            cvl_block_flatten(engine, child);
    }
}

void cvl_table_row_split(token *row)
{
    if (row == nullptr) return;
    token *cell = nullptr; // first token of the open cell
    token *last = nullptr;
    for (token *t = row->child; t != nullptr; t = t->next) {
        last = t;
        const bool separator = t->type == TOKEN_MARK_PIPE;
        if (separator || is_line_end(t->type)) {
            if (cell != nullptr) token_wrap_pair(cell, t->prev, TOKEN_BLOCK_TABLE_CELL);
            cell = nullptr;
            if (separator) t->type = TOKEN_MARK_TABLE_CELL_SEPARATOR;
        } else if (cell == nullptr) {
            cell = t;
        }
    }
    if (cell != nullptr) token_wrap_pair(cell, last, TOKEN_BLOCK_TABLE_CELL);
}

} // extern "C"
