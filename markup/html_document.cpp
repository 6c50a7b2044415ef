// The frame of a complete HTML page and the footnote, glossary and citation
// lists at the end of the body.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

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

stack *used_notes(const cvl_writer_state *state, note_kind kind)
{
    return kind == FOOTNOTES  ? state->footnotes_used
           : kind == GLOSSARY ? state->glossary_used
                              : state->citations_used;
}

void open_note_list(DString *out, cvl_writer_state *state, note_kind kind)
{
    static const char *const openings[] = {"<div class=\"footnotes\">\n<hr />\n<ol>",
                                           "<div class=\"glossary\">\n<hr />\n<ol>",
                                           "<div class=\"citations\">\n<hr />\n<ol>"};
    cvl_writer_pad(out, 2, state);
    d_string_append(out, openings[kind]);
    state->newline_run = 0;
    cvl_writer_pad(out, 2, state);
}

void close_note_list(DString *out, cvl_writer_state *state)
{
    d_string_append(out, "</ol>\n</div>");
    state->newline_run = 0;
}

// Writes the items of one list from index `from` on and returns how many the
// list holds once they are written.
size_t write_note_items(DString *out, const char *source, cvl_writer_state *state, note_kind kind,
                        size_t from)
{
    stack *used = used_notes(state, kind);
    uint16_t *current = kind == FOOTNOTES  ? &state->footnote_current
                        : kind == GLOSSARY ? &state->glossary_current
                                           : &state->citation_current;
    static const char *const items[] = {"<li id=\"fn:%d\">\n", "<li id=\"gn:%d\">\n",
                                        "<li id=\"cn:%d\">\n"};
    // A note first referenced inside another note's text joins the list while
    // it is written, so the count is read anew for every item.
    size_t i = from;
    for (; used && i < used->count; i++) {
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
        note->listed = true;
        cvl_writer_pad(out, 1, state);
        d_string_append(out, "</li>");
        state->newline_run = 0;
        cvl_writer_pad(out, 2, state);
        *current = 0;
    }
    return i;
}

void write_note_list(DString *out, const char *source, cvl_writer_state *state, note_kind kind)
{
    stack *used = used_notes(state, kind);
    if (!used || used->count == 0) return;
    open_note_list(out, state, kind);
    write_note_items(out, source, state, kind, 0);
    close_note_list(out, state);
}

// Items of one list written in one pass: first after the body, where they
// were written, then where they stand in their list.
struct item_run {
    note_kind kind;
    size_t start, end, placed;
    bool opens; // the run starts with its list's opening (not the blank lines before it)
};

// Every token the lists can have written: the notes' texts, and the header
// texts that a table of contents inside a note writes again.
std::vector<token *> list_tokens(const cvl_writer_state *state, const size_t listed[3])
{
    std::vector<token *> firsts;
    for (note_kind kind : {FOOTNOTES, GLOSSARY, CITATIONS})
        for (size_t i = 0; i < listed[kind]; i++)
            firsts.push_back(static_cast<cvl_note *>(used_notes(state, kind)->items[i])->content);
    for (size_t i = 0; state->headers && i < state->headers->count; i++)
        firsts.push_back(static_cast<token *>(state->headers->items[i])->child);
    return firsts;
}

// A token starting after the body's end was written in a run (each run
// opens with an item's tag, before any token), and its range moves with it.
void move_ranges(std::vector<token *> pending, size_t body_end, const std::vector<item_run> &runs)
{
    std::unordered_set<const token *> seen;
    while (!pending.empty()) {
        token *t = pending.back();
        pending.pop_back();
        if (!t || !seen.insert(t).second) continue;
        pending.push_back(t->next);
        pending.push_back(t->child);
        if (t->emit_start <= body_end) continue;
        auto run = std::upper_bound(runs.begin(), runs.end(), t->emit_start,
                                    [](size_t at, const item_run &r) { return at <= r.start; });
        t->emit_start = t->emit_start - (run - 1)->start + (run - 1)->placed;
    }
}

size_t used_count(const cvl_writer_state *state, note_kind kind)
{
    const stack *used = used_notes(state, kind);
    return used ? used->count : 0;
}

// Puts the runs in their lists, in the lists' order: each list's opening
// (written with it, or anew for a list first used late), its runs, its end.
void reorder_runs(DString *out, cvl_writer_state *state, size_t body_end, uint16_t body_newlines,
                  std::vector<item_run> &runs)
{
    const std::string staged(out->text + body_end, out->length - body_end);
    d_string_erase(out, body_end, staged.size());
    state->newline_run = body_newlines;
    for (note_kind kind : {FOOTNOTES, GLOSSARY, CITATIONS}) {
        bool open = false;
        for (item_run &run : runs) {
            if (run.kind != kind) continue;
            if (!open && !run.opens) open_note_list(out, state, kind);
            // An opening's blank lines follow what now stands before it.
            if (run.opens) cvl_writer_pad(out, 2, state);
            open = true;
            run.placed = out->length;
            d_string_append_bytes(out, staged.data() + (run.start - body_end), run.end - run.start);
        }
        if (open) close_note_list(out, state);
    }
}

} // namespace

// A note first used inside a list written after its own list still gets its
// item. The lists are written in their order, each as it stands when its
// turn comes; nearly always none grows once closed, and the page is done.
// Otherwise each list is written on from where it stopped until none grows,
// and the runs of items are then put in their lists.
extern "C" void cvl_html_note_lists(DString *out, const char *source, cvl_writer_state *state)
{
    if (!out || !state) return;
    const size_t body_end = out->length;
    const uint16_t body_newlines = state->newline_run;
    size_t listed[3] = {};
    std::vector<item_run> runs;
    for (note_kind kind : {FOOTNOTES, GLOSSARY, CITATIONS}) {
        if (used_count(state, kind) == 0) continue;
        cvl_writer_pad(out, 2, state);
        const size_t start = out->length;
        open_note_list(out, state, kind);
        listed[kind] = write_note_items(out, source, state, kind, 0);
        runs.push_back({kind, start, out->length, 0, true});
        close_note_list(out, state);
    }
    const size_t lists_end = out->length;
    for (bool grew = true; grew;) {
        grew = false;
        for (note_kind kind : {FOOTNOTES, GLOSSARY, CITATIONS}) {
            const size_t start = out->length;
            const size_t count = write_note_items(out, source, state, kind, listed[kind]);
            if (count == listed[kind]) continue;
            listed[kind] = count;
            runs.push_back({kind, start, out->length, 0, false});
            grew = true;
        }
    }
    if (out->length == lists_end) return;
    reorder_runs(out, state, body_end, body_newlines, runs);
    move_ranges(list_tokens(state, listed), body_end, runs);
}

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
