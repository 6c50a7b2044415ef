// Walking the lines of a string: the convert and paste commands rebuild a
// text line by line.
#ifndef JW_EDITING_VX_TEXT_LINES_HPP
#define JW_EDITING_VX_TEXT_LINES_HPP

#include <string>
#include <string_view>

#include "markup/core/d_string.h"

// One line: its content and its line end ("\n", "\r\n", "\r" or nothing).
struct vx_text_line {
    std::string_view content;
    std::string_view end;
    size_t start; // offset of the line in the text
};

// Calls visit(line) for every line of the text, in order.
template <typename Visit> void vx_for_each_line(std::string_view text, Visit visit)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        size_t after = end;
        if (after < text.size())
            after +=
                (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') ? 2 : 1;
        visit(vx_text_line{text.substr(start, end - start), text.substr(end, after - end), start});
        start = after;
    }
}

// Offset of the first byte after the line's leading spaces and tabs.
inline size_t vx_indent_length(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    return i;
}

// A line with nothing but spaces and tabs before its end.
inline bool vx_line_is_empty(std::string_view content)
{
    return vx_indent_length(content) == content.size();
}

// Replaces the whole string by bytes.
inline void vx_set_string(DString *text, const std::string &bytes)
{
    d_string_erase(text, 0, text->length);
    d_string_append_bytes(text, bytes.data(), bytes.size());
}

#endif
