#include "editing/word_scanners.h"

#include "editing/utf8_decode.hpp"
#include "markup/core/unicode_letters.h"

namespace
{

bool is_word_character(uint32_t cp)
{
    return cp == '\'' || cp == '-' || unicode_is_letter_7_0(cp);
}

bool is_cjk(uint32_t cp)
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

template <typename Predicate> size_t scan_run(const char *text, Predicate in_class)
{
    if (!text) return 0;
    size_t length = 0;
    for (;;) {
        vexlo::decoded_char c = vexlo::utf8_decode(text + length);
        if (c.length == 0 || c.code_point == 0 || !in_class(c.code_point)) return length;
        length += c.length;
    }
}

} // namespace

extern "C" size_t vx_scan_word_unicode(const char *text)
{
    return scan_run(text, unicode_is_letter_7_0);
}

extern "C" size_t vx_scan_word(const char *text)
{
    return scan_run(text, is_word_character);
}

extern "C" size_t vx_scan_cjk(const char *text)
{
    return scan_run(text, is_cjk);
}
