// Smart Return: continue the list item, header, table row, block quote or
// indentation of the caret's line, or end the one that was left empty.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "editing/vx_count.h"
#include "editing/vx_critic.h"
#include "editing/vx_dialect.hpp"
#include "editing/vx_escape.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_smart_return.h"
#include "editing/vx_typing.hpp"
#include "markup/token_types.h"

namespace
{
using vexlo::no_range;

// The caret's line: its start, where its text starts and ends as accepting
// its tracked changes would leave it (the end is the first NUL, LF or CR at
// or after the caret otherwise) and the caret.
struct Line {
    const char *text;
    uint64_t start;
    uint64_t text_start;
    uint64_t end;
    uint64_t caret;
};

enum class Structure { none, list, header, table, quote };

bool is_line_break(const DString *text)
{
    if (text->length == 2) return text->text[0] == '\r' && text->text[1] == '\n';
    return text->length == 1 && (text->text[0] == '\n' || text->text[0] == '\r');
}

// The bullet, or the enumerator's digits and ".", at marker.
uint64_t list_marker_length(const char *marker)
{
    if (vx_is_bullet(marker)) return 1;
    uint64_t length = 0;
    while (marker[length] >= '0' && marker[length] <= '9')
        length++;
    return length + 1;
}

// Three or more of the same "*" or "-" with only blanks between: a rule.
bool is_rule(const char *line)
{
    const char *mark = line + vx_scan_whitespace(line);
    if (*mark != '*' && *mark != '-') return false;
    uint64_t marks = 0;
    const char *p = mark;
    for (; *p == *mark || *p == ' ' || *p == '\t'; p++)
        marks += *p == *mark;
    return marks >= 3 && vx_scan_blank_line(p) != 0;
}

// A list line the engine reads as an item: a marker with nothing after it
// (not even a blank) is text, and so is a rule.
bool is_list_item(const char *line)
{
    if (!vx_scan_list_line(line) || is_rule(line)) return false;
    const char *marker = line + vx_scan_whitespace(line);
    const char after = marker[list_marker_length(marker)];
    return after == ' ' || after == '\t';
}

// The first structure whose option is on and whose scanner accepts the line.
Structure structure_of(uint64_t options, const char *line)
{
    if ((options & SMART_ENTER_LIST) && is_list_item(line)) return Structure::list;
    if ((options & SMART_ENTER_HEADER) && vx_scan_atx_line(line)) return Structure::header;
    if ((options & SMART_ENTER_TABLE) && vx_scan_pipe_line(line)) return Structure::table;
    if ((options & SMART_ENTER_BLOCKQUOTE) && vx_scan_quote_line(line)) return Structure::quote;
    return Structure::none;
}

void append_span(DString *out, const char *text, uint64_t from, uint64_t to)
{
    d_string_append_bytes(out, text + from, to - from);
}

// Where a header's text starts: after its hashes and the spacing after them.
uint64_t header_text_start(const Line &line)
{
    const char *marks = line.text + line.text_start;
    uint64_t hashes = vx_scan_atx_level(marks);
    return line.text_start + hashes + vx_scan_whitespace(marks + hashes);
}

// Where the text of the line at start begins as accepting the tracked
// changes reads it: past the opener of an addition the line starts with.
// Typing at a line start under change tracking puts that opener before the
// marks of the list, quote or header typed there.
uint64_t accepted_start(const Vexlo *ctx, uint64_t start)
{
    if (!(ctx->options & SMART_TRACK_CHANGES) || !ctx->critic_tree) return start;
    const char *text = vexlo::context_text(ctx);
    // The tree may be older than edits made untracked: the opener must stand.
    if (vexlo::context_length(ctx) - start < 3 || memcmp(text + start, "{++", 3) != 0) return start;
    for (const token *c = ctx->critic_tree->child; c && c->start <= start; c = c->next)
        if (c->start == start && c->type == VX_CRITIC_ADDITION && c->child) return start + 3;
    return start;
}

// The tracked addition the caret types into, while its closer stands at or
// after the caret.
const token *addition_at(const Vexlo *ctx, uint64_t caret)
{
    if (!(ctx->options & SMART_TRACK_CHANGES) || !ctx->critic_tree) return nullptr;
    const char *text = vexlo::context_text(ctx);
    for (const token *c = ctx->critic_tree->child; c && c->start < caret; c = c->next) {
        if (c->type != VX_CRITIC_ADDITION || !c->child || c->start + c->len <= caret) continue;
        const uint64_t after = c->start + c->len;
        // The tree may be older than edits made untracked: the closer must stand.
        const bool stands = after <= vexlo::context_length(ctx) && after - 3 >= caret &&
                            memcmp(text + after - 3, "++}", 3) == 0;
        return stands ? c : nullptr;
    }
    return nullptr;
}

// Where an addition ends, with the stamp comment right after its closer.
uint64_t end_with_stamp(const token *addition)
{
    const uint64_t after = addition->start + addition->len;
    const token *stamp = addition->next;
    if (stamp && stamp->start == after && stamp->type == VX_CRITIC_COMMENT && stamp->child)
        return after + stamp->len;
    return after;
}

// The engine's reading of the line's block as accepting would leave the
// line: without the opener its text starts after.
vx_block_reading block_of(const Vexlo *ctx, const Line &line)
{
    if (line.text_start == line.start) return vx_block_at(ctx, line.start);
    vx_block_reading block = {0, 0, false};
    DString *accepted = d_string_new(nullptr);
    if (!accepted) return block;
    append_span(accepted, line.text, 0, line.start);
    append_span(accepted, line.text, line.text_start, vexlo::context_length(ctx));
    block = vx_block_at(ctx, accepted, line.start);
    d_string_free(accepted, true);
    return block;
}

// One level of indentation at p: a tab, or up to four spaces.
uint64_t indent_unit(const char *p)
{
    if (p[0] == '\t') return 1;
    uint64_t n = 0;
    while (n < 4 && p[n] == ' ')
        n++;
    return n;
}

// The handler removes the range instead of inserting a line break and puts
// the caret at `caret`. Between a lone CR and an LF the emptied line keeps a
// CR of its own: the two would pair into one line end and take it away.
range remove_instead(const char *text, range *edit, DString *new_text, range removed,
                     uint64_t caret)
{
    *edit = removed;
    vexlo::empty_text(new_text);
    const uint64_t after = removed.location + removed.length;
    if (removed.location > 0 && text[removed.location - 1] == '\r' && text[after] == '\n')
        d_string_append_char(new_text, '\r');
    return range{caret, 0};
}

// Length of the line end just before p: 2 for CR LF, 1 for LF or a lone
// CR, 0 for none.
uint64_t line_end_before(const char *t, uint64_t p)
{
    if (p == 0) return 0;
    if (t[p - 1] == '\n') return p >= 2 && t[p - 2] == '\r' ? 2 : 1;
    return t[p - 1] == '\r' ? 1 : 0;
}

// The line above ends in a Markdown hard break: so will the new one.
bool follows_hard_break(uint64_t options, const Line &line)
{
    const char *t = line.text;
    uint64_t l = line.start;
    uint64_t end = line_end_before(t, l);
    return (options & SMART_ENTER_LINEBREAK) && end > 0 && l > end + 2 && t[l - end - 1] == ' ' &&
           t[l - end - 2] == ' ';
}

// The structure the engine reads at a line the scanners took for one, from
// the innermost block at the line's start. Quote markers count only where a
// quote holds that block; in code or HTML there is nothing else, and a list
// marker on a line that continues a paragraph from above is its text.
Structure page_structure(Structure structure, const vx_block_reading &block, uint64_t line_start)
{
    if (structure == Structure::quote) return block.quoted ? structure : Structure::none;
    if (vx_is_fenced_or_html(block.type) || block.type == TOKEN_BLOCK_CODE_INDENTED)
        return Structure::none;
    if (structure == Structure::list && block.type == TOKEN_BLOCK_PARA && block.start < line_start)
        return Structure::none;
    return structure;
}

// Whether the engine reads the line that starts at start as the structure.
bool on_page(const Vexlo *ctx, Structure structure, uint64_t start)
{
    if (!ctx || !ctx->text_holder || start > vexlo::context_length(ctx)) return false;
    return page_structure(structure, vx_block_at(ctx, start), start) == structure;
}

range continue_list(Vexlo *ctx, const Line &line, range *edit, DString *new_text)
{
    const char *t = line.text;
    uint64_t l = line.text_start;
    uint64_t indent = vx_scan_whitespace(t + l);
    const char *marker = t + l + indent;
    const uint64_t marker_length = list_marker_length(marker);
    char *next_number = nullptr;
    if (!vx_is_bullet(marker)) {
        next_number = vx_next_enumerator(marker);
        if (!next_number) return no_range;
    }
    uint64_t spacing = vx_scan_whitespace(marker + marker_length);
    uint64_t content = l + indent + marker_length + spacing;

    uint64_t options = ctx->options;
    bool blank_line = false;
    // The line above is empty when a line end comes right before it, or when
    // it is the text's first line ("\r\n" before the item).
    const uint64_t start = line.start;
    const uint64_t above = start - line_end_before(t, start);
    if (start < 2 || !(options & SMART_ENTER_LIST_SAME))
        blank_line = options & SMART_ENTER_LIST_2X;
    else if (above == 0 || line_end_before(t, above) > 0)
        blank_line = (options & SMART_ENTER_LIST_2X) || !vx_previous_line_not_list(ctx, start);
    // The blank line ends with the typed break's last byte: an LF after a
    // typed lone CR would pair with it into one line end.
    if (blank_line) d_string_append_char(new_text, new_text->text[new_text->length - 1]);

    append_span(new_text, t, l, l + indent);
    if (next_number)
        d_string_append(new_text, next_number);
    else
        d_string_append_char(new_text, *marker);
    free(next_number);
    append_span(new_text, t, content - spacing, content);

    if (content < line.end) return range{line.caret + new_text->length, 0};
    // An empty item ends the list, or moves out one level when indented.
    if (indent == 0) return remove_instead(t, edit, new_text, range{l, line.end - l}, l);
    uint64_t unit = indent_unit(t + l);
    return remove_instead(t, edit, new_text, range{l, unit}, line.end - unit);
}

range tidy_header(Vexlo *ctx, const Line &line, range *edit, DString *new_text)
{
    const char *t = line.text;
    uint64_t l = line.text_start;
    uint64_t title = header_text_start(line);
    if (title == line.end) return remove_instead(t, edit, new_text, range{l, line.end - l}, l);
    // The rewrite is text up to a NUL, and an edit over one cannot be
    // undone: the Return goes in as typed, as commands leave such bytes alone.
    if (memchr(t + title, '\0', line.caret - title)) return no_range;

    char *tidied = vx_header_tidy(t + title, line.caret - title, ctx->options);
    if (!tidied) return no_range;
    vexlo::empty_text(new_text);
    append_span(new_text, t, l, title);
    d_string_append(new_text, tidied);
    free(tidied);
    if (ctx->options & SMART_ENTER_HEADER_HASH) {
        d_string_append_char(new_text, ' ');
        for (uint64_t i = 0, level = vx_scan_atx_level(t + l); i < level; i++)
            d_string_append_char(new_text, '#');
    }
    d_string_append(new_text, "\n\n");
    *edit = range{l, line.caret - l};
    return range{l + new_text->length, 0};
}

// Nothing but spaces and tabs: read within the view, which may end before
// the closer of a tracked addition.
bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The row's last pipe that closes a cell: an escaped one is cell text. The
// row opens with a pipe, which is never escaped.
size_t last_cell_pipe(std::string_view row)
{
    size_t at = row.rfind('|');
    while (at > 0 && vexlo::escapes_next(row.data(), at))
        at = row.rfind('|', at - 1);
    return at;
}

// The text a first row's separator is built from, byte for byte: the row
// from its first "|" and an LF for its line end, which becomes the last
// space. The table grammar wants a mark in every cell and a cell that a pipe
// closes: adjacent pipes get a byte between them, and a row whose only pipe
// opens it gets a closing one. Blanks after the last pipe would make another
// column and are left out.
std::string separator_source(std::string_view row)
{
    const size_t last_pipe = last_cell_pipe(row);
    if (is_blank(row.substr(last_pipe + 1))) row = row.substr(0, last_pipe + 1);
    std::string source;
    for (size_t i = 0; i < row.size(); i++) {
        if (i > 0 && row[i] == '|' && row[i - 1] == '|') source += '-';
        source += row[i];
    }
    if (last_pipe == 0) source += " |";
    return source + '\n';
}

// The row from row to the line's end as accepting reads it: without the
// opener, or the closer and its stamp, of the addition the caret types into
// where they stand inside it. Typing from inside a row under change tracking
// opens that addition there.
std::string accepted_row(const Vexlo *ctx, const Line &line, uint64_t row)
{
    std::string accepted(line.text + row, line.end - row);
    const token *addition = addition_at(ctx, line.caret);
    if (!addition) return accepted;
    const uint64_t closer = addition->start + addition->len - 3;
    const uint64_t after = end_with_stamp(addition);
    if (after <= line.end) accepted.erase(closer - row, after - closer);
    if (addition->start >= row && accepted_start(ctx, addition->start) != addition->start)
        accepted.erase(addition->start - row, 3);
    return accepted;
}

// A separator under the row makes a table only where the row starts a
// block (after a blank line, a header, a rule or a fence, not inside a
// paragraph), as a table's own first row does. Rows in code never get here.
bool starts_table(const vx_block_reading &block, const Line &line)
{
    return block.start == line.start;
}

range continue_table(const Vexlo *ctx, const Line &line, bool first_row, range *edit,
                     DString *new_text)
{
    const char *t = line.text;
    uint64_t l = line.text_start;
    if (first_row) {
        // The first row: the separator row follows it, then a new row. The
        // separator is built from the row's first "|": blanks before it would
        // turn into dashes, and a separator may not be indented.
        const uint64_t row = l + vx_scan_whitespace(t + l);
        const std::string source = separator_source(accepted_row(ctx, line, row));
        char *separator = vx_table_separator_row(source.data(), source.size());
        if (!separator) return no_range;
        d_string_append_bytes(new_text, separator, source.size());
        free(separator);
        d_string_append(new_text, "\n| ");
    } else if (is_blank(std::string_view(t + l + 1, line.end - l - 1))) {
        // A row holding only "|" ends the table.
        return remove_instead(t, edit, new_text, range{l, line.end - l}, l);
    } else {
        d_string_append(new_text, "| ");
    }
    return range{line.end + new_text->length, 0};
}

range continue_quote(const Line &line, range *edit, DString *new_text)
{
    const char *t = line.text;
    uint64_t l = line.text_start;
    uint64_t indent = vx_scan_whitespace(t + l);
    uint64_t markers = vx_scan_quote_markers(t + l + indent);
    uint64_t content = l + indent + markers + vx_scan_whitespace(t + l + indent + markers);
    append_span(new_text, t, l, content);
    if (content < line.end) return range{line.caret + new_text->length, 0};

    // An empty quote line loses one level of quoting.
    uint64_t from = l + indent;
    uint64_t first = vx_scan_quote_marker(t + from);
    uint64_t cut = markers > first ? first + vx_scan_whitespace(t + from + first) : line.end - from;
    return remove_instead(t, edit, new_text, range{from, cut}, line.end - cut);
}

range keep_indentation(const Line &line, range *edit, DString *new_text)
{
    const char *t = line.text;
    uint64_t l = line.text_start;
    uint64_t indent = vx_scan_whitespace(t + l);
    append_span(new_text, t, l, l + indent);
    if (indent == 0 || l + indent != line.end) return no_range;
    // A line of nothing but indentation loses one level.
    uint64_t unit = indent_unit(t + l);
    return remove_instead(t, edit, new_text, range{l, unit}, line.end - unit);
}
} // namespace

range vx_smart_return(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text)) return no_range;
    if (edit->length != 0 || !is_line_break(new_text)) return no_range;
    const char *text = vexlo::context_text(ctx);
    const uint64_t start = vx_line_start(text, edit->location);
    const uint64_t end =
        vexlo::accepted_end(ctx, edit->location, vx_line_end(text, edit->location));
    Line line = {text, start, accepted_start(ctx, start), end, edit->location};
    if (line.caret <= line.text_start) return no_range;

    uint64_t options = ctx->options;
    Structure structure = structure_of(options, text + line.text_start);
    bool hard_break = follows_hard_break(options, line);
    vx_block_reading block = {0, 0, false};
    // A parse costs a pass over the text: only for a Return that would act.
    if (structure != Structure::none || hard_break) {
        block = block_of(ctx, line);
        structure = page_structure(structure, block, line.start);
        hard_break = hard_break && !vx_is_fenced_or_html(block.type);
    }
    if (hard_break) d_string_prepend(new_text, "  ");
    // Inside the hashes or the spacing after them there is no header text
    // to end: leave the Return alone.
    if (structure == Structure::header && line.caret < header_text_start(line)) return no_range;

    switch (structure) {
    case Structure::list:
        return continue_list(ctx, line, edit, new_text);
    case Structure::header:
        return tidy_header(ctx, line, edit, new_text);
    case Structure::table:
        return continue_table(ctx, line, starts_table(block, line), edit, new_text);
    case Structure::quote:
        return continue_quote(line, edit, new_text);
    case Structure::none:
        break;
    }
    if (!(options & SMART_ENTER_INDENT)) return no_range;
    return keep_indentation(line, edit, new_text);
}

bool vexlo::is_list_item_on_page(const Vexlo *ctx, uint64_t start)
{
    return on_page(ctx, Structure::list, start) && is_list_item(vexlo::context_text(ctx) + start);
}

bool vexlo::is_table_row_on_page(const Vexlo *ctx, uint64_t start)
{
    return on_page(ctx, Structure::table, start);
}

uint64_t vexlo::accepted_end(const Vexlo *ctx, uint64_t caret, uint64_t end)
{
    const token *addition = addition_at(ctx, caret);
    if (!addition || end_with_stamp(addition) != end) return end;
    return addition->start + addition->len - 3;
}
