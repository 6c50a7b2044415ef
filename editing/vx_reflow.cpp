// Reflow of paragraph text: line ends become spaces, except hard breaks (two
// spaces or a backslash before the line end) and two spaces after a period.
#include <string>
#include <string_view>
#include <vector>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_reflow.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_text_lines.hpp"

namespace
{
// A break to keep, two spaces or a backslash before a line end, and the
// marker it is parked under while the line ends are joined.
struct KeptBreak {
    std::string bytes, marker;
};

// A marker is built around a byte that the paragraph does not contain, so
// the user's own text can never be taken for one. A line ended by a lone CR
// is not joined, but a break before that CR is kept as one before an LF:
// collapsed, its two spaces would no longer make a hard break.
struct Markers {
    std::vector<KeptBreak> breaks;
    std::string sentence;
};

Markers make_markers(char byte)
{
    auto make = [byte](char letter) { return std::string{byte, letter, byte}; };
    return {{{"  \n", make('H')}, {"\\\n", make('E')}, {"  \r", make('h')}, {"\\\r", make('e')}},
            make('S')};
}

// The length of the line end at i after which the next line stays a line
// of its own: a kept break's marker, or a lone CR, which joins nothing. 0
// when none starts there.
size_t kept_line_end_at(std::string_view in, size_t i, const Markers &m)
{
    if (in[i] == '\r') return 1;
    for (const KeptBreak &b : m.breaks)
        if (in.compare(i, b.marker.size(), b.marker) == 0) return b.marker.size();
    return 0;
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
// start a line after a kept break or a lone CR: they place that line (its
// indentation keeps it a lazy line of the paragraph, not a list item or a
// header of its own, and the blanks after its markers keep it in a list item
// in a quote).
void collapse_spaces(DString *text, const Markers &m)
{
    const std::string_view in(text->text, text->length);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const size_t kept_line_end = kept_line_end_at(in, i, m);
        if (kept_line_end > 0) {
            size_t end = i + kept_line_end;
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

// The quote markers of the joined lines go first, unless the caller took
// its containers' markers off already: then a ">" that opens a line is text.
void reflow(DString *text, bool strip_quote_markers)
{
    if (!text || text->length == 0) return;
    const char byte = vx_unused_marker_byte(std::string_view(text->text, text->length));
    if (byte == 0) return; // every byte value occurs: leave the paragraph as it is
    const Markers m = make_markers(byte);

    vx_with_lf_line_ends(text, [&] {
        // The paragraph's own final line end is set aside and put back, so that
        // it does not become a trailing space. After a hard break it stays, kept
        // with the break like any other (set aside, the break's spaces would
        // collapse).
        const std::string_view lines(text->text, text->length);
        const bool line_feed_set_aside =
            lines.ends_with('\n') && !vx_ends_in_hard_break(lines.substr(0, lines.size() - 1));
        if (line_feed_set_aside) d_string_erase(text, text->length - 1, 1);

        if (strip_quote_markers) strip_joined_quote_markers(text);
        for (const KeptBreak &b : m.breaks)
            vx_replace_all(text, b.bytes.c_str(), b.marker.c_str());
        vx_replace_all(text, ". ", m.sentence.c_str());
        vx_replace_all(text, "\n", " ");
        collapse_spaces(text, m);
        for (const KeptBreak &b : m.breaks)
            vx_replace_all(text, b.marker.c_str(), b.bytes.c_str());
        vx_replace_all(text, m.sentence.c_str(), ". ");
        if (line_feed_set_aside) d_string_append_char(text, '\n');
    });
}
} // namespace

void vx_reflow_text(DString *text)
{
    reflow(text, true);
}

void vx_reflow_unquoted_text(DString *text)
{
    reflow(text, false);
}
