// Small string helpers of the clean-up and convert commands.
#include "editing/vx_cleanup_support.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "editing/vx_escape.hpp"
#include "markup/engine.h"
#include "markup/lines.h"
#include "markup/token_types.h"

namespace
{
// Asks the engine's line classifier, whose counting of marks (hyphen runs,
// blanks between them) decides what the page shows.
bool reads_as_rule(char bullet, std::string_view rest)
{
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    if (rest.find(bullet) == std::string_view::npos ||
        rest.find_first_not_of(std::string{bullet, ' ', '\t'}) != std::string_view::npos)
        return false;
    const std::string line = bullet + std::string(rest);
    cvl_engine *engine = cvl_engine_from_text(line.c_str(), EXT_SKIP_METADATA);
    if (!engine) return false;
    token *lines = cvl_tokenize_range(engine, 0, line.size(), false);
    const token *first = lines ? lines->child : nullptr;
    const bool rule = first && (first->type == TOKEN_LINE_HR || first->type == TOKEN_LINE_SETEXT_2);
    token_chain_destroy(lines);
    cvl_engine_destroy(engine, true);
    return rule;
}
} // namespace

long vx_replace_all(DString *text, const char *from, const char *to)
{
    return d_string_replace_in_range(text, 0, static_cast<size_t>(-1), from, to);
}

void vx_tidy_line_spaces(DString *text)
{
    for (const char *run : {"                ", "        ", "    ", "  "})
        vx_replace_all(text, run, " ");
    std::string tidied;
    tidied.reserve(text->length + text->length / 4);
    for (const char c : std::string_view(text->text, text->length)) {
        // After an escaping backslash the line end is a hard break already,
        // which spaces put between them would turn into an escaped space.
        if (c == '\n' && !vexlo::escapes_next(tidied.data(), tidied.size())) {
            if (!tidied.empty() && tidied.back() == ' ') tidied.pop_back();
            tidied += "  ";
        }
        tidied.push_back(c);
    }
    d_string_erase(text, 0, text->length);
    d_string_append_bytes(text, tidied.data(), tidied.size());
}

void vx_splice_copy(DString *copy, uint64_t start, uint64_t length, std::string_view bytes)
{
    d_string_erase(copy, start, length);
    d_string_insert_bytes(copy, start, bytes.data(), bytes.size());
}

void vx_move_selection(range *selection, uint64_t start, uint64_t length, uint64_t new_length)
{
    if (!selection || selection->location == VX_NONE) return;
    const int64_t delta = static_cast<int64_t>(new_length) - static_cast<int64_t>(length);
    if (delta == 0) return;
    const uint64_t end = start + length;
    // A selection end inside the replaced bytes stays inside the new ones,
    // so a selection that starts or ends in a changed run gains no text.
    const auto inside = [&](uint64_t at) {
        return start + std::min<uint64_t>(at - start, new_length);
    };
    const auto moved = [&](uint64_t at) {
        return static_cast<uint64_t>(static_cast<int64_t>(at) + delta);
    };
    const uint64_t first = selection->location;
    const uint64_t last = first + selection->length;
    const uint64_t new_first = first <= start ? first : first >= end ? moved(first) : inside(first);
    const uint64_t new_last = last >= end ? moved(last) : last <= start ? last : inside(last);
    selection->location = new_first;
    selection->length = new_last - new_first;
}

char vx_unused_marker_byte(std::string_view text)
{
    std::array<bool, 256> seen{};
    for (unsigned char c : text)
        seen[c] = true;
    for (int c = 1; c < 256; c++) {
        if (seen[static_cast<size_t>(c)]) continue;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '.' || c == '\\' || c == '|' ||
            c == '#')
            continue;
        return static_cast<char>(c);
    }
    return 0;
}

char vx_bullet_before(char wanted, std::string_view rest, char fallback)
{
    if (!reads_as_rule(wanted, rest)) return wanted;
    return reads_as_rule(fallback, rest) ? '+' : fallback;
}
