// The editing context's functions as a script sees them. They are called
// by Lua and raise Lua errors, which unwind with longjmp: nothing here may
// hold an object with a destructor.
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editing/vx_script.h"

namespace
{
[[noreturn]] void raise_error(lua_State *L, const char *message)
{
    lua_pushstring(L, message);
    lua_error(L);
    abort(); // lua_error does not return
}

// The context of the run, and the number of arguments the script passed.
Vexlo *context_of(lua_State *L, int *argument_count)
{
    lua_getglobal(L, "_VX");
    Vexlo *ctx = static_cast<Vexlo *>(lua_touserdata(L, -1));
    lua_settop(L, -2);
    *argument_count = lua_gettop(L);
    return ctx;
}

// A byte offset or length from the script: a finite, non-negative number
// below 2^64, truncated toward zero. Anything else has no position to
// truncate to and is refused.
bool byte_count(lua_State *L, int index, uint64_t *out)
{
    if (!lua_isnumber(L, index)) return false;
    if (lua_isinteger(L, index)) {
        lua_Integer value = lua_tointegerx(L, index, nullptr);
        if (value < 0) return false;
        *out = static_cast<uint64_t>(value);
        return true;
    }
    double value = lua_tonumberx(L, index, nullptr);
    if (!std::isfinite(value) || value < 0 || value >= 18446744073709551616.0) return false;
    *out = static_cast<uint64_t>(value);
    return true;
}

int push_text(lua_State *L)
{
    const char *text = static_cast<const char *>(lua_touserdata(L, 1));
    const size_t *length = static_cast<const size_t *>(lua_touserdata(L, 2));
    lua_pushlstring(L, text, *length);
    return 1;
}

// Pushes a malloc'ed text and frees it, also when the push runs out of
// memory: the error is raised again once the text is freed.
void push_and_free(lua_State *L, char *text, size_t length)
{
    lua_pushcfunction(L, push_text);
    lua_pushlightuserdata(L, text);
    lua_pushlightuserdata(L, &length);
    int status = lua_pcall(L, 2, 1, 0);
    free(text);
    if (status != LUA_OK) lua_error(L);
}

constexpr uint64_t kGoldenGamma = 0x9e3779b97f4a7c15;

// A seed that differs between interpreters, also between ones made in the
// same clock tick on other threads.
uint64_t fresh_seed()
{
    static std::atomic<uint64_t> seeded{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(now) +
           seeded.fetch_add(1, std::memory_order_relaxed) * kGoldenGamma;
}

// The interpreter's own generator (SplitMix64), made and seeded at its
// first draw: the C library's random() shares its state with rand(), which
// other threads reseed and then draw from.
uint64_t *generator_of(lua_State *L)
{
    static const char key = 0;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &key) == LUA_TNIL) {
        lua_pop(L, 1);
        auto *state = static_cast<uint64_t *>(lua_newuserdata(L, sizeof(uint64_t)));
        *state = fresh_seed();
        lua_rawsetp(L, LUA_REGISTRYINDEX, &key); // the registry keeps it alive
        return state;
    }
    auto *state = static_cast<uint64_t *>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

uint64_t next_draw(uint64_t *state)
{
    uint64_t z = *state += kGoldenGamma;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// A draw uniform over 0..width: as many low bits as width needs, drawn
// again while they exceed it (fewer than two draws on average).
uint64_t draw_up_to(uint64_t *state, uint64_t width)
{
    uint64_t mask = width;
    for (int shift = 1; shift < 64; shift *= 2)
        mask |= mask >> shift;
    uint64_t value;
    do {
        value = next_draw(state) & mask;
    } while (value > width);
    return value;
}
} // namespace

int vx_lua_random(lua_State *L)
{
    lua_Integer low = 1, up;
    switch (lua_gettop(L)) {
    case 0:
        // The top 53 bits, so every value is a double and below 1.
        lua_pushnumber(L, static_cast<lua_Number>(next_draw(generator_of(L)) >> 11) * 0x1p-53);
        return 1;
    case 1:
        up = luaL_checkinteger(L, 1);
        break;
    case 2:
        low = luaL_checkinteger(L, 1);
        up = luaL_checkinteger(L, 2);
        break;
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    luaL_argcheck(L, low <= up, 1, "interval is empty");
    luaL_argcheck(L, low >= 0 || up <= LUA_MAXINTEGER + low, 1, "interval too large");
    // Unsigned, so that neither the width nor the sum can overflow.
    const lua_Unsigned width = static_cast<lua_Unsigned>(up) - static_cast<lua_Unsigned>(low);
    const lua_Unsigned drawn = draw_up_to(generator_of(L), width);
    lua_pushinteger(L, static_cast<lua_Integer>(static_cast<lua_Unsigned>(low) + drawn));
    return 1;
}

int vx_lua_get_selection(lua_State *L)
{
    int count;
    Vexlo *ctx = context_of(L, &count);
    if (count != 0) raise_error(L, "Incorrect number of arguments to `vx_get_selection`");
    range selection = vx_last_selected_range(ctx);
    lua_pushnumber(L, static_cast<lua_Number>(selection.location));
    lua_pushnumber(L, static_cast<lua_Number>(selection.length));
    return 2;
}

int vx_lua_length(lua_State *L)
{
    int count;
    Vexlo *ctx = context_of(L, &count);
    if (count != 0) raise_error(L, "Incorrect number of arguments to `vx_length`");
    lua_pushnumber(L, static_cast<lua_Number>(vx_byte_length(ctx)));
    return 1;
}

int vx_lua_retrieve_text(lua_State *L)
{
    int count;
    Vexlo *ctx = context_of(L, &count);
    if (count != 2) raise_error(L, "Incorrect number of arguments to `vx_retrieve_text`");
    uint64_t offset, length;
    if (!byte_count(L, 1, &offset))
        raise_error(L, "Error: `offset` argument to `vx_retrieve_text` is not a number.");
    if (!byte_count(L, 2, &length))
        raise_error(L, "Error: `length` argument to `vx_retrieve_text` is not a number.");
    uint64_t text_length = vx_byte_length(ctx);
    char *text = nullptr;
    if (offset <= text_length && length <= text_length - offset)
        vx_copy_text_range(ctx, offset, length, &text, nullptr);
    if (!text) raise_error(L, "`vx_retrieve_text` failed to retrieve text.");
    push_and_free(L, text, length);
    return 1;
}

int vx_lua_get_clipboard(lua_State *L)
{
    int count;
    Vexlo *ctx = context_of(L, &count);
    if (count != 0) raise_error(L, "Incorrect number of arguments to `vx_get_clipboard`");
    char *text = nullptr;
    size_t length = 0;
    if (ctx && ctx->clipboard_callback && ctx->clipboard_callback(&text, &length) && text)
        push_and_free(L, text, length);
    else
        lua_pushstring(L, "");
    return 1;
}
