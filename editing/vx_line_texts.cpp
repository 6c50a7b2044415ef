// The texts of the line commands: lines indented or outdented by one level,
// and lines swapped with their neighbour.
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_count.h"
#include "editing/vx_line_texts.hpp"
#include "editing/vx_selection_growth.h"
#include "markup/critic.h"

namespace
{
char *copy_of(const std::string &s)
{
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    if (copy) memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// Line starts within the range: its start, and after every line feed that
// is not its last byte. The range starts at a line start, so a line feed as
// its first byte ends an empty first line.
bool starts_line(const char *bytes, uint64_t i, uint64_t length)
{
    return i == 0 || (i < length && bytes[i - 1] == '\n');
}

uint64_t end_of(range r)
{
    return r.location + r.length;
}

bool ends_with_line_feed(const char *text, range r)
{
    return r.length > 0 && text[end_of(r) - 1] == '\n';
}

// The byte at offset as the text reads once its changes are accepted. Only
// a change can start at a brace; the rest of the text is resolved, since a
// change that leaves nothing (a deletion, a comment, an empty addition)
// gives way to the text after it.
char accepted_byte_at(const char *text, uint64_t offset)
{
    const char *at = text + offset;
    if (*at != '{') return *at;
    DString *rest = d_string_new(at);
    if (!rest) return *at;
    cvl_critic_accept_all(rest);
    const char first = rest->text[0];
    d_string_free(rest, true);
    return first;
}

// A moved text for the C entries, with its replaced range split in two.
char *moved_copy(const std::string &moved, range replaced, uint64_t *out_location,
                 uint64_t *out_length)
{
    *out_location = replaced.location;
    *out_length = replaced.length;
    return copy_of(moved);
}
} // namespace

namespace vexlo
{
range line_block(const char *text, range selection)
{
    const uint64_t at = selection.location;
    if (at > 0 && text[at - 1] == '\r' && text[at] == '\n')
        return vx_line_range(text, at - 1, selection.length + 1);
    return vx_line_range(text, at, selection.length);
}

void part_line_ends_at_edges(const char *text, range replaced, std::string &lines, bool tracked)
{
    // A CR that pairs with the first replaced byte is no lone one.
    const bool after_cr = replaced.location > 0 && text[replaced.location - 1] == '\r' &&
                          text[replaced.location] != '\n';
    if (after_cr)
        for (size_t i = 0; i < lines.size() && lines[i] == '\n'; i++)
            lines[i] = '\r';
    const uint64_t end = end_of(replaced);
    if ((tracked ? accepted_byte_at(text, end) : text[end]) != '\n') return;
    size_t crs = lines.size();
    while (crs > 0 && lines[crs - 1] == '\r')
        crs--;
    // Nothing but line ends between a lone CR and an LF (lines an outdent
    // emptied) pair with one side whatever their kind: the last one becomes
    // a CR LF.
    if (after_cr && crs == 0 && !lines.empty()) {
        lines += '\n';
        return;
    }
    for (size_t i = crs; i < lines.size(); i++)
        lines[i] = '\n';
}

std::string indented_lines(const char *text, uint64_t offset, uint64_t length)
{
    const char *bytes = text + offset;
    std::string out;
    out.reserve(length + 16);
    for (uint64_t i = 0; i < length; i++) {
        if (starts_line(bytes, i, length)) out += '\t';
        out += bytes[i];
    }
    if (length == 0) out += '\t';
    return out;
}

std::string outdented_lines(const char *text, uint64_t offset, uint64_t length)
{
    const char *bytes = text + offset;
    std::string out;
    out.reserve(length);
    for (uint64_t i = 0; i < length; i++) {
        if (starts_line(bytes, i, length)) {
            if (bytes[i] == '\t') continue;
            uint64_t spaces = 0;
            while (spaces < 4 && i + spaces < length && bytes[i + spaces] == ' ')
                spaces++;
            i += spaces;
            if (i >= length) break;
        }
        out += bytes[i];
    }
    return out;
}

std::string lines_moved_up(const char *text, range selection, range *replaced, bool tracked)
{
    range block = line_block(text, selection);
    bool has_previous = block.location > 0;
    // The line of the byte before the block; a CR LF pair is taken whole.
    uint64_t before = has_previous ? block.location - 1 : 0;
    if (before > 0 && text[before] == '\n' && text[before - 1] == '\r') before--;
    range previous = has_previous ? vx_line_range(text, before, 0) : block;
    std::string out(text + block.location, block.length);
    if (block.length > 0 && !ends_with_line_feed(text, block)) out += '\n';
    if (has_previous)
        out.append(text + previous.location, previous.length);
    else
        out += '\n';
    uint64_t start = has_previous ? previous.location : block.location;
    *replaced = {start, end_of(block) - start};
    part_line_ends_at_edges(text, *replaced, out, tracked);
    return out;
}

std::string lines_moved_down(const char *text, uint64_t text_length, range selection,
                             range *replaced, bool tracked)
{
    range block = line_block(text, selection);
    bool has_next = end_of(block) < text_length;
    range next = has_next ? vx_line_range(text, end_of(block), 0) : range{end_of(block), 0};
    std::string out(text + next.location, next.length);
    if (!ends_with_line_feed(text, next)) out += '\n';
    out.append(text + block.location, block.length);
    *replaced = {block.location, end_of(next) - block.location};
    part_line_ends_at_edges(text, *replaced, out, tracked);
    return out;
}
} // namespace vexlo

char *vx_indent_lines(const char *text, uint64_t offset, uint64_t length)
{
    return text ? copy_of(vexlo::indented_lines(text, offset, length)) : nullptr;
}

char *vx_indent_text(const char *text)
{
    return text ? vx_indent_lines(text, 0, strlen(text)) : nullptr;
}

char *vx_outdent_lines(const char *text, uint64_t offset, uint64_t length)
{
    return text ? copy_of(vexlo::outdented_lines(text, offset, length)) : nullptr;
}

char *vx_outdent_text(const char *text)
{
    return text ? vx_outdent_lines(text, 0, strlen(text)) : nullptr;
}

char *vx_lines_moved_up(const char *text, uint64_t location, uint64_t length,
                        uint64_t *out_location, uint64_t *out_length)
{
    if (!text || !out_location || !out_length) return nullptr;
    range replaced;
    std::string moved = vexlo::lines_moved_up(text, {location, length}, &replaced, false);
    return moved_copy(moved, replaced, out_location, out_length);
}

char *vx_text_moved_up(const char *text, uint64_t *out_location, uint64_t *out_length)
{
    return text ? vx_lines_moved_up(text, 0, strlen(text), out_location, out_length) : nullptr;
}

char *vx_lines_moved_down(const char *text, uint64_t location, uint64_t length,
                          uint64_t *out_location, uint64_t *out_length)
{
    if (!text || !out_location || !out_length) return nullptr;
    range replaced;
    std::string moved =
        vexlo::lines_moved_down(text, strlen(text), {location, length}, &replaced, false);
    return moved_copy(moved, replaced, out_location, out_length);
}

char *vx_text_moved_down(const char *text, uint64_t *out_location, uint64_t *out_length)
{
    return text ? vx_lines_moved_down(text, 0, strlen(text), out_location, out_length) : nullptr;
}
