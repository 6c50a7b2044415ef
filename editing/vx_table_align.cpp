// Alignment of table text: cells separated by tabs, which the editor's
// elastic tab stops line up.
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"

namespace
{
bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// Where the run of spaces just before out[end] starts.
size_t blanks_start(const std::string &out, size_t end)
{
    while (end > 0 && out[end - 1] == ' ')
        end--;
    return end;
}

// Where the lone block marker that ends out starts: "-", "*", "+", digits
// and ".", or one to six "#"; out.size() when no such marker ends it.
size_t marker_start(const std::string &out)
{
    size_t start = out.size();
    if (start == 0) return start;
    const char last = out[--start];
    if (last == '.') {
        const size_t dot = start;
        while (start > 0 && out[start - 1] >= '0' && out[start - 1] <= '9')
            start--;
        if (start == dot) return out.size();
    } else if (last == '#') {
        while (start > 0 && out[start - 1] == '#')
            start--;
        if (out.size() - start > 6) return out.size();
    } else if (last != '-' && last != '*' && last != '+') {
        return out.size();
    }
    return start;
}

// Tabs that would make the row another block are left out: after nothing
// but blanks they would indent it into code, after blanks and a lone list
// marker or "#" run they would start a list item or header. The blanks
// stay: without them an indented "|---|" row above the separator would
// become the separator. Only the line's own bytes before the run are
// looked at, so a row of many cells stays one pass.
bool tab_would_leave_the_table(const std::string &out)
{
    const size_t start = blanks_start(out, marker_start(out));
    return start == 0 || is_line_end(out[start - 1]);
}

// Each run of pipes gets a tab in front (turning a space there into it, unless
// a tab or pipe stands there already) and one more tab for each further pipe
// of the run, unless a tab would take the row out of the table; a space
// follows the run unless white space or the end of the text does.
std::string separate_cells(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '|') {
            out.push_back(text[i++]);
            continue;
        }
        size_t run_end = i;
        while (run_end < text.size() && text[run_end] == '|')
            run_end++;
        if (!tab_would_leave_the_table(out)) {
            const char before = out.back();
            if (before == ' ')
                out.back() = '\t';
            else if (before != '\t' && before != '|')
                out.push_back('\t');
            out.append(run_end - i - 1, '\t');
        }
        out.append(run_end - i, '|');
        i = run_end;
        if (i < text.size() && text[i] != ' ' && text[i] != '\t' && !is_line_end(text[i]))
            out.push_back(' ');
    }
    return out;
}
} // namespace

void vx_align_table_text(DString *text)
{
    if (!text || text->length == 0) return;
    // Escaped pipes and spaces are parked under markers built around a byte
    // that the table does not contain, so no cell text can be taken for one
    // and an escaped space before a pipe stays one, not a tab.
    const char byte = vx_unused_marker_byte(std::string_view(text->text, text->length));
    if (byte == 0) return;
    const std::string escaped_pipe{byte, 'P', byte};
    const std::string escaped_space{byte, 'S', byte};

    vx_with_lf_line_ends(text, [&] {
        vx_replace_all(text, "\\|", escaped_pipe.c_str());
        vx_replace_all(text, "\\ ", escaped_space.c_str());
        vx_replace_all(text, "\t", " ");
        vx_tidy_line_spaces(text);

        const std::string separated = separate_cells(std::string_view(text->text, text->length));
        d_string_erase(text, 0, text->length);
        d_string_append_bytes(text, separated.data(), separated.size());

        vx_replace_all(text, escaped_space.c_str(), "\\ ");
        vx_replace_all(text, "   \n", "  \n");
        vx_replace_all(text, escaped_pipe.c_str(), "\\|");
    });
}
