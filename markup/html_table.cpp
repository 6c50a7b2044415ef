// HTML tables and the table of contents.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "markup/definitions.h"
#include "markup/header_label.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/labels.h"
#include "markup/line_indent.hpp"
#include "markup/random_ids.hpp"
#include "markup/token_walk.hpp"

using namespace corvelle_html;

namespace
{

// Maps a column's alignment letter to its col element. Upper-case letters add the "extended"
// class, and 'N' is written like 'L'. Any other letter, including the '\0' that column_letter
// gives for an unknown column, gets a bare col.
const char *column_element(char letter)
{
    switch (letter) {
    case 'l':
        return "<col style=\"text-align:left;\"/>\n";
    case 'r':
        return "<col style=\"text-align:right;\"/>\n";
    case 'c':
        return "<col style=\"text-align:center;\"/>\n";
    case 'L':
    case 'N':
        return "<col style=\"text-align:left;\" class=\"extended\"/>\n";
    case 'R':
        return "<col style=\"text-align:right;\" class=\"extended\"/>\n";
    case 'C':
        return "<col style=\"text-align:center;\" class=\"extended\"/>\n";
    default:
        return "<col />\n";
    }
}

// The column after a cell that spans step columns. The count stops at its
// cap rather than wrap, so a row far wider than the table never comes back
// to the aligned columns.
uint16_t column_after(uint16_t column, size_t step)
{
    // For example, column 65530 with step 10 gives 65535 rather than wrapping to 4, so it stays
    // past every real column.
    return static_cast<uint16_t>(std::min<size_t>(column + step, UINT16_MAX));
}

char column_letter(const cvl_writer_state *state, uint16_t column)
{
    // A letter is read only when the column is inside both the table's column count and the
    // alignment string. Otherwise '\0' comes back, which both column_element and write_cell treat
    // as no alignment.
    bool known = column < state->table_columns && column < state->column_aligns->length;
    return known ? state->column_aligns->text[column] : '\0';
}

// Writes the table element, an optional caption, the colgroup and then the rows. When a caption
// exists it sits in the token after the table, so skip_count is set to 1 at the end to keep the
// walker from writing it a second time.
void write_table(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    cvl_writer_pad(out, 2, state);
    d_string_append(out, "<table");
    bool captioned = cvl_table_caption(source, t);
    if (captioned) {
        token *caption = t->next->child;
        // The table's id comes from the caption's own label when it has one, and otherwise from
        // the caption's text.
        token *label = cvl_table_caption_label(source, t);
        char *id = cvl_label_from_token(source, label ? label : caption);
        d_string_append(out, " id=\"");
        print_escaped(out, id ? id : "");
        d_string_append(out, "\">\n<caption style=\"caption-side: bottom;\">");
        free(id);
        if (caption->child) {
            // The caption's bracket markers become empty-line tokens, so that only the text
            // between them is written.
            caption->child->type = TOKEN_BLOCK_EMPTY_LINE;
            if (caption->child->partner) caption->child->partner->type = TOKEN_BLOCK_EMPTY_LINE;
        }
        write_children(out, source, caption, state);
        d_string_append(out, "</caption>\n");
    } else {
        d_string_append(out, ">\n");
    }
    state->newline_run = 2;
    // This call comes before the colgroup loop, and that loop reads the column count and letters
    // from the state.
    cvl_table_alignment(source, t, state);
    d_string_append(out, "<colgroup>\n");
    for (uint16_t column = 0; column < state->table_columns; column++)
        d_string_append(out, column_element(column_letter(state, column)));
    d_string_append(out, "</colgroup>\n");
    state->newline_run = 1;
    write_children(out, source, t, state);
    cvl_writer_pad(out, 1, state);
    d_string_append(out, "</table>");
    state->newline_run = 0;
    state->skip_count = captioned ? 1 : 0;
}

// Writes th in head rows and td elsewhere, aligned by the letter of the current column. A
// separator of two or more bars right after the cell becomes its colspan. For example, "||" gives
// colspan="2" and moves table_column from 1 to 3; with no separator the column moves by 1.
void write_cell(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    d_string_append(out, state->in_head_rows ? "\t<th" : "\t<td");
    switch (column_letter(state, state->table_column)) {
    case 'c':
    case 'C':
        d_string_append(out, " style=\"text-align:center;\"");
        break;
    case 'l':
    case 'L':
        d_string_append(out, " style=\"text-align:left;\"");
        break;
    case 'r':
    case 'R':
        d_string_append(out, " style=\"text-align:right;\"");
        break;
    default:
        break;
    }
    token *bars = t->next;
    if (bars && bars->type == TOKEN_MARK_TABLE_CELL_SEPARATOR && bars->len >= 2)
        d_string_append_format(out, " colspan=\"%d\"", static_cast<int>(bars->len));
    d_string_append(out, ">");
    write_children(out, source, t, state);
    d_string_append(out, state->in_head_rows ? "</th>\n" : "</td>\n");
    state->table_column = column_after(state->table_column, bars ? bars->len : 1);
}

void write_toc(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    // EPUB output gets no table of contents from this block.
    if (state->format == OUT_EPUB) return;
    cvl_writer_pad(out, 2, state);
    d_string_append(out, "<div class=\"TOC\">\n");
    short min_level = 1;
    short max_level = 6;
    // The digits are read from the mark itself: the line may be indented.
    token *line = corvelle::block_first_line(t);
    // The mark is the first child of the first line, or the line itself when it has no children; a
    // leading space token before it is stepped over.
    token *mark = line ? (line->child ? line->child : line) : nullptr;
    if (mark && mark->next && corvelle::is_lead_space(mark, source)) mark = mark->next;
    if (mark && mark->type == TOKEN_MARK_TOC_LEVEL) {
        // A level mark reads a single digit at offset 6 and limits the table to that level. A
        // range mark reads digits at offsets 6 and 8. With neither mark, the table covers levels 1
        // to 6.
        min_level = max_level = static_cast<short>(source[mark->start + 6] - '0');
    } else if (mark && mark->type == TOKEN_MARK_TOC_RANGE) {
        min_level = static_cast<short>(source[mark->start + 6] - '0');
        max_level = static_cast<short>(source[mark->start + 8] - '0');
    }
    cvl_html_toc(out, source, state, min_level, max_level);
    d_string_append(out, "</div>");
    state->newline_run = 0;
}

} // namespace

namespace corvelle_html
{

// Returns false for any token outside the table family, so the caller can write it some other way.
bool export_table_family(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    switch (t->type) {
    case TOKEN_BLOCK_TABLE:
        write_table(out, source, t, state);
        return true;
    case TOKEN_BLOCK_TABLE_HEAD:
        cvl_writer_pad(out, 2, state);
        d_string_append(out, "<thead>\n");
        // The flag is set only while the head rows are written, which makes their cells th.
        state->in_head_rows = 1;
        write_children(out, source, t, state);
        state->in_head_rows = 0;
        d_string_append(out, "</thead>\n");
        state->newline_run = 1;
        return true;
    case TOKEN_BLOCK_TABLE_BODY:
        cvl_writer_pad(out, 2, state);
        d_string_append(out, "<tbody>\n");
        state->newline_run = 2;
        write_children(out, source, t, state);
        d_string_append(out, "</tbody>");
        state->newline_run = 0;
        return true;
    case TOKEN_BLOCK_TABLE_ROW:
        d_string_append(out, "<tr>\n");
        // Each row restarts at column 0, so its cells line up with the colgroup from the left.
        state->table_column = 0;
        write_children(out, source, t, state);
        d_string_append(out, "</tr>\n");
        return true;
    case TOKEN_BLOCK_TABLE_CELL:
        write_cell(out, source, t, state);
        return true;
    case TOKEN_BLOCK_TOC:
        write_toc(out, source, t, state);
        return true;
    default:
        return false;
    }
}

// Returning false stops the walk from going into a header's own children, and returning true lets
// it go on into any other token.
void collect_headers(token *first, std::unordered_set<const token *> &headers)
{
    corvelle::walk_tokens(first, [&](token *t) {
        if (cvl_header_level(t) == 0) return true;
        headers.insert(t);
        return false;
    });
}

// Collects the headers nested in any definition block. When blocks is null the set comes back
// empty.
std::unordered_set<const token *> headers_in_definitions(const stack *blocks)
{
    std::unordered_set<const token *> headers;
    for (size_t i = 0; blocks && i < blocks->count; i++)
        collect_headers(static_cast<token *>(blocks->items[i])->child, headers);
    return headers;
}

// Gives, for each header in order, how many headers before it have no manual label and so draw
// one. For example, headers drawn, manual, drawn give 0, 1, 1. The result is empty when random
// labels or all labels are off.
std::vector<uint32_t> random_label_counts(const char *source, const cvl_writer_state *state)
{
    std::vector<uint32_t> counts;
    if (!(state->extensions & EXT_RANDOM_LABELS) || (state->extensions & EXT_NO_LABELS))
        return counts;
    uint32_t drawn = 0;
    for (size_t i = 0; i < state->headers->count; i++) {
        counts.push_back(drawn);
        if (!cvl_header_manual_label(static_cast<token *>(state->headers->items[i]), source))
            drawn++;
    }
    return counts;
}

uint32_t random_label_count(const char *source, const cvl_writer_state *state, const token *header)
{
    // The counts are worked out for all headers at once and kept for the
    // export (a state made by hand has nowhere to keep them). A table left
    // empty had nothing to hold, so filling it again costs nothing.
    cvl_header_label_counts made_here;
    auto &by_header =
        (state->header_label_counts ? *state->header_label_counts : made_here).by_header;
    // An empty table is filled for every header at once. Headers with no entry fall back to the
    // running label_count below.
    if (by_header.empty()) {
        std::vector<uint32_t> counts = random_label_counts(source, state);
        for (size_t i = 0; i < counts.size(); i++)
            by_header.emplace(static_cast<const token *>(state->headers->items[i]), counts[i]);
    }
    auto found = by_header.find(header);
    return found == by_header.end() ? state->label_count : found->second;
}

} // namespace corvelle_html

namespace
{

// What every list of one table of contents reads.
struct toc_request {
    // The level bounds, the drawn-label counts indexed like state->headers (empty when random
    // labels are off), and the headers that lie inside definitions.
    short min_level, max_level;
    std::vector<uint32_t> label_counts;
    std::unordered_set<const token *> in_notes;
};

// The first header from index on that is not in a note's text: the table
// passes over those as if they were not there.
size_t next_outside_notes(const stack *headers, size_t index, const toc_request &toc)
{
    while (index < headers->count &&
           toc.in_notes.contains(static_cast<token *>(headers->items[index])))
        index++;
    return index;
}

// An entry's text, linked to its header's label; without header ids there
// is no label to link to.
void write_linked_entry(DString *out, const char *source, token *header, cvl_writer_state *state,
                        size_t index, const toc_request &toc)
{
    if (state->extensions & EXT_NO_LABELS) {
        cvl_html_export_chain(out, source, header->child, state);
        return;
    }
    // The header's label depends on label_count, so it is set to this header's drawn count, or to
    // its index when there are no counts. The caller restores the body's count afterward.
    state->label_count =
        toc.label_counts.empty() ? static_cast<uint32_t>(index) : toc.label_counts[index];
    char *label = cvl_header_label(source, header, state);
    d_string_append(out, "<a href=\"#");
    print_escaped(out, label ? label : "");
    d_string_append(out, "\">");
    free(label);
    cvl_html_export_chain(out, source, header->child, state);
    d_string_append(out, "</a>");
}

// The entry writes its header's text a second time, so the links in it
// write their text alone and nothing in it takes an id.
void write_toc_entry(DString *out, const char *source, token *header, cvl_writer_state *state,
                     size_t index, const toc_request &toc)
{
    d_string_append(out, "<li>");
    // The flag is cleared right after the entry, so body text written later still links normally.
    // The li is left open here because write_toc_list closes it after any nested list.
    state->in_toc_entry = 1;
    write_linked_entry(out, source, header, state, index, toc);
    state->in_toc_entry = 0;
}

// The shared index walks state->headers, and headers out of range or inside notes are skipped. A
// header shallower than list_level ends this list; the index steps back one so that the caller's
// increment lands on that header again. A deeper next header opens a nested list inside the
// current li. For example, levels 1, 2, 2, 1 give one item, then a nested list of two items, then
// the second level-1 item.
void write_toc_list(DString *out, const char *source, cvl_writer_state *state, size_t *index,
                    short list_level, const toc_request &toc)
{
    stack *headers = state->headers;
    d_string_append(out, "\n<ul>\n");
    while (*index < headers->count) {
        token *header = static_cast<token *>(headers->items[*index]);
        int level = cvl_header_level(header);
        if (level < toc.min_level || level > toc.max_level || toc.in_notes.contains(header)) {
            (*index)++;
            continue;
        }
        if (level < list_level) {
            (*index)--;
            break;
        }
        write_toc_entry(out, source, header, state, *index, toc);
        size_t next = next_outside_notes(headers, *index + 1, toc);
        if (next < headers->count &&
            cvl_header_level(static_cast<token *>(headers->items[next])) > level) {
            *index = next;
            write_toc_list(out, source, state, index, static_cast<short>(level + 1), toc);
        }
        d_string_append(out, "</li>\n");
        (*index)++;
    }
    d_string_append(out, "</ul>\n");
}

} // namespace

extern "C" void cvl_html_toc_list(DString *out, const char *source, cvl_writer_state *state,
                                  size_t *index, short list_level, short min_level, short max_level)
{
    // The index is read and advanced through the pointer, so a caller can see where the list
    // stopped.
    if (!out || !state || !index || !state->headers) return;
    toc_request toc{min_level, max_level, random_label_counts(source, state),
                    headers_in_definitions(state->definition_blocks)};
    write_toc_list(out, source, state, index, list_level, toc);
}

extern "C" void cvl_html_toc(DString *out, const char *source, cvl_writer_state *state,
                             short min_level, short max_level)
{
    if (!out || !state) return;
    size_t index = 0;
    // Random labels count the headers written so far; the table numbers
    // every header afresh, so the headers after it go on from the body's count.
    uint32_t body_labels = state->label_count;
    // List level 0 means no header is shallow enough to end the outer list early.
    cvl_html_toc_list(out, source, state, &index, 0, min_level, max_level);
    // Each entry set label_count for its own header, so the body's count is put back here.
    state->label_count = body_labels;
}
