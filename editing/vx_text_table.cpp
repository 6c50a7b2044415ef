// Pipe tables from delimited text: one row per line, cells from tabs (or
// from commas when the text holds no tab).
#include <cstdlib>
#include <string>

#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_convert.h"
#include "editing/vx_escape.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_smart_return.h"
#include "editing/vx_text_lines.hpp"

namespace
{
// A "|" of the pasted text is cell text: only tabs and commas make cells.
void escape_pipes(DString *text)
{
    // Pipes for which vexlo::escapes_next holds are copied unchanged; every other pipe gets a
    // backslash before it. The text is then replaced as a whole.
    std::string out;
    for (size_t i = 0; i < text->length; i++) {
        if (text->text[i] == '|' && !vexlo::escapes_next(text->text, i)) out += '\\';
        out += text->text[i];
    }
    vx_set_string(text, out);
}
} // namespace

void vx_text_to_table_rows(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    // Line ends are normalised first because the row-building replacements below match only "\n".
    vx_normalize_line_ends(text);
    // Escaping must run before the "| " inserts below, or the pipes those inserts add would be
    // escaped as cell text too.
    escape_pipes(text);
    // Commas become cell breaks only when the text holds no tab at all.
    if (std::string_view(text->text, text->length).find('\t') == std::string_view::npos)
        vx_replace_all(text, ",", "\t");
    // A final newline is added so the last line also gets the closing "\t|  \n" from the
    // replacement below.
    if (text->length > 0 && text->text[text->length - 1] != '\n') d_string_append_char(text, '\n');
    vx_replace_all(text, "\t", "\t| ");
    // Example: "a\tb\n" becomes "a\t| b\n", then "a\t| b\t|  \n| ".
    vx_replace_all(text, "\n", "\t|  \n| ");
    const std::string_view all(text->text, text->length);
    // The last newline leaves a "| " that would open an empty row. Erasing those two bytes and
    // prepending "| " gives "| a\t| b\t|  \n".
    if (all.size() >= 3 && all.substr(all.size() - 3) == "\n| ")
        d_string_erase(text, text->length - 2, 2);
    d_string_prepend(text, "| ");
}

void vx_text_to_table(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    vx_text_to_table_rows(ctx, text);
    // Only the first row is measured. The separator row goes after it, so that row reads as the
    // header.
    const size_t line_length = vx_scan_table_line(text->text);
    if (line_length == 0) return;
    size_t row_length = line_length;
    // Trailing blanks, line ends and NULs are trimmed so the separator is built from the row's
    // cells alone.
    while (row_length > 0 &&
           (text->text[row_length - 1] == ' ' || text->text[row_length - 1] == '\t' ||
            text->text[row_length - 1] == '\n' || text->text[row_length - 1] == '\r' ||
            text->text[row_length - 1] == '\0'))
        row_length--;
    char *separator = vx_table_separator_row(text->text, row_length);
    if (!separator) return;
    // The separator's buffer is freed with free() once copied. The "  \n" ending matches the
    // ending vx_text_to_table_rows gives every row.
    std::string row(separator, row_length);
    free(separator);
    row += "  \n";
    // The insert position is clamped to the text's length.
    const size_t insert_at = line_length > text->length ? text->length : line_length;
    d_string_insert_bytes(text, insert_at, row.data(), row.size());
}
