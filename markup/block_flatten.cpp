// Block clean-up: once a block is complete its line tokens are dissolved, so
// that the block directly holds the inline tokens of its lines. Lines that
// later stages read as lines (rules, HTML, fences, table rows, separators,
// tables of contents) stay whole.
#include "markup/block_parser.h"

#include "markup/blanks.hpp"
#include "markup/line_indent.hpp"
#include "markup/lines.h"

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

// Blocks whose lines are parsed again into blocks of their own.
bool holds_blocks(uint16_t type)
{
    return type == TOKEN_BLOCK_BLOCKQUOTE || type == TOKEN_BLOCK_DEFINITION ||
           type == TOKEN_BLOCK_DEF_GLOSSARY || type == TOKEN_BLOCK_DEF_FOOTNOTE;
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

// The blanks after a colon that starts a line are written as they stand,
// where blank tokens would be written as one space.
void keep_blanks_after_colon(token *line, const char *source)
{
    if (line->child == nullptr || line->child->type != TOKEN_MARK_COLON) return;
    for (token *t = line->child->next; t != nullptr && is_blank(t, source); t = t->next)
        t->type = TOKEN_TEXT;
}

// Definitions without a term form a paragraph of their lines: the lines take
// the definition's place in the block and are cleaned as the block's own.
// The blank lines the definition took stay whole, as a blank-lines block, so
// that they add no line ends to the paragraph.
token *unwrap_definition(cvl_engine *engine, token *definition, token *next)
{
    const char *source = engine->source != nullptr ? engine->source->text : nullptr;
    token *lines = definition->child;
    definition->child = nullptr;
    token_destroy(definition);
    corvelle::drop_indent_before(lines, source, TOKEN_MARK_COLON);
    keep_blanks_after_colon(lines, source);
    token *last = lines;
    for (token *line = lines; line != nullptr; line = line->next) {
        if (line->type == TOKEN_LINE_EMPTY) {
            token *blank_end = line;
            while (blank_end->next != nullptr && blank_end->next->type == TOKEN_LINE_EMPTY)
                blank_end = blank_end->next;
            token_wrap_pair(line, blank_end, TOKEN_BLOCK_BLANK_LINES);
            cvl_block_flatten(engine, line);
        }
        last = line;
    }
    last->next = next;
    if (next != nullptr) next->prev = last;
    return lines;
}

// A definition in a list holds blocks: its content, without the colon and
// one level of indentation, is parsed again. A definition of one line is
// cleaned as that line.
void parse_definition(cvl_engine *engine, token *definition)
{
    token *first = definition->child;
    if (first == nullptr || first->next == nullptr || first->child == nullptr) return;
    cvl_block_strip_indent(engine, definition);
    first->type = TOKEN_LINE_PLAIN;
    const char *source = engine->source != nullptr ? engine->source->text : nullptr;
    corvelle::drop_indent_before(first, source, TOKEN_MARK_COLON);
    // The content starts after the colon, so that a header it makes is
    // named by its own text.
    const size_t end = first->start + first->len;
    first->start = first->child->start + first->child->len;
    first->len = end - first->start;
    token_drop_first_child(first); // the colon
    cvl_block_parse(engine, definition);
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

    while (line != nullptr) {
        token *next = line->next;
        if (line->type == TOKEN_BLOCK_DEFINITION) {
            line = unwrap_definition(engine, line, next);
            continue;
        }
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
    const size_t len = block->len;
    flatten_lines(engine, block);
    // A container's blocks may end before its lines do (indented code drops
    // its trailing blank lines, a setext header its underline): it keeps its
    // lines, so that every byte of them stays in a block.
    if (holds_blocks(block->type)) block->len = len;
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
            parse_definition(engine, child);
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
