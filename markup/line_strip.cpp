// Stripping markers and indentation from lines before a block's content is
// parsed again.
#include "markup/lines.h"

#include "markup/line_indent.hpp"

namespace
{

// Takes one space off the front of t, or t itself when that is all it holds.
void take_space(token *line, token *t)
{
    if (t->len > 1) {
        t->start++;
        t->len--;
    } else if (t == line->child) {
        token_drop_first_child(line);
    } else {
        token_chain_remove_range(t, t);
    }
}

// The space after a quote's ">" is the marker's own, not the content's
// indentation: code in a quote keeps the indentation it has without the
// quote. The lexer cut the blanks after ">" into four-space runs, then a
// shorter run, a text's leading space or a hard break's spaces; the space
// comes off the last piece.
void drop_marker_space(token *line, const char *source)
{
    // A no-break space is no marker's space.
    if (line->child == nullptr || source[line->child->start] != ' ') return;
    token *last_blank = nullptr, *t = line->child;
    for (; t != nullptr && (t->type == TOKEN_MARK_SPACES_4 || t->type == TOKEN_MARK_SPACES_SHORT);
         t = t->next)
        last_blank = t;
    const bool leading_space = t != nullptr && source[t->start] == ' ';
    if (leading_space && ((t->type == TOKEN_TEXT && (t->len > 1 || t->next != nullptr)) ||
                          t->type == TOKEN_MARK_LINE_BREAK)) {
        take_space(line, t);
    } else if (last_blank == nullptr || source[last_blank->start] != ' ') {
        return;
    } else if (last_blank->type == TOKEN_MARK_SPACES_SHORT) {
        take_space(line, last_blank);
    } else {
        // Three spaces are left, some of them maybe no-break spaces.
        last_blank->type = TOKEN_MARK_SPACES_SHORT;
        last_blank->start++;
        last_blank->len--;
    }
}

} // namespace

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
    const bool marker = line->child->type == TOKEN_MARK_BLOCKQUOTE;
    if (marker || line->child->type == TOKEN_MARK_SPACES_SHORT) token_drop_first_child(line);
    if (marker) drop_marker_space(line, source);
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
