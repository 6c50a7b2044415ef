/*
 * Classes words by their ASCII letters and re-cases text to a class, so that completion candidates
 * can follow the case of the typed word.
 */
#include "editing/completion.h"

#include "editing/ascii_case.hpp"
#include "markup/core/char_class.h"

#include <cstring>

namespace
{

size_t span(const char *text, int64_t length)
{
    // A negative length means the text runs to its NUL. Otherwise the count is used, but every
    // loop below still stops at a NUL.
    return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

// Re-cases the bytes [p, e) of one word or line by its class.
void recase(char *p, const char *e, int case_class)
{
    // Class 4 raises only the first byte of the range, even when it is not a letter. Class 0,
    // class 3 and unknown classes return at once.
    for (char *q = p; q < e && *q; q++) {
        switch (case_class) {
        case 1:
            *q = vexlo::ascii_upper(*q);
            break;
        case 2:
            *q = vexlo::ascii_lower(*q);
            break;
        case 4:
            *q = q == p ? vexlo::ascii_upper(*q) : vexlo::ascii_lower(*q);
            break;
        default:
            return;
        }
    }
}

} // namespace

extern "C" int vx_case_class(const char *word, int64_t length)
{
    if (!word) return 0;
    size_t n = span(word, length);
    bool first_capital = n > 0 && char_is_upper(static_cast<unsigned char>(word[0]));
    bool capitals = false, smalls = false;
    // The first capital is left out of the scan. For example, "Hello" is class 4, "HELLO" is class
    // 1, "HeLLo" is class 3 and a lone "H" is class 4. "'Tis" starts with no capital, so its T and
    // is make it class 3.
    for (size_t i = first_capital ? 1 : 0; i < n && word[i]; i++) {
        unsigned char b = static_cast<unsigned char>(word[i]);
        capitals |= char_is_upper(b) != 0;
        smalls |= char_is_lower(b) != 0;
    }
    if (capitals && smalls) return 3;
    if (capitals) return 1;
    if (first_capital) return 4;
    return smalls ? 2 : 0;
}

extern "C" bool vx_is_lower_case_word(const char *word, int64_t length)
{
    return vx_case_class(word, length) == 2;
}

extern "C" bool vx_is_upper_case_word(const char *word, int64_t length)
{
    return vx_case_class(word, length) == 1;
}

extern "C" bool vx_is_mixed_case_word(const char *word, int64_t length)
{
    return vx_case_class(word, length) == 3;
}

extern "C" bool vx_is_capitalized_word(const char *word, int64_t length)
{
    return vx_case_class(word, length) == 4;
}

extern "C" void vx_apply_case_class_to_word(char *word, int64_t length, int case_class)
{
    if (!word) return;
    recase(word, word + span(word, length), case_class);
}

extern "C" void vx_apply_case_class(char *text, int64_t length, int case_class)
{
    if (!text || case_class == 3) return;
    char *end = text + span(text, length);
    char *line = text;
    // A line that starts with LF ends the loop, so every line after an empty one stays unchanged.
    while (line < end && *line && *line != '\n') {
        char *line_end = line;
        while (line_end < end && *line_end && *line_end != '\n')
            line_end++;
        recase(line, line_end, case_class);
        // The loop stops when the line ends at the length or at a NUL rather than at LF.
        if (line_end >= end || *line_end != '\n') break;
        line = line_end + 1;
    }
}
