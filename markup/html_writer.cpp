// The HTML token writer: the frame of every token (output range, recursion
// limit, skip counter, message for types without a rule) and the block rules.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "markup/blanks.hpp"
#include "markup/definitions.h"
#include "markup/export.h"
#include "markup/header_label.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/labels.h"
#include "markup/line_indent.hpp"
#include "markup/random_ids.hpp"
#include "markup/token_walk.hpp"

namespace corvelle_html
{

// Splits the range at each NUL and appends only the pieces between NULs. For example "a\0b" with n
// = 3 appends "a" and then "b"; each pass resumes one byte past the NUL it found.
void append_source_bytes(DString *out, const char *bytes, size_t n)
{
    for (const char *end = bytes + n, *nul; bytes < end; bytes = nul + 1) {
        nul = static_cast<const char *>(memchr(bytes, '\0', static_cast<size_t>(end - bytes)));
        // With no NUL left, the piece runs to end, and the next start then lies past end, so the
        // loop stops; a range without any NUL is appended in one call.
        if (!nul) nul = end;
        d_string_append_bytes(out, bytes, static_cast<size_t>(nul - bytes));
    }
}

// Used for the header id and the fenced code's class attribute, where the text lands inside a
// quoted attribute value.
void print_escaped(DString *out, const char *text)
{
    cvl_html_print_text(out, text, false, false);
}

// Only the chain below t goes through cvl_html_export_chain, which applies the depth limit and the
// skip counter; t's own tags are written by its caller.
void write_children(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    cvl_html_export_chain(out, source, t->child, state);
}

int footnote_anchor(long n, const cvl_writer_state *state)
{
    // Without the random-footnote extension the anchor is the footnote number itself, so footnote
    // 3 gets anchor 3.
    if (!(state->extensions & EXT_RANDOM_FOOT)) return static_cast<int>(n);
    cvl_random_id_list *drawn = state->random_ids ? &state->random_ids->footnotes : nullptr;
    // Footnotes count from 1: indexing from 0 would draw for a footnote 0
    // that does not exist and could push footnote 1 off its own draw.
    return corvelle::random_id(drawn, static_cast<uint32_t>(n - 1), state->footnote_seed + 1);
}

// A note whose references all went without their id (a work listed by
// [notcited] alone, a note referenced only inside links) has no reference in
// the text to go back to.
bool current_note_cited(const stack *used, size_t n)
{
    // n is 1-based, and note n is items[n - 1]. An n of 0 or past used->count gives false instead
    // of indexing out of range, and so does a missing list.
    return used && n >= 1 && n <= used->count && static_cast<cvl_note *>(used->items[n - 1])->cited;
}

void write_note_back_references(DString *out, cvl_writer_state *state)
{
    // Each kind whose current number is nonzero counts down note_paras_left, and only the
    // paragraph that brings it to zero gets the link, so the link follows the note's last
    // paragraph.
    if (state->citation_current && --state->note_paras_left == 0 &&
        current_note_cited(state->citations_used, state->citation_current))
        d_string_append_format(out,
                               " <a href=\"#cnref:%d\" title=\"%s\" class=\"reversecitation\">"
                               "&#160;&#8617;</a>",
                               state->citation_current, phrase(0, state));
    // Footnote links go through footnote_anchor so that they match a randomized anchor; citation
    // and glossary links use the plain number.
    if (state->footnote_current && --state->note_paras_left == 0 &&
        current_note_cited(state->footnotes_used, state->footnote_current))
        d_string_append_format(out,
                               " <a href=\"#fnref:%d\" title=\"%s\" class=\"reversefootnote\">"
                               "&#160;&#8617;</a>",
                               footnote_anchor(state->footnote_current, state), phrase(0, state));
    if (state->glossary_current && --state->note_paras_left == 0 &&
        current_note_cited(state->glossary_used, state->glossary_current))
        d_string_append_format(out,
                               " <a href=\"#gnref:%d\" title=\"%s\" class=\"reverseglossary\">"
                               "&#160;&#8617;</a>",
                               state->glossary_current, phrase(0, state));
}

} // namespace corvelle_html

using namespace corvelle_html;

namespace
{

void pad(DString *out, short lines, cvl_writer_state *state)
{
    cvl_writer_pad(out, lines, state);
}

void write_paragraph(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    pad(out, 2, state);
    // In a tight context the paragraph writes no opening tag, and below it no closing tag.
    if (!state->tight) d_string_append(out, "<p>");
    write_children(out, source, t, state);
    // Back-references go inside the paragraph, before its closing tag.
    write_note_back_references(out, state);
    // When end_para is zero, the closing tag is left out and end_para is set to 1; otherwise a
    // loose paragraph closes with </p>.
    if (state->end_para == 0)
        state->end_para = 1;
    else if (!state->tight)
        d_string_append(out, "</p>");
    state->newline_run = 0;
}

// Trimming the output cuts bytes the last descendants recorded as theirs;
// their ranges end at the new end of the output. Tokens below the writer's
// depth limit were never written.
void clamp_ranges(token *first, size_t length, uint16_t depth)
{
    // cvl_html_export_chain writes nothing at this depth or below, so those tokens' ranges were
    // never set and are left alone.
    if (depth >= max_writer_depth) return;
    for (token *t = first; t; t = t->next) {
        // The start is clamped first so that length - emit_start cannot underflow. For example,
        // length 10 with emit_start 12 and emit_len 5 becomes start 10 and length 0.
        if (t->emit_start > length) t->emit_start = length;
        if (t->emit_len > length - t->emit_start) t->emit_len = length - t->emit_start;
        clamp_ranges(t->child, length, depth + 1);
    }
}

void write_header(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    pad(out, 2, state);
    bool atx = t->type >= TOKEN_BLOCK_H1 && t->type <= TOKEN_BLOCK_H6;
    // For setext headers the level is base_header_level, one deeper for SETEXT_2. With
    // base_header_level 1, SETEXT_1 gives h1 and SETEXT_2 gives h2.
    int level = atx ? (t->type - 61) + state->base_header_level - 1
                    : state->base_header_level + (t->type == TOKEN_BLOCK_SETEXT_2 ? 1 : 0);
    if (state->extensions & EXT_NO_LABELS) {
        d_string_append_format(out, "<h%1d>", level);
    } else {
        // The count is stored in the state before cvl_header_label, which takes the state, builds
        // this header's label.
        if (state->extensions & EXT_RANDOM_LABELS)
            state->label_count = random_label_count(source, state, t);
        char *label = cvl_header_label(source, t, state);
        d_string_append_format(out, "<h%1d id=\"", level);
        // A null label writes an empty id; the label is freed after it has been escaped into the
        // output.
        print_escaped(out, label ? label : "");
        d_string_append(out, "\">");
        free(label);
    }
    write_children(out, source, t, state);
    if (atx) {
        // The length is taken before trimming so that a shrink can be detected. Only ATX headers
        // are trimmed.
        size_t written = out->length;
        cvl_trim_trailing_whitespace(out);
        // The trim may cut bytes that the children recorded as theirs, so their ranges are clamped
        // to the new end.
        if (out->length < written) clamp_ranges(t->child, out->length, state->depth);
    }
    d_string_append_format(out, "</h%1d>", level);
    state->newline_run = 0;
}

void write_list(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    // Tightness is saved and restored so that a nested list's setting does not leak into the
    // enclosing block.
    uint16_t saved_tight = state->tight;
    bool bulleted =
        t->type == TOKEN_BLOCK_LIST_BULLETED || t->type == TOKEN_BLOCK_LIST_BULLETED_LOOSE;
    // Only the two non-loose list types are tight; both _LOOSE types clear the flag.
    state->tight = (t->type == TOKEN_BLOCK_LIST_BULLETED || t->type == TOKEN_BLOCK_LIST_ENUMERATED);
    pad(out, 2, state);
    d_string_append(out, bulleted ? "<ul>" : "<ol>");
    state->newline_run = 0;
    write_children(out, source, t, state);
    // The closing tag is padded by one line, the opening one by two.
    pad(out, 1, state);
    d_string_append(out, bulleted ? "</ul>" : "</ol>");
    state->newline_run = 0;
    state->tight = saved_tight;
}

// An item holds either its one line, whose text the item itself wraps in a
// paragraph, or blocks parsed from its content, whose paragraphs write their
// own tags; wrapping those again would nest paragraphs around blocks.
bool item_holds_blocks(const token *item)
{
    // A TOKEN_BLOCK_LIST_ITEM always holds blocks. Other items hold blocks unless their first
    // child is a bulleted or enumerated line, and an item with no child counts as holding none.
    if (item->type == TOKEN_BLOCK_LIST_ITEM) return true;
    const token *first = item->child;
    return first && first->type != TOKEN_LINE_LIST_BULLETED &&
           first->type != TOKEN_LINE_LIST_ENUMERATED;
}

void write_list_item(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    bool holds_blocks = item_holds_blocks(t);
    pad(out, 1, state);
    d_string_append(out, "<li>");
    // Only a loose item with a single line opens its own paragraph; the close below follows the
    // same end_para rule as write_paragraph.
    if (!holds_blocks && !state->tight) d_string_append(out, "<p>");
    state->newline_run = 2;
    write_children(out, source, t, state);
    if (!holds_blocks) {
        if (state->end_para == 0)
            state->end_para = 1;
        else if (!state->tight)
            d_string_append(out, "</p>");
    }
    d_string_append(out, "</li>");
    state->newline_run = 0;
}

void write_definition(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    pad(out, 2, state);
    d_string_append(out, "<dd>");
    uint16_t saved_tight = state->tight;
    if (t->child) {
        token *after = t->child->next;
        // For example, children text, blank lines, paragraph give separated = true and tight 0.
        // Text followed only by blank lines, or a lone child, gives tight 1.
        bool separated = after && after->type == TOKEN_BLOCK_BLANK_LINES && after->next;
        // Content separated by a blank line keeps its paragraph tags, also
        // inside a tight list, whose tightness it would otherwise inherit.
        state->tight = separated ? 0 : 1;
        write_children(out, source, t, state);
    }
    d_string_append(out, "</dd>");
    state->newline_run = 0;
    state->tight = saved_tight;
}

void write_definition_list(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    pad(out, 2, state);
    // Adjacent TOKEN_BLOCK_DEFLIST siblings share one <dl>: it opens only when the previous
    // sibling is not a definition list and closes only when the next one is not.
    if (!t->prev || t->prev->type != TOKEN_BLOCK_DEFLIST) d_string_append(out, "<dl>\n");
    state->newline_run = 2;
    write_children(out, source, t, state);
    pad(out, 1, state);
    if (!t->next || t->next->type != TOKEN_BLOCK_DEFLIST) d_string_append(out, "</dl>\n");
    state->newline_run = 1;
}

// A fence line that closed the block carries the fence marker; a shorter
// fence inside a longer one is content.
bool is_closing_fence(const token *line)
{
    // Only backtick fence lines of the three listed lengths count as possible closers.
    bool fence_line = line->type == TOKEN_LINE_FENCE_BACKTICK_3 ||
                      line->type == TOKEN_LINE_FENCE_BACKTICK_4 ||
                      line->type == TOKEN_LINE_FENCE_BACKTICK_5;
    return fence_line && line->child && line->child->type == TOKEN_MARK_FENCE;
}

void collect_leaf_starts(const token *first, std::vector<size_t> &starts)
{
    corvelle::walk_tokens(const_cast<token *>(first), [&](token *t) {
        // Records the start of every non-empty leaf; empty leaves hold no text that could place a
        // token on a line.
        if (!t->child && t->len > 0) starts.push_back(t->start);
        return t->child != nullptr;
    });
}

// The source lines in [from, to) that hold a token of the chain, each whole.
// Inside a block quote or list item the re-parse dropped the container's
// markers from the lines; where such a marker stood before a line's first
// token, the line is written from that token. Indentation alone is kept, so
// a block outside any container comes out unchanged.
void write_source_lines(DString *out, const char *source, const token *first, size_t from,
                        size_t to)
{
    std::vector<size_t> starts;
    collect_leaf_starts(first, starts);
    // Sorted starts let one forward pass of next match tokens to lines in source order.
    std::sort(starts.begin(), starts.end());
    auto next = starts.begin();
    for (size_t line = from; line < to;) {
        size_t end = line;
        while (end < to && source[end] != '\n' && source[end] != '\r')
            ++end;
        // The line keeps its terminator: CRLF counts two bytes and a lone CR or LF one. A last
        // line without a terminator ends at to.
        if (end < to) end += source[end] == '\r' && end + 1 < to && source[end + 1] == '\n' ? 2 : 1;
        while (next != starts.end() && *next < line)
            ++next;
        // A line is written only when a leaf starts inside it; lines holding no token are dropped.
        if (next != starts.end() && *next < end) {
            size_t begin = line;
            while (begin < *next && corvelle::blank_at(source + begin))
                begin += corvelle::blank_at(source + begin);
            // If only blanks come before the first token, the whole line is written from its
            // start, indentation included.
            if (begin == *next) {
                begin = line;
            } else {
                // After a quote's marker and its one space, the line's
                // indentation is the block's own, which the clean-up took
                // off the line's tokens.
                begin = *next;
                // Steps back over the blanks that directly precede the token, without passing the
                // line's start.
                while (size_t n = corvelle::blank_before(source, begin, line))
                    begin -= n;
                // If a '>' comes before those blanks, one space after it is dropped and the rest
                // kept. For example, with ">   x" and x at offset 4, the walk reaches 1, and 1 is
                // a space, so the line is written from offset 2 as "  x". Any other marker writes
                // from the token.
                if (begin < *next && source[begin - 1] == '>')
                    begin += source[begin] == ' ' ? 1 : 0;
                else
                    begin = *next;
            }
            corvelle_html::append_source_bytes(out, source + begin, end - begin);
        }
        line = end;
    }
}

void write_fenced_code(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    pad(out, 2, state);
    token *first_line = corvelle::block_first_line(t);
    char *word = nullptr;
    if (first_line)
        word = cvl_word_after_token(first_line->child ? first_line->child : first_line, source);
    // An info word beginning with "{=" marks a raw block. It is copied from the source only when
    // the filter accepts HTML, and otherwise writes nothing at all.
    if (word && word[0] == '{' && word[1] == '=') {
        if (cvl_raw_filter_accepts(word, OUT_HTML)) {
            token *last = first_line;
            while (last->next)
                last = last->next;
            // The copied region starts right after the opening fence line and ends at the block's
            // end, or at the closing fence when there is one.
            size_t from = first_line->start + first_line->len;
            size_t to = t->start + t->len;
            // last != first_line keeps a lone opening fence from being taken for its own closer.
            bool closed = last != first_line && is_closing_fence(last);
            if (closed) to = last->start;
            write_source_lines(out, source, first_line->next, from, to);
            // newline_run becomes 1 after a closed raw block and 0 after an unclosed one.
            state->newline_run = closed ? 1 : 0;
        }
        free(word);
        return;
    }
    d_string_append(out, "<pre><code");
    // Any other word becomes the code's class, escaped as an attribute value.
    if (word) {
        d_string_append(out, " class=\"");
        print_escaped(out, word);
        d_string_append(out, "\"");
    }
    d_string_append(out, ">");
    free(word);
    if (first_line) cvl_html_export_code_chain(out, source, first_line->next, state);
    d_string_append(out, "</code></pre>");
    state->newline_run = 0;
}

bool export_block(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    switch (t->type) {
    case TOKEN_BLOCK_BLOCKQUOTE:
        pad(out, 2, state);
        d_string_append(out, "<blockquote>\n");
        state->newline_run = 2;
        write_children(out, source, t, state);
        pad(out, 1, state);
        d_string_append(out, "</blockquote>");
        state->newline_run = 0;
        return true;
    case TOKEN_BLOCK_CODE_FENCED:
        write_fenced_code(out, source, t, state);
        return true;
    case TOKEN_BLOCK_CODE_INDENTED:
        pad(out, 2, state);
        d_string_append(out, "<pre><code>");
        cvl_html_export_code_chain(out, source, t->child, state);
        d_string_append(out, "</code></pre>");
        state->newline_run = 0;
        return true;
    case TOKEN_BLOCK_DEFLIST:
        write_definition_list(out, source, t, state);
        return true;
    case TOKEN_BLOCK_DEFINITION:
        write_definition(out, source, t, state);
        return true;
    case TOKEN_BLOCK_TERM:
        pad(out, 2, state);
        d_string_append(out, "<dt>");
        write_children(out, source, t, state);
        d_string_append(out, "</dt>\n");
        state->newline_run = 2;
        return true;
    case TOKEN_BLOCK_DEF_CITATION:
    case TOKEN_BLOCK_DEF_GLOSSARY:
    case TOKEN_BLOCK_DEF_FOOTNOTE:
    case TOKEN_BLOCK_PARA:
        write_paragraph(out, source, t, state);
        return true;
    case TOKEN_BLOCK_H1:
    case TOKEN_BLOCK_H2:
    case TOKEN_BLOCK_H3:
    case TOKEN_BLOCK_H4:
    case TOKEN_BLOCK_H5:
    case TOKEN_BLOCK_H6:
    case TOKEN_BLOCK_SETEXT_1:
    case TOKEN_BLOCK_SETEXT_2:
        write_header(out, source, t, state);
        return true;
    case TOKEN_BLOCK_HR:
        pad(out, 2, state);
        d_string_append(out, "<hr />");
        state->newline_run = 0;
        return true;
    case TOKEN_BLOCK_HTML:
        pad(out, 2, state);
        // A raw HTML block is copied as its source lines over its whole range, with the same
        // marker handling as raw fenced blocks.
        write_source_lines(out, source, corvelle::block_first_line(t), t->start, t->start + t->len);
        state->newline_run = 1;
        return true;
    case TOKEN_BLOCK_LIST_BULLETED:
    case TOKEN_BLOCK_LIST_BULLETED_LOOSE:
    case TOKEN_BLOCK_LIST_ENUMERATED:
    case TOKEN_BLOCK_LIST_ENUMERATED_LOOSE:
        write_list(out, source, t, state);
        return true;
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
        write_list_item(out, source, t, state);
        return true;
    default:
        return false;
    }
}

// Types that write nothing, their children, or their own source bytes.
bool export_plain(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    // The first group of types writes nothing, the second only its children, and the third its own
    // source bytes with any NULs removed.
    switch (t->type) {
    case 3:
    case 60:
    case 76:
    case 153:
    case 191:
    case 192:
    case 193:
    case 194:
    case 195:
    case 196:
    case 197:
    case 198:
    case 199:
    case 202:
    case 210:
    case 220:
        return true;
    case 0:
    case 20:
    case 21:
    case 114:
    case 115:
    case 117:
    case 118:
    case 119:
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
    case 127:
        write_children(out, source, t, state);
        return true;
    case 129:
    case 130:
    case 166:
    case 169:
    case 177:
    case 178:
    case 179:
    case 185:
    case 186:
    case 187:
    case 188:
    case 189:
    case 190:
    case 203:
    case 204:
    case 205:
    case 206:
    case 207:
    case 208:
    case 209:
    case 211:
    case 216:
    case 217:
    case 218:
    case 219:
        append_source(out, source, t);
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" void cvl_html_export_chain(DString *out, const char *source, token *first,
                                      cvl_writer_state *state)
{
    // A null output or state writes nothing, and so does a chain at the depth limit. Incrementing
    // depth around the loop lets each nested write_children see one more level.
    if (!out || !state || state->depth >= max_writer_depth) return;
    state->depth++;
    // Tokens still claimed by skip_count are passed over and get no new output range.
    write_unskipped(out, source, first, state, cvl_html_export_token);
    state->depth--;
}

extern "C" void cvl_html_export_token(DString *out, const char *source, token *t,
                                      cvl_writer_state *state)
{
    if (!out || !t || !state) return;
    // The start is recorded before any rule runs, so the range covers everything the rules write
    // for t and its children.
    t->emit_start = out->length;
    // The rules are tried in order and the first that returns true ends the search. A type at or
    // past the bound is tried against no rule and is reported as unknown.
    bool known =
        t->type < 221 &&
        (export_plain(out, source, t, state) || export_block(out, source, t, state) ||
         export_table_family(out, source, t, state) || export_inline(out, source, t, state) ||
         export_link_family(out, source, t, state));
    if (!known) {
        // Unknown types are reported on stderr with their source position, followed by a dump of
        // their tree.
        fprintf(stderr, "Unknown token type: %d (%lu:%lu)\n", t->type,
                static_cast<unsigned long>(t->start), static_cast<unsigned long>(t->len));
        token_print_tree(t, source);
    }
    // Bytes may have been removed (a figure replacing "<p>"); the range never
    // reaches before the start of the output.
    if (t->emit_start > out->length) t->emit_start = out->length;
    t->emit_len = out->length - t->emit_start;
}
