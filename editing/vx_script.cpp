// Running one script expansion in a fresh, sandboxed Lua interpreter.
#include "editing/vx_script.h"

#include <lua.hpp>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editing/vx_c_locale.hpp"
#include "editing/vx_script_limits.hpp"

namespace
{
// Builds the sandbox: a table holding copies of the only globals a script
// may reach (library tables rebuilt with the chosen members; names this Lua
// lacks stay nil), and run_sandbox, which runs a script text in it.
const char *const kPrelude = R"lua(
local sandbox_env = {
  ipairs = ipairs, next = next, pairs = pairs, pcall = pcall, tonumber = tonumber,
  tostring = tostring, type = type, unpack = unpack,
  coroutine = {
    create = coroutine.create, resume = coroutine.resume, running = coroutine.running,
    status = coroutine.status, wrap = coroutine.wrap,
  },
  string = {
    byte = string.byte, char = string.char, find = string.find, format = string.format,
    gmatch = string.gmatch, gsub = string.gsub, len = string.len, lower = string.lower,
    match = string.match, rep = string.rep, reverse = string.reverse, sub = string.sub,
    upper = string.upper,
  },
  utf8 = {
    char = utf8.char, charpattern = utf8.charpattern, codes = utf8.codes,
    codepoint = utf8.codepoint, len = utf8.len, offset = utf8.offset,
  },
  table = { insert = table.insert, maxn = table.maxn, remove = table.remove, sort = table.sort },
  math = {
    abs = math.abs, acos = math.acos, asin = math.asin, atan = math.atan, atan2 = math.atan2,
    ceil = math.ceil, cos = math.cos, cosh = math.cosh, deg = math.deg, exp = math.exp,
    floor = math.floor, fmod = math.fmod, frexp = math.frexp, huge = math.huge,
    ldexp = math.ldexp, log = math.log, log10 = math.log10, max = math.max, min = math.min,
    modf = math.modf, pi = math.pi, pow = math.pow, rad = math.rad, random = math.random,
    sin = math.sin, sinh = math.sinh, sqrt = math.sqrt, tan = math.tan, tanh = math.tanh,
  },
  os = { clock = os.clock, difftime = os.difftime, time = os.time },
  _VX_REPLACE_OFFSET = _VX_REPLACE_OFFSET,
  _VX_REPLACE_LEN = _VX_REPLACE_LEN,
  vx_get_selection = vx_get_selection,
  vx_length = vx_length,
  vx_retrieve_text = vx_retrieve_text,
  vx_get_clipboard = vx_get_clipboard,
}

function run_sandbox(x)
  local chunk, message = load(x, nil, "t", sandbox_env)
  if not chunk then return nil, message end
  return pcall(chunk)
end
)lua";

struct run_setup {
    Vexlo *ctx;
    uint64_t replace_offset;
    uint64_t replace_length;
};

// The globals the prelude copies into the sandbox, and the context for the
// host functions. Run protected: any of it may run out of memory.
int set_up_globals(lua_State *L)
{
    const auto *setup = static_cast<const run_setup *>(lua_touserdata(L, 1));
    lua_register(L, "vx_get_selection", vx_lua_get_selection);
    lua_register(L, "vx_length", vx_lua_length);
    lua_register(L, "vx_retrieve_text", vx_lua_retrieve_text);
    lua_register(L, "vx_get_clipboard", vx_lua_get_clipboard);
    luaL_openlibs(L);
    vx_script_guard_library(L);
    // Draws of the script's own, apart from the C library's generator.
    lua_getglobal(L, "math");
    lua_pushcfunction(L, vx_lua_random);
    lua_setfield(L, -2, "random");
    lua_pop(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(setup->replace_offset));
    lua_setglobal(L, "_VX_REPLACE_OFFSET");
    lua_pushnumber(L, static_cast<lua_Number>(setup->replace_length));
    lua_setglobal(L, "_VX_REPLACE_LEN");
    lua_pushlightuserdata(L, setup->ctx);
    lua_setglobal(L, "_VX");
    return 0;
}

// run_sandbox(script), keeping all its results. Run protected.
int call_sandbox(lua_State *L)
{
    const char *script = static_cast<const char *>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, "run_sandbox");
    lua_pushstring(L, script);
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L);
}

const char *message_of(lua_State *L)
{
    const char *message = lua_tostring(L, -1);
    return message ? message : "(error object is not a string)";
}

int truncated(lua_Number value)
{
    if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
    return value < 0 ? INT_MIN : INT_MAX;
}

void show_stack(lua_State *L)
{
    fprintf(stderr, "\nShowStack -- %s\n", "Error");
    for (int i = 1; i <= lua_gettop(L); i++) {
        if (lua_isnumber(L, i))
            fprintf(stderr, "%2d: number : %d\n", i, truncated(lua_tonumberx(L, i, nullptr)));
        else if (lua_isstring(L, i))
            fprintf(stderr, "%2d: string : %s\n", i, lua_tolstring(L, i, nullptr));
        else if (lua_type(L, i) == LUA_TTABLE)
            fprintf(stderr, "%2d: table\n", i);
        else if (lua_iscfunction(L, i))
            fprintf(stderr, "%2d: cfunction\n", i);
        else if (lua_type(L, i) == LUA_TFUNCTION)
            fprintf(stderr, "%2d: function\n", i);
        else if (lua_type(L, i) == LUA_TBOOLEAN)
            fprintf(stderr, "%2d: boolean : %s\n", i, lua_toboolean(L, i) ? "true" : "false");
        else if (lua_isuserdata(L, i))
            fprintf(stderr, "%2d: userdata\n", i);
        else
            fprintf(stderr, "%2d: nil\n", i);
    }
}

char *copy_of(const char *text, size_t length)
{
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The expansion: the limit's message when the run was stopped, else the
// string form of the last value left, when it is a string or a number.
char *result_of(lua_State *L, const vx_script_run &run)
{
    if (run.stop_message) return copy_of(run.stop_message, strlen(run.stop_message));
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
    size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    return copy_of(text, length);
}

char *run(lua_State *L, vx_script_run &limits, Vexlo *ctx, const char *script,
          uint64_t replace_offset, uint64_t replace_length)
{
    run_setup setup = {ctx, replace_offset, replace_length};
    lua_pushcfunction(L, set_up_globals);
    lua_pushlightuserdata(L, &setup);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        fprintf(stderr, "Error priming: %s\n", message_of(L));
        lua_settop(L, 0);
    }

    if (luaL_loadstring(L, kPrelude) != LUA_OK)
        fprintf(stderr, "Error loading script: %s\n", message_of(L));
    else if (lua_pcall(L, 0, 0, 0) != LUA_OK)
        fprintf(stderr, "Error priming: %s\n", message_of(L));
    lua_settop(L, 0);

    vx_script_watch_instructions(L);
    lua_pushcfunction(L, call_sandbox);
    lua_pushlightuserdata(L, const_cast<char *>(script));
    int status = lua_pcall(L, 1, LUA_MULTRET, 0);
    vx_script_lift_limits(L);
    // A stopped run is the script's doing, not the bridge's: its message
    // is the result and nothing goes to standard error.
    if (status != LUA_OK && !limits.stop_message) {
        fprintf(stderr, "Error calling run_sandbox: %s\n", message_of(L));
        show_stack(L);
    }
    return result_of(L, limits);
}
} // namespace

char *vx_run_script(Vexlo *ctx, const char *script, uint64_t replace_offset,
                    uint64_t replace_length)
{
    if (!ctx || !script) return nullptr;
    vx_script_run limits;
    limits.memory_limit = VX_SCRIPT_MEMORY_LIMIT;
    limits.instruction_limit = VX_SCRIPT_INSTRUCTION_LIMIT;
    limits.time_limit = std::chrono::milliseconds(VX_SCRIPT_TIME_LIMIT_MS);
    const vx_c_locale_scope c_locale;
    lua_State *L = vx_script_state_new(&limits);
    if (!L) return nullptr;
    char *result = run(L, limits, ctx, script, replace_offset, replace_length);
    lua_close(L);
    return result;
}
