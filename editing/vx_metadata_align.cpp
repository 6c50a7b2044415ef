// Alignment of the metadata block: "key:", a tab and the value on key lines,
// a tab before continuation lines, two spaces before every line end.
#include <cstring>
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_text_lines.hpp"
#include "markup/scanners.h"

namespace
{
bool is_space_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

size_t skip_spaces_and_tabs(std::string_view s, size_t i)
{
    while (i < s.size() && is_space_or_tab(s[i]))
        i++;
    return i;
}

// The "-" rules that open and close a metadata block ("---", and "--" as
// the engine reads it too) stay as they are: a tab or trailing spaces would
// stop them being read as fences.
bool is_fence_line(const char *at)
{
    const size_t indent = strspn(at, " ");
    return indent <= 3 && at[indent] == '-' && cvl_scan_rule(at) > 0;
}

// A line that starts with an address ("https://...") is no key line, as
// the engine reads it: it continues the value above.
bool is_key_line(const char *at, std::string_view line)
{
    return vx_scan_meta_start(at) > 0 && line.find(':') != std::string_view::npos &&
           cvl_scan_url(at) == 0;
}

std::string align_key_line(std::string_view line)
{
    const size_t colon = line.find(':');
    size_t key_end = colon;
    while (key_end > 0 && is_space_or_tab(line[key_end - 1]))
        key_end--;
    std::string out(line.substr(0, key_end));
    out += ":\t";
    out += line.substr(skip_spaces_and_tabs(line, colon + 1));
    return out;
}

std::string align_other_line(std::string_view line)
{
    return "\t" + std::string(line.substr(skip_spaces_and_tabs(line, 0)));
}

std::string tidy_spaces(std::string line)
{
    DString *s = d_string_new(line.c_str());
    vx_with_lf_line_ends(s, [s] { vx_tidy_line_spaces(s); });
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}
} // namespace

void vx_align_metadata(cvl_engine *engine, token *block, int64_t *length_change)
{
    if (length_change) *length_change = 0;
    if (!engine || !block || !engine->source) return;
    DString *source = engine->source;
    if (block->start + block->len > source->length) return;
    const std::string_view text(source->text + block->start, block->len);

    // A line ends at an LF, a CR LF or a lone CR, and keeps its own end.
    std::string aligned;
    vx_for_each_line(text, [&](const vx_text_line &text_line) {
        const std::string_view line =
            text.substr(text_line.start, text_line.content.size() + text_line.end.size());
        const char *at = source->text + block->start + text_line.start;
        if (is_fence_line(at))
            aligned += line;
        else if (is_key_line(at, line))
            aligned += tidy_spaces(align_key_line(line));
        else
            aligned += tidy_spaces(align_other_line(line));
    });
    vx_splice_copy(source, block->start, block->len, aligned);
    if (length_change)
        *length_change = static_cast<int64_t>(aligned.size()) - static_cast<int64_t>(block->len);
}
