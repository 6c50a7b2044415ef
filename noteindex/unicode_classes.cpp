#include "noteindex/unicode_classes.hpp"

#include "markup/core/unicode_letters.h"

#include <utf8proc.h>

namespace nidx
{

namespace
{

struct range {
    int32_t first, last;
};

constexpr range cjk_ranges[] = {
    {0x2E80, 0x2EFF}, {0x3000, 0x9FFF}, {0xA700, 0xA71F},   {0xAC00, 0xD7AF},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F},
};

constexpr range conjoining_jamo = {0x1100, 0x11FF};

bool in_range(const range &r, int32_t cp)
{
    return cp >= r.first && cp <= r.last;
}

bool in_cjk_ranges(int32_t cp)
{
    for (const range &r : cjk_ranges)
        if (in_range(r, cp)) return true;
    return false;
}

constexpr int32_t last_scanned_code_point = 0x2FA1F;

} // namespace

utf8_char decode_utf8(const char *p)
{
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(p), -1, &cp);
    if (n <= 0) return {0, -1};
    return {static_cast<int>(n), cp};
}

bool is_cjk(int32_t cp)
{
    return in_range(conjoining_jamo, cp) || in_cjk_ranges(cp);
}

// Conjoining jamo stay word characters: after a letter the indexer keeps them
// inside the word, so a query must ask for that word whole.
bool is_query_word_char(int32_t cp)
{
    return cp >= 0x80 && cp <= last_scanned_code_point && !in_cjk_ranges(cp) &&
           unicode_is_letter_7_0(static_cast<uint32_t>(cp));
}

} // namespace nidx
