/* Colours as one 32-bit word, the form every theme colour travels in.
 *
 * The word holds four bytes: alpha in the low byte, then red, green and
 * blue, so its value is alpha + red * 256 + green * 65536 + blue * 16777216
 * (in memory on a little-endian machine: alpha, red, green, blue). An alpha
 * of 0 means "unset" wherever a theme stores a colour. */
#ifndef JW_EDITING_VX_COLOR_H
#define JW_EDITING_VX_COLOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t color;

/* Opaque black (255), opaque white (all bytes 255) and unset (0). */
color vx_color_black(void);
color vx_color_white(void);
color vx_color_clear(void);

/* Reads "#rgb", "#argb", "#rrggbb" or "#aarrggbb" (any number of leading
 * "#", or none; upper or lower case). A missing alpha is 255; a text of
 * any other length is opaque black. A non-hexadecimal character ends its
 * component's digits, the component keeping what was read before it. NULL
 * reads as the empty text. */
color vx_color_from_string(const char *text);
/* "#AARRGGBB" in upper case, malloc'ed (the caller frees it); NULL when
 * memory runs out. */
char *vx_color_to_string(color c);

/* The value of the hexadecimal digits at the start of text, after an
 * optional "0x", accumulated in 32 bits; 0 for NULL or no digits. */
uint32_t vx_hex_to_uint(const char *text);
/* One byte from the first two characters (width 2) or the first one
 * doubled (width 1): "f" reads as "ff". Digits stop at the first
 * non-hexadecimal character; 0 for NULL. */
unsigned char vx_hex_to_byte(const char *text, int width);

#ifdef __cplusplus
}
#endif

#endif
