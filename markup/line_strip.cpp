// Stripping markers and indentation from lines before a block's content is
// parsed again.
#include "markup/lines.h"

#include "markup/line_indent.hpp"

namespace corvelle
{

void drop_indent_before(token *line, const char *source, uint16_t marker)
{
    if (line == nullptr || line->child == nullptr || source == nullptr) return;
    const token *indent = line->child;
    const bool short_indent =
        indent->type == TOKEN_MARK_SPACES_SHORT ||
        (indent->type == TOKEN_TEXT && indent->len == 1 && source[indent->start] == ' ');
    if (short_indent && indent->next != nullptr && indent->next->type == marker)
        token_drop_first_child(line);
}

} // namespace corvelle

extern "C" {

void cvl_line_strip_indent(token *line)
{
    if (line == nullptr || line->child == nullptr) return;
    // One to three spaces before a tab reach the tab's own stop: the two
    // make one level, as the classifier reads them.
    if (line->child->type == TOKEN_MARK_SPACES_SHORT && line->child->next != nullptr &&
        line->child->next->type == TOKEN_MARK_TAB)
        token_drop_first_child(line);
    if (line->child->type == TOKEN_MARK_TAB || line->child->type == TOKEN_MARK_SPACES_4)
        token_drop_first_child(line);
}

void cvl_block_strip_indent(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr) return;
    for (token *line = block->child; line != nullptr; line = line->next) {
        cvl_line_strip_indent(line);
        cvl_line_classify(engine, line);
    }
}

void cvl_line_strip_quote_marker(token *line, const char *source)
{
    if (line == nullptr || line->child == nullptr || source == nullptr) return;
    // A quote line indented by one to three spaces loses its marker too, or
    // the marker would stand in the quote's content.
    corvelle::drop_indent_before(line, source, TOKEN_MARK_BLOCKQUOTE);
    if (line->child->type == TOKEN_MARK_BLOCKQUOTE || line->child->type == TOKEN_MARK_SPACES_SHORT)
        token_drop_first_child(line);
    token *first = line->child;
    if (first != nullptr && first->type == TOKEN_TEXT) {
        token_trim_leading_whitespace(first, source);
        if (first->len == 0) token_drop_first_child(line);
    }
}

void cvl_block_strip_quote_markers(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr || engine->source == nullptr) return;
    for (token *line = block->child; line != nullptr; line = line->next) {
        cvl_line_strip_quote_marker(line, engine->source->text);
        cvl_line_classify(engine, line);
    }
}

} // extern "C"
