// Runs generated scripts through vx_run_script over a random context and
// checks each run against a plain model of what its pieces leave. A script
// is a first comment line, then one piece per line, each adding a known
// text to a result string: calls of the four context functions with good
// and bad arguments (wrong types, counts, negative, fractional, huge and
// NaN positions, ranges past the end), protected and not; the replace
// globals; integer and float arithmetic and its errors; loops, recursion,
// growing strings and tables; pcall and errors, coroutines, string, utf8
// and pattern calls. Pieces that never end (loops, recursion, growth,
// backtracking, library work in a loop, also under pcall or in a
// coroutine) must end the run with their limit's message, an error outside
// a pcall with its message, a syntax error anywhere with the compiler's
// message. The script ends by returning a value of some kind. Every run
// must return within a bounded processor time, leave the context as it
// was, and free what it took (the sanitizer's leak check).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_expansion.h"
#include "editing/vx_replace.h"
#include "editing/vx_script.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::text_of;

// The exact text a run is expected to return when a limit stops it; the model sets these as the
// whole result with no chunk position in front.
const std::string kInstructionLimit = "Error: script exceeded its instruction limit.";
const std::string kMemoryLimit = "Error: script exceeded its memory limit.";
// What the compiler calls a chunk whose first line is kFirstLine.
const char kFirstLine[] = "-- run";
const std::string kChunk = "[string \"-- run...\"]:";

// Upper bound on generated pieces per script, not counting the first comment line, the "local r =
// ''" line and the closing return.
constexpr size_t kMaxPieces = 24;
// A run may overshoot its time limit by the last stretch of work between
// two looks at the clock, and a loaded machine slows the allocator's page
// faults; one that runs this far past it hangs.
constexpr double kHangSeconds = VX_SCRIPT_TIME_LIMIT_MS / 1000.0 + 20.0;

// Hands the script text and a detail message to the shared failure reporter along with the
// caller's line; declared noreturn, so callers never continue after a failed check.
[[noreturn]] void fail(int line, const std::string &script, const std::string &detail)
{
    fuzz_support::fail_check("script_runs", line, script, detail);
}

// ---- Lua's string forms -------------------------------------------------

std::string lua_integer(int64_t value)
{
    // Lua prints integers in plain decimal, which std::to_string gives for every int64_t,
    // including INT64_MIN as "-9223372036854775808".
    return std::to_string(value);
}

// tostring of a float: "%.14g", with ".0" added when that looks like an
// integer.
std::string lua_float(double value)
{
    // 64 bytes is enough for any "%.14g" rendering of a double, including a sign and an exponent.
    char text[64];
    snprintf(text, sizeof text, "%.14g", value);
    std::string out(text);
    // Only a text made of digits and an optional minus gets ".0", so 3.0 prints "3.0", while
    // "0.5", "1.844674407371e+19", "inf" and "nan" are left as they are.
    if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
    return out;
}

std::string position(int line)
{
    // Builds the position prefix of an error raised on a script line: position(3) gives kChunk
    // followed by "3: ".
    return kChunk + std::to_string(line) + ": ";
}

// ---- The context and its clipboard --------------------------------------

const char *const kLetters[] = {"a",      "b",      "Z",          " ", "\n",
                                "\u00e9", "\u20ac", "\U0001F600", "%", "'"};

// Shared between the entry point, which sets it before each run, and fake_clipboard, which reads
// it during the run; the two flags decide whether the callback answers at all.
std::string clipboard_text;
bool clipboard_answers = false;

// Stands in for the host's clipboard callback. When answering, it hands out a malloc'd copy with a
// trailing NUL and reports the length without that NUL, so a text with an inner NUL such as "a\0b"
// keeps all three bytes in *out_length. When not answering it returns false and leaves both
// outputs untouched.
bool fake_clipboard(char **out_text, size_t *out_length)
{
    if (!clipboard_answers) return false;
    *out_text = static_cast<char *>(malloc(clipboard_text.size() + 1));
    // An allocation failure is reported the same way as having nothing to answer.
    if (!*out_text) return false;
    memcpy(*out_text, clipboard_text.data(), clipboard_text.size());
    (*out_text)[clipboard_text.size()] = '\0';
    *out_length = clipboard_text.size();
    return true;
}

// What a run may read from the context, and what it must leave alone.
struct World {
    // The context's text as the run should see it, re-read after any edit made before the run.
    std::string text;
    // The selection the context reports before the run; vx_get_selection() is modelled from this
    // value.
    range selection;
    std::string clipboard; // "" without callback or answer
    // The offset and length passed to vx_run_script, which the script reads back through
    // _VX_REPLACE_OFFSET and _VX_REPLACE_LEN.
    uint64_t replace_offset;
    uint64_t replace_length;
};

struct Snapshot {
    // Everything observable on the context that a script run must not change, captured before and
    // after the run and compared field by field.
    std::string text;
    std::string display;
    range last_selection, last_edit_before, last_edit_after;
    std::vector<range> selections;
    unsigned char dirty;
    // The history position is compared as a pointer, so any new history entry or step through
    // history counts as a change even when the text ends up equal.
    const void *history;
    // Character, word, line and paragraph counts, compared as one block with memcmp.
    uint64_t counts[4];
    int64_t typing_start;

    explicit Snapshot(const Vexlo *ctx)
        : text(text_of(ctx)), display(vx_display_text(ctx)->text, vx_display_text(ctx)->length),
          last_selection(ctx->last_selection), last_edit_before(ctx->last_edit_before),
          last_edit_after(ctx->last_edit_after), selections(fuzz_support::selections_of(ctx)),
          dirty(ctx->dirty),
          history(ctx->history_current), counts{ctx->char_count, ctx->word_count, ctx->line_count,
                                                ctx->para_count},
          typing_start(ctx->typing_start)
    {
    }

    bool operator==(const Snapshot &o) const
    {
        auto same = [](range a, range b) { return vx_range_equal(a, b); };
        // Selection lists of different lengths differ; checking this first lets the loop index
        // both vectors safely.
        if (selections.size() != o.selections.size()) return false;
        for (size_t i = 0; i < selections.size(); i++)
            if (!same(selections[i], o.selections[i])) return false;
        return text == o.text && display == o.display && same(last_selection, o.last_selection) &&
               same(last_edit_before, o.last_edit_before) &&
               same(last_edit_after, o.last_edit_after) && dirty == o.dirty &&
               history == o.history && memcmp(counts, o.counts, sizeof counts) == 0 &&
               typing_start == o.typing_start;
    }
};

// ---- Arguments of the context functions ---------------------------------

struct Arg {
    // The argument as written into the script source.
    std::string lua;
    // Selection marks the vx_get_selection() call, whose one or two values are only known after
    // spread().
    enum Kind { Integer, Float, Text, Other, Selection } kind;
    int64_t integer = 0;
    // For Integer kind the value sits in `integer`; Float and Text kinds use `number`, with Text
    // only counting as a number when `numeric` is set.
    double number = 0; // a float's value, or a text's as a number
    bool numeric = false;
};

// A byte position as the functions take it: a finite, non-negative number
// below 2^64, truncated; a numeric text counts as its number.
std::optional<uint64_t> byte_count(const Arg &a)
{
    // Negative integers are rejected outright, so -1 gives no count rather than wrapping to a huge
    // position.
    if (a.kind == Arg::Integer)
        return a.integer < 0 ? std::nullopt : std::optional<uint64_t>(a.integer);
    if (a.kind == Arg::Float || (a.kind == Arg::Text && a.numeric)) {
        double d = a.number;
        // Rejects NaN, both infinities, negatives and anything at or above 2^64. -0.0 passes,
        // because -0.0 < 0 is false, and gives 0. 2^64 - 2^11 is the largest double below the
        // bound and gives 18446744073709549568.
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0)
            return std::nullopt;
        // Truncates toward zero, so 0.5 and the text '0.5' both give 0, and 2.0 gives 2.
        return static_cast<uint64_t>(d);
    }
    // Tables, nil, booleans and texts that are not numbers (such as 'x', '', 'nan', 'inf') give no
    // count.
    return std::nullopt;
}

Arg integer_arg(int64_t v)
{
    // The literal 9223372036854775808 does not fit a Lua integer, so INT64_MIN is written as an
    // expression that stays integer.
    std::string lua = v == INT64_MIN ? "(-9223372036854775807 - 1)" : lua_integer(v);
    // Negative values are wrapped in parentheses so each stays a single operand wherever it is
    // inserted, e.g. "7 - (-1)".
    return {v < 0 ? "(" + lua + ")" : lua, Arg::Integer, v};
}

Arg float_arg(const std::string &lua, double v)
{
    return {lua, Arg::Float, 0, v};
}

Arg make_arg(FuzzedDataProvider &in, const World &w)
{
    // Positions are drawn relative to this byte length, so case 0 can reach up to two bytes past
    // the end (n + 1, n + 2) while case 1 stays inside.
    const uint64_t n = w.text.size();
    const double nan = std::nan("");
    // Each draw picks one argument shape: in-range and past-end integers, negatives, the integer
    // extremes, fractional and signed-zero floats, NaN and infinities, values at and just under
    // 2^64, 2^53, numeric and non-numeric texts, non-numbers, and live expressions evaluated by
    // the script itself.
    switch (in.ConsumeIntegralInRange(0, 21)) {
    case 0:
        return integer_arg(in.ConsumeIntegralInRange<int64_t>(0, n + 2));
    case 1:
        return integer_arg(in.ConsumeIntegralInRange<int64_t>(0, n));
    case 2:
        return integer_arg(-in.ConsumeIntegralInRange<int64_t>(1, 3));
    case 3:
        return integer_arg(INT64_MAX);
    case 4:
        return integer_arg(INT64_MIN);
    case 5:
        return float_arg("0.5", 0.5);
    case 6: {
        int64_t v = in.ConsumeIntegralInRange<int64_t>(0, n);
        // An integral value written as a float literal, e.g. 3 becomes "3.0", so it arrives as a
        // float with an exact value.
        return float_arg(lua_integer(v) + ".0", static_cast<double>(v));
    }
    case 7:
        return float_arg("-0.0", -0.0);
    case 8:
        return float_arg("0/0", nan);
    case 9:
        return float_arg("1/0", INFINITY);
    case 10:
        return float_arg("-1/0", -INFINITY);
    case 11:
        return float_arg("2^64", 18446744073709551616.0);
    case 12:
        return float_arg("(2^64 - 2^11)", 18446744073709549568.0);
    case 13:
        return float_arg("2^53", 9007199254740992.0);
    case 14: {
        // Numeric texts and texts that are no numbers.
        struct {
            const char *lua;
            bool numeric;
            double value;
        } const texts[] = {{"'1'", true, 1},   {"' 0x2 '", true, 2}, {"'1e0'", true, 1},
                           {"'-1'", true, -1}, {"'0.5'", true, 0.5}, {"'x'", false, 0},
                           {"''", false, 0},   {"'nan'", false, 0},  {"'inf'", false, 0}};
        const auto &t = texts[in.ConsumeIntegralInRange<size_t>(0, std::size(texts) - 1)];
        return {t.lua, Arg::Text, 0, t.value, t.numeric};
    }
    case 15:
        return {"{}", Arg::Other};
    case 16:
        return {"nil", Arg::Other};
    case 17:
        return {"true", Arg::Other};
    case 18:
        // These three are expressions the script evaluates at run time; they are modelled as
        // floats whose values the World already holds.
        return float_arg("vx_length()", static_cast<double>(n));
    case 19:
        return float_arg("_VX_REPLACE_OFFSET", static_cast<double>(w.replace_offset));
    case 20:
        return float_arg("_VX_REPLACE_LEN", static_cast<double>(w.replace_length));
    default:
        // A call whose result count depends on its place in the argument list; spread() resolves
        // it.
        return {"vx_get_selection()", Arg::Selection};
    }
}

// The values the arguments give, as Lua spreads them: a call in last place
// gives all its results, elsewhere its first.
std::vector<Arg> spread(const std::vector<Arg> &args, const World &w)
{
    // Selection calls are expanded in place and every other argument is copied as is; an empty Lua
    // text is fine here because these entries are only read as numbers.
    std::vector<Arg> out;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i].kind != Arg::Selection) {
            out.push_back(args[i]);
            continue;
        }
        out.push_back(float_arg("", static_cast<double>(w.selection.location)));
        // Only the last argument keeps both values: [selection, 5] becomes [location, 5], while
        // [5, selection] becomes [5, location, length].
        if (i + 1 == args.size())
            out.push_back(float_arg("", static_cast<double>(w.selection.length)));
    }
    return out;
}

// The outcome of a context function's call: its values as strings, or the
// message it raises.
struct Call {
    bool ok;
    std::vector<std::string> values;
    std::string message;
};

// Models each of the four context functions: the argument count is checked first, then
// vx_retrieve_text checks offset, then length, then the range, and the first failing check decides
// the message.
Call host_call(int function, const std::vector<Arg> &written, const World &w)
{
    static const char *const names[] = {"vx_length", "vx_get_selection", "vx_get_clipboard",
                                        "vx_retrieve_text"};
    // Arguments are spread before counting, so vx_retrieve_text(vx_get_selection()) has the two
    // arguments it needs.
    const std::vector<Arg> args = spread(written, w);
    auto count_error = [&] {
        return Call{
            false, {}, std::string("Incorrect number of arguments to `") + names[function] + "`"};
    };
    switch (function) {
    case 0:
        if (!args.empty()) return count_error();
        // The length is returned as a float, e.g. a 5-byte text gives "5.0".
        return {true, {lua_float(static_cast<double>(w.text.size()))}, {}};
    case 1:
        if (!args.empty()) return count_error();
        return {true,
                {lua_float(static_cast<double>(w.selection.location)),
                 lua_float(static_cast<double>(w.selection.length))},
                {}};
    case 2:
        if (!args.empty()) return count_error();
        // An empty text when there is no callback or it does not answer; when it answers with
        // "a\0b" the value keeps its inner NUL.
        return {true, {w.clipboard}, {}};
    default: {
        if (args.size() != 2) return count_error();
        std::optional<uint64_t> offset = byte_count(args[0]);
        if (!offset)
            return {false, {}, "Error: `offset` argument to `vx_retrieve_text` is not a number."};
        std::optional<uint64_t> length = byte_count(args[1]);
        if (!length)
            return {false, {}, "Error: `length` argument to `vx_retrieve_text` is not a number."};
        // The offset is checked against the size before subtracting, so the subtraction cannot
        // wrap. On a 4-byte text, offset 3 with length 2 fails because 2 > 4 - 3, while offset 4
        // with length 0 succeeds with "".
        if (*offset > w.text.size() || *length > w.text.size() - *offset)
            return {false, {}, "`vx_retrieve_text` failed to retrieve text."};
        // A valid range yields exactly the bytes asked for, with no adjustment to character
        // boundaries.
        return {true, {w.text.substr(*offset, *length)}, {}};
    }
    }
}

// ---- Lua's integer arithmetic -------------------------------------------

struct Arith {
    bool ok;
    // On success this is the printed value; on failure it is the message without the position
    // prefix, which the caller adds.
    std::string value; // tostring of the result, or the error
};

Arith integer_op(int op, int64_t a, int64_t b)
{
    // Addition, subtraction and multiplication go through unsigned values so they wrap modulo 2^64
    // like Lua's integers: INT64_MAX + 1 gives "-9223372036854775808".
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (op) {
    case 0:
        return {true, lua_integer(static_cast<int64_t>(ua + ub))};
    case 1:
        return {true, lua_integer(static_cast<int64_t>(ua - ub))};
    case 2:
        return {true, lua_integer(static_cast<int64_t>(ua * ub))};
    case 3: { // floor division
        if (b == 0) return {false, "attempt to divide by zero"};
        // Dividing by -1 is negation with wraparound, handled apart so INT64_MIN / -1 never
        // reaches the C++ division, where it would overflow.
        if (b == -1) return {true, lua_integer(static_cast<int64_t>(0 - ua))};
        int64_t q = a / b;
        // C++ truncates toward zero and Lua floors: for -7 // 2, q starts at -3, the remainder is
        // nonzero and the signs differ, so q becomes -4.
        if ((a % b != 0) && ((a ^ b) < 0)) q -= 1;
        return {true, lua_integer(q)};
    }
    case 4: { // modulo, with the divisor's sign
        if (b == 0) return {false, "attempt to perform 'n%0'"};
        // Any value modulo -1 is 0; handling it here keeps INT64_MIN % -1 away from the C++
        // remainder.
        if (b == -1) return {true, "0"};
        int64_t m = a % b;
        // Shifts a remainder whose sign differs from the divisor's: -7 % 2 gives -1 in C++, which
        // becomes 1.
        if (m != 0 && ((m ^ b) < 0)) m += b;
        return {true, lua_integer(m)};
    }
    default: { // float division
        volatile double x = static_cast<double>(a), y = static_cast<double>(b);
        // Float division never raises: 7 / 0 gives "inf", and 1 / 2 gives "0.5".
        return {true, lua_float(x / y)};
    }
    }
}

// ---- Lua's string functions ---------------------------------------------

int64_t relative(int64_t pos, int64_t length)
{
    // Turns a string position into Lua's 1-based form: positive and zero stay as they are, -1 is
    // the last byte, and a negative reaching past the start clamps to 0. For length 5, -2 gives 4
    // and -8 gives 0.
    if (pos >= 0) return pos;
    if (-pos > length) return 0;
    return length + pos + 1;
}

std::string lua_sub(const std::string &s, int64_t i, int64_t j)
{
    const int64_t l = static_cast<int64_t>(s.size());
    int64_t start = relative(i, l), end = relative(j, l);
    // Clamps both ends into the string like string.sub: "Hello" with (-3, 8) becomes start 3, end
    // 5, giving "llo"; an empty or crossed range gives "".
    if (start < 1) start = 1;
    if (end > l) end = l;
    return start <= end ? s.substr(start - 1, end - start + 1) : "";
}

std::string ascii_upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

size_t code_points(const std::string &s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) n++;
    return n;
}

// ---- Scripts and their model --------------------------------------------

const char *const kWords[] = {"", "a", "ab", "Hello", "x y", "\u00e9t\u00e9"};

// A piece that never ends on its own, and the limit that stops it.
struct Runaway {
    // The piece's code; Script wraps it in "do ... end" so its locals stay inside it.
    const char *lua;
    // Refers to one of the two limit strings, which live for the whole program.
    const std::string &message;
};

// Several entries run the endless work under pcall or in a coroutine and then append to r; since
// the model expects only the limit's message, the limit is expected not to be caught inside the
// script, and the appended text never shows.
const Runaway kRunaways[] = {
    {"while true do end", kInstructionLimit},
    {"repeat local x = 1 until false", kInstructionLimit},
    {"for i = 1, 1e9 do end", kInstructionLimit},
    {"local function f() return f() end f()", kInstructionLimit},
    {"pcall(function() while true do end end) r = r .. 'carried on'", kInstructionLimit},
    {"while true do pcall(function() local x = nil return x.y end) end", kInstructionLimit},
    {"coroutine.wrap(function() while true do end end)()", kInstructionLimit},
    {"coroutine.resume(coroutine.create(function() while true do end end)) r = r .. 'on'",
     kInstructionLimit},
    {"while true do coroutine.wrap(function() for i = 1, 100 do end end)() end", kInstructionLimit},
    {"r = r .. tostring(string.find(string.rep('a', 3000), '.-.-.-.-b'))", kInstructionLimit},
    {"local s = string.rep('ab', 20000) while true do s:gsub('a', 'b') end", kInstructionLimit},
    {"local s = string.rep('a', 1 << 20) while true do local n = utf8.len(s) end",
     kInstructionLimit},
    {"local t = {} for i = 1, 1000 do t[i] = i end while true do table.sort(t) end",
     kInstructionLimit},
    {"local t = {} for i = 1, 1000000 do t[i] = i end while true do table.sort(t) end",
     kInstructionLimit},
    {"local t = {} for i = 1, 200000 do t[i] = i end for i = 1, 20 do table.sort(t) end "
     "r = r .. 'sorted'",
     kInstructionLimit},
    {"local t = {} for i = 1, 1000000 do t[i] = i end "
     "while true do table.insert(t, 1, 0) table.remove(t, 1) end",
     kInstructionLimit},
    {"local s = 'x' while true do s = s .. s end", kMemoryLimit},
    {"local t = {} while true do t[#t + 1] = {} end", kMemoryLimit},
    {"r = r .. string.rep('x', 1 << 30)", kMemoryLimit},
    {"pcall(string.rep, 'x', 1 << 30) r = r .. 'carried on'", kMemoryLimit},
    {"local t = {} while true do t[#t + 1] = string.rep('y', 1000) .. #t end", kMemoryLimit},
    {"coroutine.resume(coroutine.create(function() local s = 'x' while true do s = s .. s end "
     "end)) r = r .. 'on'",
     kMemoryLimit},
    {"while true do pcall(function() local s = 'x' while true do s = s .. s end end) end",
     kMemoryLimit},
};

// Lines the compiler refuses, and what it says after the position.
struct SyntaxError {
    const char *lua;
    const char *message;
};

// Each message is expected after the position of the line the bad code sits on.
const SyntaxError kSyntaxErrors[] = {
    {"x = = 1", "unexpected symbol near '='"},
    {"local 1 = r", "<name> expected near '1'"},
    {"r = r .. 'open", "unfinished string near ''open'"},
    {"for i = 1 do end", "',' expected near 'do'"},
};

// Errors outside any pcall: the run ends with their message.
struct Uncaught {
    const char *lua;
    const char *message;
    bool positioned;
};

// Each entry raises at the line where it is placed, so every message here is expected after that
// line's position.
const Uncaught kUncaught[] = {
    {"r = r .. nil", "attempt to concatenate a nil value", true},
    {"r = r + 1", "attempt to perform arithmetic on a string value (local 'r')", true},
    {"r = r .. vx_missing()", "attempt to call a nil value (global 'vx_missing')", true},
    {"r = r .. print('x')", "attempt to call a nil value (global 'print')", true},
    {"r = io.read()", "attempt to index a nil value (global 'io')", true},
};

class Script
{
  public:
    // The first line is always kFirstLine, which is what gives the chunk the name in kChunk.
    Script(FuzzedDataProvider &in, const World &w) : in_(in), w_(w)
    {
        lines_.push_back(kFirstLine);
    }

    // The expected result: the first syntax error's message, else how the
    // run ended (a limit, an uncaught error), else the returned value.
    std::optional<std::string> expected() const
    {
        // A syntax error stops compilation, so nothing runs and it takes precedence over any limit
        // or return the model recorded.
        if (syntax_) return syntax_;
        // Once a piece is expected to end the run, the closing return never executes and its value
        // is ignored.
        return ended_ ? *ended_ : returned_;
    }

    std::string text() const
    {
        std::string s;
        for (const std::string &l : lines_)
            s += l + "\n";
        return s;
    }

    void build()
    {
        add("local r = ''");
        // The loop also stops when the fuzz input runs out, so short inputs give short scripts.
        size_t pieces = in_.ConsumeIntegralInRange<size_t>(0, kMaxPieces);
        for (size_t i = 0; i < pieces && in_.remaining_bytes(); i++)
            piece();
        // The closing return is written even after a piece that ends the run; it still has to
        // compile.
        finish();
    }

  private:
    FuzzedDataProvider &in_;
    const World &w_;
    std::vector<std::string> lines_;
    // The value r holds at the point the script has reached, as long as no earlier piece ended the
    // run.
    std::string r_; // the model of the script's r
    // Set by the first piece that ends the run; the outer level records that the run stops there,
    // and the inner value holds the message.
    std::optional<std::optional<std::string>> ended_;
    std::optional<std::string> syntax_;
    std::optional<std::string> returned_;
    // Limits the million-step loop to one per script, so together with the other work the run
    // stays inside the instruction budget.
    bool big_loop_done_ = false;

    int next_line() const { return static_cast<int>(lines_.size()) + 1; }

    void add(const std::string &lua) { lines_.push_back(lua); }

    // A piece that adds `adds` to r when it runs.
    void adds(const std::string &lua, const std::string &added)
    {
        add(lua);
        // Lines after the end are still written, since they must compile, but they never run, so
        // they leave the model of r as it was.
        if (!ended_) r_ += added;
    }

    void ends(const std::string &lua, const std::string &message)
    {
        // Only the first ending counts; later ones sit on lines the run never reaches.
        if (!ended_) ended_ = message;
        add(lua);
    }

    template <typename T, size_t N> const T &pick(const T (&items)[N])
    {
        // Draws an index from the fuzz input, so equal input bytes give equal scripts.
        return items[in_.ConsumeIntegralInRange<size_t>(0, N - 1)];
    }

    void piece()
    {
        // Host calls get two of the sixteen choices; the other draws pick the remaining kinds of
        // piece, and anything from 15 up goes to the miscellaneous pieces.
        switch (in_.ConsumeIntegralInRange(0, 15)) {
        case 0:
        case 1:
            host_piece();
            break;
        case 2:
            replace_globals();
            break;
        case 3:
            arithmetic();
            break;
        case 4:
            loop();
            break;
        case 5:
            recursion();
            break;
        case 6:
            string_piece();
            break;
        case 7:
            table_piece();
            break;
        case 8:
            error_piece();
            break;
        case 9:
            coroutine_piece();
            break;
        case 10:
            pattern_piece();
            break;
        case 11:
            utf8_piece();
            break;
        case 12: {
            const Runaway &run = pick(kRunaways);
            ends(std::string("do ") + run.lua + " end", run.message);
            break;
        }
        case 13: {
            const Uncaught &u = pick(kUncaught);
            // next_line() is read before the line is added, so it names the line the error is
            // raised on.
            ends(u.lua, (u.positioned ? position(next_line()) : "") + u.message);
            break;
        }
        case 14: {
            // Three of four draws skip the syntax error, because a single one makes every other
            // piece's outcome invisible.
            if (in_.ConsumeIntegralInRange(0, 3)) break; // rarely: it hides everything
            const SyntaxError &e = pick(kSyntaxErrors);
            // The compiler reports only the first bad line, so a later syntax error leaves the
            // recorded message as it was.
            if (!syntax_) syntax_ = position(next_line()) + e.message;
            add(e.lua);
            break;
        }
        default:
            misc_piece();
            break;
        }
    }

    // A context function with random arguments, through pcall (its values or
    // its message kept) or called plainly (an error ends the run).
    void host_piece()
    {
        static const char *const names[] = {"vx_length", "vx_get_selection", "vx_get_clipboard",
                                            "vx_retrieve_text"};
        int function = in_.ConsumeIntegralInRange(0, 3);
        // vx_retrieve_text gets 0 to 3 arguments; the other functions get one unwanted argument
        // one time in five, which gives a count error.
        size_t count = function == 3 ? in_.ConsumeIntegralInRange<size_t>(0, 3)
                                     : (in_.ConsumeIntegralInRange(0, 4) == 0 ? 1 : 0);
        // Half the time vx_retrieve_text gets exactly two arguments, so the offset, length and
        // range checks are reached often and not only the count check.
        if (function == 3 && in_.ConsumeBool()) count = 2;
        std::vector<Arg> args;
        std::string list;
        for (size_t i = 0; i < count; i++) {
            args.push_back(make_arg(in_, w_));
            list += (i ? ", " : "") + args.back().lua;
        }
        // The outcome is computed before choosing the call form, since the same Call serves both
        // forms.
        Call call = host_call(function, args, w_);
        if (in_.ConsumeBool()) {
            std::string lua = std::string("do local ok, a, b = pcall(") + names[function] +
                              (list.empty() ? "" : ", " + list) +
                              ") r = r .. tostring(ok) .. '|' .. tostring(a) .. '|' .. "
                              "tostring(b) .. ';' end";
            // A host error caught by pcall keeps its message as raised, with no chunk position in
            // front, and the second value b is nil.
            if (!call.ok)
                adds(lua, "false|" + call.message + "|nil;");
            else
                adds(lua, "true|" + call.values[0] + "|" +
                              (call.values.size() > 1 ? call.values[1] : "nil") + ";");
        } else {
            // Outside pcall only the first value is used, since the call sits inside tostring(...)
            // with more code after it.
            std::string lua =
                std::string("r = r .. tostring(") + names[function] + "(" + list + ")) .. ';'";
            if (call.ok)
                adds(lua, call.values[0] + ";");
            else
                ends(lua, call.message);
        }
    }

    void replace_globals()
    {
        // Both globals are floats, so an offset of 3 appears as "3.0" and UINT64_MAX as
        // "1.844674407371e+19".
        adds("r = r .. _VX_REPLACE_OFFSET .. ',' .. _VX_REPLACE_LEN .. ';'",
             lua_float(static_cast<double>(w_.replace_offset)) + "," +
                 lua_float(static_cast<double>(w_.replace_length)) + ";");
    }

    void arithmetic()
    {
        static const int64_t operands[] = {0, 1, -1, 2, 7, -7, 3, 100, INT64_MAX, INT64_MIN};
        static const char *const ops[] = {"+", "-", "*", "//", "%", "/"};
        int64_t a = pick(operands), b = pick(operands);
        int op = in_.ConsumeIntegralInRange(0, 5);
        // The operation runs inside pcall, so a division-by-zero error is caught and ends up in r
        // instead of ending the run.
        std::string lua = "do local ok, v = pcall(function() return " + integer_arg(a).lua + " " +
                          ops[op] + " " + integer_arg(b).lua +
                          " end) r = r .. tostring(ok) .. '|' .. tostring(v) .. ';' end";
        Arith result = integer_op(op, a, b);
        adds(lua, result.ok ? "true|" + result.value + ";"
                            : "false|" + position(next_line()) + result.value + ";");
    }

    void loop()
    {
        // k of -1 or 0 means the body never runs and the sum is 0; otherwise the sum is 1 + ... +
        // k, e.g. 6 for k = 3.
        int64_t k = in_.ConsumeIntegralInRange<int64_t>(-1, 3000);
        if (!big_loop_done_ && in_.ConsumeIntegralInRange(0, 7) == 0) {
            k = 1000000; // well inside the budget, once per script
            big_loop_done_ = true;
        }
        const int64_t sum = k > 0 ? k * (k + 1) / 2 : 0;
        // The for form and the while form with break must both leave the same sum; k = 1000000
        // gives 500000500000.
        if (in_.ConsumeBool())
            adds("do local n = 0 for i = 1, " + lua_integer(k) +
                     " do n = n + i end r = r .. n .. ';' end",
                 lua_integer(sum) + ";");
        else
            adds("do local n, i = 0, 0 while true do if i >= " + lua_integer(k) +
                     " then break end i = i + 1 n = n + i end r = r .. n .. ';' end",
                 lua_integer(sum) + ";");
    }

    void recursion()
    {
        // Plain Lua recursion up to 5000 deep, modelled as the sum 1 + ... + k, e.g. 12502500 for
        // k = 5000.
        int64_t k = in_.ConsumeIntegralInRange<int64_t>(0, 5000);
        switch (in_.ConsumeIntegralInRange(0, 2)) {
        case 0:
            adds("do local function f(n) if n <= 0 then return 0 end return n + f(n - 1) end "
                 "r = r .. f(" +
                     lua_integer(k) + ") .. ';' end",
                 lua_integer(k * (k + 1) / 2) + ";");
            break;
        case 1: { // through nested pcalls, each a C call
            // At most 59 nested pcalls. Each level adds 1 to what the inner call returned and
            // ignores ok, so the result equals the depth.
            int64_t depth = k % 60;
            adds("do local function f(n) if n == 0 then return 0 end local ok, v = pcall(f, n - 1) "
                 "return v + 1 end r = r .. f(" +
                     lua_integer(depth) + ") .. ';' end",
                 lua_integer(depth) + ";");
            break;
        }
        default: { // through nested coroutines: deep nesting overflows the C stack
            // Odd k gives a depth below 40 and the model expects "true;" (k = 7 gives depth 7);
            // even k gives 250 to 349 and it expects "false;" (k = 8 gives depth 258), i.e. pcall
            // catches the failure.
            int64_t depth = k % 2 ? k % 40 : 250 + k % 100;
            adds("do local function f(n) if n == 0 then return 0 end return "
                 "coroutine.wrap(f)(n - 1) + 1 end local ok = pcall(f, " +
                     lua_integer(depth) + ") r = r .. tostring(ok) .. ';' end",
                 depth < 40 ? "true;" : "false;");
            break;
        }
        }
    }

    void string_piece()
    {
        const std::string word = pick(kWords);
        // A string literal needs parentheses before a method call; kWords contain no quotes or
        // backslashes, so they go in as they are.
        const std::string quoted = "('" + word + "')";
        switch (in_.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            int64_t k = in_.ConsumeIntegralInRange<int64_t>(-1, 5);
            bool separated = in_.ConsumeBool();
            std::string out;
            // Mirrors string.rep with an optional separator: "ab" three times with the separator
            // gives "ab,ab,ab", and k of -1 or 0 gives "".
            for (int64_t i = 0; i < k; i++)
                out += (i && separated ? "," : "") + word;
            adds("r = r .. string.rep(" + quoted + ", " + lua_integer(k) +
                     (separated ? ", ','" : "") + ") .. ';'",
                 out + ";");
            break;
        }
        case 1: {
            int64_t i = in_.ConsumeIntegralInRange<int64_t>(-8, 8);
            int64_t j = in_.ConsumeIntegralInRange<int64_t>(-8, 8);
            adds("r = r .. " + quoted + ":sub(" + lua_integer(i) + ", " + lua_integer(j) +
                     ") .. ';'",
                 lua_sub(word, i, j) + ";");
            break;
        }
        case 2: {
            std::string reversed(word.rbegin(), word.rend());
            // Upper case, byte length and byte-wise reversal in one piece; reversal is by bytes,
            // so a multi-byte word reverses its bytes and not its characters.
            adds("r = r .. " + quoted + ":upper() .. #" + quoted + " .. " + quoted +
                     ":reverse() .. ';'",
                 ascii_upper(word) + lua_integer(static_cast<int64_t>(word.size())) + reversed +
                     ";");
            break;
        }
        case 3: {
            int64_t k = in_.ConsumeIntegralInRange<int64_t>(-300, 300);
            static const struct {
                const char *lua;
                double value;
            } floats[] = {{"2.25", 2.25}, {"-0.5", -0.5}, {"1e10", 1e10}, {"0.05", 0.05}};
            const auto &f = pick(floats);
            char text[128];
            // The model expects Lua's string.format to render %d, %s and %5.1f like C's snprintf;
            // the trailing float is then printed by tostring rules, which lua_float follows.
            snprintf(text, sizeof text, "%lld:%s:%5.1f:", static_cast<long long>(k), word.c_str(),
                     f.value);
            adds("r = r .. string.format('%d:%s:%5.1f:', " + lua_integer(k) + ", " + quoted + ", " +
                     f.lua + ") .. " + f.lua + " .. ';'",
                 text + lua_float(f.value) + ";");
            break;
        }
        case 4: { // a string doubled k times
            int64_t k = in_.ConsumeIntegralInRange<int64_t>(0, 16);
            adds("do local s = " + quoted + " for i = 1, " + lua_integer(k) +
                     " do s = s .. s end r = r .. #s .. ';' end",
                 lua_integer(static_cast<int64_t>(word.size()) << k) + ";");
            break;
        }
        default: {
            int64_t i = in_.ConsumeIntegralInRange<int64_t>(-6, 6);
            int64_t l = static_cast<int64_t>(word.size());
            int64_t at = relative(i, l);
            std::string out =
                at >= 1 && at <= l ? lua_integer(static_cast<unsigned char>(word[at - 1])) : "none";
            adds("r = r .. (string.byte(" + quoted + ", " + lua_integer(i) + ") or 'none') .. ';'",
                 out + ";");
            break;
        }
        }
    }

    void table_piece()
    {
        int64_t k = in_.ConsumeIntegralInRange<int64_t>(0, 2000);
        bool descending = in_.ConsumeBool();
        std::vector<int64_t> t;
        // Builds the same values the script builds, (i * 7) % 10 for i = 1..k, which all lie in
        // 0..9.
        for (int64_t i = 1; i <= k; i++)
            t.push_back((i * 7) % 10);
        std::sort(t.begin(), t.end());
        if (descending) std::reverse(t.begin(), t.end());
        // Mirrors the script: put -1 in front, then remove the last value as x. For k = 0 the
        // table is just [-1], so x is -1 and the remaining table is empty.
        t.insert(t.begin(), -1);
        int64_t last = t.back();
        t.pop_back();
        uint64_t s = 0;
        for (int64_t v : t)
            s = s * 3 + static_cast<uint64_t>(v);
        adds("do local t = {} for i = 1, " + lua_integer(k) +
                 " do t[#t + 1] = (i * 7) % 10 end table.sort(t" +
                 (descending ? ", function(a, b) return a > b end" : "") +
                 ") table.insert(t, 1, -1) local x = table.remove(t) local s = 0 "
                 "for _, v in ipairs(t) do s = s * 3 + v end "
                 "r = r .. #t .. ',' .. x .. ',' .. s .. ';' end",
             lua_integer(static_cast<int64_t>(t.size())) + "," + lua_integer(last) + "," +
                 lua_integer(static_cast<int64_t>(s)) + ";");
    }

    void error_piece()
    {
        switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0:
            // An error raised inside Lua code carries its line's position.
            adds("do local ok, m = pcall(function() local x = nil return x.y end) "
                 "r = r .. tostring(ok) .. '|' .. m .. ';' end",
                 "false|" + position(next_line()) + "attempt to index a nil value (local 'x');");
            break;
        case 1:
            // An error raised while calling a non-function carries no position.
            adds("do local ok, m = pcall(nil) r = r .. tostring(ok) .. '|' .. m .. ';' end",
                 "false|attempt to call a nil value;");
            break;
        case 2:
            // The outer pcall succeeds and returns the inner pcall's false and message, so the
            // line expects "true" then "false" then the count error.
            adds("do local a, b, c = pcall(pcall, vx_length, 1) "
                 "r = r .. tostring(a) .. tostring(b) .. c .. ';' end",
                 "truefalseIncorrect number of arguments to `vx_length`;");
            break;
        default:
            adds("do local ok, m = pcall(function() return {} .. 'x' end) "
                 "r = r .. tostring(ok) .. '|' .. m .. ';' end",
                 "false|" + position(next_line()) + "attempt to concatenate a table value;");
            break;
        }
    }

    void coroutine_piece()
    {
        int64_t k = in_.ConsumeIntegralInRange<int64_t>(-50, 50);
        switch (in_.ConsumeIntegralInRange(0, 4)) {
        case 0:
            adds("do local co = coroutine.create(function(a) return a * 2 end) "
                 "local ok, v = coroutine.resume(co, " +
                     lua_integer(k) +
                     ") r = r .. tostring(ok) .. v .. coroutine.status(co) .. ';' end",
                 "true" + lua_integer(2 * k) + "dead;");
            break;
        case 1:
            adds("r = r .. coroutine.wrap(function(a, b) return a .. b end)('x', " +
                     lua_integer(k) + ") .. ';'",
                 "x" + lua_integer(k) + ";");
            break;
        case 2:
            // On the main thread coroutine.running's second value is true, inside the wrapped
            // coroutine it is false, so the piece expects "threadtruefalse;".
            adds("do local co, main = coroutine.running() local inner = coroutine.wrap(function() "
                 "local c, m = coroutine.running() return tostring(m) end)() "
                 "r = r .. type(co) .. tostring(main) .. inner .. ';' end",
                 "threadtruefalse;");
            break;
        case 3:
            adds("do local ok, m = coroutine.resume(coroutine.create(function() local x = nil "
                 "return x.y end)) r = r .. tostring(ok) .. '|' .. m .. ';' end",
                 "false|" + position(next_line()) + "attempt to index a nil value (local 'x');");
            break;
        default:
            // The first resume runs the empty body to completion, so the second one fails with a
            // message that has no position.
            adds("do local co = coroutine.create(function() end) coroutine.resume(co) "
                 "local ok, m = coroutine.resume(co) r = r .. tostring(ok) .. '|' .. m .. ';' end",
                 "false|cannot resume dead coroutine;");
            break;
        }
    }

    // Patterns whose results are plain to see; their own target checks the
    // matcher at large. A malformed pattern raises outside any pcall.
    void pattern_piece()
    {
        static const struct {
            const char *lua;
            const char *added;
            const char *error;
        } cases[] = {
            {"r = r .. (('hello world'):gsub('o', '0')) .. ';'", "hell0 w0rld;", nullptr},
            {"r = r .. ('key = value'):match('(%w+)%s*=%s*(%w+)') .. ';'", "key;", nullptr},
            {"r = r .. ('a,b,,c'):find(',,', 1, true) .. ';'", "4;", nullptr},
            {"do local n = 0 for w in ('one two  three'):gmatch('%a+') do n = n + #w end "
             "r = r .. n .. ';' end",
             "11;", nullptr},
            {"r = r .. (('  the'):find('%f[%a]')) .. ';'", "3;", nullptr},
            {"r = r .. (('abc'):gsub('%w', {a = 'A', b = false})) .. ';'", "Abc;", nullptr},
            {"r = r .. (('a b'):gsub('%w', function(w) return w:upper() end)) .. ';'", "A B;",
             nullptr},
            {"r = r .. tostring(('x'):match('(')) .. ';'", nullptr, "unfinished capture"},
            {"r = r .. tostring(('x'):find('%')) .. ';'", nullptr,
             "malformed pattern (ends with '%')"},
        };
        // Entries with an error string have no added text; a malformed pattern raises on its own
        // line, outside any pcall, so it ends the run.
        const auto &c = pick(cases);
        if (c.added)
            adds(c.lua, c.added);
        else
            ends(c.lua, position(next_line()) + c.error);
    }

    void utf8_piece()
    {
        switch (in_.ConsumeIntegralInRange(0, 2)) {
        case 0:
            // Reads the whole text through vx_retrieve_text(0, vx_length()), which the model lets
            // pass for any text, and expects one count per code point.
            adds("r = r .. utf8.len(vx_retrieve_text(0, vx_length())) .. ';'",
                 lua_integer(static_cast<int64_t>(code_points(w_.text))) + ";");
            break;
        case 1:
            adds("r = r .. utf8.char(72, 233, 8364) .. ';'", "H\u00e9\u20ac;");
            break;
        default:
            // The byte 0xFF at position 2 is invalid UTF-8, so utf8.len returns nil and that
            // position.
            adds("do local n, p = utf8.len('a\\xffb') r = r .. tostring(n) .. p .. ';' end",
                 "nil2;");
            break;
        }
    }

    void misc_piece()
    {
        static const struct {
            const char *lua;
            const char *added;
        } cases[] = {
            {"r = r .. tostring(tonumber('0x10')) .. tostring(tonumber('z', 36)) .. "
             "tostring(tonumber('')) .. ';'",
             "1635nil;"},
            {"r = r .. math.floor(7 / 2) .. math.max(3, 9, -1) .. math.abs(-4) .. ';'", "394;"},
            {"r = r .. math.huge .. -math.huge .. ';'", "inf-inf;"},
            {"r = r .. math.random(5, 5) .. tostring(math.random() < 1) .. ';'", "5true;"},
            {"r = r .. ('10' + 1) .. ';'", "11.0;"},
            {"r = r .. type(os.time()) .. os.difftime(5, 3) .. ';'", "number2.0;"},
            {"do local t = {a = 1, b = 2} local n = 0 for k, v in pairs(t) do n = n + v end "
             "r = r .. n .. tostring(next({})) .. ';' end",
             "3nil;"},
            {"r = r .. type(string.dump) .. type(load) .. type(setmetatable) .. ';'", "nilnilnil;"},
        };
        // Each case appends a fixed text that does not depend on the input or the context; the
        // last one expects string.dump, load and setmetatable to be absent from the script's
        // globals.
        const auto &c = pick(cases);
        adds(c.lua, c.added);
    }

    // The last line: a return of some kind of value.
    void finish()
    {
        // Cases that leave returned_ unset mean the model expects no result at all (NULL), unless
        // the run ended earlier or failed to compile.
        switch (in_.ConsumeIntegralInRange(0, 11)) {
        case 0:
            add("return r");
            returned_ = r_;
            break;
        case 1:
            add("return r, nil");
            break;
        case 2:
            add("return");
            break;
        case 3:
            add("return #r");
            returned_ = lua_integer(static_cast<int64_t>(r_.size()));
            break;
        case 4:
            add("return #r / 2");
            // Always a float: a 7-byte r gives "3.5" and an 8-byte one "4.0".
            returned_ = lua_float(static_cast<double>(r_.size()) / 2);
            break;
        case 5:
            add("return r, " + std::string(in_.ConsumeBool() ? "true" : "false"));
            break;
        case 6:
            add("return r, {}");
            break;
        case 7:
            add("return r, function() end");
            break;
        case 8:
            add("return r, coroutine.create(function() end)");
            break;
        case 9:
            add("return 1, r");
            // The model expects r here even though it is the second value of the return.
            returned_ = r_;
            break;
        case 10:
            break; // no return at all
        default:
            // The result is a C string: it ends at the first NUL.
            add("return r .. '\\0' .. 'tail'");
            returned_ = r_;
            break;
        }
        // A C string stops at its first NUL, also one inside the value.
        if (returned_) returned_ = std::string(returned_->c_str());
        // Truncates an expected message the same way, so an ending message that holds an inner NUL
        // is compared only up to it.
        if (ended_ && *ended_) *ended_ = std::string((*ended_)->c_str());
    }
};

// Processor time of the calling thread only, so time spent waiting while the machine is busy is
// not counted against the run.
double thread_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Converts seconds and nanoseconds into one double of seconds.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    World w;
    // Up to 40 draws from kLetters, some of them several bytes long, so w.text may hold up to 160
    // bytes of valid UTF-8.
    size_t letters = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < letters; i++)
        w.text += kLetters[in.ConsumeIntegralInRange<size_t>(0, std::size(kLetters) - 1)];

    Vexlo *ctx = vx_new(w.text.data(), w.text.size(), 0);
    // An input whose context cannot be created is skipped without any checks.
    if (!ctx) return 0;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        break;
    case 1: { // an edit leaves its selection
        // The insertion point is passed through fuzz_support::boundary before the edit is made.
        uint64_t at =
            fuzz_support::boundary(w.text, in.ConsumeIntegralInRange<uint64_t>(0, w.text.size()));
        vx_replace(ctx, at, 0, "q", 1);
        // The model's text is read back from the context, so later pieces see the edited text.
        w.text = text_of(ctx);
        break;
    }
    default: // a range off the text leaves no selection
        vx_set_selected_range(ctx, w.text.size() + 1, 0);
        break;
    }
    // Read from the context after setup, so the model uses whatever selection the context actually
    // reports.
    w.selection = vx_last_selected_range(ctx);

    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        // Case 0 installs no callback; case 1 installs one that never answers. In both,
        // w.clipboard stays "" and clipboard_text is not read.
        clipboard_answers = false;
        break;
    case 1:
        clipboard_answers = false;
        vx_set_clipboard_callback(ctx, fake_clipboard);
        break;
    default:
        clipboard_answers = true;
        // The second choice puts a NUL inside the clipboard text, which carries into r and then
        // cuts the returned result short at that byte.
        clipboard_text = in.ConsumeBool() ? "clip" : std::string("a\0b", 3);
        w.clipboard = clipboard_text;
        vx_set_clipboard_callback(ctx, fake_clipboard);
        break;
    }
    // Fixed positions include 2^53 + 1, which a double cannot hold exactly, and UINT64_MAX; these
    // are also the values the script sees in its two globals.
    static const uint64_t positions[] = {0, 1, 3, 9007199254740993ULL, UINT64_MAX};
    w.replace_offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, w.text.size())
                                        : positions[in.ConsumeIntegralInRange(0, 4)];
    // The replace length is always one of the fixed values, independent of the text's size.
    w.replace_length = positions[in.ConsumeIntegralInRange(0, 4)];

    Script script(in, w);
    script.build();
    const std::string text = script.text();
    // Taken after the script is built and before the run, so the comparison afterward covers only
    // what the run itself may have changed.
    const Snapshot before(ctx);

    double start = thread_seconds();
    char *result = vx_run_script(ctx, text.c_str(), w.replace_offset, w.replace_length);
    double spent = thread_seconds() - start;

    std::optional<std::string> got;
    // A NULL result stays nullopt, which matches an expected value of nullopt from the model.
    if (result) got = std::string(result);
    free(result);
    std::optional<std::string> want = script.expected();
    // The processor-time backstop stops a run with the instruction limit's
    // message; a slow build on a loaded machine can reach it before the
    // limit the model expects.
    const bool backstop = spent >= VX_SCRIPT_TIME_LIMIT_MS / 1000.0 && got == kInstructionLimit;
    // A mismatch is ignored only when the clock backstop can explain it; any other difference
    // reports both texts, or NULL, together with the script.
    if (got != want && !backstop)
        fail(__LINE__, text,
             "got " + (got ? "\"" + *got + "\"" : std::string("NULL")) + "\nwant " +
                 (want ? "\"" + *want + "\"" : std::string("NULL")));
    // Every run, whether it returned, raised or hit a limit, must leave each snapshot field as it
    // was.
    if (!(Snapshot(ctx) == before)) fail(__LINE__, text, "the run changed the context");
    // Checked even when the result matched, so a run that got the right answer too slowly still
    // fails.
    if (spent > kHangSeconds)
        fail(__LINE__, text, "the run took " + std::to_string(spent) + " s of processor time");
    // Freed only after all three checks pass, since fail() does not return.
    vx_free(ctx, 1);
    return 0;
}
