// The frame of a complete HTML page and the footnote, glossary and citation
// lists at the end of the body.
#include <cstring>

#include "markup/definitions.h"
#include "markup/export.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/metadata_settings.h"

using namespace corvelle_html;

namespace
{

// Keys that the head leaves out: settings read by the writers themselves.
const char *const silent_keys[] = {
    "baseheaderlevel",  "bibliostyle", "bibtex",         "htmlfooter",     "htmlheaderlevel",
    "language",         "latexbegin",  "latexconfig",    "latexfooter",    "latexheader",
    "latexheaderlevel", "latexinput",  "latexleader",    "latexmode",      "cvlfooter",
    "cvlheader",        "odfheader",   "quoteslanguage", "transcludebase", "xhtmlheaderlevel",
};

bool is_silent(const char *key)
{
    for (const char *silent : silent_keys)
        if (strcmp(key, silent) == 0) return true;
    return false;
}

const char *lang_code(uint16_t language)
{
    static const char *const codes[] = {"en", "es", "de", "fr", "nl", "sv", "he"};
    return codes[language <= 6 ? language : 0];
}

void write_meta_entry(DString *out, cvl_meta *meta, cvl_writer_state *state)
{
    const char *key = meta->key ? meta->key : "";
    const char *value = meta->value ? meta->value : "";
    if (strcmp(key, "css") == 0) {
        d_string_append(out, "\t<link type=\"text/css\" rel=\"stylesheet\" href=\"");
        if (state->record_assets) {
            cvl_asset_store(state, value);
            cvl_asset *asset = cvl_asset_find(state, value);
            print_escaped(out, "assets/");
            print_escaped(out, asset ? asset->stored_name : "");
        } else {
            print_escaped(out, value);
        }
        d_string_append(out, "\"/>\n");
    } else if (strcmp(key, "title") == 0) {
        d_string_append(out, "\t<title>");
        cvl_html_print_text(out, value, false, true);
        d_string_append(out, "</title>\n");
    } else if (strcmp(key, "htmlheader") == 0 || strcmp(key, "xhtmlheader") == 0) {
        d_string_append(out, value);
        d_string_append_char(out, '\n');
    } else if (!is_silent(key)) {
        d_string_append(out, "\t<meta name=\"");
        print_escaped(out, key);
        d_string_append(out, "\" content=\"");
        print_escaped(out, value);
        d_string_append(out, "\"/>\n");
    }
}

enum note_kind { FOOTNOTES, GLOSSARY, CITATIONS };

// A table's caption paragraph is written inside the table, never as a
// paragraph, so it cannot take the back-reference.
size_t paragraphs_in_chain(const char *source, token *first)
{
    size_t n = 0;
    for (token *t = first; t; t = t->next) {
        if (t->type == TOKEN_BLOCK_PARA) n++;
        if (t->type == TOKEN_BLOCK_TABLE && cvl_table_caption(source, t)) t = t->next;
    }
    return n;
}

void write_note_list(DString *out, const char *source, cvl_writer_state *state, note_kind kind)
{
    stack *used = kind == FOOTNOTES  ? state->footnotes_used
                  : kind == GLOSSARY ? state->glossary_used
                                     : state->citations_used;
    uint16_t *current = kind == FOOTNOTES  ? &state->footnote_current
                        : kind == GLOSSARY ? &state->glossary_current
                                           : &state->citation_current;
    static const char *const openings[] = {"<div class=\"footnotes\">\n<hr />\n<ol>",
                                           "<div class=\"glossary\">\n<hr />\n<ol>",
                                           "<div class=\"citations\">\n<hr />\n<ol>"};
    static const char *const items[] = {"<li id=\"fn:%d\">\n", "<li id=\"gn:%d\">\n",
                                        "<li id=\"cn:%d\">\n"};
    if (!used || used->count == 0) return;
    cvl_writer_pad(out, 2, state);
    d_string_append(out, openings[kind]);
    state->newline_run = 0;
    cvl_writer_pad(out, 2, state);
    // A note first referenced inside another note's text joins the list while
    // it is written, so the count is read anew for every item.
    for (size_t i = 0; i < used->count; i++) {
        cvl_note *note = static_cast<cvl_note *>(used->items[i]);
        int n = static_cast<int>(i + 1);
        d_string_append_format(out, items[kind], kind == FOOTNOTES ? footnote_anchor(n, state) : n);
        state->newline_run = 6;
        state->note_paras_left = static_cast<int16_t>(paragraphs_in_chain(source, note->content));
        *current = static_cast<uint16_t>(n);
        if (kind == GLOSSARY) {
            cvl_html_print_text(out, note->clean_form, false, true);
            d_string_append(out, ": ");
        }
        cvl_html_export_chain(out, source, note->content, state);
        cvl_writer_pad(out, 1, state);
        d_string_append(out, "</li>");
        state->newline_run = 0;
        cvl_writer_pad(out, 2, state);
        *current = 0;
    }
    d_string_append(out, "</ol>\n</div>");
    state->newline_run = 0;
    *current = 0;
}

} // namespace

extern "C" void cvl_html_document_start(DString *out, const char *source, cvl_writer_state *state)
{
    (void)source;
    if (!out || !state) return;
    d_string_append(out, "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"");
    cvl_meta *language = cvl_metadata_entry_find(state, "language");
    d_string_append(out, " lang=\"");
    if (language)
        print_escaped(out, language->value ? language->value : "");
    else
        d_string_append(out, lang_code(state->language));
    d_string_append(out, "\">\n<head>\n\t<meta charset=\"utf-8\"/>\n");
    size_t count = cvl_meta_table_count(state->meta);
    for (size_t i = 0; i < count; i++)
        write_meta_entry(out, cvl_meta_table_at(state->meta, i), state);
    d_string_append(out, "</head>\n<body>\n\n");
}

extern "C" void cvl_html_document_end(DString *out, const char *source, cvl_writer_state *state)
{
    (void)source;
    if (!out || !state) return;
    size_t count = cvl_meta_table_count(state->meta);
    for (size_t i = 0; i < count; i++) {
        cvl_meta *meta = cvl_meta_table_at(state->meta, i);
        if (meta->key && strcmp(meta->key, "htmlfooter") == 0) {
            d_string_append(out, meta->value ? meta->value : "");
            d_string_append_char(out, '\n');
        }
    }
    d_string_append(out, "\n\n</body>\n</html>\n");
}

extern "C" void cvl_html_footnotes(DString *out, const char *source, cvl_writer_state *state)
{
    if (out && state) write_note_list(out, source, state, FOOTNOTES);
}

extern "C" void cvl_html_glossary(DString *out, const char *source, cvl_writer_state *state)
{
    if (out && state) write_note_list(out, source, state, GLOSSARY);
}

extern "C" void cvl_html_citations(DString *out, const char *source, cvl_writer_state *state)
{
    if (out && state) write_note_list(out, source, state, CITATIONS);
}
