// The pattern functions of a script's string library (find, match, gmatch,
// gsub). Lua's own matcher backtracks inside C, where no instruction hook
// sees it, so a pattern such as ".-.-.-.-b" over a long text would freeze
// the editor. These match exactly as Lua 5.3's do, and charge their work to
// the run's instruction budget.
#ifndef JW_EDITING_VX_SCRIPT_PATTERNS_HPP
#define JW_EDITING_VX_SCRIPT_PATTERNS_HPP

#include <lua.hpp>

// Replaces the four functions in the string table on top of the stack.
void vx_script_guard_patterns(lua_State *L);

#endif
