// Character boundaries of UTF-8 text, for positions that an edit may have
// left inside a character.
#ifndef JW_EDITING_VX_CHAR_BOUNDS_HPP
#define JW_EDITING_VX_CHAR_BOUNDS_HPP

#include <cstdint>

#include "markup/core/d_string.h"

inline bool vx_is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

inline bool vx_is_continuation_at(const DString *text, uint64_t position)
{
    return position < text->length && vx_is_continuation_byte(text->text[position]);
}

// Start of the character in which position falls.
inline uint64_t vx_character_start(const DString *text, uint64_t position)
{
    while (position > 0 && vx_is_continuation_at(text, position))
        position--;
    return position;
}

// End of the character in which position - 1 falls; position itself when it
// lies between characters.
inline uint64_t vx_character_end(const DString *text, uint64_t position)
{
    while (vx_is_continuation_at(text, position))
        position++;
    return position;
}

#endif
