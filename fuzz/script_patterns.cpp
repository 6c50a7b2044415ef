// The script sandbox's string.find, match, gmatch and gsub against Lua's own.
// Each input makes a few calls with short subjects and patterns built from
// pieces (anchors, sets and their complements, classes, %b, %f, captures,
// position captures, back references, every quantifier, malformed forms, a
// run of one piece long enough to reach the recursion and capture limits),
// with every kind of init, plain flag, replacement (strings with capture
// references, a table, a function that records its arguments and answers in
// one of several ways) and count. The calls run in a state set up as the
// script host sets it up, with limits no short input reaches, and in a plain
// state with Lua's string library; results, errors (their messages too: both
// raise from the same places with the same texts) and the arguments each
// replacement function saw must agree, and the guarded run must not reach
// its budget. Other inputs run a pattern that backtracks without end over a
// long text, or many short calls whose work only adds up to more than the
// budget: the budget must stop them with the limit's message, and a pcall
// around each call must not let the script carry on.
#include <lua.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editing/vx_script_limits.hpp"

#include "fuzz/input_bytes.hpp"
#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::Bytes;
using fuzz_support::fail_check;

constexpr const char *kTarget = "script_patterns";
constexpr const char *kLimitMessage = "Error: script exceeded its instruction limit.";
constexpr size_t kMaxCalls = 8;
constexpr size_t kMaxSubject = 16;
constexpr size_t kMaxPieces = 12;
// Lua's own matcher has no budget: with at most this many quantifiers over
// the short subjects it stays fast whatever the pattern.
constexpr int kMaxQuantifiers = 4;
constexpr uint64_t kDifferentialBudget = 50000000;
constexpr uint64_t kRunawayBudget = 20000;

const char kSubjectBytes[] = {'a',  'b',  'c',    'A',    'Z',    '0',    '1', '9', ' ',
                              '\t', '\n', '(',    ')',    '[',    ']',    '%', '.', '-',
                              '_',  '\0', '\x7f', '\x80', '\xe9', '\xff', 'x', '^', '$'};

// Pieces of patterns; a "\0" piece is a NUL byte.
const char *const kPieces[] = {
    "a",     "b",       "x",     "A",           "1",       " ",      ".",      "%a",  "%A",
    "%c",    "%d",      "%D",    "%g",          "%l",      "%p",     "%s",     "%S",  "%u",
    "%w",    "%W",      "%x",    "%z",          "%Z",      "%.",     "%%",     "%]",  "%(",
    "[a-c]", "[^a]",    "[%a_]", "[]]",         "[^]]",    "[a-]",   "[-a]",   "[%]", "[",
    "]",     "[^%d-z]", "[%w-]", "[^",          "[%",      "(",      ")",      "()",  "%b()",
    "%bab",  "%b",      "%b(",   "%f[%w]",      "%f[^%s]", "%f[%z]", "%f[%Z]", "%f",  "%fa",
    "%1",    "%2",      "%0",    "%3",          "*",       "+",      "-",      "?",   "^",
    "$",     "%",       "\xe9",  "[\x80-\xff]", "%q",      "[a-%d]", "[%a-z]", "\0",
};
// Pieces of which a run ends a pattern: whatever precedes it, the run
// either matches at its first try or raises, so it adds no backtracking.
const char *const kRunPieces[] = {"a?", "a*", ".-", "%w*", "()", "(", "%s?"};

const char *const kReplacementPieces[] = {"x", "%0", "%1", "%2", "%9", "%%", "%", "%a", "-", "<"};

// ---- call arguments -----------------------------------------------------

struct Value {
    enum Kind { Absent, Nil, Boolean, Integer, Float, String, Table, Function } kind = Absent;
    lua_Integer integer = 0;
    double number = 0;
    std::string text;
};

Value integer_value(lua_Integer i)
{
    Value v;
    v.kind = Value::Integer;
    v.integer = i;
    return v;
}

Value string_value(std::string text)
{
    Value v;
    v.kind = Value::String;
    v.text = std::move(text);
    return v;
}

Value of_kind(Value::Kind kind, lua_Integer integer = 0, double number = 0)
{
    Value v;
    v.kind = kind;
    v.integer = integer;
    v.number = number;
    return v;
}

std::string subject_from(Bytes &in, size_t max)
{
    std::string s;
    size_t length = in.pick(static_cast<unsigned>(max + 1));
    for (size_t i = 0; i < length; i++)
        s += in.pick(4) ? kSubjectBytes[in.pick(sizeof kSubjectBytes)]
                        : static_cast<char>(in.pick(256));
    return s;
}

int quantifiers_in(const std::string &piece)
{
    int n = 0;
    for (char c : piece)
        n += c == '*' || c == '+' || c == '-' || c == '?';
    return n;
}

std::string repeated(const char *piece, size_t count)
{
    std::string p;
    for (size_t i = 0; i < count; i++)
        p += piece;
    return p;
}

std::string pattern_from(Bytes &in)
{
    std::string p;
    int quantifiers = 0;
    size_t pieces = in.pick(kMaxPieces + 1);
    for (size_t i = 0; i < pieces; i++) {
        std::string piece;
        if (in.pick(8) == 0) {
            piece = std::string(1, static_cast<char>(in.pick(256)));
        } else {
            const char *chosen = kPieces[in.pick(sizeof kPieces / sizeof *kPieces)];
            piece = *chosen ? std::string(chosen) : std::string(1, '\0');
        }
        int q = quantifiers_in(piece);
        if (quantifiers + q > kMaxQuantifiers) continue;
        quantifiers += q;
        p += piece;
    }
    if (in.pick(6) == 0) {
        const char *run = kRunPieces[in.pick(sizeof kRunPieces / sizeof *kRunPieces)];
        p += repeated(run, in.pick(256));
    }
    return p;
}

Value init_from(Bytes &in, size_t subject_length)
{
    auto length = static_cast<lua_Integer>(subject_length);
    switch (in.pick(16)) {
    case 0:
        return Value{};
    case 1:
        return of_kind(Value::Nil);
    case 2:
        return integer_value(0);
    case 3:
        return integer_value(-1);
    case 4:
        return integer_value(length);
    case 5:
        return integer_value(length + 1);
    case 6:
        return integer_value(length + 2);
    case 7:
        return integer_value(-length);
    case 8:
        return integer_value(-length - 1);
    case 9:
        return integer_value(LUA_MININTEGER);
    case 10:
        return integer_value(LUA_MAXINTEGER);
    case 11:
        return of_kind(Value::Float, 0, 2.0);
    case 12:
        return of_kind(Value::Float, 0, 1.5);
    case 13:
        return string_value(in.pick(2) ? "2" : "x");
    default:
        return integer_value(static_cast<int8_t>(in.pick(256)) % 20);
    }
}

Value plain_from(Bytes &in)
{
    switch (in.pick(6)) {
    case 0:
        return Value{};
    case 1:
        return of_kind(Value::Nil);
    case 2:
        return of_kind(Value::Boolean, 1);
    case 3:
        return of_kind(Value::Boolean, 0);
    case 4:
        return integer_value(0);
    default:
        return string_value("");
    }
}

Value replacement_from(Bytes &in)
{
    switch (in.pick(8)) {
    case 1:
        return of_kind(Value::Table);
    case 2:
    case 3:
        return of_kind(Value::Function, in.pick(11));
    case 4:
        return in.pick(2) ? integer_value(42) : of_kind(Value::Float, 0, 2.5);
    case 5:
        return in.pick(3) == 0 ? Value{} : of_kind(in.pick(2) ? Value::Nil : Value::Boolean, 1);
    default: {
        std::string r;
        size_t pieces = in.pick(5);
        for (size_t i = 0; i < pieces; i++)
            r +=
                kReplacementPieces[in.pick(sizeof kReplacementPieces / sizeof *kReplacementPieces)];
        return string_value(r);
    }
    }
}

Value count_from(Bytes &in)
{
    switch (in.pick(10)) {
    case 0:
        return Value{};
    case 1:
        return of_kind(Value::Nil);
    case 2:
        return integer_value(0);
    case 3:
        return integer_value(-1);
    case 4:
        return of_kind(Value::Float, 0, 3.0);
    case 5:
        return of_kind(Value::Float, 0, 1.5);
    case 6:
        return string_value(in.pick(2) ? "1" : "z");
    case 7:
        return integer_value(LUA_MAXINTEGER);
    default:
        return integer_value(in.pick(4));
    }
}

// A subject or pattern, now and then not a string at all.
Value text_argument(Bytes &in, std::string text)
{
    switch (in.pick(32)) {
    case 1:
        return of_kind(Value::Nil);
    case 2:
        return integer_value(10);
    case 3:
        return of_kind(Value::Float, 0, 0.5);
    case 4:
        return of_kind(Value::Table);
    default:
        return string_value(std::move(text));
    }
}

// ---- the two states -------------------------------------------------------

std::string serialized(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        if (lua_isinteger(L, index))
            return "i" + std::to_string(lua_tointeger(L, index));
        else {
            char number[64];
            std::snprintf(number, sizeof number, "f%.17g", lua_tonumber(L, index));
            return number;
        }
    case LUA_TSTRING: {
        size_t length = 0;
        const char *s = lua_tolstring(L, index, &length);
        return "s" + std::to_string(length) + ":" + std::string(s, length);
    }
    default:
        return luaL_typename(L, index);
    }
}

struct Recorder {
    std::string calls; // the arguments of every call of a replacement function
};

// The replacement function: records its arguments, then answers as its
// mode says.
int replace_function(lua_State *L)
{
    auto *recorder = static_cast<Recorder *>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_Integer mode = lua_tointeger(L, lua_upvalueindex(2));
    int n = lua_gettop(L);
    recorder->calls += "(";
    for (int i = 1; i <= n; i++)
        recorder->calls += serialized(L, i) + ",";
    recorder->calls += ")";
    switch (mode) {
    case 0:
        lua_settop(L, 1);
        return 1;
    case 1:
        return 0;
    case 2:
        lua_pushboolean(L, 0);
        return 1;
    case 3:
        lua_pushstring(L, ("<" + std::to_string(n) + ">").c_str());
        return 1;
    case 4:
        lua_pushinteger(L, 7);
        return 1;
    case 5:
        lua_pushnumber(L, 0.5);
        return 1;
    case 6:
        lua_newtable(L);
        return 1;
    case 7:
        lua_pushboolean(L, 1);
        return 1;
    case 8:
        return luaL_error(L, "stop");
    case 9:
        lua_newtable(L);
        return lua_error(L);
    default:
        // A pattern call inside the replacement, through the state's own.
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "match");
        lua_pushvalue(L, 1);
        lua_pushliteral(L, "(%a)(%a*)");
        lua_call(L, 2, 1);
        return 1;
    }
}

void push_table(lua_State *L)
{
    lua_newtable(L);
    const struct {
        const char *key;
        int value; // 0 false, 1 true, 2 table, 3 integer, else a string
        const char *text;
    } entries[] = {
        {"a", 4, "A"}, {"b", 0, nullptr}, {"1", 3, nullptr}, {"ab", 4, "<ab>"},
        {"", 4, "E"},  {"x", 2, nullptr}, {"c", 1, nullptr},
    };
    for (const auto &entry : entries) {
        switch (entry.value) {
        case 0:
            lua_pushboolean(L, 0);
            break;
        case 1:
            lua_pushboolean(L, 1);
            break;
        case 2:
            lua_newtable(L);
            break;
        case 3:
            lua_pushinteger(L, 7);
            break;
        default:
            lua_pushstring(L, entry.text);
        }
        lua_setfield(L, -2, entry.key);
    }
    // Position captures look up integer keys.
    lua_pushliteral(L, "one");
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, 2.5);
    lua_rawseti(L, -2, 2);
}

void push_value(lua_State *L, Recorder &recorder, const Value &v)
{
    switch (v.kind) {
    case Value::Absent:
    case Value::Nil:
        lua_pushnil(L);
        break;
    case Value::Boolean:
        lua_pushboolean(L, static_cast<int>(v.integer));
        break;
    case Value::Integer:
        lua_pushinteger(L, v.integer);
        break;
    case Value::Float:
        lua_pushnumber(L, v.number);
        break;
    case Value::String:
        lua_pushlstring(L, v.text.data(), v.text.size());
        break;
    case Value::Table:
        push_table(L);
        break;
    case Value::Function:
        lua_pushlightuserdata(L, &recorder);
        lua_pushinteger(L, v.integer);
        lua_pushcclosure(L, replace_function, 2);
        break;
    }
}

const char *const kFunctions[] = {"find", "match", "gmatch", "gsub"};

struct Call {
    int function;
    std::vector<Value> arguments; // trailing absent ones left out
    bool collect = false;         // run a collection between gmatch steps
    bool in_threads = false;      // run each gmatch step in a new coroutine
};

// "ok" with the values left, one after another, or "error" with the error.
std::string outcome(lua_State *L, int status, int base)
{
    std::string out = status == LUA_OK ? "ok" : "error";
    // A coroutine that raised keeps its frames' values below the error.
    int first = status == LUA_OK ? base + 1 : lua_gettop(L);
    for (int i = first; i <= lua_gettop(L); i++)
        out += " " + serialized(L, i);
    lua_settop(L, base);
    return out;
}

// One call of the gmatch iterator at index it, or of a resumed coroutine
// made for it; finished once it raises or gives nothing.
std::string step_of(lua_State *L, int it, bool in_thread, bool &finished)
{
    int base = lua_gettop(L);
    lua_State *T = in_thread ? lua_newthread(L) : L;
    int results_base = in_thread ? 0 : base;
    lua_pushvalue(L, it);
    if (in_thread) lua_xmove(L, T, 1);
    int status = in_thread ? lua_resume(T, L, 0) : lua_pcall(L, 0, LUA_MULTRET, 0);
    finished = status != LUA_OK || lua_type(T, results_base + 1) <= LUA_TNIL;
    std::string out = outcome(T, status, results_base);
    lua_settop(L, base);
    return out;
}

// The call's results and errors in one text: gmatch's iterator is run to
// its end (and once more), each step's results in turn.
std::string run_call(lua_State *L, Recorder &recorder, const Call &call, size_t subject_length)
{
    int base = lua_gettop(L);
    lua_getglobal(L, "string");
    lua_getfield(L, -1, kFunctions[call.function]);
    lua_remove(L, -2);
    for (const Value &v : call.arguments)
        push_value(L, recorder, v);
    int status = lua_pcall(L, static_cast<int>(call.arguments.size()), LUA_MULTRET, 0);
    if (call.function != 2 || status != LUA_OK) return outcome(L, status, base);
    std::string out = "iterator";
    // A match per start in the subject at most, then the end; once
    // finished the iterator stays finished (or keeps raising).
    for (size_t step = 0; step <= subject_length + 1; step++) {
        if (call.collect) lua_gc(L, LUA_GCCOLLECT, 0);
        bool finished = false;
        out += " | " + step_of(L, base + 1, call.in_threads, finished);
        if (finished) {
            out += " | " + step_of(L, base + 1, call.in_threads, finished);
            break;
        }
        if (step == subject_length + 1)
            fail_check(kTarget, __LINE__, out,
                       "gmatch gave more matches than the subject has starts");
    }
    lua_settop(L, base);
    return out;
}

std::string describe(const Call &call)
{
    std::string text = kFunctions[call.function];
    for (const Value &v : call.arguments) {
        text += " ";
        switch (v.kind) {
        case Value::Absent:
        case Value::Nil:
            text += "nil";
            break;
        case Value::Boolean:
            text += v.integer ? "true" : "false";
            break;
        case Value::Integer:
            text += std::to_string(v.integer);
            break;
        case Value::Float:
            text += std::to_string(v.number);
            break;
        case Value::String:
            text += "\"" + v.text + "\"";
            break;
        case Value::Table:
            text += "{table}";
            break;
        case Value::Function:
            text += "function" + std::to_string(v.integer);
            break;
        }
    }
    return text;
}

Call call_from(Bytes &in, size_t &subject_length)
{
    Call call;
    call.function = static_cast<int>(in.pick(4));
    std::string subject = subject_from(in, kMaxSubject);
    call.arguments.push_back(text_argument(in, subject));
    // A number subject is read as its text, of three bytes at most.
    subject_length = call.arguments.back().kind == Value::String ? subject.size() : 3;
    call.arguments.push_back(text_argument(in, pattern_from(in)));
    switch (call.function) {
    case 0:
        call.arguments.push_back(init_from(in, subject.size()));
        call.arguments.push_back(plain_from(in));
        break;
    case 1:
        call.arguments.push_back(init_from(in, subject.size()));
        break;
    case 2:
        call.collect = in.pick(4) == 0;
        call.in_threads = in.pick(4) == 0;
        break;
    default:
        call.arguments.push_back(replacement_from(in));
        call.arguments.push_back(count_from(in));
        break;
    }
    while (!call.arguments.empty() && call.arguments.back().kind == Value::Absent)
        call.arguments.pop_back();
    return call;
}

// A state set up as the script host sets it up, watched by its limits.
lua_State *guarded_state(vx_script_run &run, uint64_t budget)
{
    run.memory_limit = 64u << 20;
    run.instruction_limit = UINT64_MAX;
    run.time_limit = std::chrono::milliseconds(60000);
    lua_State *L = vx_script_state_new(&run);
    if (!L) return nullptr;
    luaL_openlibs(L);
    vx_script_guard_library(L);
    run.instruction_limit = run.instructions + budget;
    vx_script_watch_instructions(L);
    return L;
}

void compare_with_lua(Bytes &in)
{
    vx_script_run run;
    lua_State *guarded = guarded_state(run, kDifferentialBudget);
    lua_State *plain = luaL_newstate();
    if (!guarded || !plain) __builtin_trap();
    luaL_openlibs(plain);
    Recorder guarded_recorder, plain_recorder;
    for (size_t i = 0; i < kMaxCalls && in.more(); i++) {
        size_t subject_length = 0;
        Call call = call_from(in, subject_length);
        std::string got = run_call(guarded, guarded_recorder, call, subject_length);
        if (run.stop_message)
            fail_check(kTarget, __LINE__, describe(call),
                       "a short call reached the budget: " + got);
        std::string expected = run_call(plain, plain_recorder, call, subject_length);
        if (got != expected)
            fail_check(kTarget, __LINE__, describe(call),
                       "guarded: " + got + "\nLua:     " + expected);
        if (guarded_recorder.calls != plain_recorder.calls)
            fail_check(kTarget, __LINE__, describe(call),
                       "replacement calls, guarded: " + guarded_recorder.calls +
                           "\nLua:     " + plain_recorder.calls);
    }
    lua_close(guarded);
    lua_close(plain);
}

// ---- runaway patterns -------------------------------------------------------

// The calls, each in a pcall that must not let the script carry on once the
// budget is spent.
const char kRunaway[] = R"lua(
local name, s, p, calls = ...
for i = 1, calls do
  pcall(function()
    if name == 'gmatch' then
      for _ in string.gmatch(s, p) do end
    elseif name == 'gsub' then
      return string.gsub(s, p, '%0')
    else
      return string[name](s, p)
    end
  end)
end
return 'carried on'
)lua";

// A pattern that fails after backtracking far more than the budget allows
// over a subject of at least a thousand bytes without a \1.
std::string runaway_pattern(Bytes &in)
{
    size_t k = 3 + in.pick(4);
    switch (in.pick(5)) {
    case 0:
        return repeated(".-", k) + "\1";
    case 1:
        return repeated(".*", k) + "\1";
    case 2:
        return "(.-)%1\1";
    case 3:
        return repeated(".?", 20 + in.pick(8)) + "\1";
    default:
        return "()" + repeated("[^\1]-", k) + "\1";
    }
}

// A pattern that fails after some hundred steps over a subject of twenty to
// thirty bytes without a \1: each call stays below the matcher's batch of
// steps, and only their sum exceeds the budget.
std::string short_pattern(Bytes &in)
{
    const char *const patterns[] = {".-\1", "[^\1]-\1", "(.-)\1"};
    return patterns[in.pick(3)];
}

// Either one call over a long text, or many short calls whose Lua
// instructions alone stay far below the budget.
void check_runaway(Bytes &in)
{
    bool short_calls = in.pick(2);
    std::string unit = subject_from(in, 4);
    for (char &c : unit)
        if (c == '\1') c = 'a';
    if (unit.empty()) unit = "a";
    size_t length = short_calls ? 20 + in.pick(11) : 1000 * (1 + in.pick(4));
    std::string subject = unit;
    while (subject.size() < length)
        subject += unit;
    subject.resize(length);
    std::string pattern = short_calls ? short_pattern(in) : runaway_pattern(in);
    const char *name = kFunctions[in.pick(4)];
    lua_Integer calls = short_calls ? kRunawayBudget / 100 : 1;

    vx_script_run run;
    lua_State *L = guarded_state(run, kRunawayBudget);
    if (!L) __builtin_trap();
    std::string what = std::string(name) + " " + pattern + " " + std::to_string(calls) + " times";
    if (luaL_loadstring(L, kRunaway) != LUA_OK)
        fail_check(kTarget, __LINE__, what, lua_tostring(L, -1));
    lua_pushstring(L, name);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    lua_pushinteger(L, calls);
    int status = lua_pcall(L, 4, LUA_MULTRET, 0);
    std::string got = outcome(L, status, 0);
    if (got != std::string("error s") + std::to_string(strlen(kLimitMessage)) + ":" + kLimitMessage)
        fail_check(kTarget, __LINE__, what, "not stopped by the budget: " + got);
    if (run.instructions < run.instruction_limit)
        fail_check(kTarget, __LINE__, what, "stopped before its budget was spent");
    lua_close(L);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    if (in.pick(16) == 15)
        check_runaway(in);
    else
        compare_with_lua(in);
    return 0;
}
