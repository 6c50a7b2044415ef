// The CJK blocks, in which every code point (assigned or not) counts as a
// character of a script that writes no spaces between words.
#ifndef JW_MARKUP_CORE_CJK_BLOCKS_HPP
#define JW_MARKUP_CORE_CJK_BLOCKS_HPP

#include <cstdint>

namespace corvelle
{
inline bool is_cjk(uint32_t cp)
{
    struct block {
        uint32_t first, last;
    };
    static constexpr block blocks[] = {
        {0x2E80, 0x2EFF}, {0x3000, 0x9FFF},   {0xA700, 0xA71F},
        {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
        {0xFF00, 0xFFEF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F},
    };
    for (const block &b : blocks)
        if (cp >= b.first && cp <= b.last) return true;
    return false;
}
} // namespace corvelle

#endif
