// Script expansions: the sandbox, the context's functions, results and the
// limits that keep a script from freezing the editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "editing/vx_expansion.h"
#include "editing/vx_replace.h"
#include "editing/vx_script.h"
#include "tests/scoped_locale.hpp"
#include "tests/taken_string.hpp"
#include "vx_test_support.hpp"

namespace
{
const std::string kInstructionLimit = "Error: script exceeded its instruction limit.";
const std::string kMemoryLimit = "Error: script exceeded its memory limit.";

// The result of a run, nullopt for NULL; nothing may reach standard error.
std::optional<std::string> run(Vexlo *ctx, const std::string &script, uint64_t offset = 0,
                               uint64_t length = 0)
{
    testing::internal::CaptureStderr();
    char *result = vx_run_script(ctx, script.c_str(), offset, length);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << script;
    if (!result) return std::nullopt;
    std::string text(result);
    free(result);
    return text;
}

const char *clipboard_text = nullptr;

bool fake_clipboard(char **out_text, size_t *out_length)
{
    if (!clipboard_text) return false;
    *out_text = strdup(clipboard_text);
    *out_length = strlen(clipboard_text);
    return true;
}

TEST(Script, ClipboardThroughTheCallback)
{
    Context ctx = make_context("text");
    EXPECT_EQ(run(ctx.get(), "return '[' .. vx_get_clipboard() .. ']'"), "[]") << "no callback";
    vx_set_clipboard_callback(ctx.get(), fake_clipboard);
    clipboard_text = "hello, clip";
    EXPECT_EQ(run(ctx.get(), "return string.upper(vx_get_clipboard())"), "HELLO, CLIP");
    clipboard_text = nullptr;
    EXPECT_EQ(run(ctx.get(), "return '[' .. vx_get_clipboard() .. ']'"), "[]") << "callback false";
}

TEST(Script, RetrievesTheReplacedKey)
{
    Context ctx = make_context("say btw now");
    EXPECT_EQ(run(ctx.get(), "return vx_retrieve_text(_VX_REPLACE_OFFSET, _VX_REPLACE_LEN)", 4, 3),
              "btw");
    EXPECT_EQ(run(ctx.get(), "return _VX_REPLACE_OFFSET .. ' ' .. _VX_REPLACE_LEN", 4, 3),
              "4.0 3.0")
        << "numbers reach the script as floats";
    EXPECT_EQ(run(ctx.get(), "return vx_length()"), "11.0");
    EXPECT_EQ(run(ctx.get(), "return vx_retrieve_text(0, '3')"), "say") << "numeric text";
    EXPECT_EQ(run(ctx.get(), "return vx_retrieve_text(11, 0)"), "");
}

TEST(Script, SelectionIsTheLastOneLeft)
{
    Context ctx = make_context("abc");
    vx_replace(ctx.get(), 3, 0, "d", VX_NONE);
    EXPECT_EQ(run(ctx.get(), "local a, b = vx_get_selection() return a .. ',' .. b"), "4.0,0.0");
    EXPECT_EQ(run(ctx.get(), "return select"), std::nullopt) << "select is not whitelisted";
    EXPECT_EQ(run(ctx.get(), "return type(vx_get_selection)"), "function");
}

TEST(Script, ArgumentErrorsBecomeTheExpansion)
{
    Context ctx = make_context("say btw now");
    const std::string offset = "Error: `offset` argument to `vx_retrieve_text` is not a number.";
    const std::string length = "Error: `length` argument to `vx_retrieve_text` is not a number.";
    const std::string failed = "`vx_retrieve_text` failed to retrieve text.";
    struct {
        const char *script;
        std::string message;
    } const cases[] = {
        {"return vx_retrieve_text(1)", "Incorrect number of arguments to `vx_retrieve_text`"},
        {"return vx_retrieve_text(1, 2, 3)", "Incorrect number of arguments to `vx_retrieve_text`"},
        {"return vx_retrieve_text(0, 'x')", length},
        {"return vx_retrieve_text({}, 1)", offset},
        {"return vx_length(1)", "Incorrect number of arguments to `vx_length`"},
        {"return vx_get_selection(nil)", "Incorrect number of arguments to `vx_get_selection`"},
        {"return vx_get_clipboard('x')", "Incorrect number of arguments to `vx_get_clipboard`"},
        // Only finite, non-negative numbers are byte positions, truncated.
        {"return vx_retrieve_text(-1, 1)", offset},
        {"return vx_retrieve_text(-0.5, 1)", offset},
        {"return vx_retrieve_text(1.5, 1.9)", "a"},
        {"return vx_retrieve_text(0, -1)", length},
        {"return vx_retrieve_text(0, 1/0)", length},
        {"return vx_retrieve_text(0, 0/0)", length},
        {"return vx_retrieve_text(2^64, 1)", offset},
        {"return vx_retrieve_text(-2^63, 1)", offset},
        // Past the text, also where offset plus length would wrap around.
        {"return vx_retrieve_text(12, 0)", failed},
        {"return vx_retrieve_text(4, 8)", failed},
        {"return vx_retrieve_text(5, 9223372036854775807)", failed},
        {"return vx_retrieve_text(5, 2^64 - 2^11)", failed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.message) << c.script;
}

TEST(Script, OnlyTheWhitelistIsReachable)
{
    Context ctx = make_context("");
    EXPECT_EQ(run(ctx.get(), "print('x')"),
              "[string \"print('x')\"]:1: attempt to call a nil value (global 'print')");
    EXPECT_EQ(run(ctx.get(), "return io.open('/etc/passwd')"),
              "[string \"return io.open('/etc/passwd')\"]:1: attempt to index a nil value "
              "(global 'io')");
    EXPECT_EQ(run(ctx.get(), "return os.execute('true')"),
              "[string \"return os.execute('true')\"]:1: attempt to call a nil value "
              "(field 'execute')");

    const char *unreachable[] = {
        "print",        "require",    "load",        "loadstring",
        "dofile",       "io",         "debug",       "package",
        "_G",           "_VX",        "run_sandbox", "setmetatable",
        "rawget",       "error",      "select",      "collectgarbage",
        "os.getenv",    "os.date",    "os.exit",     "unpack",
        "table.concat", "table.maxn", "string.dump", "coroutine.yield",
        "('').dump",    "('').pack",  "('').unpack", "('').packsize",
    };
    for (const char *name : unreachable)
        EXPECT_EQ(run(ctx.get(), std::string("return type(") + name + ")"), "nil") << name;
    const char *reachable[] = {
        "ipairs",
        "next",
        "pairs",
        "pcall",
        "tonumber",
        "tostring",
        "type",
        "string.upper",
        "string.gsub",
        "utf8.char",
        "utf8.len",
        "table.insert",
        "table.sort",
        "math.floor",
        "math.pow",
        "math.atan2",
        "math.log10",
        "os.time",
        "os.clock",
        "os.difftime",
        "coroutine.wrap",
        "vx_length",
        "vx_retrieve_text",
    };
    for (const char *name : reachable)
        EXPECT_EQ(run(ctx.get(), std::string("return type(") + name + ")"), "function") << name;
    EXPECT_EQ(run(ctx.get(), "return utf8.charpattern"), "[\x00-\x7F\xC2-\xF4][\x80-\xBF]*");
    EXPECT_EQ(run(ctx.get(), "return math.pi > 3"), std::nullopt) << "a boolean gives none";
}

TEST(Script, TheLastValueIsTheResult)
{
    Context ctx = make_context("");
    struct {
        const char *script;
        std::optional<std::string> result;
    } const cases[] = {
        {"return 1, 2", "2"},
        {"return 'a', 'b'", "b"},
        {"return 6 * 2", "12"},
        {"return 6 * 2.0", "12.0"},
        {"return 1 / 4", "0.25"},
        {"return ('%d-%02d'):format(2024, 3)", "2024-03"},
        {"return 'x', nil", std::nullopt},
        {"return true", std::nullopt},
        {"return {}", std::nullopt},
        {"local x = 1", std::nullopt},
        {"", std::nullopt},
        {"return (", "[string \"return (\"]:1: unexpected symbol near <eof>"},
        {"local t = nil; return t.x",
         "[string \"local t = nil; return t.x\"]:1: attempt to index a nil value (local 't')"},
        {"x = 1", std::nullopt},
        {"return x", std::nullopt}, // nothing survives a run
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.result) << c.script;
    EXPECT_EQ(vx_run_script(nullptr, "return 1", 0, 0), nullptr);
    EXPECT_EQ(vx_run_script(ctx.get(), nullptr, 0, 0), nullptr);
}

// The application runs in the user's locale; a script reads and writes
// numbers, and changes case, as in the "C" locale all the same.
TEST(Script, RunsAlikeInEveryLocale)
{
    Context ctx = make_context("say btw now");
    struct {
        const char *locale;
        const char *script;
        const char *result;
    } const cases[] = {
        {"de_DE.UTF-8", "return 1 / 4", "0.25"},
        {"de_DE.UTF-8", "return tonumber('2.5') + _VX_REPLACE_LEN", "5.5"},
        {"de_DE.UTF-8", "return string.format('%.2f', 3.14159)", "3.14"},
        {"tr_TR.UTF-8", "return string.upper('istanbul')", "ISTANBUL"},
        {"tr_TR.ISO-8859-9", "return ('\xC3\x89t\xC3\xA9'):lower()", "\xC3\x89t\xC3\xA9"},
        // a decimal point of two bytes
        {"ps_AF.UTF-8", "return 1.5", "1.5"},
    };
    int tried = 0;
    for (const auto &c : cases) {
        const test_support::scoped_locale locale(c.locale);
        if (!locale.active()) continue;
        tried++;
        EXPECT_EQ(test_support::take(vx_run_script(ctx.get(), c.script, 4, 3)), c.result)
            << c.script << " in " << c.locale;
    }
    if (!tried) GTEST_SKIP() << "none of the locales is installed";
}

// The message of an error that a one-line script raises.
std::string script_error(const std::string &script, const std::string &message)
{
    return "[string \"" + script + "\"]:1: " + message;
}

// The pattern functions are the sandbox's own, budgeted; they must match
// exactly as Lua's do.
TEST(Script, PatternFunctionsMatchAsLuasDo)
{
    Context ctx = make_context("");
    const std::string too_many = "return ('ab'):find(string.rep('()', 33))";
    struct {
        std::string script;
        std::string result;
    } const cases[] = {
        {"return ('THE (quick) fox'):match('%f[%a]%a+%f[%A]')", "THE"},
        {"return ('x(a(b)c'):match('%b()')", "(b)"},
        {"local a, b = ('hello'):match('()ll()') return a .. ',' .. b", "3,5"},
        {"return ('  x  '):match('^%s*(.-)%s*$')", "x"},
        {"return ('aaa'):match('(a)%1%1')", "a"},
        {"return ('k=v'):match('(%w+)=(%w+)')", "v"},
        // An empty match right after a match is no match.
        {"return (('abc'):gsub('%w*', '-'))", "-"},
        {"local t = {} for w in ('abc'):gmatch('%w*') do t[#t + 1] = '[' .. w .. ']' end "
         "return t[1] .. #t",
         "[abc]1"},
        {"return (('hello world'):gsub('o', '0', 1))", "hell0 world"},
        {"return (('abc'):gsub('(b)()', '%2-%1'))", "a3-bc"},
        {"return (('abc'):gsub('%w', {a = 'A', b = false, c = 3}))", "Ab3"},
        {"return (('a b'):gsub('%w', function(w) if w ~= 'a' then return '<' .. w .. '>' end end))",
         "a <b>"},
        {"local i, j = ('a.b'):find('.', 1, true) return i .. j", "22"},
        {"local i, j = ('a+b'):find('+') return i .. j", "22"},
        {"return ('abc'):find('c', -1)", "3"},
        {"return ('x'):find('%')",
         script_error("return ('x'):find('%')", "malformed pattern (ends with '%')")},
        {"return ('x'):gsub('x', '%x')",
         script_error("return ('x'):gsub('x', '%x')", "invalid use of '%' in replacement string")},
        {too_many, script_error(too_many, "too many captures")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.result) << c.script;
}

// Each character class, sets and the optional item, shown by what gsub
// marks; and the misuses Lua reports.
TEST(Script, PatternClassesSetsAndErrors)
{
    Context ctx = make_context("");
    auto marked = [](const std::string &subject, const std::string &pattern) {
        return "return ((" + subject + "):gsub('" + pattern + "', '#'))";
    };
    const std::string sample = "'aZ5 f.X'";
    const std::string controls = "('a' .. string.char(9) .. 'b' .. string.char(0))";
    struct {
        std::string script;
        std::string result;
    } const cases[] = {
        {marked(sample, "%d"), "aZ# f.X"},
        {marked(sample, "%l"), "#Z5 #.X"},
        {marked(sample, "%u"), "a#5 f.#"},
        {marked(sample, "%x"), "#Z# #.X"},
        {marked(sample, "%p"), "aZ5 f#X"},
        {marked(sample, "%g"), "### ###"},
        {marked(sample, "%D"), "##5####"},
        {marked(sample, "%."), "aZ5 f#X"},
        {marked(controls, "%c"), "a#b#"},
        {marked(controls, "%z"), "a\tb#"},
        {marked("'education'", "[aeiou]"), "#d#c#t##n"},
        {marked("'education'", "[^aeiou]"), "e#u#a#io#"},
        {marked("'abcdxyz'", "[b-cy]"), "a##dx#z"},
        {marked("'v1.2a'", "[%d.]"), "v###a"},
        {marked("'a-b'", "[b-]"), "a##"},
        {"return ('colour'):match('colou?r')", "colour"},
        {"return ('color'):match('colou?r')", "color"},
        {"return ('ab'):match('a?ab')", "ab"},
        {"return (('  the'):find('%f[%a]'))", "3"},
        {"return tostring(('abc'):find('a', 5))", "nil"},
        {"return (('abc'):find('', 4))", "4"},
        {"return (('abc'):find('a', -10))", "1"},
        {"return (('aaa'):gsub('^a', 'b'))", "baa"},
        {"return ('a'):find('%1')",
         script_error("return ('a'):find('%1')", "invalid capture index %1")},
        {"return ('a'):match('a)')",
         script_error("return ('a'):match('a)')", "invalid pattern capture")},
        {"return ('abc'):gsub('(b)', '%2')",
         script_error("return ('abc'):gsub('(b)', '%2')", "invalid capture index %2")},
        {"return ('abc'):gsub('%w', {a = {}})",
         script_error("return ('abc'):gsub('%w', {a = {}})",
                      "invalid replacement value (a table)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.result) << c.script;
}

// math.random takes and checks its arguments as Lua 5.3's does. Many draws
// show the range: its ends are reached, and nothing falls outside it.
TEST(Script, RandomDrawsFollowLuasContract)
{
    Context ctx = make_context("");
    // The least and greatest of 2000 draws, and whether all were integers.
    auto bounds = [](const std::string &draw) {
        return "local lo, hi, whole = math.huge, -math.huge, true for i = 1, 2000 do "
               "local x = " +
               draw +
               " lo = math.min(lo, x) hi = math.max(hi, x) "
               "whole = whole and tostring(x) == string.format('%d', x) end "
               "return lo .. '..' .. hi .. (whole and '' or ' not integers')";
    };
    const std::string min = "(-9223372036854775807 - 1)";
    const std::string max = "9223372036854775807";
    auto bad = [](const std::string &call, const std::string &message) {
        return std::pair{"return " + call,
                         script_error("return " + call, "bad argument " + message)};
    };
    const std::pair<std::string, std::string> cases[] = {
        {"local x = math.random() return x >= 0 and x < 1 and tostring(x):find('[.e]') and 'ok'",
         "ok"},
        {bounds("math.random(3)"), "1..3"},
        {bounds("math.random(-2, 2)"), "-2..2"},
        {bounds("math.random(3.0, '4')"), "3..4"},
        {bounds("math.random(7, 7)"), "7..7"},
        {"return math.random(" + max + ", " + max + ")", max},
        {"return math.random(" + min + ", " + min + ")", "-9223372036854775808"},
        {"return math.random(0, " + max + ") >= 0 and 'ok'", "ok"},
        {"return math.random(" + min + ", -1) < 0 and 'ok'", "ok"},
        bad("math.random(0)", "#1 to 'random' (interval is empty)"),
        bad("math.random(2, 1)", "#1 to 'random' (interval is empty)"),
        bad("math.random(1.5)", "#1 to 'random' (number has no integer representation)"),
        bad("math.random(1, 2^63)", "#2 to 'random' (number has no integer representation)"),
        bad("math.random('x')", "#1 to 'random' (number expected, got string)"),
        bad("math.random(nil, 2)", "#1 to 'random' (number expected, got nil)"),
        bad("math.random(-1, " + max + ")", "#1 to 'random' (interval too large)"),
        {"return math.random(1, 2, 3)",
         script_error("return math.random(1, 2, 3)", "wrong number of arguments")},
    };
    for (const auto &[script, result] : cases)
        EXPECT_EQ(run(ctx.get(), script), result) << script;
    EXPECT_NE(run(ctx.get(), "return math.random(1 << 62)"),
              run(ctx.get(), "return math.random(1 << 62)"))
        << "each run draws afresh";
}

// Other threads reseed the C library's generator and draw from it right
// after; a script's draws must not move it in between.
TEST(Script, RandomLeavesTheCLibraryGeneratorAlone)
{
    Context ctx = make_context("");
    srand(2024);
    const int first = rand();
    srand(2024);
    EXPECT_EQ(run(ctx.get(), "for i = 1, 100 do math.random() math.random(6) end return 'ok'"),
              "ok");
    EXPECT_EQ(rand(), first);
}

TEST(Script, RunawayScriptsStopAtTheirLimits)
{
    Context ctx = make_context("text");
    struct {
        const char *script;
        const std::string &message;
    } const cases[] = {
        {"while true do end", kInstructionLimit},
        {"local function f() return f() end return f()", kInstructionLimit},
        // A pcall catches the stop once, but the next instruction raises it
        // again.
        {"while true do pcall(function() while true do end end) end", kInstructionLimit},
        {"while true do pcall(coroutine.wrap(function() while true do end end)) end",
         kInstructionLimit},
        {"local n = 0 repeat n = n + 1 until false", kInstructionLimit},
        // Short coroutines end before their own thread would count them.
        {"while true do coroutine.wrap(function() for i = 1, 300 do end end)() end",
         kInstructionLimit},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 1 << 20) .. #t end", kMemoryLimit},
        {"while true do pcall(function() local s = 'x' while true do s = s .. s end end) end",
         kMemoryLimit},
        {"return string.rep('x', 1 << 30)", kMemoryLimit},
        // One instruction may copy a whole text; what the library allocates
        // is charged too.
        {"local text = string.rep('line\\n', 200000) local n = 0 "
         "for i = 1, #text do n = n + #text:sub(i) end return n",
         kInstructionLimit},
        {"local s = string.rep('a', 1 << 20) for i = 1, 1e7 do local t = s:upper() end",
         kInstructionLimit},
        // Scanning a long text allocates nothing: the clock stops it.
        {"local s = string.rep('a', 1 << 20) for i = 1, 1e7 do local n = utf8.len(s) end",
         kInstructionLimit},
        // Pattern matching backtracks inside C, where no hook counts it.
        {"return string.find(string.rep('a', 3000), '.-.-.-.-b')", kInstructionLimit},
        {"local n = 0 for w in string.rep('ab', 20000):gmatch('.-.-.-x') do n = n + 1 end",
         kInstructionLimit},
        {"return (string.rep('(', 100000):gsub('%b()', ''))", kInstructionLimit},
        {"return string.match(string.rep('a', 1000000), '(a*)%1%1%1x')", kInstructionLimit},
        // Many short calls add up: the work of each is charged in full,
        // whether it ends in a result or an error.
        {"local s = string.rep('a', 30) for i = 1, 100000 do s:find('.-b') end return 'done'",
         kInstructionLimit},
        {"local s = string.rep('(', 30) .. ')' for i = 1, 100000 do pcall(s.find, s, '%b()%1') end "
         "return 'done'",
         kInstructionLimit},
        {"return string.find(string.rep('a', 4000000), string.rep('a', 100000) .. 'b', 1, true)",
         kInstructionLimit},
        {"local ok = pcall(string.rep, 'x', 1 << 30) return 'carried on'", kMemoryLimit},
        {"local co = coroutine.wrap(function() local t = {} while true do t[#t + 1] = {} end end)"
         " pcall(co) return 'carried on'",
         kMemoryLimit},
        // Once the run is stopping no coroutine is made, so a tree of them
        // cannot go on starting threads that have not yet seen the stop.
        {"local function f() for i = 1, 2 do coroutine.resume(coroutine.create(f)) end end f()",
         kInstructionLimit},
        {"local function f() for i = 1, 2 do pcall(coroutine.wrap(f)) end end f()",
         kInstructionLimit},
        // Each lookup is charged as one step, but keys that differ only in
        // bytes the string hash skips make every lookup walk a long chain:
        // the clock is read wherever steps are charged.
        {"local function key(n) local b = {} for i = 1, 64 do b[i] = 'a' end "
         "local free = {} for i = 1, 64 do if i % 3 ~= 1 then free[#free + 1] = i end end "
         "local j = 1 while n > 0 do b[free[j]] = string.char(97 + n % 16) n = n // 16 j = j + 1 "
         "end local s = '' for i = 1, 64 do s = s .. b[i] end return s end "
         "local t = {} for i = 1, 11000 do t[key(i)] = 'x' end "
         "return #string.rep(key(11001), 100000):gsub(string.rep('.', 64), t)",
         kInstructionLimit},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.message) << c.script;

    // Loops inside the library that no hook sees are guarded.
    EXPECT_EQ(run(ctx.get(), "return #string.rep('', 2^62)"), "0");
    EXPECT_EQ(run(ctx.get(), "return #(''):rep(2^62)"), "0");
    EXPECT_EQ(run(ctx.get(), "return string.rep('ab', 3, ',')"), "ab,ab,ab");
    EXPECT_EQ(run(ctx.get(), "return string.rep('', 3, ',')"), ",,");
    EXPECT_EQ(run(ctx.get(), "return string.rep('x', 0)"), "");
    EXPECT_EQ(run(ctx.get(), "return string.rep('x', 1e10)"),
              "[string \"return string.rep('x', 1e10)\"]:1: resulting string too large");
    EXPECT_EQ(run(ctx.get(), "return string.rep()"),
              "[string \"return string.rep()\"]:1: bad argument #1 to 'rep' (string expected, got "
              "no value)");

    // Work within the budget finishes, and a stop does not outlive its run.
    EXPECT_EQ(run(ctx.get(), "local n = 0 for i = 1, 1000000 do n = n + i end return n"),
              "500000500000");
    EXPECT_EQ(run(ctx.get(), "return #string.rep('x', 1 << 23)"), "8388608");
    EXPECT_EQ(run(ctx.get(), "return #(string.rep('word ', 100000):gsub('%w+', '%0!'))"), "600000");
}

// Reading a long text inside C allocates nothing and takes one instruction,
// so each call is charged the bytes it reads: after a loop that spends most
// of the budget, a few hundred reads of a long text use the rest.
TEST(Script, ReadingLongTextsIsCharged)
{
    Context ctx = make_context("");
    const std::string spend =
        "for i = 1, " + std::to_string(VX_SCRIPT_INSTRUCTION_LIMIT - 1000000) + " do end ";
    const char *const reads[] = {
        "utf8.len(s)",   "utf8.offset(s, #s)", "utf8.codepoint(s, 1, -1)",
        "s:byte(1, -1)", "tonumber(s)",
    };
    for (const char *read : reads) {
        const std::string script = spend +
                                   "local s = string.rep('a', 1 << 19) for i = 1, 1000 do " + read +
                                   " end return 'done'";
        EXPECT_EQ(run(ctx.get(), script), kInstructionLimit) << read;
    }
}

// Sorting, and inserting or removing in front, touch every element inside
// C, where no hook counts: a loop of them over a long table must stop at the
// budget like any other work.
TEST(Script, TableWorkIsCharged)
{
    Context ctx = make_context("");
    const char *const runaways[] = {
        "local t = {} for i = 1, 200000 do t[i] = i end "
        "for i = 1, 20 do table.sort(t) end return 'done'",
        "local t = {} for i = 1, 200000 do t[i] = i end "
        "for i = 1, 200 do table.insert(t, 1, 0) table.remove(t, 1) end return 'done'",
        // Each comparison of two long strings reads them inside C.
        "local s = string.rep('a', 1 << 20) local t = {} for i = 1, 2000 do t[i] = s end "
        "table.sort(t) return 'done'",
    };
    for (const char *script : runaways)
        EXPECT_EQ(run(ctx.get(), script), kInstructionLimit) << script;

    // Within the budget they work, and fail, as Lua's own do.
    const std::string order = "local t = {} for i = 1, 10 do t[i] = i end "
                              "table.sort(t, function(a, b) return true end)";
    struct {
        std::string script;
        std::string result;
    } const cases[] = {
        {"local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) "
         "return t[1] .. t[2] .. t[3]",
         "321"},
        {"local t = {'b', 'a'} table.sort(t) return t[1] .. t[2]", "ab"},
        {"local t = {1, 2} table.insert(t, 1, 0) table.insert(t, 9) "
         "return table.remove(t, 1) .. table.remove(t) .. #t",
         "092"},
        {"return tostring(table.remove({}))", "nil"},
        {"table.sort()",
         script_error("table.sort()", "bad argument #1 to 'sort' (table expected, got no value)")},
        {"table.sort({2, 1}, 1)",
         script_error("table.sort({2, 1}, 1)", "bad argument #2 to 'sort' (function expected, "
                                               "got number)")},
        // Sorts nested in an order function reach as deep as Lua's own.
        {"local function f(d) if d > 0 then table.sort({2, 1}, function(a, b) f(d - 1) "
         "return a < b end) end end return tostring(pcall(f, 95))",
         "true"},
        // Raised inside the sort, where no line is known.
        {"table.sort({2, 'x'})", "attempt to compare string with number"},
        // The chunk's name is cut after 45 characters.
        {order, "[string \"local t = {} for i = 1, 10 do t[i] = i end ta...\"]:1: invalid order "
                "function for sorting"},
        {"table.insert('t', 1)",
         script_error("table.insert('t', 1)", "bad argument #1 to 'insert' (table expected, got "
                                              "string)")},
        {"table.insert({}, 1, 2, 3)",
         script_error("table.insert({}, 1, 2, 3)", "wrong number of arguments to 'insert'")},
        {"table.insert({}, 5, 1)",
         script_error("table.insert({}, 5, 1)", "bad argument #2 to 'insert' (position out of "
                                                "bounds)")},
        {"table.insert({}, 'x', 1)",
         script_error("table.insert({}, 'x', 1)", "bad argument #2 to 'insert' (number expected, "
                                                  "got string)")},
        {"table.remove({}, 5)",
         script_error("table.remove({}, 5)", "bad argument #1 to 'remove' (position out of "
                                             "bounds)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(ctx.get(), c.script), c.result) << c.script;
}

// Keys typed one byte at a time at the end of the text, as the editor
// sends them; the text that results.
std::string type_at_end(Vexlo *ctx, const std::string &keys)
{
    range caret = {vx_byte_length(ctx), 0};
    for (char key : keys)
        caret = vx_replace(ctx, caret.location, caret.length, &key, 1);
    return text_of(ctx);
}

TEST(ScriptExpansion, TheResultReplacesTheKey)
{
    const char *upper_key =
        "%script:return vx_retrieve_text(_VX_REPLACE_OFFSET, _VX_REPLACE_LEN):upper()";
    const uint64_t on = SMART_EXPANSION, delimited = SMART_EXPANSION | REQUIRE_DELIMITER;
    struct {
        const char *expansion;
        uint64_t options;
        const char *keys;
        std::string text;
    } const cases[] = {
        {upper_key, delimited, "say lua ", "say LUA"},
        {upper_key, delimited | PRESERVE_DELIMITER, "say lua.", "say LUA."},
        {"%script:return 6 * 7", on, "x lua", "x 42"},
        {"%script:return 1, 'last'", on, "x lua", "x last"},
        {"%script:return nil", on, "x lua", "x "},
        {"%script:return '100%%'", on, "x lua", "x 100%"}, // the result's placeholders
        {"%script:return vx_retrieve_text(0)", on, "x lua",
         "x Incorrect number of arguments to `vx_retrieve_text`"},
        {"%script:while true do end", on, "x lua", "x " + kInstructionLimit},
        {"%script:local s = 'x' while true do s = s .. s end", on, "x lua", "x " + kMemoryLimit},
    };
    for (const auto &c : cases) {
        Context ctx = make_context("", c.options);
        ASSERT_TRUE(vx_add_trigger(ctx.get(), "lua", c.expansion));
        testing::internal::CaptureStderr();
        EXPECT_EQ(type_at_end(ctx.get(), c.keys), c.text) << c.expansion;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.expansion;
    }
}

TEST(ScriptExpansion, ClipboardThroughTheHost)
{
    Context ctx = make_context("", SMART_EXPANSION);
    vx_set_clipboard_callback(ctx.get(), fake_clipboard);
    ASSERT_TRUE(
        vx_add_trigger(ctx.get(), "cb", "%script:return '<' .. vx_get_clipboard():upper() .. '>'"));
    clipboard_text = "pasted";
    EXPECT_EQ(type_at_end(ctx.get(), "a cb"), "a <PASTED>");
    clipboard_text = nullptr;
}
} // namespace
