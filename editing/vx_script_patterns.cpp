// Lua 5.3's pattern matching for script expansions, with its work charged to
// the run's instruction budget. Errors raised here unwind past these frames,
// so nothing in them owns a resource.
//
// Adapted from Lua 5.3's string library (lstrlib.c).
// Copyright (C) 1994-2020 Lua.org, PUC-Rio.
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files (the "Software"), to
// deal in the Software without restriction, including without limitation the
// rights to use, copy, modify, merge, publish, distribute, sublicense, and/or
// sell copies of the Software, and to permit persons to whom the Software is
// furnished to do so, subject to the following conditions:
//
// The above copyright notice and this permission notice shall be included in
// all copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
// AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
// LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
// FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS
// IN THE SOFTWARE.
#include "editing/vx_script_patterns.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "editing/vx_script_limits.hpp"

namespace
{
// match() takes one from this budget on entry and gives it back on return, so a pattern nesting
// recursive calls deeper than 200 raises "pattern too complex" instead of overflowing the C stack.
constexpr int kMaxDepth = 200;   // recursion of one match, as in Lua
constexpr int kMaxCaptures = 32; // captures in one pattern, as in Lua
// The len of a capture that has been opened but not yet closed by ')'; kPosition marks a "()"
// capture, which yields its position instead of its text.
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;
constexpr char kEscape = '%';
// When a pattern contains none of these, str_find skips pattern matching and searches for the
// bytes directly.
constexpr const char *kSpecials = "^$*+?.([%-";
// Steps gathered before they are charged, so that the budget is looked at
// about as often as the instruction hook does.
constexpr uint64_t kChargeBatch = 1000;

unsigned char uchar(char c)
{
    return static_cast<unsigned char>(c);
}

// State of one match over the subject src_init..src_end with the pattern ending at p_end. depth is
// the recursion left, level counts the captures recorded so far (open or closed), and steps holds
// work not yet charged to the run.
struct match_state {
    const char *src_init;
    const char *src_end;
    const char *p_end;
    lua_State *L;
    int depth;
    int level;
    uint64_t steps;
    struct {
        const char *init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Charges the steps gathered so far. A call settles before it returns,
// raises or hands control to a replacement: steps left in a batch would
// otherwise go uncounted, and many short calls would escape the budget.
void settle(match_state *ms)
{
    // Zeroing steps before charging keeps an error raised by vx_script_charge from leaving the
    // same steps to be charged again.
    if (ms->steps == 0) return;
    uint64_t due = ms->steps;
    ms->steps = 0;
    vx_script_charge(ms->L, due);
}

void charge(match_state *ms, uint64_t steps)
{
    // Steps are only gathered here; the budget is consulted once a batch of 1000 has built up.
    ms->steps += steps;
    if (ms->steps >= kChargeBatch) settle(ms);
}

// luaL_error, once the work done is charged.
[[noreturn]] void pattern_error(match_state *ms, const char *format, ...)
{
    settle(ms);
    lua_State *L = ms->L;
    // Level 1 is the function that called the library function, so the message carries the
    // script's line, as luaL_error's would.
    luaL_where(L, 1);
    va_list arguments;
    va_start(arguments, format);
    lua_pushvfstring(L, format, arguments);
    va_end(arguments);
    lua_concat(L, 2);
    lua_error(L);
    // lua_error never returns; this tells the compiler so, which the [[noreturn]] requires.
    __builtin_unreachable();
}

// Bytes that a and b share at their start, charged by the sixteen.
size_t common_prefix(match_state *ms, const char *a, const char *b, size_t length)
{
    // b must hold at least length bytes. Example: 40 shared bytes are charged 1 + 40 / 16 = 3
    // steps.
    size_t same = static_cast<size_t>(std::mismatch(a, a + length, b).first - a);
    charge(ms, 1 + same / 16);
    return same;
}

const char *match(match_state *ms, const char *s, const char *p);

int check_capture(match_state *ms, int l)
{
    // l arrives as the digit character, so "%2" becomes index 1, which must be below level and
    // already closed.
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kUnfinished)
        pattern_error(ms, "invalid capture index %%%d", l + 1);
    return l;
}

int capture_to_close(match_state *ms)
{
    // Searches from the innermost capture outward, so ')' closes the most recently opened capture
    // that is still open.
    for (int level = ms->level - 1; level >= 0; level--)
        if (ms->capture[level].len == kUnfinished) return level;
    pattern_error(ms, "invalid pattern capture");
}

const char *class_end(match_state *ms, const char *p)
{
    // Returns the pointer just past one class item: two bytes for "%x", through the closing ']'
    // for a set, and one byte otherwise.
    switch (*p++) {
    case kEscape:
        if (p == ms->p_end) pattern_error(ms, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        // Because the loop consumes a byte before it tests for ']', a ']' directly after "[" or
        // "[^" is taken as a member of the set.
        if (*p == '^') p++;
        do {
            if (p == ms->p_end) pattern_error(ms, "malformed pattern (missing ']')");
            // Skipping the escaped byte keeps "%]" from closing the set.
            if (*(p++) == kEscape && p < ms->p_end) p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// cl is the letter after '%'; an uppercase letter matches the complement, so 'D' matches any
// non-digit.
bool match_class(int c, int cl)
{
    int res;
    switch (std::tolower(cl)) {
    case 'a':
        res = std::isalpha(c);
        break;
    case 'c':
        res = std::iscntrl(c);
        break;
    case 'd':
        res = std::isdigit(c);
        break;
    case 'g':
        res = std::isgraph(c);
        break;
    case 'l':
        res = std::islower(c);
        break;
    case 'p':
        res = std::ispunct(c);
        break;
    case 's':
        res = std::isspace(c);
        break;
    case 'u':
        res = std::isupper(c);
        break;
    case 'w':
        res = std::isalnum(c);
        break;
    case 'x':
        res = std::isxdigit(c);
        break;
    case 'z':
        res = (c == 0);
        break;
    default:
        // Any other byte after '%' matches only itself, so "%." matches a literal dot.
        return cl == c;
    }
    if (std::isupper(cl)) return !res;
    return res != 0;
}

// The set [...] from p to its closing bracket ec.
bool match_bracket_class(int c, const char *p, const char *ec)
{
    // sig is the answer on a hit; a leading '^' inverts it, and the final return gives the
    // opposite when nothing hits.
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    // p starts on '[' and ec points at the closing ']', so only the members between them are read.
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (match_class(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Returns false at the end of the subject, which is what stops every repetition there; ep - 1 is a
// set's closing ']'.
bool single_match(match_state *ms, const char *s, const char *p, const char *ep)
{
    if (s >= ms->src_end) return false;
    int c = uchar(*s);
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return match_class(c, uchar(*(p + 1)));
    case '[':
        return match_bracket_class(c, p, ep - 1);
    default:
        return uchar(*p) == c;
    }
}

// p points at the two delimiter bytes of "%bxy". The bytes scanned are charged whether or not a
// balanced end is found; for example "(a(b))" closes at offset 5 and costs 6 steps.
const char *match_balance(match_state *ms, const char *s, const char *p)
{
    if (p >= ms->p_end - 1) pattern_error(ms, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->src_end || *s != *p) return nullptr;
    char open = *p, close = *(p + 1);
    int depth = 1;
    const char *start = s;
    while (++s < ms->src_end) {
        if (*s == close) {
            if (--depth == 0) {
                charge(ms, 1 + static_cast<uint64_t>(s - start));
                return s + 1;
            }
        } else if (*s == open) {
            depth++;
        }
    }
    charge(ms, 1 + static_cast<uint64_t>(s - start));
    return nullptr;
}

// Greedy: counts the longest run of the item, then tries the rest of the pattern from the longest
// run down to none. For "a*b" on "aaac" it tries offsets 3, 2, 1 and 0.
const char *max_expand(match_state *ms, const char *s, const char *p, const char *ep)
{
    ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep))
        i++;
    charge(ms, static_cast<uint64_t>(i));
    for (; i >= 0; i--)
        if (const char *res = match(ms, s + i, ep + 1)) return res;
    return nullptr;
}

// Lazy: tries the rest of the pattern first and extends the item by one byte only after that
// fails.
const char *min_expand(match_state *ms, const char *s, const char *p, const char *ep)
{
    for (;;) {
        if (const char *res = match(ms, s, ep + 1)) return res;
        if (!single_match(ms, s, p, ep)) return nullptr;
        s++;
    }
}

// If the rest of the pattern fails, level is lowered again so the slot is free for the next
// attempt.
const char *start_capture(match_state *ms, const char *s, const char *p, ptrdiff_t what)
{
    int level = ms->level;
    if (level >= kMaxCaptures) pattern_error(ms, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char *res = match(ms, s, p);
    if (!res) ms->level--;
    return res;
}

// On failure the capture is reopened, so that backtracking can close it at another position.
const char *end_capture(match_state *ms, const char *s, const char *p)
{
    int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char *res = match(ms, s, p);
    if (!res) ms->capture[l].len = kUnfinished;
    return res;
}

const char *match_capture(match_state *ms, const char *s, int l)
{
    l = check_capture(ms, l);
    auto len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->src_end - s) >= len &&
        common_prefix(ms, ms->capture[l].init, s, len) == len)
        return s + len;
    return nullptr;
}

const char *match(match_state *ms, const char *s, const char *p)
{
    // The post-decrement tests the remaining budget before spending it; normal exits restore it at
    // the end, and errors unwind past it.
    if (ms->depth-- == 0) pattern_error(ms, "pattern too complex");
    for (;;) {
        // Each pattern item visited costs one step, which is what bounds backtracking patterns.
        charge(ms, 1);
        if (p == ms->p_end) break;
        if (*p == '(') {
            s = *(p + 1) == ')' ? start_capture(ms, s, p + 2, kPosition)
                                : start_capture(ms, s, p + 1, kUnfinished);
            break;
        }
        if (*p == ')') {
            s = end_capture(ms, s, p + 1);
            break;
        }
        // '$' anchors only as the last pattern byte; anywhere else it falls through and is matched
        // literally.
        if (*p == '$' && p + 1 == ms->p_end) {
            s = s == ms->src_end ? s : nullptr;
            break;
        }
        if (*p == kEscape && *(p + 1) == 'b') {
            s = match_balance(ms, s, p + 2);
            if (!s) break;
            // "%bxy" takes four pattern bytes.
            p += 4;
            continue;
        }
        // Frontier "%f[set]": matches where the previous byte is outside the set and the current
        // one is inside it; before the start of the subject, the previous byte counts as '\0'.
        if (*p == kEscape && *(p + 1) == 'f') {
            p += 2;
            if (*p != '[') pattern_error(ms, "missing '[' after '%%f' in pattern");
            const char *ep = class_end(ms, p);
            char previous = s == ms->src_init ? '\0' : *(s - 1);
            // At the end of the subject this reads its terminating NUL.
            if (!match_bracket_class(uchar(previous), p, ep - 1) &&
                match_bracket_class(uchar(*s), p, ep - 1)) {
                p = ep;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*p == kEscape && std::isdigit(uchar(*(p + 1)))) {
            s = match_capture(ms, s, uchar(*(p + 1)));
            if (!s) break;
            p += 2;
            continue;
        }
        const char *ep = class_end(ms, p);
        if (!single_match(ms, s, p, ep)) {
            // An item that may occur zero times is skipped when it does not match here.
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*ep == '?') {
            // '?' first tries the rest with the byte consumed, then falls back to skipping it.
            if (const char *res = match(ms, s + 1, ep + 1)) {
                s = res;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (*ep == '+') {
            // For '+' the first byte has already matched, so the greedy run starts one byte on.
            s = max_expand(ms, s + 1, p, ep);
            break;
        }
        if (*ep == '*') {
            s = max_expand(ms, s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = min_expand(ms, s, p, ep);
            break;
        }
        // A single item without a quantifier advances in the loop instead of recursing.
        s++;
        p = ep;
    }
    ms->depth++;
    return s;
}

// level is not set here; reprepare must run before each match attempt.
void prepare(match_state *ms, lua_State *L, const char *s, size_t ls, const char *p, size_t lp)
{
    ms->L = L;
    ms->depth = kMaxDepth;
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
    ms->steps = 0;
}

void reprepare(match_state *ms)
{
    // Only level is reset: slots at or above it are never read, so the capture array needs no
    // clearing.
    ms->level = 0;
}

void push_one_capture(match_state *ms, int i, const char *s, const char *e)
{
    // With no captures, index 0 stands for the whole match s..e; any higher index is an error.
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        else
            pattern_error(ms, "invalid capture index %%%d", i + 1);
        return;
    }
    ptrdiff_t l = ms->capture[i].len;
    if (l == kUnfinished) pattern_error(ms, "unfinished capture");
    if (l == kPosition)
        lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

int push_captures(match_state *ms, const char *s, const char *e)
{
    // A match without captures yields one value, the whole match; find passes a null s, so in that
    // case it yields none.
    int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        push_one_capture(ms, i, s, e);
    return levels;
}

bool no_specials(const char *p, size_t l)
{
    size_t upto = 0;
    do {
        // strpbrk stops at a NUL, so the search resumes past each embedded NUL until all l bytes
        // are covered, ending on the string's own terminator.
        if (std::strpbrk(p + upto, kSpecials)) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= l);
    return true;
}

const char *find_plain(match_state *ms, const char *s1, size_t l1, const char *s2, size_t l2)
{
    // An empty needle is found at the start.
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    l2--;
    // l1 becomes the number of possible start positions: a subject of 10 bytes and a needle of 3
    // leave 8.
    l1 -= l2;
    const char *const start = s1;
    const char *found = nullptr;
    const char *init;
    // memchr finds each candidate first byte, and common_prefix compares the remaining l2 bytes.
    while (l1 > 0 && (init = static_cast<const char *>(std::memchr(s1, *s2, l1))) != nullptr) {
        init++;
        if (common_prefix(ms, init, s2 + 1, l2) == l2) {
            found = init - 1;
            break;
        }
        l1 -= static_cast<size_t>(init - s1);
        s1 = init;
    }
    // The bytes that memchr passed over.
    charge(ms, 1 + static_cast<uint64_t>((found ? found : s1 + l1) - start) / 16);
    return found;
}

lua_Integer relative_position(lua_Integer pos, size_t len)
{
    if (pos >= 0) return pos;
    if (0u - static_cast<size_t>(pos) > len) return 0;
    return static_cast<lua_Integer>(len) + pos + 1;
}

int find_or_match(lua_State *L, bool find)
{
    size_t ls, lp;
    const char *s = luaL_checklstring(L, 1, &ls);
    const char *p = luaL_checklstring(L, 2, &lp);
    // Negative starts count from the end: -3 on a 10-byte subject gives 8. A start before the
    // beginning is clamped to 1; one past ls + 1 finds nothing.
    lua_Integer init = relative_position(luaL_optinteger(L, 3, 1), ls);
    if (init < 1) {
        init = 1;
    } else if (init > static_cast<lua_Integer>(ls) + 1) {
        lua_pushnil(L);
        return 1;
    }
    match_state ms;
    prepare(&ms, L, s, ls, p, lp);
    // A true fourth argument, or a pattern without specials, makes find a plain byte search.
    if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
        const char *s2 = find_plain(&ms, s + init - 1, ls - static_cast<size_t>(init) + 1, p, lp);
        settle(&ms);
        if (s2) {
            lua_pushinteger(L, (s2 - s) + 1);
            lua_pushinteger(L, (s2 - s) + static_cast<lua_Integer>(lp));
            return 2;
        }
    } else {
        const char *s1 = s + init - 1;
        // A leading '^' is stripped and limits the loop to a single start position; prepare runs
        // again with the stripped pattern.
        bool anchor = *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        prepare(&ms, L, s, ls, p, lp);
        do {
            reprepare(&ms);
            if (const char *res = match(&ms, s1, p)) {
                settle(&ms);
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, res - s);
                    return push_captures(&ms, nullptr, nullptr) + 2;
                }
                return push_captures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
        settle(&ms);
    }
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State *L)
{
    return find_or_match(L, true);
}

int str_match(lua_State *L)
{
    return find_or_match(L, false);
}

// Lives in a userdata held by the iterator closure, so the position and the last match persist
// between calls.
struct gmatch_state {
    const char *src;
    const char *p;
    const char *last_match;
    match_state ms;
};

int gmatch_step(lua_State *L)
{
    auto *gm = static_cast<gmatch_state *>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that made it, so errors and
    // results must go to the current thread.
    gm->ms.L = L;
    for (const char *src = gm->src; src <= gm->ms.src_end; src++) {
        reprepare(&gm->ms);
        const char *e = match(&gm->ms, src, gm->p);
        // A match ending where the previous one ended is skipped, so an empty match right after a
        // match is not produced twice.
        if (e && e != gm->last_match) {
            gm->src = gm->last_match = e;
            settle(&gm->ms);
            return push_captures(&gm->ms, src, e);
        }
    }
    settle(&gm->ms);
    return 0;
}

int str_gmatch(lua_State *L)
{
    size_t ls, lp;
    const char *s = luaL_checklstring(L, 1, &ls);
    const char *p = luaL_checklstring(L, 2, &lp);
    // Trimming to two values puts the userdata at index 3, and the closure then takes the subject,
    // the pattern and the state as its three upvalues, which keeps the pointers s and p valid.
    lua_settop(L, 2); // the closure keeps both strings alive
    auto *gm = static_cast<gmatch_state *>(lua_newuserdata(L, sizeof(gmatch_state)));
    prepare(&gm->ms, L, s, ls, p, lp);
    gm->src = s;
    gm->p = p;
    gm->last_match = nullptr;
    lua_pushcclosure(L, gmatch_step, 3);
    return 1;
}

// Expands the replacement string at stack index 3: "%0" is the whole match, "%1" to "%9" are
// captures, "%%" is a percent sign. The charge is by the replacement's length.
void add_string(match_state *ms, luaL_Buffer *b, const char *s, const char *e)
{
    lua_State *L = ms->L;
    size_t l;
    const char *news = lua_tolstring(L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;
        // A '%' at the very end reads the string's terminating NUL, so it raises the error below.
        if (!std::isdigit(uchar(news[i]))) {
            if (news[i] != kEscape)
                pattern_error(ms, "invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            push_one_capture(ms, news[i] - '1', s, e);
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(b);
        }
    }
    charge(ms, 1 + l / 16);
}

void add_value(match_state *ms, luaL_Buffer *b, const char *s, const char *e, int replacement)
{
    lua_State *L = ms->L;
    switch (replacement) {
    case LUA_TFUNCTION: {
        // Settling before handing control to the function or the table lookup keeps the batch from
        // being carried over the Lua code that runs there.
        settle(ms);
        lua_pushvalue(L, 3);
        int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        settle(ms);
        push_one_capture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_string(ms, b, s, e);
        return;
    }
    // false or nil keeps the matched text unchanged.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        pattern_error(ms, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int str_gsub(lua_State *L)
{
    size_t srcl, lp;
    const char *src = luaL_checklstring(L, 1, &srcl);
    const char *p = luaL_checklstring(L, 2, &lp);
    const char *last_match = nullptr;
    int replacement = lua_type(L, 3);
    // By default there is no limit in effect: at most one replacement can occur per position, end
    // included.
    lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    bool anchor = *p == '^';
    lua_Integer n = 0;
    luaL_argcheck(L,
                  replacement == LUA_TNUMBER || replacement == LUA_TSTRING ||
                      replacement == LUA_TFUNCTION || replacement == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    match_state ms;
    prepare(&ms, L, src, srcl, p, lp);
    while (n < max_s) {
        reprepare(&ms);
        const char *e = match(&ms, src, p);
        // Example: gsub("abc", "%w*", "-") replaces "abc" once; the empty match at the end equals
        // last_match and is skipped, giving "-" and 1.
        if (e && e != last_match) {
            n++;
            add_value(&ms, &b, src, e, replacement);
            src = last_match = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        // An anchored pattern is tried at the start only.
        if (anchor) break;
    }
    settle(&ms);
    // The subject left after the last match is copied as it is.
    luaL_addlstring(&b, src, static_cast<size_t>(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}
} // namespace

void vx_script_guard_patterns(lua_State *L)
{
    const luaL_Reg functions[] = {
        {"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch},
        {"gsub", str_gsub}, {nullptr, nullptr},
    };
    // Expects the string table on top of the stack and replaces its find, match, gmatch and gsub
    // with the charged versions.
    luaL_setfuncs(L, functions, 0);
}
