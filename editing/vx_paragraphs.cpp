// Paragraph boundaries. A paragraph ends at two consecutive line breaks
// (a CR LF pair counting as one); a line of blanks is not empty.
#include "editing/vx_count.h"
#include "markup/core/char_class.h"

namespace
{
const uint64_t none = VX_NONE;

bool is_break_byte(char byte)
{
    return byte == '\n' || byte == '\r';
}

uint64_t break_length(const char *p)
{
    if (p[0] == '\r' && p[1] == '\n') return 2;
    return is_break_byte(p[0]) ? 1 : 0;
}

bool is_blank_or_line_end(char byte)
{
    return char_is_whitespace_or_line_ending(static_cast<unsigned char>(byte));
}

// The position just after the paragraph break that follows position,
// stepping over one line break.
uint64_t after_next_break(const char *text, uint64_t position)
{
    uint64_t location = vx_next_paragraph_break(text, position).location;
    return location + break_length(text + location);
}

uint64_t start_before(const char *text, uint64_t position)
{
    return position == 0 ? 0 : vx_paragraph_start(text, position).location;
}
} // namespace

range vx_next_paragraph_break(const char *text, uint64_t position)
{
    if (!text) return range{none, none};
    if (!text[position]) return range{position, 0};
    uint64_t pending = none; // an unpaired break seen just before
    uint64_t i = position;
    while (text[i]) {
        uint64_t length = break_length(text + i);
        if (length == 0) {
            pending = none;
            i++;
            continue;
        }
        if (pending != none) return range{pending, i + length - pending};
        pending = i;
        i += length;
    }
    if (pending != none) return range{pending, i - pending};
    return range{i, 0};
}

range vx_next_unindented_break(const char *text, uint64_t position)
{
    if (!text) return range{none, none};
    for (;;) {
        range found = vx_next_paragraph_break(text, position);
        uint64_t i = vx_range_end(found);
        while (text[i] && is_blank_or_line_end(text[i]))
            i++;
        if (!text[i] || i == 0 || is_break_byte(text[i - 1])) return found;
        position = vx_line_end(text, i);
    }
}

range vx_paragraph_start(const char *text, uint64_t position)
{
    if (!text) return range{none, none};
    uint64_t recorded = none; // just after the first break of the current run
    for (uint64_t i = position; i-- > 0;) {
        char byte = text[i];
        if (byte == '\r' && text[i + 1] == '\n') continue; // the pair's LF stands for it
        if (!is_break_byte(byte)) {
            recorded = none;
            continue;
        }
        if (recorded != none) return range{i == 0 ? 0 : recorded, 0};
        recorded = i + 1;
    }
    return range{0, 0};
}

range vx_paragraph_range(const char *text, uint64_t location, uint64_t length)
{
    if (!text) return range{none, none};
    uint64_t first_end = after_next_break(text, location);
    uint64_t start = start_before(text, first_end);
    uint64_t range_end = location + length;
    uint64_t end = after_next_break(text, start_before(text, range_end));
    uint64_t from = start < range_end ? start : location;
    uint64_t to = location < end ? end : range_end;
    return range{from, to - from};
}

range vx_previous_paragraph_location(const char *text, uint64_t location, uint64_t length)
{
    if (!text) return range{none, none};
    uint64_t start = vx_paragraph_range(text, location, length).location;
    if (start < location) return range{start, 0};
    uint64_t i = start;
    while (i > 0 && is_blank_or_line_end(text[i - 1]))
        i--;
    if (i == 0) return range{0, 0};
    // Just after the previous paragraph's text and the line end after it.
    while (text[i] == ' ' || text[i] == '\t')
        i++;
    i += text[i] == '\r' && text[i + 1] == '\n' ? 2 : 1; // never between CR and LF
    if (i == location) return range{vx_paragraph_range(text, location - 1, 0).location, 0};
    return range{i, 0};
}

range vx_next_paragraph_location(const char *text, uint64_t location, uint64_t length)
{
    if (!text) return range{none, none};
    range paragraph = vx_paragraph_range(text, location, length);
    uint64_t end = vx_range_end(paragraph);
    if (location + length < end) return range{end, 0};
    uint64_t i = paragraph.location;
    while (text[i] && is_blank_or_line_end(text[i]))
        i++;
    return range{i, 0};
}
