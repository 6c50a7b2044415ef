// Theme JSON from the input: read it alone and over itself as a base theme,
// then walk every style through inheritance and the accessors.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_theme.h"

namespace
{
const char **style_names()
{
    static const char *names[VX_THEME_STYLE_COUNT] = {};
    names[1] = "heading";
    names[2] = names[3] = "heading1";
    names[50] = "blockquote";
    names[115] = "emphasis";
    names[125] = "strong";
    names[255] = "markup";
    return names;
}

void check(const theme *t)
{
    for (int i = 0; i < VX_THEME_STYLE_COUNT; i++) {
        if (strnlen(vx_theme_style(t, i), VX_THEME_FONT_NAME_SIZE) >= VX_THEME_FONT_NAME_SIZE)
            abort(); // a font name must stay terminated
        if (vx_theme_bold(t, i) > 1 || vx_theme_italic(t, i) > 1) abort();
    }
    if (!(vx_theme_window_background_color(t) & 0xFF) &&
        vx_theme_window_background_color(t) != vx_theme_background(t, 0))
        abort(); // an unset window background falls back to the text background
    free(vx_color_to_string(vx_theme_caret_color(t)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    uint16_t count = size ? static_cast<uint16_t>(data[0] * 3) : 0; // up to 765: past the table
    theme *t = vx_theme_from_string(text.c_str(), style_names(), count, nullptr);
    if (!t) return 0;
    check(t);
    theme *layered = vx_theme_from_string(text.c_str(), style_names(), count, t);
    if (!layered) abort(); // the same text parsed once already
    check(layered);
    for (int i = 1; i < VX_THEME_STYLE_COUNT; i++)
        vx_theme_inherit_style(layered, i - 1, i);
    check(layered);
    free(layered);
    free(t);
    return 0;
}
