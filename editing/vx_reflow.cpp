// Reflow of paragraph text: line ends become spaces, except hard breaks (two
// spaces or a backslash before the line end) and two spaces after a period.
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"

namespace
{
// The breaks to keep are parked under markers while the line ends are joined.
// A marker is built around a byte that the paragraph does not contain, so the
// user's own text can never be taken for one.
struct Markers {
    std::string hard_break, escaped_break, sentence;
};

Markers make_markers(char byte)
{
    auto make = [byte](char letter) { return std::string{byte, letter, byte}; };
    return {make('H'), make('E'), make('S')};
}
} // namespace

void vx_reflow_text(DString *text)
{
    if (!text || text->length == 0) return;
    const char byte = vx_unused_marker_byte(std::string_view(text->text, text->length));
    if (byte == 0) return; // every byte value occurs: leave the paragraph as it is
    const Markers m = make_markers(byte);

    vx_with_lf_line_ends(text, [&] {
        // The paragraph's own final line end is set aside, so that it neither
        // becomes a trailing space nor doubles a final hard break into a blank line.
        const bool ends_with_line_feed = text->length > 0 && text->text[text->length - 1] == '\n';
        if (ends_with_line_feed) d_string_erase(text, text->length - 1, 1);

        for (const char *quote : {"\n>>>>>>>>", "\n>>>>", "\n>>", "\n>"})
            vx_replace_all(text, quote, "\n");
        vx_replace_all(text, "  \n", m.hard_break.c_str());
        vx_replace_all(text, "\\\n", m.escaped_break.c_str());
        vx_replace_all(text, ". ", m.sentence.c_str());
        vx_replace_all(text, "\n", " ");
        for (const char *run : {"        ", "    ", "  "})
            vx_replace_all(text, run, " ");
        vx_replace_all(text, m.hard_break.c_str(), "  \n");
        vx_replace_all(text, m.escaped_break.c_str(), "\\\n");
        vx_replace_all(text, m.sentence.c_str(), ". ");
        if (ends_with_line_feed) d_string_append_char(text, '\n');
    });
}
