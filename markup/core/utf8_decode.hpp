#ifndef JW_MARKUP_CORE_UTF8_DECODE_HPP
#define JW_MARKUP_CORE_UTF8_DECODE_HPP

// Strict decoding of one UTF-8 sequence: only well-formed
// sequences count (no overlongs, no surrogates, nothing above U+10FFFF), and
// a NUL ends any sequence, so a caller never reads past the text's end.

#include <cstddef>
#include <cstdint>

namespace corvelle
{

struct decoded_char {
    uint32_t code_point;
    size_t length; // 0 when the bytes are no well-formed sequence
};

inline decoded_char utf8_decode(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1};

    size_t length;
    uint32_t cp;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 0};
    }
    for (size_t i = 1; i < length; i++) {
        unsigned char b = p[i];
        unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, length};
}

} // namespace corvelle

#endif
