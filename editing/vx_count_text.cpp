// Counting characters (UTF-16 units), words, lines and paragraphs.
#include <cstring>

#include "editing/vx_count.h"
#include "editing/vx_count_bytes.hpp"
#include "markup/core/char_class.h"

namespace
{
bool is_separator(unsigned char byte)
{
    return char_is_whitespace_line_ending_or_punctuation(byte);
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool is_break(unsigned char byte)
{
    return byte == '\n' || byte == '\r';
}
} // namespace

void vexlo::count_bytes(const char *text, uint64_t length, uint64_t *characters, uint64_t *words,
                        uint64_t *lines, uint64_t *paragraphs)
{
    uint64_t chars = 0, word_count = 0, line_count = 0, para_count = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    uint64_t i = 0;
    if (p) {
        // has_content: the current paragraph holds something besides blanks
        // and line ends; a second consecutive line break then closes it.
        bool has_content = false;
        auto byte_at = [&](uint64_t k) { return k < length ? p[k] : 0; };
        for (; i < length; i++) {
            unsigned char byte = p[i];
            bool has_previous = i > 0;
            unsigned char previous = has_previous ? p[i - 1] : 0;
            if (is_break(byte)) {
                // A CR LF pair counts once, on its LF.
                if (byte == '\n' || byte_at(i + 1) != '\n') line_count++;
                if (has_content && previous == '\n') {
                    para_count++;
                    has_content = false;
                }
            }
            // Apostrophes and hyphens never end a word: take back the count
            // the separator rule below is about to add.
            if ((byte == '\'' || byte == '-') && has_previous && !is_separator(previous))
                word_count--;
            if (is_separator(byte) && has_previous && !is_separator(previous)) word_count++;
            // A 4-byte sequence is a surrogate pair: its first continuation
            // byte counts the second unit.
            if (!is_continuation(byte) ||
                (is_continuation(byte_at(i + 1)) && is_continuation(byte_at(i + 2))))
                chars++;
            if (!char_is_whitespace_or_line_ending(byte)) has_content = true;
        }
        if (i > 0) {
            unsigned char last = p[i - 1];
            if (is_break(last)) {
                if (has_content) para_count++;
            } else {
                if (!is_separator(last)) word_count++; // a final NUL has ended its word already
                line_count++;
                para_count++;
            }
        }
    }
    if (characters) *characters = chars;
    if (words) *words = word_count;
    if (lines) *lines = line_count;
    if (paragraphs) *paragraphs = para_count;
}

void vx_count_text(const char *text, uint64_t length, uint64_t *characters, uint64_t *words,
                   uint64_t *lines, uint64_t *paragraphs)
{
    vexlo::count_bytes(text, text ? strnlen(text, length) : 0, characters, words, lines,
                       paragraphs);
}
