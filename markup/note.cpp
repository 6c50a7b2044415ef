#include "markup/note.h"

#include <cstdlib>

#include "markup/blanks.hpp"
#include "markup/labels.h"
#include "markup/token_walk.hpp"

namespace
{

bool is_line_end(const token *t)
{
    return t->type == TOKEN_MARK_LINE_END || t->type == TOKEN_MARK_LINE_END_SPACE;
}

bool ends_line(const token *t)
{
    return is_line_end(t) || t->type == TOKEN_MARK_LINE_BREAK;
}

bool is_blank(const token *t)
{
    return corvelle::is_blank_mark(t->type);
}

// Frees the blank lines that end content's chain, whatever blanks they hold,
// then the line end of its last line (never content itself), and keeps the
// chain head's tail link valid. A blank line of two or more spaces is a hard
// break of its own, which a citation, not parsed again, would write after
// its text; a hard break that ends the text's last line stays.
void drop_trailing_line_ends(token *content)
{
    token *last = content;
    while (last->next)
        last = last->next;
    while (last != content) {
        token *before = ends_line(last) ? last->prev : last;
        while (before != content && is_blank(before))
            before = before->prev;
        if (!ends_line(before)) break;
        token_chain_destroy(before->next);
        before->next = nullptr;
        last = before;
    }
    while (last != content && is_line_end(last)) {
        token *before = last->prev;
        before->next = nullptr;
        token_destroy(last);
        last = before;
    }
    corvelle::chain_head(content)->tail = last;
}

token *wrap_content(const char *source, token *content)
{
    if (content->type == TOKEN_TEXT) token_trim_leading_whitespace(content, source);
    drop_trailing_line_ends(content);
    return token_wrap_chain(content, TOKEN_BLOCK_PARA);
}

} // namespace

cvl_note *cvl_note_create(const char *source, token *label, token *content, bool lowercase)
{
    cvl_note *note = static_cast<cvl_note *>(calloc(1, sizeof *note));
    if (!note) return nullptr;
    note->number = static_cast<size_t>(-1);
    note->label = label;
    if (label && source) {
        note->clean_form = cvl_pair_inner_text_clean(source, label, lowercase);
        note->label_form = cvl_label_from_token(source, label);
    }
    if (content && content->type != TOKEN_BLOCK_PARA && source) {
        note->content = wrap_content(source, content);
        note->owns_content = note->content != nullptr;
    } else {
        note->content = content;
    }
    return note;
}

void cvl_note_destroy(cvl_note *note)
{
    if (!note) return;
    if (note->owns_content && note->content) {
        note->content->child = nullptr; // the wrapped tokens belong to the tree
        token_destroy(note->content);
    }
    free(note->label_form);
    free(note->clean_form);
    free(note);
}
