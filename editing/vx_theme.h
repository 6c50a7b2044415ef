/* Themes: the look of the editor as data.
 *
 * A theme holds one style per token type of the dialect (index 0 is the
 * base style of the whole text) plus the editor-wide colours and measures.
 * Themes are read from JSON theme files or texts, optionally layered over a
 * base theme; the library only parses and stores them, it never draws. A
 * theme is one zero-filled allocation owned by the caller and released
 * with free(). In every record 0, an empty name or an alpha of 0 means
 * "unset". */
#ifndef JW_EDITING_VX_THEME_H
#define JW_EDITING_VX_THEME_H

#include <stdbool.h>
#include <stdint.h>

#include "editing/vx_color.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of styles in a theme: one per possible token type. */
#define VX_THEME_STYLE_COUNT 256
/* Bytes of a style's font name, terminator included. */
#define VX_THEME_FONT_NAME_SIZE 40

typedef struct theme_style {
    float fontSize;  /* points */
    float fontScale; /* multiple of the editor's default size, when fontSize is unset */
    char fontName[VX_THEME_FONT_NAME_SIZE]; /* always NUL-terminated */
    color foregroundColor;
    color backgroundColor;
    unsigned char italic; /* 0 or 1 */
    unsigned char bold;   /* 0 or 1 */
    int16_t superscript;  /* level handed to the text system */
    int16_t underline;    /* style handed to the text system */
    float leftIndent;     /* head indent of the paragraph */
    float leftFirstIndent;
    float rightIndent; /* tail indent */
    float paraSpace;   /* spacing after the paragraph */
    float paraSpaceBefore;
    int16_t textAlignment; /* alignment code, read by the editor */
} theme_style;

typedef struct theme {
    /* Nonzero when the theme text gave the style a recognised key, or
     * inheritance set it. */
    unsigned char defined[VX_THEME_STYLE_COUNT];
    theme_style styles[VX_THEME_STYLE_COUNT]; /* indexed by token type */

    color caretColor;
    color selectionColor;
    color sidebarBackgroundColor;
    color sidebarTextColor;
    color sidebarTextColorHighlighted;
    color sidebarTextColorHighlightedInactive;
    color sidebarHighlightColor;
    color sidebarHighlightColorInactive;
    color sidebarEditHighlightColor;
    color sidebarEditInsertionPointColor;
    color windowBackgroundColor;
    color searchfieldBackgroundColor;
    color searchfieldTextColor;
    color searchfieldHighlightColor;
    color searchfieldInsertionPointColor;

    float lineHeight; /* line-height multiple */
    float kerning;
    float horizontalPadding; /* text insets */
    float verticalPadding;
} theme;

/* An empty theme whose base style is black on white; NULL when memory runs
 * out. */
theme *vx_theme_new(void);

/* Reads a theme from JSON text (a leading byte-order mark is skipped).
 * The root object's keys fill the base style and the editor values; for
 * each index i from 1 to count - 1 whose names[i] is not NULL, the root
 * member of that name, when it is an object, fills style i. Counts above
 * VX_THEME_STYLE_COUNT read only that many names. With a base theme, the
 * base style and the editor values take what the text leaves unset. Text
 * that is not JSON gives NULL and "Invalid JSON...\n" on standard error.
 * The caller frees the theme. */
theme *vx_theme_from_string(const char *json, const char **names, uint16_t count,
                            const theme *base);
/* The same from a file's bytes; NULL, silently, when it cannot be opened. */
theme *vx_theme_from_file(const char *path, const char **names, uint16_t count, const theme *base);

/* The base style of the theme becomes the base theme's, overlaid with the
 * fields the theme set itself; unset editor colours and measures take the
 * base theme's. Nothing when either is NULL. */
void vx_theme_apply_base(theme *t, const theme *base);
/* When the parent or the child style is defined, the child becomes a copy
 * of the parent with the child's own set fields laid over it, and is
 * marked defined. A child cannot switch off its parent's bold or italic.
 * Indices outside 0-255 do nothing. */
void vx_theme_inherit_style(theme *t, int parent, int child);

/* Accessors of one style; 0 (NULL for the font name) for a NULL theme or
 * an index outside 0-255. */
bool vx_theme_style_defined(const theme *t, int index);
const char *vx_theme_style(const theme *t, int index); /* the font name, "" when unset */
float vx_theme_font_size(const theme *t, int index);
float vx_theme_font_scale(const theme *t, int index);
color vx_theme_foreground(const theme *t, int index);
color vx_theme_background(const theme *t, int index);
unsigned char vx_theme_italic(const theme *t, int index);
unsigned char vx_theme_bold(const theme *t, int index);
int16_t vx_theme_superscript(const theme *t, int index);
int16_t vx_theme_underline(const theme *t, int index);
int16_t vx_theme_alignment(const theme *t, int index);
float vx_theme_left_indent(const theme *t, int index);
float vx_theme_first_indent(const theme *t, int index);
float vx_theme_right_indent(const theme *t, int index);
float vx_theme_para_space(const theme *t, int index);
float vx_theme_para_space_before(const theme *t, int index);

/* Accessors of the editor values; 0 for a NULL theme. */
color vx_theme_caret_color(const theme *t);
color vx_theme_selection_color(const theme *t);
color vx_theme_sidebar_background_color(const theme *t);
color vx_theme_sidebar_text_color(const theme *t);
color vx_theme_sidebar_text_color_highlighted(const theme *t);
color vx_theme_sidebar_text_color_highlighted_inactive(const theme *t);
color vx_theme_sidebar_highlight_color(const theme *t);
color vx_theme_sidebar_highlight_color_inactive(const theme *t);
color vx_theme_sidebar_edit_highlight_color(const theme *t);
color vx_theme_sidebar_edit_insertion_point_color(const theme *t);
color vx_theme_window_background_color(const theme *t);
color vx_theme_searchfield_background_color(const theme *t);
color vx_theme_searchfield_text_color(const theme *t);
color vx_theme_searchfield_highlight_color(const theme *t);
color vx_theme_searchfield_insertion_point_color(const theme *t);
float vx_theme_line_height(const theme *t);
float vx_theme_kerning(const theme *t);
float vx_theme_horizontal_padding(const theme *t);
float vx_theme_vertical_padding(const theme *t);

#ifdef __cplusplus
}
#endif

#endif
