// Colour words and the hexadecimal readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editing/vx_color.h"

namespace
{
// Packs alpha into the low byte, then red, green, and blue in the top byte; for example,
// argb(0xFF, 0x3A, 0x6B, 0x9C) is 0x9C6B3AFF, and black (255) is argb(0xFF, 0, 0, 0).
constexpr color argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a | r << 8 | g << 16 | b << 24;
}

TEST(Color, FixedWords)
{
    EXPECT_EQ(vx_color_black(), 255u);
    EXPECT_EQ(vx_color_white(), 0xFFFFFFFFu);
    EXPECT_EQ(vx_color_clear(), 0u);
}

// Three- and four-digit forms double each digit, so "#8fff" gives alpha 0x88, and six digits get
// alpha 0xFF; any other digit count gives black.
TEST(Color, FromString)
{
    struct {
        const char *text;
        color expected;
    } const cases[] = {
        {"#fff", vx_color_white()},
        {"#8fff", argb(0x88, 0xFF, 0xFF, 0xFF)},
        {"#3a6b9c", argb(0xFF, 0x3A, 0x6B, 0x9C)},
        {"#3A6B9C", argb(0xFF, 0x3A, 0x6B, 0x9C)},
        {"#003a6b9c", argb(0x00, 0x3A, 0x6B, 0x9C)}, // alpha 0: unset in a theme
        {"##3a6b9c", argb(0xFF, 0x3A, 0x6B, 0x9C)},
        {"3a6b9c", argb(0xFF, 0x3A, 0x6B, 0x9C)},
        {"#123", argb(0xFF, 0x11, 0x22, 0x33)},
        {"#12345", vx_color_black()}, // five digits
        {"#1234567", vx_color_black()},
        {"#123456789", vx_color_black()},
        {"#12", vx_color_black()},
        {"#", vx_color_black()},
        {"", vx_color_black()},
        {"#5G0000", argb(0xFF, 0x05, 0, 0)}, // a bad digit ends its component
        {"#G50000", argb(0xFF, 0, 0, 0)},
        {"#Gff", argb(0xFF, 0, 0xFF, 0xFF)},
        {"#0x1122", argb(0xFF, 0, 0x11, 0x22)},
    };
    // Each failure message carries the input text, so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(vx_color_from_string(c.text), c.expected) << c.text;
    EXPECT_EQ(vx_color_from_string(nullptr), vx_color_black());
}

TEST(Color, ToStringIsAlphaFirstUpperCase)
{
    struct {
        color c;
        const char *text;
    } const cases[] = {
        {vx_color_black(), "#FF000000"},
        {vx_color_clear(), "#00000000"},
        {argb(0x80, 0x3A, 0x6B, 0x9C), "#803A6B9C"},
    };
    for (const auto &c : cases) {
        char *text = vx_color_to_string(c.c);
        EXPECT_STREQ(text, c.text);
        // Reading the written text back must give the same colour.
        EXPECT_EQ(vx_color_from_string(text), c.c) << "reads back";
        free(text);
    }
}

TEST(Color, HexReaders)
{
    EXPECT_EQ(vx_hex_to_uint("0x1F"), 0x1Fu);
    EXPECT_EQ(vx_hex_to_uint("1f"), 0x1Fu);
    EXPECT_EQ(vx_hex_to_uint("0X1F"), 0u) << "only a lower-case x is skipped";
    EXPECT_EQ(vx_hex_to_uint("12z4"), 0x12u);
    // The overflowing first eight digits shift out of 32 bits: 0xFFFFFFFF << 4 keeps 0xFFFFFFF0,
    // and the final '1' makes 0xFFFFFFF1.
    EXPECT_EQ(vx_hex_to_uint("ffffffff1"), 0xFFFFFFF1u) << "32-bit accumulation";
    EXPECT_EQ(vx_hex_to_uint(""), 0u);
    EXPECT_EQ(vx_hex_to_uint(nullptr), 0u);

    EXPECT_EQ(vx_hex_to_byte("f", 1), 0xFF);
    // With length 1, only '7' is read, and that digit is doubled to 0x77, as in the short colour
    // form.
    EXPECT_EQ(vx_hex_to_byte("7f", 1), 0x77);
    EXPECT_EQ(vx_hex_to_byte("7f", 2), 0x7F);
    EXPECT_EQ(vx_hex_to_byte("0x", 2), 0);
    EXPECT_EQ(vx_hex_to_byte("a", 2), 0x0A) << "stops at the terminator";
    EXPECT_EQ(vx_hex_to_byte("", 2), 0);
    EXPECT_EQ(vx_hex_to_byte(nullptr, 1), 0);
}
} // namespace
