// Line transforms of the paste and convert commands: list, quote and header
// markers put in front of every non-empty line, or taken off.
#include <algorithm>
#include <optional>
#include <string>

#include "editing/vx_atx_title.hpp"
#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_convert.h"
#include "editing/vx_scan.h"
#include "editing/vx_text_lines.hpp"

namespace
{
bool is_bullet_byte(char c)
{
    return c == '*' || c == '+' || c == '-';
}

// Rebuilds the text with a prefix inserted after the leading spaces and tabs
// of every line that wants one; prefix(rest) makes it for the line's text
// after those blanks.
template <typename Prefix, typename Wants>
void prefix_lines(DString *text, Prefix prefix, const std::string &suffix, Wants wants)
{
    const std::string_view all(text->text, text->length);
    std::string out;
    vx_for_each_line(all, [&](const vx_text_line &line) {
        if (!wants(line)) {
            out += line.content;
            out += line.end;
            return;
        }
        const size_t indent = vx_indent_length(line.content);
        out += line.content.substr(0, indent);
        out += prefix(line.content.substr(indent));
        out += line.content.substr(indent);
        out += suffix;
        out += line.end;
    });
    vx_set_string(text, out);
}

auto same_prefix(std::string prefix)
{
    return [prefix](std::string_view) { return prefix; };
}

bool is_non_empty(const vx_text_line &line)
{
    return !vx_line_is_empty(line.content);
}

// Non-empty and not already a bulleted list line.
auto wants_list_marker(const DString *text)
{
    return [text](const vx_text_line &line) {
        if (vx_line_is_empty(line.content)) return false;
        const size_t indent = vx_indent_length(line.content);
        return !(is_bullet_byte(line.content[indent]) &&
                 vx_scan_list_line(text->text + line.start) > 0);
    };
}

// A bullet counts only when a space, a tab or the line end follows it, so an
// emphasised first word or a negative number keeps its first byte.
size_t bullet_length(std::string_view s)
{
    if (s.empty() || !is_bullet_byte(s[0])) return 0;
    if (s.size() > 1 && s[1] != ' ' && s[1] != '\t') return 0;
    return 1 + vx_indent_length(s.substr(1));
}

// Digits and "." followed by a space, a tab or the end of the text (a line
// feed does not count: "1." alone on a line is no list item).
size_t enumerator_length(std::string_view s, bool last_line)
{
    const std::string bytes(s);
    const size_t length = vx_scan_enumerator(bytes.c_str());
    // The scanner takes the end of this copy for the end of the text.
    if (length == 0 || (length == bytes.size() && !last_line)) return 0;
    return length + vx_indent_length(s.substr(length));
}

std::string strip_list_marker(std::string_view content, bool last_line)
{
    const size_t indent = vx_indent_length(content);
    std::string_view rest = content.substr(indent);
    rest.remove_prefix(bullet_length(rest));
    rest.remove_prefix(enumerator_length(rest, last_line));
    return std::string(content.substr(0, indent)) + std::string(rest);
}

// The run of quote markers goes with the up to three spaces before it and
// the one space after its last ">", which belongs to the marker: the content
// then reads as it did in the quote (spaces kept in front of it could make it
// indented code). A tab or a no-break space is the content's, and so is a
// ">" after four spaces or more: such a line is code or continues a
// paragraph, with the ">" as text.
std::string strip_quote_markers(std::string_view content)
{
    size_t spaces = 0;
    while (spaces < 3 && spaces < content.size() && content[spaces] == ' ')
        spaces++;
    if (spaces == content.size() || content[spaces] != '>') return std::string(content);
    const std::string line(content.substr(spaces));
    size_t markers = vx_scan_quote_markers(line.c_str());
    if (markers < line.size() && line[markers] == ' ') markers++;
    return line.substr(markers);
}

// Replaces every line's content by rewrite(content, whether the line ends the
// text without a line end). A line left empty between a lone CR and an LF
// keeps a CR of its own: the two would pair into one line end and take the
// line away.
template <typename Rewrite> void rewrite_lines(DString *text, Rewrite rewrite)
{
    if (!text) return;
    std::string out;
    vx_for_each_line(std::string_view(text->text, text->length), [&](const vx_text_line &line) {
        const std::string content = rewrite(line.content, line.end.empty());
        if (content.empty() && line.end == "\n" && out.ends_with('\r')) out += '\r';
        out += content;
        out += line.end;
    });
    vx_set_string(text, out);
}

// Puts prefix in front of every non-empty line, before its indentation.
void prefix_non_empty_lines(DString *text, const std::string &prefix)
{
    rewrite_lines(text, [&prefix](std::string_view content, bool) {
        return vx_line_is_empty(content) ? std::string(content) : prefix + std::string(content);
    });
}

// How much of the blanks makes whole tab stops: each tab, and each run of
// four spaces, ends one.
size_t whole_tab_stops(std::string_view blanks)
{
    size_t length = 0, spaces = 0;
    for (size_t i = 0; i < blanks.size(); i++)
        if (blanks[i] == '\t' || ++spaces == 4) {
            length = i + 1;
            spaces = 0;
        }
    return length;
}

// The leading blanks that every non-empty line shares, up to their last
// whole tab stop: that much makes every line indented code.
std::string shared_code_indent(std::string_view text)
{
    std::optional<std::string_view> shared;
    vx_for_each_line(text, [&](const vx_text_line &line) {
        if (vx_line_is_empty(line.content)) return;
        const std::string_view blanks = line.content.substr(0, vx_indent_length(line.content));
        if (!shared) shared = blanks;
        const size_t same =
            std::mismatch(shared->begin(), shared->end(), blanks.begin(), blanks.end()).first -
            shared->begin();
        shared = shared->substr(0, same);
    });
    return shared ? std::string(shared->substr(0, whole_tab_stops(*shared))) : std::string();
}

// Renumbers lines that may all be indented, as a nested list's are: the
// parse would take them for a code block and leave their numbers, so their
// shared indentation is off while it runs. Renumbering changes only markers,
// so the same lines stay non-empty for the indentation to go back on.
void renumber_indented_lines(const Vexlo *ctx, DString *text)
{
    const std::string indent = shared_code_indent(std::string_view(text->text, text->length));
    if (indent.empty()) {
        vx_renumber_lists_in_string(ctx, text);
        return;
    }
    rewrite_lines(text, [&indent](std::string_view content, bool) {
        return std::string(vx_line_is_empty(content) ? content : content.substr(indent.size()));
    });
    vx_renumber_lists_in_string(ctx, text);
    prefix_non_empty_lines(text, indent);
}

// A line whose text ends in what a header reads as its closing run of "#"
// gets a closing run of its own, so that the line's "#" stay on the page.
std::string with_closing_run_kept(std::string_view content)
{
    size_t end = content.size();
    while (size_t blank = corvelle::blank_before(content.data(), end, 0))
        end -= blank;
    if (vexlo::atx_title_without_closing_run(content.data(), end) == end)
        return std::string(content);
    return std::string(content) + " #";
}

// Whether text holds "#" marks and blanks only.
bool marks_and_blanks_only(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = corvelle::mark_or_blank_at(text.c_str() + i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// "#" marks and blanks alone make no header: the first mark is escaped,
// which the page shows as a "#" of the title. The line then keeps its
// closing run like any other.
std::string header_text(std::string_view content, bool keep_closing_run)
{
    std::string text(content);
    const size_t mark = text.find('#');
    if (mark != std::string::npos && marks_and_blanks_only(text)) text.insert(mark, 1, '\\');
    return keep_closing_run ? with_closing_run_kept(text) : text;
}
} // namespace

void vx_lines_to_bullets(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    const char bullet = vx_list_bullet_char(ctx->options);
    const auto bullet_prefix = [bullet](std::string_view rest) {
        return std::string{vx_bullet_before(bullet, " " + std::string(rest)), ' '};
    };
    prefix_lines(text, bullet_prefix, "", wants_list_marker(text));
    vx_renumber_lists_in_string(ctx, text);
}

void vx_lines_to_numbers(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    prefix_lines(text, same_prefix("1. "), "", wants_list_marker(text));
    renumber_indented_lines(ctx, text);
}

void vx_quote_lines(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    // At the line's start the marker's own space comes before the
    // indentation, which the quote's content then keeps.
    prefix_non_empty_lines(text, "> ");
}

void vx_lines_to_atx(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    const bool keep_closing_run = !(ctx->options & SMART_ENTER_HEADER_HASH);
    rewrite_lines(text, [keep_closing_run](std::string_view content, bool) {
        return header_text(content, keep_closing_run);
    });
    prefix_lines(text, same_prefix("# "), (ctx->options & SMART_ENTER_HEADER_HASH) ? " #" : "",
                 is_non_empty);
    vx_renumber_lists_in_string(ctx, text);
}

void vx_strip_list_markers(DString *text)
{
    rewrite_lines(text, strip_list_marker);
}

void vx_strip_quote_markers(DString *text)
{
    rewrite_lines(text,
                  [](std::string_view content, bool) { return strip_quote_markers(content); });
}

void vx_strip_block_markers(DString *text)
{
    rewrite_lines(text, [](std::string_view content, bool last_line) {
        return strip_quote_markers(strip_list_marker(content, last_line));
    });
}

void vx_normalize_line_ends(DString *text)
{
    if (!text) return;
    vx_replace_all(text, "\r\n", "\n");
    vx_replace_all(text, "\r", "\n");
}
