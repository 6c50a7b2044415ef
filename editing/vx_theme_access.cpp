// Reading the fields of a theme.
#include "editing/vx_theme.h"

namespace
{
// The style at index, or NULL for a NULL theme or an index out of range.
const theme_style *style_at(const theme *t, int index)
{
    // Every style accessor goes through this bounds check, so callers may pass any int. Index -1
    // or 256 gives NULL, and the accessor then returns 0.
    return t && index >= 0 && index < VX_THEME_STYLE_COUNT ? &t->styles[index] : nullptr;
}
} // namespace

bool vx_theme_style_defined(const theme *t, int index)
{
    // style_at runs first, so t->defined is indexed only once the theme and the index are known to
    // be valid.
    return style_at(t, index) && t->defined[index];
}

// The pointer leads into the theme's own storage and lives as long as the theme does. Because the
// theme is zero-filled, an unset name reads as "".
const char *vx_theme_style(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->fontName : nullptr;
}

// A result of 0 means both "unset" and "no such style", so callers cannot tell the two apart.
float vx_theme_font_size(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->fontSize : 0;
}

// Size and scale are both returned as stored. Nothing here chooses one over the other.
float vx_theme_font_scale(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->fontScale : 0;
}

// The 0 returned for a bad index has a zero low byte, so it reads the same as an unset colour.
color vx_theme_foreground(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->foregroundColor : 0;
}

color vx_theme_background(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->backgroundColor : 0;
}

// Only 0 or 1 is stored here. read_flag turns any nonzero number into 1, and overlay only ever
// sets 1.
unsigned char vx_theme_italic(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->italic : 0;
}

unsigned char vx_theme_bold(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->bold : 0;
}

// The int16 codes pass through untouched. The reader has already clamped them to the 16-bit range.
int16_t vx_theme_superscript(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->superscript : 0;
}

int16_t vx_theme_underline(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->underline : 0;
}

int16_t vx_theme_alignment(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->textAlignment : 0;
}

float vx_theme_left_indent(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->leftIndent : 0;
}

// When the theme text has no leftFirstIndent key, vx_theme_parse_style fills this field from
// leftIndent.
float vx_theme_first_indent(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->leftFirstIndent : 0;
}

float vx_theme_right_indent(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->rightIndent : 0;
}

float vx_theme_para_space(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->paraSpace : 0;
}

float vx_theme_para_space_before(const theme *t, int index)
{
    const theme_style *s = style_at(t, index);
    return s ? s->paraSpaceBefore : 0;
}

// The editor-wide accessors take no index, so the NULL check is their only guard.
color vx_theme_caret_color(const theme *t)
{
    return t ? t->caretColor : 0;
}

color vx_theme_selection_color(const theme *t)
{
    return t ? t->selectionColor : 0;
}

color vx_theme_sidebar_background_color(const theme *t)
{
    return t ? t->sidebarBackgroundColor : 0;
}

color vx_theme_sidebar_text_color(const theme *t)
{
    return t ? t->sidebarTextColor : 0;
}

color vx_theme_sidebar_text_color_highlighted(const theme *t)
{
    return t ? t->sidebarTextColorHighlighted : 0;
}

color vx_theme_sidebar_text_color_highlighted_inactive(const theme *t)
{
    return t ? t->sidebarTextColorHighlightedInactive : 0;
}

color vx_theme_sidebar_highlight_color(const theme *t)
{
    return t ? t->sidebarHighlightColor : 0;
}

color vx_theme_sidebar_highlight_color_inactive(const theme *t)
{
    return t ? t->sidebarHighlightColorInactive : 0;
}

color vx_theme_sidebar_edit_highlight_color(const theme *t)
{
    return t ? t->sidebarEditHighlightColor : 0;
}

color vx_theme_sidebar_edit_insertion_point_color(const theme *t)
{
    return t ? t->sidebarEditInsertionPointColor : 0;
}

// When the theme text leaves the window background unset, the reader fills it from the base
// style's background colour.
color vx_theme_window_background_color(const theme *t)
{
    return t ? t->windowBackgroundColor : 0;
}

color vx_theme_searchfield_background_color(const theme *t)
{
    return t ? t->searchfieldBackgroundColor : 0;
}

color vx_theme_searchfield_text_color(const theme *t)
{
    return t ? t->searchfieldTextColor : 0;
}

color vx_theme_searchfield_highlight_color(const theme *t)
{
    return t ? t->searchfieldHighlightColor : 0;
}

color vx_theme_searchfield_insertion_point_color(const theme *t)
{
    return t ? t->searchfieldInsertionPointColor : 0;
}

// A 0 here is unset, and vx_theme_apply_base fills only such zeros from a base theme.
float vx_theme_line_height(const theme *t)
{
    return t ? t->lineHeight : 0;
}

float vx_theme_kerning(const theme *t)
{
    return t ? t->kerning : 0;
}

float vx_theme_horizontal_padding(const theme *t)
{
    return t ? t->horizontalPadding : 0;
}

float vx_theme_vertical_padding(const theme *t)
{
    return t ? t->verticalPadding : 0;
}
