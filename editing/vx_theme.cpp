// Theme records: creation, layering over a base theme and style inheritance.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "editing/vx_theme.h"
#include "editing/vx_theme_fields.hpp"

namespace
{
// Valid style indices run from 0 to VX_THEME_STYLE_COUNT - 1, that is 0 to 255.
bool valid_index(int index)
{
    return index >= 0 && index < VX_THEME_STYLE_COUNT;
}

// Lays every set field of top over a copy of bottom. Zero counts as unset,
// so a top style cannot clear what bottom has.
theme_style overlay(const theme_style &bottom, const theme_style &top)
{
    // A colour counts as set when its low byte is nonzero. Floats and int16 codes count as set
    // when nonzero.
    theme_style out = bottom;
    if (top.fontSize != 0) out.fontSize = top.fontSize;
    if (top.fontScale != 0) out.fontScale = top.fontScale;
    // The whole font-name array is copied, bytes after the terminator included.
    if (top.fontName[0]) std::copy(std::begin(top.fontName), std::end(top.fontName), out.fontName);
    if (top.foregroundColor & 0xFF) out.foregroundColor = top.foregroundColor;
    if (top.backgroundColor & 0xFF) out.backgroundColor = top.backgroundColor;
    // Bold and italic are only ever switched on here, never off, so an overlay keeps whatever
    // bottom had.
    if (top.italic) out.italic = 1;
    if (top.bold) out.bold = 1;
    if (top.superscript) out.superscript = top.superscript;
    if (top.underline) out.underline = top.underline;
    if (top.leftIndent != 0) out.leftIndent = top.leftIndent;
    if (top.leftFirstIndent != 0) out.leftFirstIndent = top.leftFirstIndent;
    if (top.rightIndent != 0) out.rightIndent = top.rightIndent;
    if (top.paraSpace != 0) out.paraSpace = top.paraSpace;
    if (top.paraSpaceBefore != 0) out.paraSpaceBefore = top.paraSpaceBefore;
    if (top.textAlignment) out.textAlignment = top.textAlignment;
    return out;
}
} // namespace

theme *vx_theme_new(void)
{
    // calloc zero-fills every field and every defined flag, so all of them start unset. Only the
    // base style gets colours.
    theme *t = static_cast<theme *>(calloc(1, sizeof(theme)));
    if (!t) return nullptr;
    t->styles[0].foregroundColor = vx_color_black();
    t->styles[0].backgroundColor = vx_color_white();
    return t;
}

void vx_theme_apply_base(theme *t, const theme *base)
{
    if (!t || !base) return;
    // The theme's own base style is laid over the base theme's, so fields set here win.
    t->styles[0] = overlay(base->styles[0], t->styles[0]);
    // Editor colours and measures are copied from base only where this theme leaves them unset.
    for (const auto &f : vx_theme_color_fields)
        if (!(t->*f.field & 0xFF)) t->*f.field = base->*f.field;
    for (const auto &f : vx_theme_float_fields)
        if (t->*f.field == 0) t->*f.field = base->*f.field;
}

void vx_theme_inherit_style(theme *t, int parent, int child)
{
    if (!t || !valid_index(parent) || !valid_index(child)) return;
    // When neither style is defined, nothing changes. When only the parent is defined, the child
    // still becomes defined.
    if (!t->defined[parent] && !t->defined[child]) return;
    t->defined[child] = 1;
    // Example: a parent with bold 1 and fontSize 12, under a child with fontSize 14, gives a child
    // that is bold at 14.
    t->styles[child] = overlay(t->styles[parent], t->styles[child]);
}
