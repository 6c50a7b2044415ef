// Reflow of paragraph text: line ends become spaces, except hard breaks (two
// spaces or a backslash before the line end) and two spaces after a period.
#include <string>
#include <string_view>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_text_lines.hpp"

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

// Runs of 8, then 4, then 2 spaces each become one space, as three passes
// over the text would make them; a run of n spaces ends as this many.
size_t collapsed_run(size_t n)
{
    for (size_t run : {8, 4, 2})
        n = n / run + n % run;
    return n;
}

// Collapses the runs of spaces, except the blanks and quote markers that
// start a line after a kept break: they place that line (its indentation
// keeps it a lazy line of the paragraph, not a list item or a header of its
// own, and the blanks after its markers keep it in a list item in a quote).
void collapse_spaces(DString *text, const Markers &m)
{
    const std::string_view in(text->text, text->length);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const size_t kept_break =
            in.compare(i, m.hard_break.size(), m.hard_break) == 0         ? m.hard_break.size()
            : in.compare(i, m.escaped_break.size(), m.escaped_break) == 0 ? m.escaped_break.size()
                                                                          : 0;
        if (kept_break > 0) {
            size_t end = i + kept_break;
            while (end < in.size() && (in[end] == ' ' || in[end] == '\t' || in[end] == '>'))
                end++;
            out.append(in, i, end - i);
            i = end;
        } else if (in[i] == ' ') {
            size_t end = i;
            while (end < in.size() && in[end] == ' ')
                end++;
            out.append(collapsed_run(end - i), ' ');
            i = end;
        } else {
            out += in[i++];
        }
    }
    vx_set_string(text, out);
}

// Takes the quote markers off the start of every joined line: the lines
// join into the first, whose markers stay. The whole run goes, however it is
// spaced, as the "> > " of a nested quote. A line after a kept break stays a
// line of its own and keeps them, or it would leave its quote.
void strip_joined_quote_markers(DString *text)
{
    std::string out;
    out.reserve(text->length);
    for (size_t i = 0; i < text->length; i++) {
        const bool joined = text->text[i] == '\n' && !vx_ends_in_hard_break(out);
        out += text->text[i];
        if (joined) i += vx_scan_quote_markers(text->text + i + 1);
    }
    vx_set_string(text, out);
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

        strip_joined_quote_markers(text);
        vx_replace_all(text, "  \n", m.hard_break.c_str());
        vx_replace_all(text, "\\\n", m.escaped_break.c_str());
        vx_replace_all(text, ". ", m.sentence.c_str());
        vx_replace_all(text, "\n", " ");
        collapse_spaces(text, m);
        vx_replace_all(text, m.hard_break.c_str(), "  \n");
        vx_replace_all(text, m.escaped_break.c_str(), "\\\n");
        vx_replace_all(text, m.sentence.c_str(), ". ");
        if (ends_with_line_feed) d_string_append_char(text, '\n');
    });
}
