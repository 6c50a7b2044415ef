// What the word scanners and the completion harvest count as part of a word.
#ifndef JW_EDITING_WORD_CHARACTER_HPP
#define JW_EDITING_WORD_CHARACTER_HPP

#include <cstdint>

#include "markup/core/unicode_letters.h"

namespace vexlo
{

// A letter, an apostrophe or a hyphen-minus sign.
inline bool is_word_character(uint32_t cp)
{
    return cp == '\'' || cp == '-' || unicode_is_letter_7_0(cp);
}

} // namespace vexlo

#endif
