// The editor-wide fields of a theme, by their names in theme files, so that
// reading, layering and testing walk one list.
#ifndef JW_EDITING_VX_THEME_FIELDS_HPP
#define JW_EDITING_VX_THEME_FIELDS_HPP

#include "editing/vx_theme.h"

// Each entry pairs a key in the theme file with a pointer to member, so code can reach the field
// as t->*f.field without a switch over names.
struct vx_theme_color_field {
    const char *name;
    color theme::*field;
};

// This is the same pairing for the float measures of a theme.
struct vx_theme_float_field {
    const char *name;
    float theme::*field;
};

// vx_theme_apply_base walks these fifteen colour entries to inherit from a base theme, and the
// reader walks them to read the root object. A theme colour without an entry here is neither read
// nor inherited.
inline constexpr vx_theme_color_field vx_theme_color_fields[] = {
    {"caretColor", &theme::caretColor},
    {"selectionColor", &theme::selectionColor},
    {"sidebarBackgroundColor", &theme::sidebarBackgroundColor},
    {"sidebarTextColor", &theme::sidebarTextColor},
    {"sidebarTextColorHighlighted", &theme::sidebarTextColorHighlighted},
    {"sidebarTextColorHighlightedInactive", &theme::sidebarTextColorHighlightedInactive},
    {"sidebarHighlightColor", &theme::sidebarHighlightColor},
    {"sidebarHighlightColorInactive", &theme::sidebarHighlightColorInactive},
    {"sidebarEditHighlightColor", &theme::sidebarEditHighlightColor},
    {"sidebarEditInsertionPointColor", &theme::sidebarEditInsertionPointColor},
    {"windowBackgroundColor", &theme::windowBackgroundColor},
    {"searchfieldBackgroundColor", &theme::searchfieldBackgroundColor},
    {"searchfieldTextColor", &theme::searchfieldTextColor},
    {"searchfieldHighlightColor", &theme::searchfieldHighlightColor},
    {"searchfieldInsertionPointColor", &theme::searchfieldInsertionPointColor},
};

// Four measures are listed here. When inheriting, 0 counts as unset for each of them.
inline constexpr vx_theme_float_field vx_theme_float_fields[] = {
    {"lineHeight", &theme::lineHeight},
    {"kerning", &theme::kerning},
    {"horizontalPadding", &theme::horizontalPadding},
    {"verticalPadding", &theme::verticalPadding},
};

#endif
