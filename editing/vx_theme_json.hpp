// Reading one theme style from a JSON object: shared by the theme reader
// and its tests, in the JSON library's own terms.
#ifndef JW_EDITING_VX_THEME_JSON_HPP
#define JW_EDITING_VX_THEME_JSON_HPP

#include <nlohmann/json.hpp>

#include "editing/vx_theme.h"

// Reads the fifteen style keys of object into style; keys of the wrong JSON
// type count as absent, and a value that is not an object reads as one
// without keys. leftFirstIndent is always written: without its key it takes
// the leftIndent the style holds by then. 1 when any key was taken, else 0.
int vx_theme_parse_style(theme_style *style, const nlohmann::json &object);

#endif
