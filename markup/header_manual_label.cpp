// The manual label of a header: a bracket pair at its end, "# Title [label]".
#include "markup/blanks.hpp"
#include "markup/labels.h"

namespace
{

bool skipped_behind_label(const token *t, const char *source)
{
    switch (t->type) {
    case TOKEN_MARK_TAB:
    case TOKEN_MARK_SPACES_4:
    case TOKEN_MARK_SPACES_SHORT:
    case TOKEN_BLOCK_EMPTY_LINE:
    case TOKEN_MARK_LINE_BREAK:
    case TOKEN_MARK_LINE_END:
        return true;
    case TOKEN_TEXT:
        return t->len == 1 && source[t->start] == ' ';
    default:
        return t->type >= TOKEN_MARK_HEADER_1 && t->type <= TOKEN_MARK_HEADER_6;
    }
}

// The markers a header's line may open with: a quote's, the header's own
// and, when the header opens a list item, the item's.
bool line_marker(const token *t)
{
    return t->type >= TOKEN_MARK_BLOCKQUOTE && t->type <= TOKEN_MARK_LIST_ENUMERATOR;
}

// Whether t and every token before it are blanks or markers: a bracket run
// with no title before it is the title itself ("# [Intro]"), not a label.
bool nothing_shown_up_to(const token *t, const char *source)
{
    for (; t; t = t->prev)
        if (!skipped_behind_label(t, source) && !corvelle::is_blank_text(t, source) &&
            !line_marker(t))
            return false;
    return true;
}

} // namespace

token *cvl_header_find_manual_label(token *header, const char *source)
{
    if (!header || !source || !header->child) return nullptr;
    token *t = header->child;
    while (t->next)
        t = t->next;
    while (t && skipped_behind_label(t, source))
        t = t->prev;
    if (!t) return nullptr;
    if (t->type == TOKEN_SPAN_MANUAL_LABEL) return t;
    if (t->type != TOKEN_SPAN_BRACKET) return nullptr;
    // An even run of brackets is a reference link ("[text][ref]"), and an
    // image's brackets open one as a link's do ("![alt][ref]").
    size_t run = 0;
    token *b = t;
    for (; b && b->type == TOKEN_SPAN_BRACKET; b = b->prev)
        run++;
    if (b && b->type == TOKEN_SPAN_BRACKET_IMAGE) run++;
    if (run % 2 == 0 || nothing_shown_up_to(b, source)) return nullptr;
    return t;
}

token *cvl_header_manual_label(token *header, const char *source)
{
    token *label = cvl_header_find_manual_label(header, source);
    if (label) label->type = TOKEN_SPAN_MANUAL_LABEL;
    return label;
}
