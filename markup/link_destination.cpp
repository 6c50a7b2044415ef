// Link destinations and inline links: "[text](url "title" key=value)".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "markup/blanks.hpp"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/labels.h"
#include "markup/scanners.h"
#include "markup/text_copy.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{

// The parts may stand apart by blanks (a no-break space among them) and one
// line break, as the attributes after them may; a destination or title
// after such a break is still read instead of being dropped with the link's
// parenthesis. In a block quote the line after the break starts with the
// quote's markers, which are no tokens of the link, and the blanks a
// container leaves on the line may be tokens of their own: its parts go on
// after both.
size_t skip_spaced_break(const corvelle::uncovered_bytes &markers, const char *source, size_t pos,
                         size_t end)
{
    const size_t next = std::min(pos + cvl_scan_spnl(source + pos), end);
    const std::string_view gap(source + pos, next - pos);
    if (gap.find_first_of("\r\n") == std::string_view::npos) return next;
    size_t at = next;
    while (at < end) {
        if (markers.holds(at))
            at++;
        else if (size_t n = corvelle::blank_at(source + at))
            at += n;
        else
            break;
    }
    return at < end ? at : next;
}

// The scanner reads a whole run of visible characters, which can reach far
// past max (a line of links with no blank between them); a copy of the next
// max + 4 bytes gives the same min(run, max), as no character is longer.
size_t destination_length(const char *s, size_t max)
{
    if (max > SIZE_MAX - 4) return cvl_scan_destination(s);
    const std::string window(s, strnlen(s, max + 4));
    return std::min(cvl_scan_destination(window.c_str()), max);
}

// Whether text holds nothing but blanks and line ends.
bool only_blanks(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\n' || text[at] == '\r')
            at++;
        else if (size_t n = corvelle::blank_at(text.data() + at))
            at += n;
        else
            return false;
    }
    return true;
}

} // namespace

char *cvl_link_destination(const char *source, size_t pos, size_t max, size_t *end, bool validate)
{
    if (!source) return nullptr;
    size_t n = destination_length(source + pos, max);
    if (n == 0) return nullptr;
    if (end) *end = pos + n;
    size_t from = pos;
    if (n >= 2 && source[pos] == '<' && source[pos + n - 1] == '>') {
        from++;
        n -= 2;
    }
    char *url = cvl_range_clean(source, from, n, false);
    if (validate && url && !cvl_text_is_url(url)) {
        free(url);
        return nullptr;
    }
    return url;
}

bool cvl_text_is_url(const char *text)
{
    return text && text[0] && cvl_scan_url(text) == strlen(text);
}

namespace
{

// Reads the parts as cvl_inline_link_parts does; true when they fill the
// parentheses. Other words between the last part and the closing
// parenthesis make the pair no link, so that they are written as text
// instead of being skipped with it.
bool read_inline_parts(token *pair, const char *source, char **url, char **title, char **attributes)
{
    if (!pair || !source || !pair->child) return true;
    token *opener = pair->child;
    size_t pair_end = pair->start + pair->len;
    // The closing parenthesis bounds every part: nothing is read past it.
    size_t close = opener->partner ? opener->partner->start : pair_end;
    // Only parts that go on past a line break can meet a container's markers.
    size_t pos = opener->start + opener->len;
    const std::string_view parts(source + pos, close > pos ? close - pos : 0);
    const bool one_line = parts.find_first_of("\r\n") == std::string_view::npos;
    const corvelle::uncovered_bytes markers(one_line ? nullptr : pair);
    pos = skip_spaced_break(markers, source, pos, close);

    size_t after = pos;
    char *destination = cvl_link_destination(source, pos, close - pos, &after, false);
    if (destination) {
        if (url)
            *url = destination;
        else
            free(destination);
    }
    pos = skip_spaced_break(markers, source, after, close);

    size_t n = cvl_scan_title(source + pos);
    if (n >= 2 && pos + n <= close) {
        if (title) *title = corvelle::heap_copy(std::string(source + pos + 1, n - 2));
        pos = skip_spaced_break(markers, source, pos + n, close);
    }

    // Attributes continued on a block quote's next line are read without
    // the quote's markers.
    const std::string rest = markers.blanked(source, pos, close - pos);
    n = cvl_scan_attr_list(rest.c_str());
    if (n > rest.size()) n = 0;
    if (n > 0 && attributes) *attributes = corvelle::heap_copy(rest.substr(0, n));
    return only_blanks(std::string_view(rest).substr(n));
}

} // namespace

void cvl_inline_link_parts(token *pair, const char *source, char **url, char **title,
                           char **attributes)
{
    read_inline_parts(pair, source, url, title, attributes);
}

cvl_link *cvl_inline_link_create(cvl_writer_state *state, token *pair, const char *source)
{
    if (!state || !pair || !source) return nullptr;
    char *url = nullptr;
    char *title = nullptr;
    char *attributes = nullptr;
    const bool filled = read_inline_parts(pair, source, &url, &title, &attributes);
    cvl_link *link = nullptr;
    if (filled && (!attributes || !(state->extensions & EXT_COMPATIBILITY)))
        link = cvl_link_create(source, nullptr, url, title, attributes, CVL_LINK_INLINE);
    free(url);
    free(title);
    free(attributes);
    return link;
}
