// Which blocks of the cached highlight chain an edit touches, and the range
// of whole blocks the host must parse and style again.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "editing/vx_count.h"
#include "editing/vx_highlight.h"
#include "editing/vx_scan.h"
#include "markup/token.h"
#include "markup/token_types.h"

namespace
{
const range whole_text = {0, VX_NONE};

uint64_t end_of(const token *t)
{
    return t->start + t->len;
}

// A position after the edit's end, moved by it.
uint64_t moved(uint64_t at, int64_t growth)
{
    return static_cast<uint64_t>(static_cast<int64_t>(at) + growth);
}

bool is_blank_lines(const token *t)
{
    return t && t->type == TOKEN_BLOCK_BLANK_LINES;
}

bool is_indented_code(const token *t)
{
    return t && t->type == TOKEN_BLOCK_CODE_INDENTED;
}

bool is_fenced_code(const token *t)
{
    return t->type == TOKEN_BLOCK_CODE_FENCED;
}

bool is_list(const token *t)
{
    return t->type >= TOKEN_BLOCK_LIST_BULLETED && t->type <= TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

// The kinds of list the engine keeps apart: an item of one kind after blank
// lines joins the list of that kind above, one of the other starts a list.
enum class list_kind { none, bulleted, enumerated };

list_kind kind_of(const token *t)
{
    if (!t || !is_list(t)) return list_kind::none;
    return t->type <= TOKEN_BLOCK_LIST_BULLETED_LOOSE ? list_kind::bulleted : list_kind::enumerated;
}

bool is_line_end(const token *t)
{
    return t->type >= TOKEN_MARK_LINE_BREAK && t->type <= TOKEN_MARK_LINE_END;
}

// A setext header ends before its underline; a block quote that ends in
// one keeps the underline's line.
bool ends_in_setext(const token *t)
{
    return t && (t->type == TOKEN_BLOCK_SETEXT_1 || t->type == TOKEN_BLOCK_SETEXT_2);
}

// The position after the line end of the display copy's line holding at: a
// setext header's block ends before its underline, which must be parsed
// with it.
uint64_t end_of_line(const Vexlo *ctx, uint64_t at)
{
    const DString *display = ctx->display_text;
    if (!display || at >= display->length) return at;
    // A line ends at LF, CR LF or a lone CR, as the engine reads it.
    for (uint64_t i = at; i < display->length; i++) {
        if (display->text[i] == '\n') return i + 1;
        if (display->text[i] == '\r')
            return i + 1 < display->length && display->text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return display->length;
}

// Whether position at lies inside a line of the display copy, past its start
// and before the text's end.
bool inside_a_line(const Vexlo *ctx, uint64_t at)
{
    const DString *display = ctx->display_text;
    if (!display || at == 0 || at >= display->length) return false;
    const char before = display->text[at - 1];
    return before != '\n' && (before != '\r' || display->text[at] == '\n');
}

// Whether a line of the display copy that starts in r opens an HTML comment
// block: "<!--" after at most three spaces, then nothing but spaces. Such a
// block runs on over blank lines up to its closing line; an answer that holds
// a whole comment block holds its opening line.
bool opens_comment_block(const Vexlo *ctx, range r)
{
    const DString *display = ctx->display_text;
    if (!display || r.location >= display->length) return false;
    const std::string_view text(display->text, display->length);
    const size_t end = r.length >= text.size() - r.location ? text.size() : r.location + r.length;
    // Only marks inside the range count: the search stops at its end, not
    // the text's.
    const std::string_view inside = text.substr(0, std::min(end + 3, text.size()));
    for (size_t mark = inside.find("<!--", r.location); mark < end;
         mark = inside.find("<!--", mark + 1)) {
        size_t line = mark;
        while (line > 0 && mark - line < 3 && text[line - 1] == ' ')
            line--;
        const size_t rest = text.find_first_not_of(' ', mark + 4);
        const bool at_line_start = line == 0 || text[line - 1] == '\n' || text[line - 1] == '\r';
        const bool alone =
            rest == std::string_view::npos || text[rest] == '\n' || text[rest] == '\r';
        if (at_line_start && alone) return true;
    }
    return false;
}

// Whether a block from first to last is fenced code.
bool holds_fenced_code(const token *first, const token *last)
{
    for (const token *t = first; t; t = t->next) {
        if (is_fenced_code(t)) return true;
        if (t == last) break;
    }
    return false;
}

token *last_of_chain(token *t)
{
    while (t && t->next)
        t = t->next;
    return t;
}

// The first block whose end is at or after location, walking from the
// cursor (back when location lies before it) or from the head.
token *first_block(const Vexlo *ctx, uint64_t location)
{
    token *block = ctx->highlight_cursor;
    if (block) {
        if (location < block->start) {
            while (block && block->start > location)
                block = block->prev;
            return block;
        }
        if (end_of(block) >= location) return block;
    } else {
        if (!ctx->highlight_valid) return nullptr;
        block = ctx->highlight_tree;
    }
    while (block && end_of(block) < location)
        block = block->next;
    return block;
}

// Whether a block end, moved by the edit, is the end of the display copy.
bool ends_display_copy(const Vexlo *ctx, uint64_t end, int64_t growth)
{
    const DString *display = ctx->display_text;
    return display && static_cast<int64_t>(end) + growth == static_cast<int64_t>(display->length);
}

// The blank lines that end a list's last item, if any.
const token *closing_blank_lines(const token *block)
{
    if (!is_list(block)) return nullptr;
    const token *item = last_of_chain(block->child);
    const token *last = item ? last_of_chain(item->child) : nullptr;
    return is_blank_lines(last) ? last : nullptr;
}

// The blank lines that end a list's last item and lie wholly after the
// edit's end (edit_end, before the edit): a line the edit reached may hold
// text now.
struct blank_lines_after_edit {
    // One of them sets the list apart from what follows; without one, text
    // typed into them or a line end deleted before them joins it to the list.
    bool any = false;
    // A list ends, for highlighting, before the line ends of those after its
    // run's last other token: they belong with what follows.
    uint64_t trailing = 0;
};

blank_lines_after_edit closing_blank_lines_after(const token *block, uint64_t edit_end)
{
    blank_lines_after_edit found;
    const token *last = closing_blank_lines(block);
    if (!last) return found;
    // The line end after any other token (an empty item's marker) closes
    // that token's line, not a blank one: leaving it out would cut the
    // answer inside the line.
    bool closes_other = false;
    // A line end may sit past spaces and tabs: the line it closes starts
    // after the line end before it, and an edit ending there (a line end
    // deleted) joins the line to the one above.
    uint64_t line_start = last->start;
    for (const token *t = last->child; t; t = t->next) {
        if (!is_line_end(t)) {
            found.trailing = 0;
            closes_other = true;
            continue;
        }
        if (closes_other) {
            closes_other = false;
        } else if (line_start > edit_end) {
            found.any = true;
            found.trailing += t->len;
        }
        line_start = end_of(t);
    }
    return found;
}

// Whether the line of the display copy from position at on holds only spaces
// and tabs. The engine reads a NUL inside the text as a character, so only
// the text's end ends a line, not the first NUL.
bool blank_from(const DString *display, uint64_t at)
{
    const std::string_view text(display->text, display->length);
    const size_t rest = text.find_first_not_of(" \t", at);
    return rest == std::string_view::npos || text[rest] == '\n' || text[rest] == '\r';
}

// Whether a blank line of the display copy ends just before position at or
// starts there, or at is the text's start or lies at or past its end: the
// blocks on either side are set apart.
bool blank_line_beside(const Vexlo *ctx, uint64_t at)
{
    const DString *display = ctx->display_text;
    if (!display) return false;
    if (at == 0 || at >= display->length) return true;
    // The line above ends at the byte before at; a CR LF ends one line.
    uint64_t above = at - 1;
    if (above > 0 && display->text[above] == '\n' && display->text[above - 1] == '\r') above--;
    return blank_from(display, vx_line_start(display->text, above)) || blank_from(display, at);
}

// Takes first back over the blocks above it that no blank line sets apart;
// false when one of them is not cached. The engine reads some lines as empty
// that the line scanner does not (one holding only a backslash): its own
// blank lines block sets first apart as well.
bool take_in_touching_above(const Vexlo *ctx, token *&first)
{
    while (!is_blank_lines(first) && !blank_line_beside(ctx, first->start)) {
        if (!first->prev) return false;
        if (is_blank_lines(first->prev)) return true;
        first = first->prev;
    }
    return true;
}

// The start of the first line of the display copy from position at on that
// holds more than spaces and tabs, or the text's end.
uint64_t first_filled_line(const Vexlo *ctx, uint64_t at)
{
    const DString *display = ctx->display_text;
    while (at < display->length && blank_from(display, at))
        at = end_of_line(ctx, at);
    return at;
}

// Whether the first line of the display copy from position at on that holds
// more than spaces and tabs opens with a tab or four spaces after at most
// three: indented code, after the blank lines before it.
bool opens_indented_line(const Vexlo *ctx, uint64_t at)
{
    const DString *display = ctx->display_text;
    if (!display) return false;
    at = first_filled_line(ctx, at);
    if (at >= display->length) return false;
    const char *line = display->text + at;
    const size_t spaces = vx_scan_indent(line);
    return line[spaces] == '\t' || (spaces == 3 && line[spaces] == ' ');
}

// Takes first back over the indented code above it across the blank lines
// between when first is, or the edit makes it, indented code: the code runs
// on over them. False when that code may lie before the cached chain; code
// that was cached at the chain's head was parsed whole already.
bool take_in_code_above(const Vexlo *ctx, token *&first)
{
    const bool cached_code = is_indented_code(first);
    if (!cached_code && !opens_indented_line(ctx, first->start)) return true;
    const token *gap = is_blank_lines(first->prev) ? first->prev : first;
    if (!gap->prev) return cached_code || gap->start == 0;
    if (is_indented_code(gap->prev)) first = gap->prev;
    return true;
}

// The kind of list item the line of the display copy at position at opens:
// after at most three spaces, a bullet and a space or tab, or an enumerator.
list_kind item_kind(const DString *display, uint64_t at)
{
    if (at >= display->length) return list_kind::none;
    const char *line = display->text + at;
    const char *mark = line + vx_scan_indent(line);
    if (vx_is_bullet(mark) && (mark[1] == ' ' || mark[1] == '\t')) return list_kind::bulleted;
    return vx_scan_enumerator(mark) ? list_kind::enumerated : list_kind::none;
}

// Whether a line of the display copy starting from start up to end opens an
// item of the kind.
bool holds_item(const Vexlo *ctx, uint64_t start, uint64_t end, list_kind kind)
{
    end = std::min(end, ctx->display_text->length);
    for (uint64_t at = start; at < end; at = end_of_line(ctx, at))
        if (item_kind(ctx->display_text, at) == kind) return true;
    return false;
}

// Takes first back over the list above it across the blank lines between
// when the edit makes first's first line that is not blank an item of that
// list's kind: the engine joins them into one list. False when that list may
// lie before the cached chain; a list of the kind the chain starts with was
// parsed whole.
bool take_in_list_above(const Vexlo *ctx, token *&first)
{
    if (!ctx->display_text) return true;
    const list_kind kind = item_kind(ctx->display_text, first_filled_line(ctx, first->start));
    if (kind == list_kind::none || kind_of(first) == kind) return true;
    const token *gap = is_blank_lines(first->prev) ? first->prev : first;
    if (!gap->prev) return gap->start == 0;
    if (kind_of(gap->prev) == kind) first = gap->prev;
    return true;
}

// Takes last on over the blocks below it that no blank line sets apart (a
// list's own closing blank lines do, while one lies after the edit), and over
// indented code after them, which a line that becomes a list item takes in as
// its own text; false when what follows is not cached.
bool take_in_touching_below(const Vexlo *ctx, token *&last, int64_t growth, uint64_t edit_end)
{
    for (;;) {
        token *next = last->next;
        if (is_indented_code(next)) {
            last = next;
        } else if (is_blank_lines(next) && is_indented_code(next->next)) {
            last = next->next;
        } else if (!next) {
            uint64_t after = moved(end_of(last), growth);
            if (ends_in_setext(last)) after = end_of_line(ctx, after);
            return blank_line_beside(ctx, after);
        } else if (is_blank_lines(next) || closing_blank_lines_after(last, edit_end).any ||
                   blank_line_beside(ctx, moved(next->start, growth))) {
            return true;
        } else {
            last = next;
        }
    }
}

// Takes last on over the list after it across blank lines, and the blocks
// touching that list, when a line from first to last opens, once edited, an
// item of that list's kind: the engine joins them into one list. False when
// such a list may follow the cached chain.
bool take_in_list_below(const Vexlo *ctx, const token *first, token *&last, int64_t growth,
                        uint64_t edit_end)
{
    if (!ctx->display_text) return true;
    const uint64_t end = moved(end_of(last), growth);
    token *after = is_blank_lines(last->next) ? last->next->next : last->next;
    const list_kind kind =
        after ? kind_of(after) : item_kind(ctx->display_text, first_filled_line(ctx, end));
    if (kind == list_kind::none || !holds_item(ctx, first->start, end, kind)) return true;
    if (!after) return false;
    last = after;
    return take_in_touching_below(ctx, last, growth, edit_end);
}
} // namespace

void vx_highlight_blocks_for_range(Vexlo *ctx, uint64_t location, uint64_t length,
                                   token **out_first, token **out_last)
{
    if (!out_first || !out_last) return;
    *out_first = nullptr;
    *out_last = nullptr;
    if (!ctx) return;
    token *first = first_block(ctx, location);
    if (!first) return;
    *out_first = first;

    uint64_t end = location + length;
    if (end > end_of(first)) {
        token *reached = first->next;
        while (reached && end_of(reached) < end)
            reached = reached->next;
        if (reached) *out_last = reached->next ? reached->next : reached;
    } else if (end == end_of(first)) {
        *out_last = first->next ? first->next : first;
    } else {
        *out_last = first;
    }
}

range vx_highlight_range_for_edit(Vexlo *ctx, uint64_t location, uint64_t old_length,
                                  uint64_t new_length)
{
    if (!ctx || !ctx->highlight_valid || location < ctx->highlight_offset) return whole_text;
    token *first = nullptr;
    token *last = nullptr;
    vx_highlight_blocks_for_range(ctx, location, old_length, &first, &last);
    if (!first || !last) return whole_text;
    // An edit that takes a fence's backquotes away lets the fence above it
    // run on, and the fence test below no longer sees it; one that keeps them
    // answers the whole text there anyway.
    if (holds_fenced_code(first, last)) return whole_text;

    // An edit between two blocks (in a setext header's underline, which no
    // block covers) changes the block before them.
    if (location < first->start) {
        if (!first->prev) return whole_text;
        first = first->prev;
    }
    int64_t growth = static_cast<int64_t>(new_length) - static_cast<int64_t>(old_length);
    // An edit that reaches the end of the chain's final block needs the
    // block after it, which the chain holds only when that block ends the
    // text: the chain covers only the range the host parsed last.
    if (!last->next && location + old_length >= end_of(last) &&
        !ends_display_copy(ctx, end_of(last), growth))
        return whole_text;
    bool whole_blocks_deleted =
        new_length == 0 && location == first->start && old_length + 1 >= end_of(last) - location;
    if (whole_blocks_deleted) {
        // What was around the deleted blocks may now join up.
        first = first->prev;
        last = last->next;
        if (!first || !last) return whole_text;
    }

    // Blank lines need the block above them, which a chain that starts with
    // them past the text's start lacks.
    if (is_blank_lines(first)) {
        if (first->prev)
            first = first->prev;
        else if (first->start > 0)
            return whole_text;
    }
    if (is_blank_lines(last)) {
        if (last->next) {
            last = last->next;
        } else {
            // Blank lines that end the text are kept; elsewhere the blocks
            // after them are not cached.
            if (!ends_display_copy(ctx, end_of(last), growth)) return whole_text;
        }
    }
    // Blocks that no blank line sets apart join or part as either changes (a
    // header that loses its marks joins the paragraph above it, a rule under
    // a line that becomes text turns into its underline): the answer takes in
    // the whole run of them.
    const uint64_t edit_end = location + old_length;
    if (!take_in_touching_above(ctx, first) || !take_in_code_above(ctx, first) ||
        !take_in_list_above(ctx, first) || !take_in_touching_below(ctx, last, growth, edit_end) ||
        !take_in_list_below(ctx, first, last, growth, edit_end))
        return whole_text;

    int64_t start = static_cast<int64_t>(first->start);
    int64_t end = static_cast<int64_t>(end_of(last)) + growth -
                  static_cast<int64_t>(closing_blank_lines_after(last, edit_end).trailing);
    if (end < start) return whole_text;
    if (ends_in_setext(last))
        end = static_cast<int64_t>(end_of_line(ctx, static_cast<uint64_t>(end)));
    // The engine ends a final block short of the text when the text's last
    // line is an empty list marker: that line is parsed with the block.
    if (!last->next && inside_a_line(ctx, static_cast<uint64_t>(end)))
        end = static_cast<int64_t>(ctx->display_text->length);
    range answer = {static_cast<uint64_t>(start), static_cast<uint64_t>(end - start)};
    // A fence or a comment block opened or closed near the edit can change
    // everything after it.
    if (vx_display_range_has_fence(ctx, answer.location, answer.length) ||
        opens_comment_block(ctx, answer))
        return whole_text;
    ctx->highlight_cursor = first;
    return answer;
}

bool vx_display_range_has_fence(const Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->display_text || length <= 2) return false;
    const DString *display = ctx->display_text;
    if (location >= display->length) return false;
    // A fence starting inside the range may reach two bytes past its end
    // (never past the display copy's; a length of -1 runs to it).
    uint64_t rest = display->length - location;
    uint64_t scan_end = length >= rest ? display->length : location + length + 2;
    if (scan_end > display->length) scan_end = display->length;
    const char *text = display->text;
    for (uint64_t p = location; p + 3 <= scan_end; p++) {
        const void *tick = memchr(text + p, '`', scan_end - p);
        if (!tick) return false;
        p = static_cast<uint64_t>(static_cast<const char *>(tick) - text);
        if (p + 3 <= scan_end && text[p + 1] == '`' && text[p + 2] == '`') return true;
    }
    return false;
}
