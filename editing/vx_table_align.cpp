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

// Each run of pipes gets a tab in front (turning a space there into it, unless
// a tab, line end or pipe stands there already) and one more tab for each
// further pipe of the run; a space follows the run unless white space or the
// end of the text does.
// A first cell that is only a list marker ("-", "*", "+" or "1.") keeps
// its pipe against it: with a tab between them the line would start a list
// item and leave the table. Only the marker's own bytes are looked at, so a
// row of many cells stays one pass.
bool after_lone_list_marker(const std::string &out)
{
    size_t start = out.size();
    if (start == 0) return false;
    const char last = out[--start];
    if (last == '.') {
        const size_t dot = start;
        while (start > 0 && out[start - 1] >= '0' && out[start - 1] <= '9')
            start--;
        if (start == dot) return false;
    } else if (last != '-' && last != '*' && last != '+') {
        return false;
    }
    return start == 0 || is_line_end(out[start - 1]);
}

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
        if (!out.empty()) {
            const char before = out.back();
            if (before == ' ')
                out.back() = '\t';
            else if (before != '\t' && !is_line_end(before) && before != '|' &&
                     !after_lone_list_marker(out))
                out.push_back('\t');
        }
        out.append(run_end - i - 1, '\t');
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
    // Escaped pipes are parked under a marker built around a byte that the
    // table does not contain, so no cell text can be taken for one.
    const char byte = vx_unused_marker_byte(std::string_view(text->text, text->length));
    if (byte == 0) return;
    const std::string escaped_pipe{byte, 'P', byte};

    vx_with_lf_line_ends(text, [&] {
        vx_replace_all(text, "\\|", escaped_pipe.c_str());
        vx_replace_all(text, "\t", " ");
        vx_tidy_line_spaces(text);

        const std::string separated = separate_cells(std::string_view(text->text, text->length));
        d_string_erase(text, 0, text->length);
        d_string_append_bytes(text, separated.data(), separated.size());

        vx_replace_all(text, "   \n", "  \n");
        vx_replace_all(text, "\n\t|", "\n|");
        if (text->length > 0 && text->text[0] == '\t') d_string_erase(text, 0, 1);
        vx_replace_all(text, escaped_pipe.c_str(), "\\|");
    });
}
