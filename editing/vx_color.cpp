// Colour words and the hexadecimal readers behind them.
#include "editing/vx_color.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The value of a hexadecimal digit, or -1 for any other character.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Packs the bytes with alpha lowest, so make_color(255, 0x12, 0x34, 0x56) is 0x563412FF.
color make_color(unsigned char alpha, unsigned char red, unsigned char green, unsigned char blue)
{
    return (color)alpha | (color)red << 8 | (color)green << 16 | (color)blue << 24;
}
} // namespace

color vx_color_black(void)
{
    return make_color(255, 0, 0, 0);
}

color vx_color_white(void)
{
    return make_color(255, 255, 255, 255);
}

color vx_color_clear(void)
{
    return 0;
}

uint32_t vx_hex_to_uint(const char *text)
{
    if (!text) return 0;
    // Only a lowercase "0x" is skipped; after "0X" the digits stop at the "X" and the value is 0.
    if (text[0] == '0' && text[1] == 'x') text += 2;
    uint32_t value = 0;
    // The loop ends at the first non-hexadecimal byte, the NUL terminator included.
    for (int digit; (digit = hex_digit(*text)) >= 0; text++)
        value = value * 16 + (uint32_t)digit;
    return value;
}

unsigned char vx_hex_to_byte(const char *text, int width)
{
    if (!text || !text[0]) return 0;
    // Never read past the terminator: a lone digit before it is all there is.
    char pair[3] = {text[0], width == 1 ? text[0] : text[1], '\0'};
    return (unsigned char)vx_hex_to_uint(pair);
}

color vx_color_from_string(const char *text)
{
    if (!text) text = "";
    while (*text == '#')
        text++;
    // The length after the stripped "#" picks the form: "#f80" has 3 characters and gives alpha
    // 255, red 0xFF, green 0x88, blue 0x00.
    switch (strlen(text)) {
    case 3:
        return make_color(255, vx_hex_to_byte(text, 1), vx_hex_to_byte(text + 1, 1),
                          vx_hex_to_byte(text + 2, 1));
    case 4:
        return make_color(vx_hex_to_byte(text, 1), vx_hex_to_byte(text + 1, 1),
                          vx_hex_to_byte(text + 2, 1), vx_hex_to_byte(text + 3, 1));
    case 6:
        return make_color(255, vx_hex_to_byte(text, 2), vx_hex_to_byte(text + 2, 2),
                          vx_hex_to_byte(text + 4, 2));
    case 8:
        return make_color(vx_hex_to_byte(text, 2), vx_hex_to_byte(text + 2, 2),
                          vx_hex_to_byte(text + 4, 2), vx_hex_to_byte(text + 6, 2));
    default:
        return vx_color_black();
    }
}

char *vx_color_to_string(color c)
{
    char *text = static_cast<char *>(malloc(10));
    if (!text) return nullptr;
    // Ten bytes hold "#", eight digits and the NUL; the bytes print alpha first, the order the
    // eight-digit reader takes back.
    snprintf(text, 10, "#%02X%02X%02X%02X", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24);
    return text;
}
