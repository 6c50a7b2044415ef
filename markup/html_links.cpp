// HTML rules of the bracket family: links, images and figures, autolinks
// with e-mail obfuscation, and references to abbreviations, footnotes,
// glossary entries and citations.
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/angle_spans.hpp"
#include "markup/definitions.h"
#include "markup/export.h"
#include "markup/header_label.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/labels.h"
#include "markup/scanners.h"
#include "markup/text_copy.hpp"
#include "markup/token_source.hpp"
#include "markup/token_walk.hpp"
#include "markup/uncovered_bytes.hpp"

using namespace corvelle_html;

namespace
{

cvl_note *used_note(stack *used, long number)
{
    return number >= 1 ? static_cast<cvl_note *>(stack_item_at(used, number - 1)) : nullptr;
}

size_t count_of(const stack *s)
{
    return s ? s->count : 0;
}

void consume_markers(token *reference)
{
    if (!reference->child) return;
    reference->child->type = TOKEN_BLOCK_EMPTY_LINE;
    if (reference->child->partner) reference->child->partner->type = TOKEN_BLOCK_EMPTY_LINE;
}

// The children after the opening marker, as the writer writes them.
void write_children_after_first(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (t->child) cvl_html_export_chain(out, source, t->child->next, state);
}

// An abbreviation or glossary reference with no definition: its marker and
// text as written, or its source when automatic linking tagged plain text.
void write_unresolved(DString *out, const char *source, token *t, cvl_writer_state *state,
                      const char *marker)
{
    d_string_append(out, marker);
    if (t->child)
        write_children_after_first(out, source, t, state);
    else
        append_source(out, source, t);
    d_string_append(out, "]");
}

// A reference's text: its children, or its source when automatic linking
// tagged plain text.
void write_reference_text(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (t->child)
        write_children(out, source, t, state);
    else
        append_source(out, source, t);
}

// A note written in place ("[^ text]"): its text goes to the note list,
// outside the link its reference stands in.
bool is_inline_note(const token *t)
{
    return t->child &&
           (t->type == TOKEN_SPAN_BRACKET_FOOTNOTE || t->type == TOKEN_SPAN_BRACKET_CITATION ||
            t->type == TOKEN_SPAN_BRACKET_GLOSSARY);
}

// A link holds no other link: the glossary terms that automatic linking
// found in its text (they have no markers) go back to plain text there.
// Abbreviations stay, since an abbr element may sit inside a link; so do
// the terms of an inline note, which is written in its list, and a walk
// into it would go through every note nested in it once per level.
void untag_glossary_terms(token *first)
{
    corvelle::walk_tokens(first, [](token *t) {
        if (t->type == TOKEN_SPAN_BRACKET_GLOSSARY && !t->child) t->type = TOKEN_TEXT;
        return !is_inline_note(t);
    });
}

// Whether t lies in the text of the outermost link being written, whose
// terms are all text by now: a link nested n deep would otherwise walk its
// text n times over.
bool in_untagged_link(const token *t, const cvl_writer_state *state)
{
    const token *link = state->untagged_link;
    return link && t->start >= link->start && t->start + t->len <= link->start + link->len;
}

// A link holds no other link: in a link's text, and in a table of contents
// entry that links to its header, a link of any kind writes its text alone.
bool in_link(const cvl_writer_state *state)
{
    return state->untagged_link || (state->in_toc_entry && !(state->extensions & EXT_NO_LABELS));
}

// Whether a reference writes its note's reference id, which the note's
// back-reference jumps to: the first reference written as a link does, but
// not in a table of contents, which repeats its header's text, nor once the
// note's item is written without a back-reference (a note first linked from
// a list written after its own).
bool claim_reference_id(cvl_note *note, const cvl_writer_state *state)
{
    if (note->cited || note->listed || state->in_toc_entry) return false;
    note->cited = true;
    return true;
}

// A link's text, in which the glossary terms are plain text.
void write_link_text(DString *out, const char *source, token *bracket, cvl_writer_state *state)
{
    if (!bracket->child) return;
    const token *outer = state->untagged_link;
    if (!in_untagged_link(bracket, state)) {
        untag_glossary_terms(bracket->child);
        state->untagged_link = bracket;
    }
    token *opener = bracket->child;
    if (opener->len >= 2) {
        // The opener's second character joins the link text as plain
        // text does. Only plain text writes its own bytes; any other
        // token after the opener would drop the character. A text
        // widened by an earlier writing (a header written again in a
        // table of contents) is not widened again.
        token *text = opener->next;
        if (!text || text->type != TOKEN_TEXT) {
            d_string_append_char(out, source[opener->start + 1]);
        } else if (text->start == opener->start + opener->len) {
            text->start--;
            text->len++;
        }
    }
    write_children(out, source, bracket, state);
    state->untagged_link = outer;
}

bool is_alone(const token *image)
{
    if (image->prev) return false;
    const token *t = image->next;
    if (t && (t->type == TOKEN_SPAN_PAREN || t->type == TOKEN_SPAN_BRACKET)) t = t->next;
    if (t && t->type == TOKEN_MARK_LINE_END) t = t->next;
    if (t && t->type == TOKEN_MARK_LINE_BREAK && !t->next) t = t->next;
    return t == nullptr;
}

bool ends_with(const DString *out, const char *tail)
{
    size_t n = strlen(tail);
    return out->length >= n && memcmp(out->text + out->length - n, tail, n) == 0;
}

void write_attribute(DString *out, const char *key, const char *value)
{
    d_string_append_format(out, " %s=\"", key);
    print_escaped(out, value);
    d_string_append(out, "\"");
}

void write_bracket(DString *out, const char *source, token *t, cvl_writer_state *state);
void write_citation(DString *out, const char *source, token *bracket, token *citation,
                    cvl_writer_state *state);

void write_autolink(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    char *address = corvelle::angle_address(source, t);
    if (!address) {
        std::string holder;
        if (const char *tag = corvelle::angle_tag(source, t, holder))
            d_string_append_bytes(out, tag, t->len);
        else
            write_children(out, source, t, state);
        return;
    }
    bool email = cvl_scan_email(address) > 0;
    bool linked = !in_link(state);
    if (linked) {
        d_string_append(out, "<a href=\"");
        if (email && !corvelle::starts_with_mailto(address))
            cvl_html_print_text(out, "mailto:", true, false);
        cvl_html_print_text(out, address, email, false);
        d_string_append(out, "\">");
    }
    cvl_html_print_text(out, address, email, false);
    if (linked) d_string_append(out, "</a>");
    free(address);
}

void write_abbreviation(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (!(state->extensions & EXT_NOTES)) {
        write_reference_text(out, source, t, state);
        return;
    }
    size_t used_before = count_of(state->abbreviations_used);
    size_t inline_before = count_of(state->abbreviations_inline);
    cvl_note *note =
        used_note(state->abbreviations_used, cvl_abbreviation_reference_number(source, state, t));
    if (!note) {
        write_unresolved(out, source, t, state, "[>");
        return;
    }
    consume_markers(t);
    const char *expansion = note->clean_form;
    if (count_of(state->abbreviations_inline) > inline_before) {
        print_escaped(out, expansion);
        d_string_append(out, " (<abbr title=\"");
        print_escaped(out, expansion);
        d_string_append(out, "\">");
        print_escaped(out, note->label_form);
        d_string_append(out, "</abbr>)");
    } else if (count_of(state->abbreviations_used) > used_before) {
        print_escaped(out, expansion);
        d_string_append(out, " (<abbr title=\"");
        print_escaped(out, expansion);
        d_string_append(out, "\">");
        write_reference_text(out, source, t, state);
        d_string_append(out, "</abbr>)");
    } else {
        d_string_append(out, "<abbr title=\"");
        print_escaped(out, expansion);
        d_string_append(out, "\">");
        write_reference_text(out, source, t, state);
        d_string_append(out, "</abbr>");
    }
}

void write_footnote(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (!(state->extensions & EXT_NOTES)) {
        write_children(out, source, t, state);
        return;
    }
    const long number = cvl_footnote_reference_number(source, state, t);
    if (number < 1) {
        d_string_append(out, "[^");
        write_children_after_first(out, source, t, state);
        d_string_append(out, "]");
        return;
    }
    if (in_link(state)) {
        d_string_append_format(out, "<sup>%ld</sup>", number);
        return;
    }
    int id = footnote_anchor(number, state);
    if (claim_reference_id(used_note(state->footnotes_used, number), state))
        d_string_append_format(out,
                               "<a href=\"#fn:%d\" id=\"fnref:%d\" title=\"%s\" "
                               "class=\"footnote\"><sup>%ld</sup></a>",
                               id, id, phrase(1, state), number);
    else
        d_string_append_format(out,
                               "<a href=\"#fn:%d\" title=\"%s\" class=\"footnote\">"
                               "<sup>%ld</sup></a>",
                               id, phrase(1, state), number);
}

// A term found in the text keeps the words as written there; another entry
// may own its key ("go" under "Go").
void write_glossary_term(DString *out, const char *source, token *t, const cvl_note *note)
{
    if (t->child)
        cvl_html_print_text(out, note->clean_form, false, true);
    else
        append_source(out, source, t);
}

void write_glossary(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (!(state->extensions & EXT_NOTES)) {
        write_reference_text(out, source, t, state);
        return;
    }
    const long number = cvl_glossary_reference_number(source, state, t);
    cvl_note *note = used_note(state->glossary_used, number);
    if (!note) {
        write_unresolved(out, source, t, state, "[?");
        return;
    }
    if (in_link(state)) {
        write_glossary_term(out, source, t, note);
        return;
    }
    if (claim_reference_id(note, state))
        d_string_append_format(out,
                               "<a href=\"#gn:%ld\" id=\"gnref:%ld\" title=\"%s\" "
                               "class=\"glossary\">",
                               number, number, phrase(3, state));
    else
        d_string_append_format(out, "<a href=\"#gn:%ld\" title=\"%s\" class=\"glossary\">", number,
                               phrase(3, state));
    write_glossary_term(out, source, t, note);
    d_string_append(out, "</a>");
}

// A citation's number and locator, linked to the work. The id goes on the
// first citation printed as a link, which a [notcited] use of the work may
// precede.
void write_printed_citation(DString *out, long number, const std::string &locator,
                            cvl_writer_state *state)
{
    bool linked = !in_link(state);
    if (linked) {
        d_string_append_format(out, "<a href=\"#cn:%ld\"", number);
        if (claim_reference_id(used_note(state->citations_used, number), state))
            d_string_append_format(out, " id=\"cnref:%ld\"", number);
        d_string_append_format(out, " title=\"%s\" class=\"citation\">", phrase(2, state));
    }
    d_string_append(out, "(");
    if (!locator.empty()) {
        print_escaped(out, locator.c_str());
        d_string_append(out, ", ");
    }
    d_string_append_format(out, "%ld)", number);
    if (linked) d_string_append(out, "</a>");
}

// A citation token, with the bracket before it that holds its locator when
// there is one.
void write_citation(DString *out, const char *source, token *bracket, token *citation,
                    cvl_writer_state *state)
{
    std::string locator;
    bool printed = true;
    if (bracket) {
        const std::string inner = corvelle::covered_inner_text(source, bracket);
        char *label = cvl_label_from_text(inner.c_str());
        if (label && strcmp(label, "notcited") == 0)
            printed = false;
        else
            locator = inner;
        free(label);
    }
    const long number = cvl_citation_reference_number(source, state, citation);
    if (number < 1) {
        // An unresolved key is cited by its text; a locator stays as written.
        if (bracket) write_children(out, source, bracket, state);
        d_string_append(out, "[#");
        write_children_after_first(out, source, citation, state);
        d_string_append(out, "]");
        if (bracket) state->skip_count = 1;
        return;
    }
    if (printed) write_printed_citation(out, number, locator, state);
    if (bracket) state->skip_count = 1;
}

void write_bracket(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    bool image = t->type == TOKEN_SPAN_BRACKET_IMAGE;
    if (!image && (state->extensions & EXT_NOTES) && t->next &&
        t->next->type == TOKEN_SPAN_BRACKET_CITATION) {
        write_citation(out, source, t, t->next, state);
        return;
    }
    cvl_link *link = nullptr;
    uint16_t consumed = 0;
    bool is_inline = false;
    cvl_resolve_link(source, state, t, &link, &consumed, &is_inline);
    if (!link) {
        write_children(out, source, t, state);
        return;
    }
    if (image)
        cvl_html_export_image(out, source, t, link, state, is_alone(t));
    else if (in_link(state))
        write_link_text(out, source, t, state);
    else
        cvl_html_export_link(out, source, t, link, state);
    if (is_inline) cvl_link_destroy(link);
    state->skip_count = consumed;
}

// A link to a header names the id the header is written with. A drawn id is
// known only once the export has its seed, after the header's link was
// made, so the link's own destination (the label form) would reach nothing.
// Asking for the id leaves the running count of the body's headers alone.
void write_destination(DString *out, const char *source, const cvl_link *link,
                       cvl_writer_state *state)
{
    token *header = link->label;
    if (!(state->extensions & EXT_RANDOM_LABELS) || !header || cvl_header_level(header) == 0) {
        print_escaped(out, link->url);
        return;
    }
    const uint32_t running = state->label_count;
    state->label_count = random_label_count(source, state, header);
    char *id = cvl_header_label(source, header, state);
    state->label_count = running;
    d_string_append(out, "#");
    print_escaped(out, id ? id : "");
    free(id);
}

// Leading decimal digits of a size value.
size_t digit_run(const char *value)
{
    size_t n = 0;
    while (value[n] >= '0' && value[n] <= '9')
        n++;
    return n;
}

} // namespace

namespace corvelle_html
{

bool export_link_family(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    switch (t->type) {
    case TOKEN_SPAN_ANGLE:
        write_autolink(out, source, t, state);
        return true;
    case TOKEN_SPAN_BRACKET:
    case TOKEN_SPAN_BRACKET_IMAGE:
        write_bracket(out, source, t, state);
        return true;
    case TOKEN_SPAN_BRACKET_ABBREVIATION:
        write_abbreviation(out, source, t, state);
        return true;
    case TOKEN_SPAN_BRACKET_FOOTNOTE:
        write_footnote(out, source, t, state);
        return true;
    case TOKEN_SPAN_BRACKET_GLOSSARY:
        write_glossary(out, source, t, state);
        return true;
    case TOKEN_SPAN_BRACKET_CITATION:
        if (state->extensions & EXT_NOTES)
            write_citation(out, source, nullptr, t, state);
        else
            write_children(out, source, t, state);
        return true;
    default:
        return false;
    }
}

} // namespace corvelle_html

extern "C" void cvl_html_export_link(DString *out, const char *source, token *bracket,
                                     cvl_link *link, cvl_writer_state *state)
{
    if (!out || !link || !state) return;
    d_string_append(out, "<a href=\"");
    write_destination(out, source, link, state);
    d_string_append(out, "\"");
    if (link->title && link->title[0]) {
        d_string_append(out, " title=\"");
        print_escaped(out, link->title);
        d_string_append(out, "\"");
    }
    for (cvl_attr *a = link->attributes; a; a = a->next)
        write_attribute(out, a->key, a->value);
    d_string_append(out, ">");
    if (bracket) write_link_text(out, source, bracket, state);
    d_string_append(out, "</a>");
}

extern "C" void cvl_html_export_image(DString *out, const char *source, token *bracket,
                                      cvl_link *link, cvl_writer_state *state, bool alone)
{
    if (!out || !link || !state) return;
    // The figure replaces the paragraph's "<p>", so only when it is really
    // there (not in a tight list item or definition).
    bool figure = alone && !(state->extensions & EXT_COMPATIBILITY) && ends_with(out, "<p>");
    if (figure) {
        d_string_erase(out, out->length - 3, 3);
        if (bracket) bracket->emit_start = out->length;
        d_string_append(out, "<figure>\n");
        state->end_para = 0;
    }
    if (!link->url) {
        d_string_append(out, "<img src=\"\"");
    } else if (state->record_assets) {
        cvl_asset_store(state, link->url);
        cvl_asset *asset = cvl_asset_find(state, link->url);
        d_string_append(out, "<img src=\"assets/");
        print_escaped(out, asset ? asset->stored_name : "");
        d_string_append(out, "\"");
    } else {
        d_string_append(out, "<img src=\"");
        print_escaped(out, link->url);
        d_string_append(out, "\"");
    }
    if (bracket) {
        // The alt text is the bracket's source, escaped so that no quote
        // ends the attribute; the entities written in it stay entities.
        d_string_append(out, " alt=\"");
        corvelle::for_each_source_piece(bracket->child, [&](const token *piece) {
            const std::string text = corvelle::without_nul({source + piece->start, piece->len});
            if (piece->type == TOKEN_MARK_HTML_ENTITY || piece->type == TOKEN_MARK_AMPERSAND_ENTITY)
                d_string_append(out, text.c_str());
            else
                print_escaped(out, text.c_str());
        });
        d_string_append(out, "\"");
    }
    // The label the link is known by: a header's is that of its own text.
    // A table of contents writes the image again, and an id names one
    // element only.
    if (link->label && !(state->extensions & EXT_COMPATIBILITY) && !state->in_toc_entry)
        write_attribute(out, "id", link->label_form ? link->label_form : "");
    if (link->title && link->title[0]) write_attribute(out, "title", link->title);
    const char *width = nullptr;
    const char *height = nullptr;
    for (cvl_attr *a = link->attributes; a; a = a->next) {
        bool is_width = strcmp(a->key, "width") == 0;
        bool is_height = strcmp(a->key, "height") == 0;
        if (!is_width && !is_height) {
            if (strcmp(a->key, "id") != 0 || !state->in_toc_entry)
                write_attribute(out, a->key, a->value);
            continue;
        }
        size_t digits = digit_run(a->value);
        // A "px" after the digits is left out of what is written, not cut
        // from the definition, which later references write again.
        if (a->value[digits] == '\0' || strcmp(a->value + digits, "px") == 0) {
            write_attribute(out, a->key, std::string(a->value, digits).c_str());
            (is_width ? width : height) = nullptr;
        } else {
            (is_width ? width : height) = a->value;
        }
    }
    if (width || height) {
        d_string_append(out, " style=\"");
        if (height) {
            d_string_append(out, "height:");
            print_escaped(out, height);
            d_string_append(out, ";");
        }
        if (width) {
            d_string_append(out, "width:");
            print_escaped(out, width);
            d_string_append(out, ";");
        }
        d_string_append(out, "\"");
    }
    d_string_append(out, " />");
    if (figure) {
        if (bracket) {
            d_string_append(out, "\n<figcaption>");
            write_children(out, source, bracket, state);
            d_string_append(out, "</figcaption>");
        }
        d_string_append(out, "\n</figure>");
    }
}
