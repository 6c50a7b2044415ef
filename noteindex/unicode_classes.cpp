#include "noteindex/unicode_classes.hpp"

#include "markup/core/cjk_blocks.hpp"
#include "markup/core/unicode_letters.h"

#include <utf8proc.h>

namespace nidx
{

namespace
{

struct range {
    int32_t first, last;
};

constexpr range conjoining_jamo = {0x1100, 0x11FF};

bool in_range(const range &r, int32_t cp)
{
    return cp >= r.first && cp <= r.last;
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
    return in_range(conjoining_jamo, cp) || corvelle::is_cjk(static_cast<uint32_t>(cp));
}

// Conjoining jamo stay word characters: after a letter the indexer keeps them
// inside the word, so a query must ask for that word whole.
bool is_query_word_char(int32_t cp)
{
    return cp >= 0x80 && cp <= last_scanned_code_point &&
           !corvelle::is_cjk(static_cast<uint32_t>(cp)) &&
           unicode_is_letter_7_0(static_cast<uint32_t>(cp));
}

} // namespace nidx
