// Memory cap and instruction budget of a script run.
#include "editing/vx_script_limits.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "editing/vx_script_patterns.hpp"

vx_thread_cpu_clock::time_point vx_thread_cpu_clock::now() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

namespace
{
// Instructions between two visits of the hook while the budget lasts.
constexpr int kHookInterval = 1000;
// Bytes a library function may allocate, and so write, for the price of one
// instruction: one call of string.sub or a concatenation copies its whole
// result, and a loop of them must not outlast the budget.
constexpr size_t kBytesPerInstruction = 64;

const char *const kInstructionLimitMessage = "Error: script exceeded its instruction limit.";
const char *const kMemoryLimitMessage = "Error: script exceeded its memory limit.";

vx_script_run *run_of(lua_State *L)
{
    void *run = nullptr;
    lua_getallocf(L, &run);
    return static_cast<vx_script_run *>(run);
}

void stop_hook(lua_State *L, lua_Debug *);

void stop(vx_script_run *run, const char *message)
{
    if (run->stop_message) return;
    run->stop_message = message;
    // Safe from anywhere, even inside the allocator: it only sets fields.
    if (run->main_thread) lua_sethook(run->main_thread, stop_hook, LUA_MASKCOUNT, 1);
}

// Charged steps can cost more than they say (a step of a table lookup may
// walk a long collision chain), so the clock is read each time another
// interval's worth has been charged, wherever it was charged.
void count_instructions(vx_script_run *run, uint64_t count)
{
    run->instructions += count;
    run->since_clock += count;
    if (run->instructions >= run->instruction_limit) {
        stop(run, kInstructionLimitMessage);
    } else if (run->since_clock >= kHookInterval) {
        run->since_clock = 0;
        if (vx_thread_cpu_clock::now() >= run->deadline) stop(run, kInstructionLimitMessage);
    }
}

void stop_hook(lua_State *L, lua_Debug *)
{
    vx_script_run *run = run_of(L);
    if (!run->stop_message) count_instructions(run, kHookInterval);
    if (!run->stop_message) return;
    // From now on every instruction of this thread raises, so an error
    // caught by a pcall is raised again right after it.
    lua_sethook(L, stop_hook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, run->stop_message);
    lua_error(L);
}

// Lua's allocator contract: nsize 0 frees, and shrinking must not fail. A
// growing request beyond the cap is refused and stops the run: Lua's own
// allocations would first collect garbage and retry, but its string buffers
// raise at the first refusal, and a script that needs its last garbage
// collected to stay under the cap is a runaway all the same.
void *capped_alloc(void *ud, void *block, size_t osize, size_t nsize)
{
    auto *run = static_cast<vx_script_run *>(ud);
    // Each thread counts towards the hook on its own, so a coroutine that
    // ends before its first visit would go uncounted: charge a whole
    // interval when one is made (a new object's osize is its type).
    // Once the run is stopping no thread is made: each new one would start
    // with an interval of its own before its hook raises the stop.
    if (!block && osize == LUA_TTHREAD && nsize) {
        if (run->stop_message) return nullptr;
        count_instructions(run, kHookInterval);
    }
    size_t old = block ? osize : 0;
    if (nsize == 0) {
        free(block);
        run->memory_used -= old;
        return nullptr;
    }
    bool grows = nsize > old;
    if (grows && nsize - old > run->memory_limit - run->memory_used) {
        stop(run, kMemoryLimitMessage);
        return nullptr;
    }
    void *moved = realloc(block, nsize);
    if (!moved) {
        if (!grows) return block; // a shrink that realloc refused: keep the block
        stop(run, kMemoryLimitMessage);
        return nullptr;
    }
    run->memory_used = run->memory_used - old + nsize;
    if (grows) count_instructions(run, (nsize - old) / kBytesPerInstruction);
    return moved;
}

// Puts the library's own function (the guard's upvalue) below the guard's
// arguments, ready to be called with them.
void push_original(lua_State *L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
}

// Calls the library's own function with the guard's arguments, leaving its
// results.
void call_original(lua_State *L)
{
    push_original(L);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
}

// string.rep copies its text n times even when there is nothing to copy, so
// string.rep("", 2^62) would spin inside C, where no hook can stop it. Its
// size check is made here, where the error gets the script's line.
int string_rep(lua_State *L)
{
    size_t length = 0, separator_length = 0;
    luaL_checklstring(L, 1, &length);
    lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separator_length);
    if (count > 0 && length == 0 && separator_length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t piece = length + separator_length;
    if (count > 0 &&
        (piece < length || piece > static_cast<size_t>(INT_MAX) / static_cast<lua_Unsigned>(count)))
        return luaL_error(L, "resulting string too large");
    call_original(L);
    return 1;
}

// Sorting a table, and inserting or removing before its end, compares or
// moves its elements inside C, where no hook counts: a loop of them over a
// long table would run far past the clock. The guarded functions charge a
// step for each element they may touch before they call Lua's own. They
// check the arguments first, as Lua's do and with the same messages, since
// an error raised in a function called from here would lose its name and
// its line.
lua_Integer table_length(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    return luaL_len(L, 1);
}

// The order the guarded sort compares with when the script gives none, or
// one written in C: a comparison of two long strings reads them inside C,
// so it is charged by their length, and then Lua's "<" or the given
// function decides. An order function written in Lua is counted by the hook
// and is used as it is, which keeps sorts nested in it as deep as Lua's own.
int charged_order(lua_State *L)
{
    uint64_t steps = 1;
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING)
        steps += std::min(lua_rawlen(L, 1), lua_rawlen(L, 2)) / kBytesPerInstruction;
    vx_script_charge(L, steps);
    if (lua_isnil(L, lua_upvalueindex(1))) {
        lua_pushboolean(L, lua_compare(L, 1, 2, LUA_OPLT));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

int table_sort(lua_State *L)
{
    lua_Integer n = table_length(L);
    if (n > 1) {
        luaL_argcheck(L, n < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
        uint64_t count = static_cast<uint64_t>(n);
        vx_script_charge(L, count * std::bit_width(count));
    }
    lua_settop(L, 2);
    if (lua_isnil(L, 2) || lua_iscfunction(L, 2)) lua_pushcclosure(L, charged_order, 1);
    // An inconsistent order function makes Lua's sort raise an error of
    // its own, which is given the script's line here.
    push_original(L);
    if (lua_pcall(L, lua_gettop(L) - 1, 0, 0) != LUA_OK) {
        const char *message = lua_tostring(L, -1);
        if (message && strcmp(message, "invalid order function for sorting") == 0)
            return luaL_error(L, "%s", message);
        return lua_error(L);
    }
    return 0;
}

int table_insert(lua_State *L)
{
    lua_Integer end = table_length(L) + 1;
    lua_Integer moved = 0;
    switch (lua_gettop(L)) {
    case 2:
        break;
    case 3: {
        lua_Integer position = luaL_checkinteger(L, 2);
        luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u < static_cast<lua_Unsigned>(end),
                      2, "position out of bounds");
        moved = end - position;
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    vx_script_charge(L, static_cast<uint64_t>(moved));
    call_original(L);
    return 0;
}

int table_remove(lua_State *L)
{
    lua_Integer size = table_length(L);
    lua_Integer position = luaL_optinteger(L, 2, size);
    if (position != size)
        luaL_argcheck(L,
                      static_cast<lua_Unsigned>(position) - 1u <= static_cast<lua_Unsigned>(size),
                      1, "position out of bounds");
    if (position < size) vx_script_charge(L, static_cast<uint64_t>(size - position));
    call_original(L);
    return lua_gettop(L);
}

// Reading a long text inside C allocates nothing, so neither the hook nor
// the allocator sees it: a loop of such calls would run far past the clock.
// The guarded functions charge the bytes they read, at the rate of what
// the library writes. They check their arguments first, as Lua's own do.
void charge_bytes(lua_State *L, lua_Integer bytes)
{
    if (bytes > 0) vx_script_charge(L, static_cast<uint64_t>(bytes) / kBytesPerInstruction);
}

// A position in a text of that length, counted from its end when negative.
lua_Integer from_start(lua_Integer position, size_t length)
{
    if (position >= 0) return position;
    if (0u - static_cast<size_t>(position) > length) return 0;
    return static_cast<lua_Integer>(length) + position + 1;
}

// call_original for a function that may raise an error of its own partway:
// raised again from here, its message gets the script's line.
int call_original_raising_here(lua_State *L)
{
    push_original(L);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING)
        return luaL_error(L, "%s", lua_tostring(L, -1));
    if (status != LUA_OK) return lua_error(L);
    return lua_gettop(L);
}

// The text argument's length and the positions i and j given after it,
// counted from its start; j stands for i, or for the text's end when
// to_end, where it is not given.
struct text_positions {
    lua_Integer length, first, last;
};

text_positions read_positions(lua_State *L, bool to_end)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer first = from_start(luaL_optinteger(L, 2, 1), length);
    const lua_Integer last = from_start(luaL_optinteger(L, 3, to_end ? -1 : first), length);
    return {static_cast<lua_Integer>(length), first, last};
}

int string_byte(lua_State *L)
{
    const text_positions p = read_positions(L, false);
    // Positions past either end stand for that end.
    charge_bytes(L, std::min(p.last, p.length) - std::max<lua_Integer>(p.first, 1) + 1);
    return call_original_raising_here(L);
}

int utf8_codepoint(lua_State *L)
{
    const text_positions p = read_positions(L, false);
    luaL_argcheck(L, p.first >= 1, 2, "out of range");
    luaL_argcheck(L, p.last <= p.length, 3, "out of range");
    charge_bytes(L, p.last - p.first + 1);
    return call_original_raising_here(L);
}

int utf8_len(lua_State *L)
{
    const text_positions p = read_positions(L, true);
    luaL_argcheck(L, 1 <= p.first && p.first - 1 <= p.length, 2, "initial position out of string");
    luaL_argcheck(L, p.last <= p.length, 3, "final position out of string");
    charge_bytes(L, p.last - p.first + 1);
    call_original(L);
    return lua_gettop(L);
}

// How far utf8.offset reads depends on the text, so it is charged after:
// from where it starts to the position it answers, or to the end of the
// text in the direction it went when there is no such character.
int utf8_offset(lua_State *L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer n = luaL_checkinteger(L, 2);
    const lua_Integer end = static_cast<lua_Integer>(length) + 1;
    const lua_Integer start = from_start(luaL_optinteger(L, 3, n >= 0 ? 1 : end), length);
    luaL_argcheck(L, 1 <= start && start <= end, 3, "position out of range");
    call_original_raising_here(L);
    const lua_Integer reached = lua_isinteger(L, -1) ? lua_tointeger(L, -1) : n < 0 ? 1 : end;
    charge_bytes(L, reached > start ? reached - start : start - reached);
    return 1;
}

// A conversion reads the whole text, with or without a base.
int to_number(lua_State *L)
{
    if (lua_isnoneornil(L, 2)) {
        luaL_checkany(L, 1);
    } else {
        const lua_Integer base = luaL_checkinteger(L, 2);
        luaL_checktype(L, 1, LUA_TSTRING);
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
    }
    if (lua_type(L, 1) == LUA_TSTRING) charge_bytes(L, static_cast<lua_Integer>(lua_rawlen(L, 1)));
    call_original(L);
    return 1;
}

void guard(lua_State *L, const char *name, lua_CFunction guarded)
{
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, guarded, 1);
    lua_setfield(L, -2, name);
}
} // namespace

void vx_script_guard_library(lua_State *L)
{
    lua_getglobal(L, "string");
    guard(L, "rep", string_rep);
    guard(L, "byte", string_byte);
    vx_script_guard_patterns(L);
    // This table is every string's methods too, so the members a script may
    // not have go from it: unguarded, pack and unpack over a long string run
    // for seconds within one instruction.
    for (const char *name : {"dump", "pack", "packsize", "unpack"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    guard(L, "sort", table_sort);
    guard(L, "insert", table_insert);
    guard(L, "remove", table_remove);
    lua_pop(L, 1);
    lua_getglobal(L, "utf8");
    guard(L, "codepoint", utf8_codepoint);
    guard(L, "len", utf8_len);
    guard(L, "offset", utf8_offset);
    lua_pop(L, 1);
    lua_pushglobaltable(L);
    guard(L, "tonumber", to_number);
    lua_pop(L, 1);
}

void vx_script_charge(lua_State *L, uint64_t steps)
{
    vx_script_run *run = run_of(L);
    if (!run->stop_message) count_instructions(run, steps);
    if (!run->stop_message) return;
    lua_pushstring(L, run->stop_message);
    lua_error(L);
}

lua_State *vx_script_state_new(vx_script_run *run)
{
    run->main_thread = lua_newstate(capped_alloc, run);
    return run->main_thread;
}

void vx_script_watch_instructions(lua_State *L)
{
    vx_script_run *run = run_of(L);
    run->deadline = vx_thread_cpu_clock::now() + run->time_limit;
    // Threads that the script creates copy this hook from the main thread.
    lua_sethook(L, stop_hook, LUA_MASKCOUNT, kHookInterval);
}

void vx_script_lift_limits(lua_State *L)
{
    lua_sethook(L, nullptr, 0, 0);
    vx_script_run *run = run_of(L);
    run->memory_limit = SIZE_MAX;
    run->instruction_limit = UINT64_MAX;
    run->deadline = vx_thread_cpu_clock::time_point::max();
    run->main_thread = nullptr;
}
