// Small services of the writers for tables and headers.
#include <cstdint>
#include <cstring>

#include "markup/definitions.h"
#include "markup/line_indent.hpp"
#include "markup/scanners.h"

namespace
{

bool is_line_end(const token *t)
{
    return t->type == TOKEN_MARK_LINE_BREAK || t->type == TOKEN_MARK_LINE_END;
}

// The paragraph after the table when it starts with a bracket.
token *caption_paragraph(token *table)
{
    if (!table) return nullptr;
    token *para = table->next;
    if (!para || para->type != TOKEN_BLOCK_PARA) return nullptr;
    if (!para->child || para->child->type != TOKEN_SPAN_BRACKET) return nullptr;
    return para;
}

// Letters by alignment code - 1; codes outside 1-12 have no alignment.
constexpr char align_letters[] = "lrncnnnNLRnC";

char align_letter(size_t code)
{
    return code >= 1 && code <= 12 ? align_letters[code - 1] : 'n';
}

// Blanks or a line break between the caption and its label.
bool is_gap(const char *source, const token *t)
{
    if (t->type == TOKEN_MARK_TAB || t->type == TOKEN_MARK_SPACES_4 ||
        t->type == TOKEN_MARK_SPACES_SHORT || is_line_end(t))
        return true;
    if (t->type != TOKEN_TEXT) return false;
    for (size_t i = 0; i < t->len; i++)
        if (source[t->start + i] != ' ' && source[t->start + i] != '\t') return false;
    return true;
}

// Nothing, or a line end that ends the paragraph.
bool ends_paragraph(const token *t)
{
    return !t || (is_line_end(t) && !t->next);
}

} // namespace

bool cvl_table_caption(const char *source, token *table)
{
    token *para = caption_paragraph(table);
    if (!para || !source) return false;
    // The paragraph holds the caption bracket and at most a label bracket,
    // directly after it or after a gap: the writers pass over the paragraph,
    // so anything else in it would be lost.
    token *c2 = para->child->next;
    if (ends_paragraph(c2)) return true;
    if (c2->type == TOKEN_SPAN_BRACKET) return ends_paragraph(c2->next);
    if (!is_gap(source, c2)) return false;
    token *c3 = c2->next;
    return ends_paragraph(c3) || (c3->type == TOKEN_SPAN_BRACKET && ends_paragraph(c3->next));
}

token *cvl_table_caption_label(const char *source, token *table)
{
    if (!cvl_table_caption(source, table)) return nullptr;
    token *c1 = caption_paragraph(table)->child;
    token *c2 = c1->next;
    if (c2 && c2->type == TOKEN_SPAN_BRACKET) return c2;
    // A label after a gap is the label too: the paragraph is not written,
    // so a label passed over would be lost.
    token *c3 = c2 && !ends_paragraph(c2) ? c2->next : nullptr;
    return c3 && c3->type == TOKEN_SPAN_BRACKET ? c3 : c1;
}

void cvl_table_alignment(const char *source, token *table, cvl_writer_state *state)
{
    if (!state) return;
    if (state->column_aligns) d_string_erase(state->column_aligns, 0, state->column_aligns->length);
    state->table_columns = 0;
    token *head = table ? corvelle::block_first_line(table) : nullptr;
    if (!source || !head || !head->child) return;
    token *separator = head->child;
    while (separator->next)
        separator = separator->next;
    separator->type = TOKEN_CONSUMED;

    if (!state->column_aligns) return;
    for (token *cell = separator->child; cell; cell = cell->next) {
        if (cell->type != TOKEN_BLOCK_TABLE_CELL) continue;
        if (state->column_aligns->length >= UINT16_MAX) break; // the column count's limit
        d_string_append_char(state->column_aligns,
                             align_letter(cvl_scan_align_cell(source + cell->start)));
    }
    state->table_columns = static_cast<uint16_t>(state->column_aligns->length);
}

int cvl_header_level(token *header)
{
    if (!header) return 0;
    switch (header->type) {
    case TOKEN_BLOCK_H1:
    case TOKEN_BLOCK_H2:
    case TOKEN_BLOCK_H3:
    case TOKEN_BLOCK_H4:
    case TOKEN_BLOCK_H5:
    case TOKEN_BLOCK_H6:
        return header->type - TOKEN_BLOCK_H1 + 1;
    case TOKEN_BLOCK_SETEXT_1:
        return 1;
    case TOKEN_BLOCK_SETEXT_2:
        return 2;
    default:
        return 0;
    }
}
