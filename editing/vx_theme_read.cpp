// Reading themes from JSON theme files and texts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "editing/vx_c_locale.hpp"
#include "editing/vx_theme.h"
#include "editing/vx_theme_fields.hpp"
#include "editing/vx_theme_json.hpp"
#include "markup/core/d_string.h"

using nlohmann::json;

namespace
{
// The member called name when it holds the wanted JSON type, else NULL.
const json *member(const json &object, const char *name, bool (json::*is_type)() const noexcept)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it != object.end() && ((*it).*is_type)() ? &*it : nullptr;
}

bool read_color(const json &object, const char *name, color *out)
{
    const json *value = member(object, name, &json::is_string);
    if (value) *out = vx_color_from_string(value->get_ref<const std::string &>().c_str());
    return value;
}

bool read_float(const json &object, const char *name, float *out)
{
    const json *value = member(object, name, &json::is_number);
    if (value) *out = static_cast<float>(value->get<double>());
    return value;
}

bool read_flag(const json &object, const char *name, unsigned char *out)
{
    const json *value = member(object, name, &json::is_number);
    if (value) *out = value->get<double>() != 0;
    return value;
}

// Truncated toward zero; values beyond the 16-bit range keep to its ends
// rather than wrapping into an unrelated code.
bool read_short(const json &object, const char *name, int16_t *out)
{
    const json *value = member(object, name, &json::is_number);
    if (value) {
        double v = std::trunc(value->get<double>());
        *out = static_cast<int16_t>(std::clamp(v, double(INT16_MIN), double(INT16_MAX)));
    }
    return value;
}

// Keeps at most size - 1 bytes so the name stays terminated, cutting before
// a character that would not fit whole so it stays valid UTF-8.
bool read_font_name(const json &object, const char *name, char (&out)[VX_THEME_FONT_NAME_SIZE])
{
    const json *value = member(object, name, &json::is_string);
    if (!value) return false;
    const std::string &text = value->get_ref<const std::string &>();
    size_t n = std::min(text.size(), sizeof out - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    memset(out, 0, sizeof out);
    memcpy(out, text.data(), n);
    return true;
}

void read_editor_values(theme *t, const json &root)
{
    for (const auto &f : vx_theme_color_fields)
        read_color(root, f.name, &(t->*f.field));
    for (const auto &f : vx_theme_float_fields)
        read_float(root, f.name, &(t->*f.field));
}

void read_named_styles(theme *t, const json &root, const char **names, uint16_t count)
{
    if (!names || !root.is_object()) return;
    int last = std::min<int>(count, VX_THEME_STYLE_COUNT);
    for (int i = 1; i < last; i++) {
        const json *object = names[i] ? member(root, names[i], &json::is_object) : nullptr;
        if (object)
            t->defined[i] =
                static_cast<unsigned char>(vx_theme_parse_style(&t->styles[i], *object));
    }
}

theme *theme_from_json(const json &root, const char **names, uint16_t count, const theme *base)
{
    theme *t = vx_theme_new();
    if (!t) return nullptr;
    // The base style already holds black on white here, so a base theme
    // never passes on its own base colours.
    vx_theme_apply_base(t, base);
    t->defined[0] = static_cast<unsigned char>(vx_theme_parse_style(&t->styles[0], root));
    read_editor_values(t, root);
    if (!(t->windowBackgroundColor & 0xFF)) t->windowBackgroundColor = t->styles[0].backgroundColor;
    read_named_styles(t, root, names, count);
    return t;
}
} // namespace

int vx_theme_parse_style(theme_style *style, const json &object)
{
    if (!style) return 0;
    bool taken = false;
    taken |= read_color(object, "foregroundColor", &style->foregroundColor);
    taken |= read_color(object, "backgroundColor", &style->backgroundColor);
    taken |= read_font_name(object, "fontName", style->fontName);
    taken |= read_float(object, "fontSize", &style->fontSize);
    taken |= read_float(object, "fontScale", &style->fontScale);
    taken |= read_flag(object, "bold", &style->bold);
    taken |= read_flag(object, "italic", &style->italic);
    taken |= read_short(object, "underline", &style->underline);
    taken |= read_short(object, "superscript", &style->superscript);
    taken |= read_short(object, "textAlignment", &style->textAlignment);
    taken |= read_float(object, "leftIndent", &style->leftIndent);
    if (!read_float(object, "leftFirstIndent", &style->leftFirstIndent))
        style->leftFirstIndent = style->leftIndent;
    else
        taken = true;
    taken |= read_float(object, "rightIndent", &style->rightIndent);
    taken |= read_float(object, "paraSpace", &style->paraSpace);
    taken |= read_float(object, "paraSpaceBefore", &style->paraSpaceBefore);
    return taken;
}

namespace
{
// The theme read from all of json_text, a file's bytes or a C text.
theme *theme_from_text(std::string_view json_text, const char **names, uint16_t count,
                       const theme *base)
{
    // The parser skips one leading byte-order mark, and only one.
    try {
        json root = [&] {
            // The parser takes a NUL for the end of its input, but JSON
            // allows none: text that holds one is not JSON.
            if (json_text.find('\0') != std::string_view::npos)
                return json(json::value_t::discarded);
            const vx_c_locale_scope c_locale;
            return json::parse(json_text, nullptr, /*allow_exceptions=*/false);
        }();
        if (root.is_discarded()) {
            fputs("Invalid JSON...\n", stderr);
            return nullptr;
        }
        return theme_from_json(root, names, count, base);
    } catch (const std::exception &) {
        // Only running out of memory gets here: no theme.
        return nullptr;
    }
}
} // namespace

theme *vx_theme_from_string(const char *text, const char **names, uint16_t count, const theme *base)
{
    return text ? theme_from_text(text, names, count, base) : nullptr;
}

theme *vx_theme_from_file(const char *path, const char **names, uint16_t count, const theme *base)
{
    FILE *file = path ? fopen(path, "rb") : nullptr;
    if (!file) return nullptr;
    DString *text = d_string_new("");
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        d_string_append_bytes(text, chunk, n);
    fclose(file);
    theme *t = theme_from_text(std::string_view(text->text, text->length), names, count, base);
    d_string_free(text, true);
    return t;
}
