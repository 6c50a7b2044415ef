// Runs one Markdown command over a text built from Markdown fragments and
// checks the exact text and last selection against a plain model of the
// stated rules. Line commands: typography and numeric entities back to
// ASCII, header levels with their closing runs (none in code fences),
// converting lines (markers stripped, then quoted, listed, fenced or made
// headers) and pasting a text as a list, a quote, table rows or a table,
// list results numbered by the model's list clean-up. Block clean-ups: the blocks come from a parse
// of the text, and the model renumbers lists (finding each item's marker in the text), toggles list
// types, sets marker spacing, reflows paragraphs, aligns metadata and tables, and chains them for
// the full clean-up, moving the selection by the marker changes before or inside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "editing/vx_cleanup.h"
#include "editing/vx_convert.h"
#include "editing/vx_dialect.hpp"
#include "markup/api.h"
#include "markup/core/d_string.h"
#include "markup/export.h"
#include "markup/scanners.h"
#include "markup/token_types.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::text_of;

// clang-format off
const char *const kFragments[] = {
    "a", "b", "word", "C#", " ", "  ", "   ", "\t", "\n", "\n", "\n\n", "\r\n", "\r",
    "*", "- ", "+ ", "* ", "-", "+x", "1. ", "12.", "3.\t", "1.", "    ", "# ", "## ",
    "###### ", "####### ", "#", " #", " ##", "#\t", "> ", ">", " > ", "    >", ">>", "|",
    " | ", ",", "\\|", ":", "\u2018", "\u2019", "\u201a", "\u2039", "\u203a", "\u00ab",
    "\u00bb", "\u201c", "\u201d", "\u201e", "\u2013", "\u2014", "\u2026", "&#8216;",
    "&#8217;", "&#8220;", "&#8221;", "&#8211;", "&#8212;", "&#8230;", "&#8213;", "&#",
    "\u00e9", "```", "|---|", "| --- | --- |", "|:-|", "-|-", "||", "a|b", "---",
    "Title  :   x\n", "\n\t- ", "\n  1. ", "===", "<div>", "[x]: y", "\\\n", "  \n", ". ",
    "a | b\n--|--\n", "|a||b|\n|-|-|-|\n", "| \\| |  x\t|\n| --- |\n", "\u00A0",
};
// clang-format on
constexpr size_t kFragmentCount = sizeof kFragments / sizeof *kFragments;

[[noreturn]] void breach(const char *what, const std::string &text, const std::string &expected,
                         const std::string &actual)
{
    fprintf(stderr, "breach: %s\ntext:     [%s]\nexpected: [%s]\nactual:   [%s]\n", what,
            text.c_str(), expected.c_str(), actual.c_str());
    __builtin_trap();
}

std::string fragments(FuzzedDataProvider &data, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && data.remaining_bytes() > 0; i++)
        text += kFragments[data.ConsumeIntegralInRange<size_t>(0, kFragmentCount - 1)];
    return text;
}

bool line_end_byte(char c)
{
    return c == '\n' || c == '\r';
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    std::string out;
    for (size_t at = 0;;) {
        const size_t found = text.find(from, at);
        if (found == std::string::npos) return out + text.substr(at);
        out += text.substr(at, found - at) + to;
        at = found + from.size();
    }
}

// The whole lines of a range, with the line end of the last one.
range line_range(const std::string &text, uint64_t location, uint64_t length)
{
    uint64_t start = location;
    while (start > 0 && !line_end_byte(text[start - 1]))
        start--;
    uint64_t end = location + length;
    if (length > 0 && line_end_byte(text[end - 1])) end--;
    while (end < text.size() && !line_end_byte(text[end]))
        end++;
    if (end < text.size())
        end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    return {start, end - start};
}

struct Line {
    std::string content, end;
};

std::vector<Line> lines_of(const std::string &text)
{
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && !line_end_byte(text[end]))
            end++;
        size_t after = end;
        if (after < text.size())
            after +=
                text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n' ? 2 : 1;
        lines.push_back({text.substr(at, end - at), text.substr(end, after - end)});
        at = after;
    }
    return lines;
}

size_t indent_of(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && blank(s[i]))
        i++;
    return i;
}

bool empty_line(const Line &line)
{
    return indent_of(line.content) == line.content.size();
}

bool bullet_byte(char c)
{
    return c == '*' || c == '+' || c == '-';
}

// A list line: blanks, a bullet or digits and ".", then the line end or one
// blank and the rest of the line (the texts here are well-formed UTF-8).
bool list_line(const std::string &content)
{
    size_t i = indent_of(content);
    if (i < content.size() && bullet_byte(content[i])) {
        i++;
    } else {
        const size_t digits = i;
        while (i < content.size() && content[i] >= '0' && content[i] <= '9')
            i++;
        if (i == digits || i >= content.size() || content[i] != '.') return false;
        i++;
    }
    return i == content.size() || blank(content[i]);
}

// Each line's marker, prefix(the line after its leading blanks), goes in
// after those blanks, and suffix(that text) after the line; lines that do
// not want one stay.
template <typename Prefix, typename Suffix, typename Wants>
std::string prefix_lines(const std::string &text, Prefix prefix, Suffix suffix, Wants wants)
{
    std::string out;
    for (const Line &line : lines_of(text)) {
        if (!wants(line)) {
            out += line.content + line.end;
            continue;
        }
        const size_t indent = indent_of(line.content);
        const std::string rest = line.content.substr(indent);
        out += line.content.substr(0, indent) + prefix(rest) + rest + suffix(rest) + line.end;
    }
    return out;
}

auto fixed(const std::string &prefix)
{
    return [prefix](const std::string &) { return prefix; };
}

bool non_empty(const Line &line)
{
    return !empty_line(line);
}

bool wants_list_marker(const Line &line)
{
    if (empty_line(line)) return false;
    const size_t indent = indent_of(line.content);
    return !(bullet_byte(line.content[indent]) && list_line(line.content));
}

// The list clean-up over a whole string (the model's, below).
std::string renumbered(const Vexlo *ctx, const std::string &text);

// The bullet written before rest (the text after it): wanted, or fallback
// where wanted would make the line a rule, or "+" where both would (below).
char bullet_before(const Vexlo *ctx, char wanted, const std::string &rest, char fallback);

std::string to_bullets(const Vexlo *ctx, const std::string &text, char bullet)
{
    const auto prefix = [&](const std::string &rest) {
        return std::string{bullet_before(ctx, bullet, " " + rest, '+'), ' '};
    };
    return renumbered(ctx, prefix_lines(text, prefix, fixed(""), wants_list_marker));
}

// The leading blanks all non-empty lines share, cut after the last byte that
// ends a tab stop (every fourth column, a tab reaching the next one).
std::string shared_tab_stops(const std::string &text)
{
    std::string shared;
    bool first = true;
    for (const Line &line : lines_of(text)) {
        if (empty_line(line)) continue;
        const std::string blanks = line.content.substr(0, indent_of(line.content));
        size_t same = 0;
        while (same < shared.size() && same < blanks.size() && shared[same] == blanks[same])
            same++;
        shared = first ? blanks : shared.substr(0, same);
        first = false;
    }
    size_t column = 0, cut = 0;
    for (size_t i = 0; i < shared.size(); i++) {
        column = shared[i] == '\t' ? column / 4 * 4 + 4 : column + 1;
        if (column % 4 == 0) cut = i + 1;
    }
    return shared.substr(0, cut);
}

// Lines indented by a tab stop or more would parse as code, so they are
// numbered without the blanks they share, which then go back on.
std::string to_numbers(const Vexlo *ctx, const std::string &text)
{
    const std::string marked = prefix_lines(text, fixed("1. "), fixed(""), wants_list_marker);
    const std::string indent = shared_tab_stops(marked);
    std::string outdented, out;
    for (const Line &line : lines_of(marked))
        outdented +=
            (empty_line(line) ? line.content : line.content.substr(indent.size())) + line.end;
    for (const Line &line : lines_of(renumbered(ctx, outdented)))
        out += (empty_line(line) ? "" : indent) + line.content + line.end;
    return out;
}

// The marker goes before a line's indentation, which the quote keeps.
std::string quoted(const std::string &text)
{
    std::string out;
    for (const Line &line : lines_of(text))
        out += (non_empty(line) ? "> " : "") + line.content + line.end;
    return out;
}

// After the leading blanks: a bullet with the blanks after it (a bullet
// counts when a blank or the line's end follows it), then an enumerator with
// the blanks after it (digits and "." before a blank or the end of the text).
std::string strip_list_marker(const Line &line, bool text_ends_here)
{
    const std::string &c = line.content;
    size_t i = indent_of(c);
    if (i < c.size() && bullet_byte(c[i]) && (i + 1 == c.size() || blank(c[i + 1]))) {
        i++;
        while (i < c.size() && blank(c[i]))
            i++;
    }
    size_t j = i;
    while (j < c.size() && c[j] >= '0' && c[j] <= '9')
        j++;
    if (j > i && j < c.size() && c[j] == '.' &&
        ((j + 1 < c.size() && blank(c[j + 1])) || (j + 1 == c.size() && text_ends_here))) {
        i = j + 1;
        while (i < c.size() && blank(c[i]))
            i++;
    }
    return c.substr(0, indent_of(c)) + c.substr(i);
}

// The end of the run of (0 to 3 spaces, ">") from at: after its last ">",
// or at itself when there is none.
size_t quote_markers_end(const std::string &c, size_t at)
{
    size_t end = at;
    for (;;) {
        size_t k = 0;
        while (k < 3 && at + k < c.size() && c[at + k] == ' ')
            k++;
        if (at + k >= c.size() || c[at + k] != '>') break;
        at += k + 1;
        end = at;
    }
    return end;
}

// After up to three leading spaces, the run of quote markers goes with
// those spaces and one space (not a tab or a no-break space) after its
// last ">". A line whose ">" comes after more spaces keeps it as text.
std::string strip_quote_markers(const std::string &c)
{
    size_t spaces = 0;
    while (spaces < 3 && spaces < c.size() && c[spaces] == ' ')
        spaces++;
    if (spaces == c.size() || c[spaces] != '>') return c;
    size_t end = quote_markers_end(c, spaces);
    if (end < c.size() && c[end] == ' ') end++;
    return c.substr(end);
}

// A line the markers leave empty between a lone CR (its own line's end, or
// the byte before the lines) and an LF gets a CR before the LF, so that the
// two do not pair into one line end.
std::string strip_markers(const std::string &text, char before)
{
    std::string out;
    for (const Line &line : lines_of(text)) {
        const std::string content = strip_quote_markers(strip_list_marker(line, line.end.empty()));
        const char previous = out.empty() ? before : out.back();
        if (content.empty() && !line.content.empty() && line.end == "\n" && previous == '\r')
            out += '\r';
        out += content + line.end;
    }
    return out;
}

// A fence line: up to three spaces, three backquotes or more, then nothing
// or an info string without backquotes and apostrophes. Its run of
// backquotes, or 0 when the line is none; bare when only blanks follow it.
size_t backquote_fence(const std::string &c, bool *bare = nullptr)
{
    size_t i = 0;
    while (i < 3 && i < c.size() && c[i] == ' ')
        i++;
    const size_t end = std::min(c.find_first_not_of('`', i), c.size());
    if (end - i < 3 || c.find_first_of("`'", end) != std::string::npos) return 0;
    if (bare) *bare = indent_of(c.substr(end)) == c.size() - end;
    return end - i;
}

// Bytes of the blank a header reads that ends at s[at]: a space or tab, or
// a no-break space.
size_t header_blank_before(const std::string &s, size_t at)
{
    if (at > 0 && blank(s[at - 1])) return 1;
    return at > 1 && s.compare(at - 2, 2, "\u00A0") == 0 ? 2 : 0;
}

// The title ends in what a header reads as its closing run: one to six "#"
// that are all of it or follow a blank, then only blanks.
bool ends_in_closing_run(const std::string &title)
{
    size_t last = title.size();
    while (size_t n = header_blank_before(title, last))
        last -= n;
    size_t run = last;
    while (run > 0 && title[run - 1] == '#')
        run--;
    return last > run && last - run <= 6 && (run == 0 || header_blank_before(title, run));
}

// A title of "#" marks and blanks only.
bool marks_alone(const std::string &title)
{
    return title.find('#') != std::string::npos &&
           replace_all(title, "\u00A0", " ").find_first_not_of("# \t") == std::string::npos;
}

// before: the byte before the lines, or 0 at the text's start.
std::string convert(const Vexlo *ctx, const std::string &lines, char before, int kind,
                    uint64_t options)
{
    std::string text = strip_markers(lines, before);
    const char bullet = options & SMART_CVL_MINUS_BULLET  ? '-'
                        : options & SMART_CVL_PLUS_BULLET ? '+'
                                                          : '*';
    switch (kind) {
    case VX_CONVERT_BLOCKQUOTE:
        return quoted(text);
    case VX_CONVERT_BULLETED:
        return renumbered(ctx, to_bullets(ctx, text, bullet));
    case VX_CONVERT_ENUMERATED:
        return renumbered(ctx, to_numbers(ctx, text));
    case VX_CONVERT_FENCED: {
        size_t longest = 0;
        for (const Line &line : lines_of(text))
            longest = std::max(longest, backquote_fence(line.content));
        const std::string fence(std::max<size_t>(3, longest + 1), '`');
        text = fence + "\n" + text;
        if (!line_end_byte(text.back())) text += "\n";
        return text + fence + "\n\n";
    }
    case VX_CONVERT_ATX: {
        // Marks and blanks alone make no header: the first mark is escaped.
        std::string escaped;
        for (Line line : lines_of(text)) {
            if (marks_alone(line.content)) line.content.insert(line.content.find('#'), "\\");
            escaped += line.content + line.end;
        }
        const auto closing = [&](const std::string &title) {
            return std::string(
                options & SMART_ENTER_HEADER_HASH || ends_in_closing_run(title) ? " #" : "");
        };
        return renumbered(ctx, prefix_lines(escaped, fixed("# "), closing, non_empty));
    }
    default:
        return text;
    }
}

// An ATX line: one to six "#" and a blank.
size_t atx_level(const std::string &content)
{
    size_t run = 0;
    while (run < content.size() && content[run] == '#')
        run++;
    return run >= 1 && run <= 6 && run < content.size() && blank(content[run]) ? run : 0;
}

// The closing run of "#" (standing apart from the title after a blank; a
// run of seven or more is title text) becomes as long as the opening one.
std::string sync_closing(const std::string &content)
{
    const size_t opening = atx_level(content);
    if (opening == 0) return content;
    size_t last = content.size();
    while (last > opening && blank(content[last - 1]))
        last--;
    if (last == opening || content[last - 1] != '#') return content;
    size_t run = last - 1;
    while (run > opening && content[run - 1] == '#')
        run--;
    if (run == opening || !header_blank_before(content, run) || last - run > 6) return content;
    return content.substr(0, run) + std::string(opening, '#') + content.substr(last);
}

std::string level_changed(std::string c, bool increase)
{
    const size_t level = atx_level(c);
    if (increase && level <= 5)
        c.insert(0, "#");
    else if (!increase && level > 1)
        c.erase(0, 1);
    return sync_closing(c);
}

// How the engine reads a line: as text, as code (a "#" line there is no
// header), or unknown to the model.
enum class Read { text, code, unknown };

struct LineRead {
    uint64_t start;
    Read read;
};

// A line of letters, digits, blanks and "#" (and non-ASCII characters)
// after a first byte that is no blank: a paragraph line, which opens no
// container and no HTML block.
bool plain_line(const std::string &c)
{
    return !c.empty() && !blank(c[0]) && std::all_of(c.begin(), c.end(), [](char b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
               blank(b) || b == '#' || static_cast<unsigned char>(b) >= 0x80;
    });
}

// The lines of the text as the model's own tracking of backquote fences
// reads them: fences of 3, 4, and 5 or more backquotes, each closed by a
// bare fence of its size or longer. The model follows empty lines, plain
// lines, headers and fences; from the first other line on (a list, a quote,
// a table, HTML, an indentation) it no longer knows.
std::vector<LineRead> read_lines(const std::string &text)
{
    std::vector<LineRead> reads;
    uint64_t at = 0;
    size_t open = 0; // the size of the open fence, 0 outside one
    bool sure = true;
    for (const Line &line : lines_of(text)) {
        const std::string &c = line.content;
        bool bare = false;
        const size_t size = std::min<size_t>(backquote_fence(c, &bare), 5);
        Read read = Read::unknown;
        if (sure && open) {
            read = Read::code;
            if (bare && size >= open) open = 0;
        } else if (sure && size) {
            read = Read::code;
            open = size;
        } else if (sure && (empty_line(line) || atx_level(c) || plain_line(c))) {
            read = Read::text;
        } else {
            sure = false;
        }
        reads.push_back({at, read});
        at += c.size() + line.end.size();
    }
    return reads;
}

// The header change of the lines at start: a header changes, a "#" line in
// code stays; where the model cannot tell, the line done by the command may
// be either.
std::string change_levels(const std::string &text, uint64_t start, const std::string &lines,
                          const std::string &done, bool increase)
{
    const std::vector<LineRead> reads = read_lines(text);
    const std::vector<Line> theirs = lines_of(done);
    std::string out;
    uint64_t at = start;
    size_t i = 0;
    for (const Line &line : lines_of(lines)) {
        std::string c = line.content;
        const auto after =
            std::upper_bound(reads.begin(), reads.end(), at,
                             [](uint64_t offset, const LineRead &r) { return offset < r.start; });
        const Read how = std::prev(after)->read;
        const bool left = i < theirs.size() && theirs[i].content == c;
        if (atx_level(c) && how != Read::code && !(how == Read::unknown && left))
            c = level_changed(c, increase);
        out += c + line.end;
        at += line.content.size() + line.end.size();
        i++;
    }
    return out;
}

struct Replacement {
    const char *from, *to;
};

const Replacement kTypography[] = {
    {"\u201a", "'"},  {"\u2018", "'"},   {"\u2039", "'"},   {"\u203a", "'"},  {"\u2019", "'"},
    {"\u00ab", "\""}, {"\u00bb", "\""},  {"\u201c", "\""},  {"\u201d", "\""}, {"\u201e", "\""},
    {"\u2013", "--"}, {"\u2014", "---"}, {"\u2026", "..."},
};

const Replacement kEntities[] = {
    {"&#8216;", "'"},  {"&#8217;", "'"},   {"&#8220;", "\""},  {"&#8221;", "\""},
    {"&#8211;", "--"}, {"&#8212;", "---"}, {"&#8230;", "..."},
};

template <size_t N> std::string replaced(std::string text, const Replacement (&table)[N])
{
    for (const Replacement &r : table)
        text = replace_all(text, r.from, r.to);
    return text;
}

// An odd run of backslashes ends before at.
bool escaped_at(const std::string &text, size_t at)
{
    size_t run = 0;
    while (run < at && text[at - 1 - run] == '\\')
        run++;
    return run % 2 == 1;
}

// Every byte of the row "-", but a pipe that is not escaped stays, the byte
// before it (unless a pipe) becomes a tab and the byte after it (unless a
// pipe) a space. A cell that a pipe closes and that holds no dash then (one
// or two bytes wide) gets one as its first byte.
std::string separator_row(const std::string &row)
{
    std::string out = row;
    for (size_t i = 0; i < out.size(); i++) {
        if (row[i] != '|' || escaped_at(row, i)) {
            out[i] = '-';
            continue;
        }
        if (i > 0 && row[i - 1] != '|') out[i - 1] = '\t';
        if (i + 1 < out.size() && row[i + 1] != '|') {
            out[i + 1] = ' ';
            i++;
        }
    }
    for (size_t cell = 0, bar; (bar = out.find('|', cell)) != std::string::npos; cell = bar + 1)
        if (bar > cell && out.find('-', cell) > bar) out[cell] = '-';
    return out;
}

std::string table_rows(std::string text)
{
    text = replace_all(replace_all(text, "\r\n", "\n"), "\r", "\n");
    // Only tabs and commas make cells: the text's own pipes get escaped.
    std::string escaped;
    for (size_t i = 0; i < text.size(); i++)
        escaped += text[i] == '|' && !escaped_at(text, i) ? "\\|" : std::string(1, text[i]);
    text = escaped;
    if (text.find('\t') == std::string::npos) text = replace_all(text, ",", "\t");
    if (!text.empty() && text.back() != '\n') text += "\n";
    text = replace_all(replace_all(text, "\t", "\t| "), "\n", "\t|  \n| ");
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\n| ") == 0)
        text.erase(text.size() - 2);
    return "| " + text;
}

// The first row (without its trailing blanks and line end) gives the
// separator row, which follows it.
std::string table(const std::string &text)
{
    std::string rows = table_rows(text);
    const size_t first_end = rows.find('\n');
    const size_t line = first_end == std::string::npos ? rows.size() : first_end + 1;
    size_t row = line;
    while (row > 0 && (blank(rows[row - 1]) || line_end_byte(rows[row - 1])))
        row--;
    rows.insert(line, separator_row(rows.substr(0, row)) + "  \n");
    return rows;
}

std::string show(range r)
{
    return "(" + std::to_string(static_cast<int64_t>(r.location)) + "," +
           std::to_string(static_cast<int64_t>(r.length)) + ")";
}

// A selection the command keeps, over its result: cut to the text when it
// shrank, widened to whole characters, and its ends kept off the LF of a CR
// LF.
range kept_selection(range selection, const std::string &result)
{
    const uint64_t total = result.size();
    if (selection.location > total) selection.location = total;
    if (selection.length > total - selection.location)
        selection.length = total - selection.location;
    const auto inside = [&result](uint64_t at) {
        return at < result.size() && (static_cast<unsigned char>(result[at]) & 0xC0) == 0x80;
    };
    uint64_t end = selection.location + selection.length;
    while (inside(end))
        end++;
    while (selection.location > 0 && inside(selection.location))
        selection.location--;
    const auto off_line_end = [&result](uint64_t at) {
        return at > 0 && at < result.size() && result.compare(at - 1, 2, "\r\n") == 0 ? at - 1 : at;
    };
    selection.location = off_line_end(selection.location);
    selection.length = off_line_end(end) - selection.location;
    return selection;
}

void expect(const Vexlo *ctx, const std::string &text, const std::string &expected, range selection)
{
    const std::string actual = text_of(ctx);
    if (actual != expected) breach("text", text, expected, actual);
    const range last = vx_last_selected_range(ctx);
    if (!vx_range_equal(last, selection)) breach("selection", text, show(selection), show(last));
}

// ---- Block clean-ups: the blocks come from a parse of the whole text, the
// rewriting of their bytes from the model.

// Marks that valid UTF-8 cannot hold, so no text is taken for one.
std::string mark(char letter)
{
    return {'\xFF', letter, '\xFF'};
}
const std::string kSentence = mark('S'), kEscapedPipe = mark('P'), kEscapedSpace = mark('B');

// The kept breaks, two spaces or a backslash before a line end, and their
// marks. A lone CR joins no lines, but the break before it is kept too.
struct KeptBreak {
    std::string bytes, mark;
};
const KeptBreak kKeptBreaks[] = {
    {"  \n", mark('H')}, {"\\\n", mark('E')}, {"  \r", mark('h')}, {"\\\r", mark('e')}};

std::string collapse_spaces(std::string text, std::initializer_list<size_t> runs)
{
    for (size_t run : runs)
        text = replace_all(text, std::string(run, ' '), " ");
    return text;
}

// Line ends become spaces except hard breaks and two spaces after a period.
// The paragraph's own last line end is set aside while joining, so that it
// leaves no trailing space; after a hard break it stays, kept with the break.
// Runs of spaces collapse, except the blanks and quote markers that start a
// line after a kept break or a lone CR, which joins nothing.
std::string collapse_outside_indents(const std::string &text)
{
    std::string out;
    for (size_t at = 0;;) {
        size_t kept = text.find('\r', at), mark_size = 1;
        for (const KeptBreak &b : kKeptBreaks)
            if (const size_t found = text.find(b.mark, at); found < kept) {
                kept = found;
                mark_size = b.mark.size();
            }
        if (kept == std::string::npos) return out + collapse_spaces(text.substr(at), {8, 4, 2});
        out += collapse_spaces(text.substr(at, kept - at), {8, 4, 2});
        at = kept + mark_size;
        while (at < text.size() && (blank(text[at]) || text[at] == '>'))
            at++;
        out += text.substr(kept, at - kept);
    }
}

// The lines come without their containers' quote markers: join_lines took
// them off.
std::string reflow(std::string text)
{
    if (text.empty()) return text;
    const bool crlf = text.find("\r\n") != std::string::npos;
    text = replace_all(text, "\r\n", "\n");
    const bool final_line_feed =
        text.back() == '\n' && !text.ends_with("  \n") && !text.ends_with("\\\n");
    if (final_line_feed) text.pop_back();
    for (const KeptBreak &b : kKeptBreaks)
        text = replace_all(text, b.bytes, b.mark);
    text = replace_all(text, ". ", kSentence);
    text = collapse_outside_indents(replace_all(text, "\n", " "));
    for (const KeptBreak &b : kKeptBreaks)
        text = replace_all(text, b.mark, b.bytes);
    text = replace_all(text, kSentence, ". ");
    if (final_line_feed) text += "\n";
    return crlf ? replace_all(text, "\n", "\r\n") : text;
}

// Cells separated by tabs: a pipe run gets a tab before it (a space there
// turns into it; a tab or pipe stays), one more tab per further pipe, and a
// space after it unless a blank or line end follows. A run after nothing
// but blanks on its line, or blanks and a lone block marker, gets no tab.
// An escaped space stays as it is.
// The line so far, past its leading spaces.
std::string line_so_far(const std::string &out)
{
    size_t start = out.size();
    while (start > 0 && !line_end_byte(out[start - 1]))
        start--;
    while (start < out.size() && out[start] == ' ')
        start++;
    return out.substr(start);
}

// A bullet, digits and ".", or one to six "#".
bool lone_block_marker(const std::string &line)
{
    if (line == "-" || line == "*" || line == "+") return true;
    if (!line.empty() && line.size() <= 6 && line.find_first_not_of('#') == std::string::npos)
        return true;
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        digits++;
    return digits > 0 && line.substr(digits) == ".";
}

// Two spaces before every line feed, in place of one space there, but for
// a line feed that an odd run of backslashes escapes.
std::string spaced_line_ends(const std::string &text)
{
    std::string out;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\')
            backslashes++;
        if (backslashes % 2 == 0) {
            if (!line.empty() && line.back() == ' ') line.pop_back();
            line += "  ";
        }
        out += line + '\n';
    }
    return out + text.substr(at);
}

std::string align_table(std::string text)
{
    if (text.empty()) return text;
    const bool crlf = text.find("\r\n") != std::string::npos;
    text = replace_all(text, "\r\n", "\n");
    text = replace_all(text, "\\|", kEscapedPipe);
    text = replace_all(text, "\\ ", kEscapedSpace);
    text = collapse_spaces(replace_all(text, "\t", " "), {16, 8, 4, 2});
    text = spaced_line_ends(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '|') {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] == '|')
            end++;
        const std::string line = line_so_far(out);
        if (!line.empty() && !lone_block_marker(line)) {
            if (out.back() == ' ')
                out.back() = '\t';
            else if (out.back() != '\t' && out.back() != '|')
                out += '\t';
            out += std::string(end - i - 1, '\t');
        }
        out += std::string(end - i, '|');
        if (end < text.size() && !blank(text[end]) && !line_end_byte(text[end])) out += ' ';
        i = end;
    }
    out = replace_all(out, kEscapedSpace, "\\ ");
    out = replace_all(out, "   \n", "  \n");
    out = replace_all(out, kEscapedPipe, "\\|");
    return crlf ? replace_all(out, "\n", "\r\n") : out;
}

bool alphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool key_byte(const std::string &s, size_t i)
{
    const char c = s[i];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || blank(c) ||
           c == '.' || c == '_' || c == '-';
}

// Up to three spaces and a run of at least three dashes: where the run
// ends, or 0 when the line starts no metadata fence.
size_t fence_dashes_end(const std::string &c)
{
    size_t i = 0;
    while (i < 3 && i < c.size() && c[i] == ' ')
        i++;
    const size_t dashes = i;
    while (i < c.size() && c[i] == '-')
        i++;
    return i - dashes >= 2 ? i : 0;
}

// A metadata key line: a letter or digit, key characters, then ":", and no
// address, which the engine reads as a continuation line.
bool key_line(const std::string &c)
{
    if (c.empty() || !alphanumeric(c[0]) || cvl_scan_url(c.c_str()) != 0) return false;
    size_t i = 1;
    for (;;) {
        if (i < c.size() && key_byte(c, i))
            i++;
        else if (i + 1 < c.size() && c[i] == '\xC2' && c[i + 1] == '\xA0')
            i += 2;
        else
            break;
    }
    return i < c.size() && c[i] == ':';
}

// The "---" lines around a metadata block stay as they are: a tab before
// one would stop it being read as a fence.
bool fence_line(const std::string &c)
{
    const size_t i = fence_dashes_end(c);
    if (!i) return false;
    // Blanks may follow.
    return indent_of(c.substr(i)) == c.size() - i;
}

// Metadata lines end at an LF, a CR LF or a lone CR, and keep their ends.
std::string align_metadata(const std::string &text)
{
    std::string out;
    for (const Line &line : lines_of(text)) {
        const std::string &c = line.content;
        if (fence_line(c)) {
            out += c + line.end;
            continue;
        }
        std::string aligned;
        if (key_line(c)) {
            const size_t colon = c.find(':');
            size_t key_end = colon;
            while (key_end > 0 && blank(c[key_end - 1]))
                key_end--;
            const std::string value = c.substr(colon + 1);
            aligned = c.substr(0, key_end) + ":\t" + value.substr(indent_of(value));
        } else {
            aligned = "\t" + c.substr(indent_of(c));
        }
        // A CR LF line end takes its two spaces before the CR, a lone CR none.
        const bool crlf = line.end == "\r\n";
        aligned = collapse_spaces(aligned + (crlf ? "\n" : line.end), {16, 8, 4, 2});
        aligned = spaced_line_ends(aligned);
        out += crlf ? replace_all(aligned, "\n", "\r\n") : aligned;
    }
    return out;
}

struct Edit {
    uint64_t start, length;
    std::string bytes;
};

std::string applied(const std::string &text, const std::vector<Edit> &edits)
{
    std::string out;
    uint64_t at = 0;
    for (const Edit &e : edits) {
        if (e.start < at) breach("the model's edits overlap", text, "", "");
        out += text.substr(at, e.start - at) + e.bytes;
        at = e.start + e.length;
    }
    return out + text.substr(at);
}

// A token overlaps a range when it starts before the range's end and ends
// after its start; for an empty range, when it holds the range's place.
bool overlaps(const token *t, range r)
{
    if (r.length == 0) return t->start <= r.location && r.location < t->start + t->len;
    return t->start < r.location + r.length && r.location < t->start + t->len;
}

bool is_list(const token *t)
{
    return t->type >= TOKEN_BLOCK_LIST_BULLETED && t->type <= TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

bool is_item(const token *t)
{
    return t->type == TOKEN_BLOCK_LIST_ITEM || t->type == TOKEN_BLOCK_LIST_ITEM_TIGHT;
}

// The marker at an item's start, after its blanks and quote markers: one
// bullet byte, or digits and ".". An item that starts with a nested list
// shares its start with that list's first item, so the search starts after
// the markers already taken. False when the item does not start with one.
bool item_marker(const std::string &text, const token *item, uint64_t &taken, Edit *marker)
{
    uint64_t at = std::max<uint64_t>(item->start, taken);
    while (at < text.size() && (blank(text[at]) || text[at] == '>'))
        at++;
    uint64_t end = at;
    if (end < text.size() && bullet_byte(text[end])) {
        end++;
    } else {
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            end++;
        if (end == at || end >= text.size() || text[end] != '.') return false;
        end++;
    }
    if (end < text.size() && !blank(text[end]) && !line_end_byte(text[end])) return false;
    *marker = {at, end - at, {}};
    taken = end;
    return true;
}

void renumber(const Vexlo *ctx, const std::string &text, const token *chain,
              std::vector<Edit> &edits, uint64_t &taken, bool &unsure);

void renumber_one(const Vexlo *ctx, const std::string &text, const token *t,
                  std::vector<Edit> &edits, uint64_t &taken, bool &unsure)
{
    if (!is_list(t)) {
        renumber(ctx, text, t->child, edits, taken, unsure);
        return;
    }
    const bool enumerated = t->type >= TOKEN_BLOCK_LIST_ENUMERATED;
    uint64_t count = 0;
    char bullet = 0;
    for (const token *item = t->child; item; item = item->next) {
        Edit marker;
        if (is_item(item)) {
            if (!item_marker(text, item, taken, &marker)) {
                unsure = true;
                return;
            }
            count++;
            if (enumerated) {
                marker.bytes = std::to_string(count) + ".";
                edits.push_back(marker);
            } else if (count == 1) {
                bullet = text[marker.start];
            } else {
                const std::string rest = text.substr(marker.start + marker.length);
                marker.bytes = std::string(1, bullet_before(ctx, bullet, rest, text[marker.start]));
                edits.push_back(marker);
            }
        }
        renumber(ctx, text, item->child, edits, taken, unsure);
    }
}

// Every list numbers its own items from 1 or gives them its first item's
// bullet; nested lists count apart.
void renumber(const Vexlo *ctx, const std::string &text, const token *chain,
              std::vector<Edit> &edits, uint64_t &taken, bool &unsure)
{
    for (; chain; chain = chain->next)
        renumber_one(ctx, text, chain, edits, taken, unsure);
}

// A change before the selection moves it, a change inside it resizes it, a
// change after it leaves it; false for a change across one of its ends.
bool moved_selection(range &selection, const std::vector<Edit> &edits)
{
    int64_t move = 0, resize = 0;
    const uint64_t first = selection.location, last = first + selection.length;
    for (const Edit &e : edits) {
        const int64_t delta = static_cast<int64_t>(e.bytes.size()) - static_cast<int64_t>(e.length);
        if (delta == 0 || e.start >= last) continue;
        if (e.start + e.length <= first && e.start < first)
            move += delta;
        else if (e.start >= first && e.start + e.length <= last)
            resize += delta;
        else
            return false;
    }
    selection.location = static_cast<uint64_t>(static_cast<int64_t>(first) + move);
    selection.length = static_cast<uint64_t>(static_cast<int64_t>(selection.length) + resize);
    return true;
}

struct Parse {
    DString *source;
    cvl_engine *engine;
    token *root;

    Parse(const Vexlo *ctx, const std::string &text)
        : source(d_string_new("")), engine(nullptr), root(nullptr)
    {
        d_string_append_bytes(source, text.data(), text.size());
        engine = vx_dialect_engine(ctx, source);
        root = cvl_engine_parse_range(engine, 0, static_cast<size_t>(-1));
    }
    ~Parse()
    {
        token_chain_destroy(root);
        cvl_engine_destroy(engine, false);
        d_string_free(source, true);
    }
    Parse(const Parse &) = delete;
    Parse &operator=(const Parse &) = delete;

    // The top-level blocks that start before the range's end and end after
    // its start.
    std::vector<const token *> blocks(range lines) const
    {
        std::vector<const token *> out;
        for (const token *b = root ? root->child : nullptr; b; b = b->next)
            if (overlaps(b, lines)) out.push_back(b);
        return out;
    }
};

// A line reads as a rule when a parse of it alone gives a rule block.
bool reads_as_rule(const Vexlo *ctx, char bullet, const std::string &rest)
{
    const Parse parse(ctx, bullet + rest.substr(0, rest.find_first_of("\r\n")));
    return parse.root && parse.root->child && parse.root->child->type == TOKEN_BLOCK_HR;
}

char bullet_before(const Vexlo *ctx, char wanted, const std::string &rest, char fallback)
{
    if (!reads_as_rule(ctx, wanted, rest)) return wanted;
    return reads_as_rule(ctx, fallback, rest) ? '+' : fallback;
}

std::string renumbered(const Vexlo *ctx, const std::string &text)
{
    std::vector<Edit> edits;
    bool unsure = false;
    uint64_t taken = 0;
    {
        const Parse parse(ctx, text);
        renumber(ctx, text, parse.root ? parse.root->child : nullptr, edits, taken, unsure);
    }
    if (!unsure) return applied(text, edits);
    // An item whose marker the model cannot find: the library's clean-up.
    DString *s = d_string_new("");
    d_string_append_bytes(s, text.data(), text.size());
    vx_renumber_lists_in_string(ctx, s);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

// Marks the bytes of the paragraph that its leaf tokens cover.
void mark_covered(const token *t, uint64_t base, std::vector<bool> &covered)
{
    if (t->child) {
        for (const token *child = t->child; child; child = child->next)
            mark_covered(child, base, covered);
        return;
    }
    for (uint64_t i = t->start; i < t->start + t->len && i - base < covered.size(); i++)
        covered[i - base] = true;
}

bool is_block(const token *t)
{
    return t->type >= TOKEN_BLOCK_BLOCKQUOTE && t->type <= TOKEN_BLOCK_TOC;
}

// A definition without a term is a paragraph that holds nested blocks after
// its own lines: the first of them, or none.
const token *nested_block(const token *paragraph)
{
    const token *nested = paragraph->child;
    while (nested && !is_block(nested))
        nested = nested->next;
    return nested;
}

// Joins the lines of one paragraph.
void join_lines(const std::string &text, const token *t, std::vector<Edit> &edits)
{
    // The paragraph's own indentation, the markers of its containers (the
    // bytes no token covers), the blank lines after its last line and the
    // blocks nested in it stay: they place it. Before nested blocks the last
    // line keeps its end and its trailing blanks.
    const token *nested = nested_block(t);
    const std::string own = text.substr(t->start, nested ? nested->start - t->start : t->len);
    std::vector<bool> covered(own.size(), false);
    mark_covered(t, t->start, covered);
    const auto margin = [&](size_t i, const char *blanks) {
        return !covered[i] || strchr(blanks, own[i]) != nullptr;
    };
    size_t last = own.size();
    while (last > 0 && margin(last - 1, " \t\r\n"))
        last--;
    size_t lead = 0, end = own.size();
    if (last > 0) {
        while (lead < last && margin(lead, " \t"))
            lead++;
        end = own.find_first_of("\r\n", last - 1);
        end = nested                     ? last
              : end == std::string::npos ? own.size()
                                         : end + (own.compare(end, 2, "\r\n") ? 1 : 2);
    }
    // A joined line loses the uncovered run before it when that holds a
    // quote marker; a ">" left after the run is text. A line after a hard
    // break keeps the run.
    std::string lines;
    for (size_t i = lead; i < end; i++) {
        lines += own[i];
        if (own[i] != '\n') continue;
        const std::string before = lines.substr(0, lines.size() - 1);
        const std::string line =
            !before.empty() && before.back() == '\r' ? before.substr(0, before.size() - 1) : before;
        if (line.ends_with("  ") || line.ends_with('\\')) continue;
        size_t run = i + 1;
        while (run < end && !covered[run])
            run++;
        if (own.substr(i + 1, run - i - 1).find('>') != std::string::npos) i = run - 1;
    }
    edits.push_back({t->start + lead, end - lead, reflow(lines)});
}

// Every paragraph's lines are joined, those nested in a definition without
// a term on their own.
void paragraphs(const std::string &text, const token *t, std::vector<Edit> &edits)
{
    if (t->type == TOKEN_BLOCK_PARA) {
        join_lines(text, t, edits);
        if (!nested_block(t)) return;
    }
    for (const token *child = t->child; child; child = child->next)
        paragraphs(text, child, edits);
}

// The text without its spaces, tabs, line ends and quote markers.
std::string without_blanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (!strchr(" \t\r\n>", c)) out += c;
    return out;
}

// The blocks of a parse, nested as parsed: their types, each closed by ")",
// runs of blank lines left out. Given the text, each type is followed by the
// block's words (its bytes without blanks), so that a line that moves into
// another block counts too, where the types alone may stay as they were.
void block_shape(const token *t, const std::string *text, std::string &shape)
{
    for (; t; t = t->next) {
        if (!is_block(t) || t->type == TOKEN_BLOCK_BLANK_LINES) continue;
        shape += static_cast<char>(t->type);
        if (text) shape += mark('W') + without_blanks(text->substr(t->start, t->len)) + mark('W');
        block_shape(t->child, text, shape);
        shape += ')';
    }
}

std::string block_shape(const Vexlo *ctx, const std::string &text, bool words = false)
{
    const Parse parse(ctx, text);
    std::string shape;
    block_shape(parse.root ? parse.root->child : nullptr, words ? &text : nullptr, shape);
    return shape;
}

// The HTML page of the text, without its white space.
std::string page(const Vexlo *ctx, const std::string &text)
{
    DString *source = d_string_new("");
    d_string_append_bytes(source, text.data(), text.size());
    cvl_engine *engine = vx_dialect_engine(ctx, source);
    DString *html = d_string_new("");
    cvl_export_tree(html, engine, OUT_HTML);
    std::string out;
    for (size_t i = 0; i < html->length; i++)
        if (!strchr(" \t\r\n", html->text[i])) out += html->text[i];
    d_string_free(html, true);
    cvl_engine_destroy(engine, false);
    d_string_free(source, true);
    return out;
}

// The deepest list under the token that holds an item overlapping the range.
// taken: where the markers of the enclosing items end; list_taken: the same
// for the list found.
const token *innermost_list(const std::string &text, const token *t, range r, uint64_t taken,
                            uint64_t &list_taken)
{
    if (!is_list(t)) {
        for (const token *child = t->child; child; child = child->next)
            if (const token *deeper = innermost_list(text, child, r, taken, list_taken))
                return deeper;
        return nullptr;
    }
    for (const token *item = t->child; item; item = item->next) {
        if (!is_item(item) || !overlaps(item, r)) continue;
        uint64_t inner = taken;
        Edit marker;
        item_marker(text, item, inner, &marker);
        for (const token *child = item->child; child; child = child->next)
            if (const token *deeper = innermost_list(text, child, r, inner, list_taken))
                return deeper;
        list_taken = taken;
        return t;
    }
    return nullptr;
}

enum BlockKind {
    kListsKind,
    kParagraphsKind,
    kMetadataKind,
    kTablesKind,
    kToggleKind,
    kSpacesKind,
    kTabsKind,
    kFullKind,
};

void (*const kBlockCommands[])(Vexlo *, uint64_t, uint64_t) = {
    vx_cleanup_lists,    vx_cleanup_paragraphs,    vx_cleanup_metadata,    vx_cleanup_tables,
    vx_toggle_list_type, vx_list_indent_to_spaces, vx_list_indent_to_tabs, vx_cleanup_full,
};

// What one worker does to a text: its edits and the stretch of the blocks
// it worked on; found is false when it had nothing to work on.
struct Step {
    bool found = false, unsure = false;
    uint64_t start = 0, end = 0;
    std::vector<Edit> edits;

    int64_t growth() const
    {
        int64_t d = 0;
        for (const Edit &e : edits)
            d += static_cast<int64_t>(e.bytes.size()) - static_cast<int64_t>(e.length);
        return d;
    }
};

Step block_step(const Vexlo *ctx, const std::string &text, range r, int kind, char bullet)
{
    Step step;
    const Parse parse(ctx, text);
    const std::vector<const token *> blocks = parse.blocks(r);
    if (blocks.empty()) return step;
    step.start = blocks.front()->start;
    step.end = blocks.back()->start + blocks.back()->len;
    if (kind == kMetadataKind) {
        const token *b = blocks.front();
        if (b->type != TOKEN_BLOCK_META) return step;
        step.edits.push_back({b->start, b->len, align_metadata(text.substr(b->start, b->len))});
    } else if (kind >= kToggleKind) {
        uint64_t taken = 0;
        const token *list = innermost_list(text, blocks.front(), r, 0, taken);
        if (!list) return step;
        for (const token *item = list->child; item; item = item->next) {
            Edit m;
            if (!is_item(item)) continue;
            if (!item_marker(text, item, taken, &m)) {
                step.unsure = true;
                return step;
            }
            if (kind == kToggleKind) {
                m.bytes = bullet_byte(text[m.start])
                              ? "1."
                              : std::string(1, bullet_before(ctx, bullet,
                                                             text.substr(m.start + m.length), '+'));
                if (bullet_byte(text[m.start])) m.length = 1;
            } else {
                m.start += m.length;
                m.length = indent_of(text.substr(m.start));
                m.bytes = kind == kSpacesKind ? " " : "\t";
            }
            step.edits.push_back(m);
        }
    } else {
        uint64_t taken = 0;
        for (const token *b : blocks) {
            if (kind == kListsKind)
                renumber_one(ctx, text, b, step.edits, taken, step.unsure);
            else if (kind == kParagraphsKind)
                paragraphs(text, b, step.edits);
            else if (b->type == TOKEN_BLOCK_TABLE)
                step.edits.push_back(
                    {b->start, b->len, align_table(text.substr(b->start, b->len))});
        }
        // Where joined lines would read as other blocks ("[Note" over "to
        // self]: x" as a link definition; "a" over "b|", a lone CR and "."
        // under a line "|x", where "a b|" joins "|x" and "." stands alone)
        // the command keeps a line end or the paragraph as it is; the model
        // leaves that unchecked.
        if (kind == kParagraphsKind &&
            block_shape(ctx, applied(text, step.edits), true) != block_shape(ctx, text, true))
            step.unsure = true;
    }
    step.found = true;
    return step;
}

// The stretch worked on so far grows by each step's blocks and changes.
void widen(uint64_t &start, uint64_t &end, const Step &step)
{
    if (!step.found) return;
    start = std::min(start, step.start);
    end = static_cast<uint64_t>(static_cast<int64_t>(std::max(end, step.end)) + step.growth());
}

// Runs one block clean-up and checks it against the model.
void check_block_command(const std::string &text, uint64_t options, range chosen, int kind)
{
    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    const range lines = line_range(text, chosen.location, chosen.length);
    const char bullet = options & SMART_CVL_PLUS_BULLET    ? '+'
                        : options & SMART_CVL_MINUS_BULLET ? '-'
                                                           : '*';
    const Step first = block_step(ctx, text, lines, kind == kFullKind ? kListsKind : kind, bullet);
    std::string expected = applied(text, first.edits);
    range selection = chosen;
    bool sure = true, model_unsure = first.unsure;
    const bool moves_markers = kind == kListsKind || kind >= kToggleKind;
    if (moves_markers) sure = sure && moved_selection(selection, first.edits);
    // A reflow that changes lengths, or joins CR LF line ends, moves the
    // selection with its joins, which the model does not follow.
    const bool joins_move = text.find('\r') != std::string::npos;
    if (kind == kParagraphsKind) sure = sure && first.growth() == 0 && !joins_move;
    if (kind == kFullKind) sure = sure && !joins_move;
    uint64_t start = first.start, end = first.end + first.growth();
    if (first.found && kind >= kToggleKind && kind <= kTabsKind) {
        // The list is parsed again and renumbered.
        const Step again = block_step(ctx, expected, {start, end - start}, kListsKind, bullet);
        model_unsure = again.unsure;
        sure = sure && moved_selection(selection, again.edits);
        expected = applied(expected, again.edits);
    } else if (first.found && kind == kFullKind) {
        for (int next : {kParagraphsKind, kMetadataKind, kTablesKind}) {
            const Step step = block_step(ctx, expected, {start, end - start}, next, bullet);
            model_unsure = model_unsure || step.unsure;
            // The selection follows a rewrite's change of length after it
            // and the reflow's joins within, which the model does not.
            sure = sure && step.growth() == 0;
            widen(start, end, step);
            expected = applied(expected, step.edits);
        }
        const std::string stretch = expected.substr(start, end - start);
        const std::string cleaned = replaced(replaced(stretch, kEntities), kTypography);
        sure = sure && cleaned.size() == stretch.size();
        expected = expected.substr(0, start) + cleaned + expected.substr(end);
    }
    kBlockCommands[kind](ctx, chosen.location, chosen.length);
    if (model_unsure) {
        vx_free(ctx, 1);
        return;
    }
    const range none{VX_NONE, VX_NONE};
    if (!first.found) {
        const std::string actual = text_of(ctx);
        if (actual != text) breach("nothing to clean changed the text", text, text, actual);
        if (!vx_range_equal(vx_last_edit_range_after(ctx), none))
            breach("nothing to clean kept the last edit", text, show(none),
                   show(vx_last_edit_range_after(ctx)));
        vx_free(ctx, 1);
        return;
    }
    selection = kept_selection(selection, expected);
    // The command reads each paragraph on its own, and after the block right
    // above it, before joining its lines, where the model reads the whole
    // text: a line end kept (or a paragraph left) that keeps the text's
    // blocks and words is no fault. Clean All's typography may change the
    // blocks itself ("–" on a line of its own becomes "--"): then the page
    // must be the model's.
    const std::string actual = text_of(ctx);
    if ((kind == kParagraphsKind || kind == kFullKind) && actual != expected &&
        (block_shape(ctx, actual) == block_shape(ctx, text) ||
         page(ctx, actual) == page(ctx, expected)) &&
        without_blanks(actual) == without_blanks(expected)) {
        vx_free(ctx, 1);
        return;
    }
    if (sure)
        expect(ctx, text, expected, selection);
    else if (text_of(ctx) != expected)
        breach("text", text, expected, text_of(ctx));
    vx_free(ctx, 1);
}

enum Op {
    kTypographyOp,
    kEntitiesOp,
    kIncrease,
    kDecrease,
    kConvertFirst,
    kConvertLast = kConvertFirst + VX_CONVERT_ATX,
    kPasteFirst,
    kPasteLast = kPasteFirst + 4,
    kBlockFirst,
    kBlockLast = kBlockFirst + kFullKind,
};

void (*const kPastes[])(Vexlo *, uint64_t, uint64_t, const DString *) = {
    vx_paste_as_bulleted_list, vx_paste_as_enumerated_list, vx_paste_as_blockquote,
    vx_paste_as_table_rows,    vx_paste_as_table,
};

std::string pasted_as(const Vexlo *ctx, const std::string &text, int kind, uint64_t options)
{
    const char bullet = options & SMART_CVL_MINUS_BULLET  ? '-'
                        : options & SMART_CVL_PLUS_BULLET ? '+'
                                                          : '*';
    switch (kind) {
    case 0:
        return to_bullets(ctx, text, bullet);
    case 1:
        return to_numbers(ctx, text);
    case 2:
        return quoted(text);
    case 3:
        return table_rows(text);
    default:
        return table(text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const int op = data.ConsumeIntegralInRange<int>(0, kBlockLast);
    const uint8_t bits = data.ConsumeIntegral<uint8_t>();
    uint64_t options = SMART_RECORD_HISTORY;
    if (!(bits & 1)) options |= SMART_MULTI_SELECTION;
    if (bits & 2) options |= SMART_CVL_MINUS_BULLET;
    if (bits & 4) options |= SMART_CVL_PLUS_BULLET;
    if (bits & 8) options |= SMART_ENTER_HEADER_HASH;
    const uint8_t start_fraction = data.ConsumeIntegral<uint8_t>();
    const uint8_t length_fraction = data.ConsumeIntegral<uint8_t>();
    const std::string paste = op >= kPasteFirst && op <= kPasteLast
                                  ? fragments(data, data.ConsumeIntegralInRange<size_t>(0, 24))
                                  : "";
    const std::string text = fragments(data, 120);

    const uint64_t location = fuzz_support::boundary(text, text.size() * start_fraction / 256);
    const uint64_t end =
        fuzz_support::boundary(text, location + (text.size() - location) * length_fraction / 256);
    const range chosen{location, end - location};
    const range none{VX_NONE, VX_NONE};

    if (op >= kBlockFirst) {
        check_block_command(text, options | SMART_MULTI_SELECTION, chosen, op - kBlockFirst);
        return 0;
    }

    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    const range lines = line_range(text, chosen.location, chosen.length);
    const std::string before = text.substr(0, lines.location);
    const std::string after = text.substr(lines.location + lines.length);
    const std::string old_lines = text.substr(lines.location, lines.length);

    if (op >= kPasteFirst && op <= kPasteLast) {
        DString *source = d_string_new("");
        d_string_append_bytes(source, paste.data(), paste.size());
        kPastes[op - kPasteFirst](ctx, chosen.location, chosen.length, source);
        d_string_free(source, true);
        const std::string in = pasted_as(ctx, paste, op - kPasteFirst, options);
        expect(ctx, text,
               text.substr(0, chosen.location) + in + text.substr(chosen.location + chosen.length),
               range{chosen.location + in.size(), 0});
        vx_free(ctx, 1);
        return 0;
    }

    switch (op) {
    case kTypographyOp:
        vx_cleanup_smart_typography(ctx, chosen.location, chosen.length);
        break;
    case kEntitiesOp:
        vx_cleanup_html_entities(ctx, chosen.location, chosen.length);
        break;
    case kIncrease:
        vx_increase_atx_level(ctx, chosen.location, chosen.length);
        break;
    case kDecrease:
        vx_decrease_atx_level(ctx, chosen.location, chosen.length);
        break;
    default:
        vx_convert_range(ctx, chosen.location, chosen.length, op - kConvertFirst);
        break;
    }
    if (!(options & SMART_MULTI_SELECTION)) {
        expect(ctx, text, text, none);
        if (!vx_range_equal(vx_last_edit_range_after(ctx), none))
            breach("last edit kept", text, show(none), show(vx_last_edit_range_after(ctx)));
        vx_free(ctx, 1);
        return 0;
    }

    std::string now;
    range selection = none;
    if (op == kTypographyOp || op == kEntitiesOp) {
        now =
            op == kTypographyOp ? replaced(old_lines, kTypography) : replaced(old_lines, kEntities);
        // The chosen range is kept.
        selection = kept_selection(chosen, before + now + after);
    } else if (op == kIncrease || op == kDecrease) {
        // The command's own lines, when it kept the text around them.
        const std::string done = text_of(ctx);
        const bool framed = done.size() >= before.size() + after.size() &&
                            done.starts_with(before) && done.ends_with(after);
        now = change_levels(
            text, lines.location, old_lines,
            framed ? done.substr(before.size(), done.size() - before.size() - after.size()) : "",
            op == kIncrease);
        selection = {lines.location, now.size()};
    } else {
        now = convert(ctx, old_lines, before.empty() ? '\0' : before.back(), op - kConvertFirst,
                      options);
        selection = {lines.location + now.size(), 0};
    }
    expect(ctx, text, before + now + after, selection);
    vx_free(ctx, 1);
    return 0;
}
