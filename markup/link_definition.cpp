// Link definitions: [label]: destination "title" key=value
#include <cstdio>
#include <cstdlib>
#include <string>

#include "markup/blanks.hpp"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/labels.h"
#include "markup/scanners.h"
#include "markup/text_copy.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{

// Indentation tokens, and the text of lone blanks between two delimiters
// (the space in `<url> "title"`), which separate the parts of a definition.
void skip_spacing(token **cursor, const char *source)
{
    for (;;) {
        cvl_skip_space_tokens(cursor);
        if (!*cursor || !corvelle::is_blank_text(*cursor, source)) return;
        *cursor = (*cursor)->next;
    }
}

bool is_line_end(const token *t)
{
    return t->type == TOKEN_MARK_LINE_END || t->type == TOKEN_MARK_LINE_BREAK;
}

bool is_note_reference(const token *t)
{
    return t->type == TOKEN_SPAN_BRACKET_FOOTNOTE || t->type == TOKEN_SPAN_BRACKET_GLOSSARY ||
           t->type == TOKEN_SPAN_BRACKET_CITATION;
}

token *take_quote_pair(token **cursor)
{
    return token_chain_accept_any(cursor, 2, (int)TOKEN_SPAN_QUOTE_DOUBLE,
                                  (int)TOKEN_SPAN_QUOTE_SINGLE);
}

// A title in quotes, on the destination's line or at the start of the next
// (next_line tells which).
char *read_title(token **cursor, const char *source, bool &next_line)
{
    token *pair = take_quote_pair(cursor);
    next_line = false;
    if (!pair) {
        token *remembered = *cursor;
        skip_spacing(cursor, source);
        next_line = token_chain_accept_any(cursor, 2, (int)TOKEN_MARK_LINE_END,
                                           (int)TOKEN_MARK_LINE_BREAK) != nullptr;
        skip_spacing(cursor, source);
        pair = take_quote_pair(cursor);
        if (!pair) {
            *cursor = remembered;
            next_line = false;
        }
    }
    return pair ? corvelle::heap_copy(corvelle::covered_inner_text(source, pair)) : nullptr;
}

// With EXT_NOTES a footnote, glossary or citation label makes a note whose
// text is what follows the colon.
void add_note_definition(cvl_engine *engine, token *label, token *content)
{
    const char *source = engine->source->text;
    stack *target = engine->footnote_stack;
    bool lowercase = true;
    if (label->type == TOKEN_SPAN_BRACKET_GLOSSARY) {
        target = engine->glossary_stack;
        lowercase = false;
    } else if (label->type == TOKEN_SPAN_BRACKET_CITATION) {
        target = engine->citation_stack;
    }
    cvl_note *note = cvl_note_create(source, label, content, lowercase);
    if (note && !stack_push(target, note)) cvl_note_destroy(note);
}

// Reads the definition's parts and makes its link. True when the reading
// stopped right after a title on the next line: the rest of that line is
// the author's text.
bool add_link_definition(cvl_engine *engine, token *label, token **cursor)
{
    const char *source = engine->source->text;
    skip_spacing(cursor, source);
    // Nothing after the colon: the destination begins the next line, as the
    // strict definition form allows.
    if (*cursor && is_line_end(*cursor) && (*cursor)->next) {
        *cursor = (*cursor)->next;
        skip_spacing(cursor, source);
    }
    char *destination = cvl_link_destination_tokens(source, cursor, false);
    skip_spacing(cursor, source);
    bool title_below = false;
    char *title = read_title(cursor, source, title_below);
    // Blanks before the line end are no attributes: plain Markdown keeps
    // the link they end.
    token *after_title = *cursor;
    skip_spacing(cursor, source);
    if (*cursor && !is_line_end(*cursor)) *cursor = after_title;

    std::string attributes;
    bool has_attributes = false;
    bool make_link = true;
    if (*cursor && !is_line_end(*cursor)) {
        // Attributes continued on a block quote's next line are read
        // without the quote's markers.
        const size_t start = (*cursor)->start;
        const token *last = *cursor;
        while (last->next)
            last = last->next;
        const std::string rest = corvelle::uncovered_bytes::of_chain(*cursor).blanked(
            source, start, last->start + last->len - start);
        const size_t n = cvl_scan_attr_list(rest.c_str());
        if (engine->extensions & EXT_COMPATIBILITY) {
            // Plain Markdown knows no attributes. Anything else after the
            // destination (a title in parentheses, text after a title on the
            // next line) is passed over as it is without the flag: the line
            // was taken as a definition, so it must not lose its link.
            make_link = n == 0;
        } else if (n > 0) {
            attributes.assign(rest, 0, n);
            has_attributes = true;
            while (*cursor && (*cursor)->start < start + n)
                *cursor = (*cursor)->next;
        }
    }

    if (make_link) {
        cvl_link *link =
            cvl_link_create(source, label, destination, title,
                            has_attributes ? attributes.c_str() : nullptr, CVL_LINK_REFERENCE);
        if (link && !stack_push(engine->link_stack, link)) cvl_link_destroy(link);
    }
    free(destination);
    free(title);
    return title_below && *cursor == after_title;
}

// Moves the cursor to the author's text after the definition: the lines
// after the one its reading stopped on, or, when here, what follows on it.
void skip_to_text(token **cursor, const char *source, bool here)
{
    if (!here)
        token_chain_seek_any(cursor, 2, (int)TOKEN_MARK_LINE_END, (int)TOKEN_MARK_LINE_BREAK);
    skip_spacing(cursor, source);
    if (*cursor && is_line_end(*cursor))
        *cursor = (*cursor)->next;
    else if (*cursor && (*cursor)->type == TOKEN_TEXT)
        token_trim_leading_whitespace(*cursor, source);
}

} // namespace

char *cvl_link_destination_tokens(const char *source, token **cursor, bool validate)
{
    if (!source || !cursor || !*cursor) return nullptr;
    token *t = *cursor;
    switch (t->type) {
    case TOKEN_SPAN_ANGLE:
    case TOKEN_SPAN_PAREN: {
        *cursor = t->next;
        char *inner = cvl_pair_inner_text(source, t);
        char *destination = cvl_text_clean(inner, false);
        free(inner);
        if (validate && destination && !cvl_text_is_url(destination)) {
            free(destination);
            return nullptr;
        }
        return destination;
    }
    case TOKEN_SPAN_QUOTE_SINGLE:
    case TOKEN_SPAN_QUOTE_DOUBLE:
        return nullptr; // a title, no destination
    default:
        break;
    }

    size_t pos = t->start;
    while (size_t n = corvelle::blank_at(source + pos))
        pos += n;
    size_t end = pos;
    char *destination = cvl_link_destination(source, pos, static_cast<size_t>(-1), &end, validate);
    if (end == pos) return destination;

    token *last = nullptr;
    while (*cursor && (*cursor)->start < end) {
        last = *cursor;
        *cursor = last->next;
    }
    if (last && last->type == TOKEN_TEXT) {
        // Split the text after the destination at its spaces, so that a
        // title or attributes that follow without further spacing are seen.
        token_trim_leading_whitespace(last, source);
        token_split_on_char(last, source, ' ');
        *cursor = last->next;
    }
    return destination;
}

bool cvl_process_link_definition(cvl_engine *engine, token **cursor)
{
    if (!engine || !engine->source || !cursor || !*cursor) return false;
    const char *source = engine->source->text;
    token *label = *cursor;
    *cursor = label->next;
    bool text_here = false;

    if (label->type == TOKEN_SPAN_BRACKET_VARIABLE) {
        fputs("Process variable:\n", stderr);
        token_print_tree(label, source);
    } else if (is_note_reference(label) && (engine->extensions & EXT_NOTES)) {
        if (!token_chain_accept(cursor, TOKEN_MARK_COLON)) return false;
        add_note_definition(engine, label, *cursor);
        *cursor = nullptr; // the note's text runs to the end of the block
        return true;
    } else if (label->type == TOKEN_SPAN_BRACKET || is_note_reference(label)) {
        if (!token_chain_accept(cursor, TOKEN_MARK_COLON)) return false;
        text_here = add_link_definition(engine, label, cursor);
    } else {
        return false;
    }
    skip_to_text(cursor, source, text_here);
    return true;
}
