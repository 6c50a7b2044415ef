// Word boundaries and the subsequence test of completion.
#include "editing/ascii_case.hpp"
#include "editing/vx_count.h"
#include "markup/core/char_class.h"

namespace
{
bool is_separator(char byte)
{
    return char_is_whitespace_line_ending_or_punctuation(static_cast<unsigned char>(byte));
}

// Apostrophes and hyphens belong to words (contractions, compounds).
bool is_word_byte(char byte)
{
    return !is_separator(byte) || byte == '\'' || byte == '-';
}
} // namespace

range vx_word_range(const char *text, uint64_t location, uint64_t length)
{
    if (!text) return range{VX_NONE, VX_NONE};
    uint64_t start = location;
    while (start > 0 && is_word_byte(text[start - 1]))
        start--;
    uint64_t end = location + length;
    while (end > location && is_separator(text[end - 1]))
        end--;
    while (text[end] && is_word_byte(text[end]))
        end++;
    return range{start, end - start};
}

bool vx_is_subsequence(const char *pattern, const char *text)
{
    if (!pattern || !text) return false;
    // Lowered as in the "C" locale: a single-byte locale would fold UTF-8
    // lead bytes into one another ("é" into a CJK lead) and Turkish "I"
    // away from "i".
    for (; *pattern; pattern++) {
        const char wanted = vexlo::ascii_lower(*pattern);
        while (*text && vexlo::ascii_lower(*text) != wanted)
            text++;
        if (!*text) return false;
        text++;
    }
    return true;
}
