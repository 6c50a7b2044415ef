// The editing library's text layer against plain models written from its
// rules, over random texts of ASCII, blanks, LF, CR, CR LF, markers the line
// scanners look for, multi-byte characters, a byte-order mark, and malformed,
// cut-off and stray bytes:
// - every line scanner, at every position of the text (scanned from an
//   exactly sized buffer, so that AddressSanitizer catches a read past the
//   NUL), gives the length its pattern matches, or 0;
// - the UTF-16 unit table, lengths, offsets and both range conversions give
//   what the unit-span model gives, and for valid UTF-8 the lengths are those
//   of the decoded code points;
// - range predicates and range arrays (growth, access, pop, sort, selection
//   list checks) give what the rules give;
// - a context under random edits (with typing handlers, change tracking and
//   the undo history on or off), undos, redos, conversions, reads and
//   copies: every cached conversion equals the stated steps over the
//   uncached model, a byte conversion keeps or moves the cache as stated,
//   the cached pair always names one point in both units, the display copy
//   equals the display form of the text (for valid UTF-8 the stated per-byte
//   rules), and the reading functions give the model's bytes.
// Invalid UTF-8 gives each byte the units of the table in the display copy,
// so that edited and rebuilt copies agree; the rules' look-ahead form is
// compared on valid UTF-8 only.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing/vx_context.h"
#include "editing/vx_history.h"
#include "editing/vx_options.h"
#include "editing/vx_range.h"
#include "editing/vx_replace.h"
#include "editing/vx_scan.h"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"
#include "fuzz/vexlo_support.hpp"

namespace
{

constexpr uint64_t none = VX_NONE;
constexpr size_t fail = SIZE_MAX;

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// --- Texts ---------------------------------------------------------------

const char *const pieces[] = {
    "a", "Z", "7", "0", " ", "  ", "\t", "\n", "\r", "\r\n", "#", "###", "*", "+", "-", "---", ",",
    ".", "1.", "12", ":", "|", "\\|", ">", " >", "_", "\xC2\xA0", "\xC3\xA9", "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xEF\xBB\xBF", "\xF4\x8F\xBF\xBF",
    // malformed: stray continuations, overlong forms, past U+10FFFF, never
    // valid bytes, cut-off sequences
    "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80", "\xF8", "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98"};

// A text without NUL: pieces, now and then a raw byte.
std::string make_text(FuzzedDataProvider &data, size_t max_pieces)
{
    std::string text;
    size_t count = data.ConsumeIntegralInRange<size_t>(0, max_pieces);
    for (size_t i = 0; i < count && data.remaining_bytes() > 0; i++) {
        unsigned pick = data.ConsumeIntegralInRange<unsigned>(0, std::size(pieces) + 3);
        if (pick < std::size(pieces))
            text += pieces[pick];
        else
            text += static_cast<char>(data.ConsumeIntegralInRange<unsigned>(1, 255));
    }
    return text;
}

unsigned at(const std::string &t, size_t i)
{
    return i < t.size() ? static_cast<unsigned char>(t[i]) : 0;
}

// --- Line scanner models -------------------------------------------------

bool cont(unsigned b)
{
    return b >= 0x80 && b <= 0xBF;
}

// One line character at i: its length, 0 for none.
size_t line_char(const std::string &t, size_t i)
{
    unsigned b0 = at(t, i), b1 = at(t, i + 1), b2 = at(t, i + 2), b3 = at(t, i + 3);
    if (b0 >= 0x01 && b0 <= 0x7F) return b0 == '\n' || b0 == '\r' ? 0 : 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(b1) ? 2 : 0;
    if (b0 == 0xE0) return b1 >= 0xA0 && b1 <= 0xBF && cont(b2) ? 3 : 0;
    if (b0 >= 0xE1 && b0 <= 0xEF) return cont(b1) && cont(b2) ? 3 : 0;
    if (b0 == 0xF0) return b1 >= 0x90 && b1 <= 0xBF && cont(b2) && cont(b3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3) return cont(b1) && cont(b2) && cont(b3) ? 4 : 0;
    if (b0 == 0xF4) return b1 >= 0x80 && b1 <= 0x8F && cont(b2) && cont(b3) ? 4 : 0;
    return 0;
}

// A line end at i: LF, CR LF, CR, or the NUL (one byte); 0 for none.
size_t line_end(const std::string &t, size_t i)
{
    if (i == t.size()) return 1;
    if (t[i] == '\n') return 1;
    if (t[i] == '\r') return at(t, i + 1) == '\n' ? 2 : 1;
    return 0;
}

// The rest of the line from i: where it ends (past its line end), or fail.
size_t rest(const std::string &t, size_t i)
{
    while (size_t n = line_char(t, i))
        i += n;
    size_t end = line_end(t, i);
    return end ? i + end : fail;
}

bool blank(unsigned b)
{
    return b == ' ' || b == '\t';
}

bool digit(unsigned b)
{
    return b >= '0' && b <= '9';
}

bool alnum(unsigned b)
{
    return digit(b) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

size_t key_char(const std::string &t, size_t i)
{
    unsigned b = at(t, i);
    if (alnum(b) || blank(b) || b == '.' || b == '_' || b == '-') return 1;
    return b == 0xC2 && at(t, i + 1) == 0xA0 ? 2 : 0;
}

size_t skip_blanks(const std::string &t, size_t i)
{
    while (blank(at(t, i)))
        i++;
    return i;
}

size_t or_zero(size_t end)
{
    return end == fail ? 0 : end;
}

size_t m_atx_level(const std::string &t)
{
    size_t n = 0;
    while (n < 6 && at(t, n) == '#')
        n++;
    return n;
}

size_t m_atx_line(const std::string &t)
{
    size_t n = 0;
    while (at(t, n) == '#')
        n++;
    if (n < 1 || n > 6 || !blank(at(t, n))) return 0;
    return or_zero(rest(t, n + 1));
}

size_t m_blank_line(const std::string &t)
{
    size_t i = skip_blanks(t, 0);
    size_t end = line_end(t, i);
    return end ? i + end : 0;
}

size_t m_line_rest(const std::string &t)
{
    return or_zero(rest(t, 0));
}

// A bullet or an enumerator at i: where it ends, or fail.
size_t marker(const std::string &t, size_t i)
{
    unsigned b = at(t, i);
    if (b == '*' || b == '+' || b == '-') return i + 1;
    size_t j = i;
    while (digit(at(t, j)))
        j++;
    return j > i && at(t, j) == '.' ? j + 1 : fail;
}

size_t m_list_line(const std::string &t)
{
    size_t i = marker(t, skip_blanks(t, 0));
    if (i == fail) return 0;
    if (size_t end = line_end(t, i)) return i + end;
    return blank(at(t, i)) ? or_zero(rest(t, i + 1)) : 0;
}

size_t m_is_bullet(const std::string &t)
{
    unsigned b = at(t, 0);
    return b == '*' || b == '+' || b == '-';
}

size_t m_enumerator(const std::string &t)
{
    size_t j = 0;
    while (digit(at(t, j)))
        j++;
    if (j == 0 || at(t, j) != '.') return 0;
    unsigned next = at(t, j + 1); // 0 here is the NUL: t holds none
    return blank(next) || next == 0 ? j + 1 : 0;
}

size_t m_whitespace(const std::string &t)
{
    return skip_blanks(t, 0);
}

// A metadata key at i: where it ends (the ":" not included), or fail.
size_t meta_key(const std::string &t, size_t i)
{
    if (!alnum(at(t, i))) return fail;
    i++;
    while (size_t n = key_char(t, i))
        i += n;
    return i;
}

size_t m_meta_key(const std::string &t)
{
    return or_zero(meta_key(t, 0));
}

// A fence line: where it ends, or 0 when there is none.
size_t fence_line(const std::string &t)
{
    size_t i = 0;
    while (i < 3 && at(t, i) == ' ')
        i++;
    size_t dashes = 0;
    while (at(t, i + dashes) == '-')
        dashes++;
    i += dashes;
    if (dashes < 3) return 0;
    if (at(t, i) == '\n') return i + 1;
    if (at(t, i) == '\r') return at(t, i + 1) == '\n' ? i + 2 : i + 1;
    return 0;
}

size_t m_meta_start(const std::string &t)
{
    size_t i = meta_key(t, fence_line(t));
    if (i == fail || at(t, i) != ':') return 0;
    return or_zero(rest(t, i + 1));
}

size_t m_indent(const std::string &t)
{
    size_t n = 0;
    while (n < 3 && at(t, n) == ' ')
        n++;
    return n;
}

size_t m_table_line(const std::string &t)
{
    size_t i = 0;
    while (size_t n = line_char(t, i)) {
        if (t[i] == '|') return or_zero(rest(t, i + 1));
        i += n;
    }
    return 0;
}

size_t m_pipe_line(const std::string &t)
{
    size_t i = skip_blanks(t, 0);
    return at(t, i) == '|' ? or_zero(rest(t, i + 1)) : 0;
}

// One quote marker at i: where it ends, or fail.
size_t quote_marker(const std::string &t, size_t i)
{
    size_t spaces = 0;
    while (spaces < 4 && at(t, i + spaces) == ' ')
        spaces++;
    return spaces <= 3 && at(t, i + spaces) == '>' ? i + spaces + 1 : fail;
}

size_t m_quote_marker(const std::string &t)
{
    return or_zero(quote_marker(t, 0));
}

size_t m_quote_markers(const std::string &t)
{
    size_t end = 0;
    for (size_t next; (next = quote_marker(t, end)) != fail;)
        end = next;
    return end;
}

size_t m_quote_line(const std::string &t)
{
    size_t i = skip_blanks(t, 0);
    return at(t, i) == '>' ? or_zero(rest(t, i + 1)) : 0;
}

struct Scanner {
    size_t (*scan)(const char *);
    size_t (*model)(const std::string &);
};

const Scanner scanners[] = {
    {vx_scan_atx_level, m_atx_level},
    {vx_scan_atx_line, m_atx_line},
    {vx_scan_blank_line, m_blank_line},
    {vx_scan_line_rest, m_line_rest},
    {vx_scan_list_line, m_list_line},
    {vx_is_bullet, m_is_bullet},
    {vx_scan_enumerator, m_enumerator},
    {vx_scan_whitespace, m_whitespace},
    {vx_scan_meta_start, m_meta_start},
    {vx_scan_meta_key, m_meta_key},
    {vx_scan_indent, m_indent},
    {vx_scan_table_line, m_table_line},
    {vx_scan_pipe_line, m_pipe_line},
    {vx_scan_quote_marker, m_quote_marker},
    {vx_scan_quote_markers, m_quote_markers},
    {vx_scan_quote_line, m_quote_line},
};

void check_scanners(const std::string &text)
{
    char *copy = static_cast<char *>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    for (size_t p = 0; p <= text.size(); p++) {
        std::string suffix = text.substr(p);
        for (const Scanner &s : scanners)
            check(s.scan(copy + p) == s.model(suffix));
    }
    free(copy);
}

// --- UTF-16 models -------------------------------------------------------

unsigned m_units(unsigned b)
{
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xF0) return 1;
    if (b < 0xF8) return 2;
    return 0;
}

uint64_t m_length(const std::string &t, size_t from, size_t to)
{
    uint64_t sum = 0;
    for (size_t i = from; i < to; i++)
        sum += m_units(at(t, i));
    return sum;
}

// The byte whose unit span holds the UTF-16 offset, else the byte length.
uint64_t m_byte_offset(const std::string &t, uint64_t offset)
{
    uint64_t before = 0;
    for (size_t i = 0; i < t.size(); i++) {
        unsigned u = m_units(at(t, i));
        if (offset >= before && offset < before + u) return i;
        before += u;
    }
    return t.size();
}

range m_to_utf16(const std::string &t, uint64_t location, uint64_t length)
{
    if (location == none) return {none, none};
    if (length == none) length = t.size() - location;
    return {m_length(t, 0, location), m_length(t, location, location + length)};
}

range m_to_bytes(const std::string &t, uint64_t location, uint64_t length)
{
    if (location == none) return {none, none};
    uint64_t start = m_byte_offset(t, location);
    if (length == none) return {start, t.size() - start};
    // The units counted grow with the end, so the longest fitting run is the
    // last end whose count stays within the length.
    uint64_t end = start;
    for (uint64_t e = start; e <= t.size(); e++)
        if (m_length(t, start, e) <= length) end = e;
    return {start, end - start};
}

// Code points of valid UTF-8 (each one's length in bytes), or empty with
// false for anything else.
bool decode(const std::string &t, std::vector<size_t> &lengths)
{
    for (size_t i = 0; i < t.size();) {
        size_t n = line_char(t, i);
        if (!n) {
            unsigned b = at(t, i);
            if (b != '\n' && b != '\r') return false;
            n = 1;
        }
        // Encoded surrogates pass as line characters but are no code points.
        if (at(t, i) == 0xED && at(t, i + 1) >= 0xA0) return false;
        lengths.push_back(n);
        i += n;
    }
    return true;
}

// Unit table, lengths, offsets and conversions at random places.
void check_utf16(const std::string &t, FuzzedDataProvider &data)
{
    uint64_t total = m_length(t, 0, t.size());
    check(vx_utf16_length(t.c_str(), t.size()) == total);
    std::vector<size_t> lengths;
    if (decode(t, lengths)) {
        uint64_t units = 0;
        for (size_t n : lengths)
            units += n == 4 ? 2 : 1;
        check(units == total);
    }
    for (uint64_t u = 0; u <= total + 1; u++)
        check(vx_utf16_to_byte_offset(t.c_str(), u) == m_byte_offset(t, u));
    for (int i = 0; i < 8 && data.remaining_bytes() > 0; i++) {
        range got, want;
        uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, t.size());
        uint64_t length = data.ConsumeBool()
                              ? none
                              : data.ConsumeIntegralInRange<uint64_t>(0, t.size() - location);
        if (data.ConsumeIntegralInRange<int>(0, 15) == 0) location = none;
        vx_byte_range_to_utf16(t.c_str(), &got, location, length);
        want = m_to_utf16(t, location, length);
        check(vx_range_equal(got, want));

        uint64_t u_location = data.ConsumeIntegralInRange<uint64_t>(0, total + 2);
        uint64_t u_length =
            data.ConsumeBool() ? none : data.ConsumeIntegralInRange<uint64_t>(0, total + 2);
        if (data.ConsumeIntegralInRange<int>(0, 15) == 0) u_location = none;
        vx_utf16_range_to_bytes(t.c_str(), u_location, u_length, &got);
        check(vx_range_equal(got, m_to_bytes(t, u_location, u_length)));
    }
}

// --- Ranges --------------------------------------------------------------

// Values whose sums cannot wrap, so the rules read as plain arithmetic.
range some_range(FuzzedDataProvider &data)
{
    uint64_t cap = data.ConsumeBool() ? 12 : UINT32_MAX;
    uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, cap);
    return {location, data.ConsumeIntegralInRange<uint64_t>(0, cap)};
}

void check_predicates(FuzzedDataProvider &data)
{
    range a = some_range(data), b = some_range(data);
    uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, 14);
    uint64_t a_end = a.location + a.length, b_end = b.location + b.length;
    check(vx_range_equal(vx_range_make(a.location, a.length), a));
    check(vx_range_equal(a, b) == (a.location == b.location && a.length == b.length));
    check(vx_range_end(a) == a_end);
    check(vx_range_intersects(a, b) == (b.location < a_end && a.location < b_end));
    bool inside = a.length ? a.location >= b.location && a_end <= b_end
                           : b.location <= a.location && a.location < b_end;
    check(vx_range_inside(a, b) == inside);
    check(vx_range_holds_location(location, a) == (a.location <= location && location <= a_end));
}

bool ends_past(range r, uint64_t limit)
{
    return r.location > limit || r.length > limit - r.location;
}

void check_array(const vx_range_array *array, const std::vector<range> &model, uint64_t capacity)
{
    check(array->count == model.size() && array->capacity == capacity);
    for (size_t i = 0; i < model.size(); i++)
        check(vx_range_equal(array->ranges[i], model[i]));
}

bool sorted_permutation(const vx_range_array *array, std::vector<range> model)
{
    auto by_both = [](range x, range y) {
        return x.location != y.location ? x.location < y.location : x.length < y.length;
    };
    std::vector<range> got(array->ranges, array->ranges + array->count);
    for (size_t i = 1; i < got.size(); i++)
        if (got[i - 1].location > got[i].location) return false;
    std::sort(got.begin(), got.end(), by_both);
    std::sort(model.begin(), model.end(), by_both);
    return std::equal(got.begin(), got.end(), model.begin(), model.end(),
                      [](range x, range y) { return vx_range_equal(x, y); });
}

void check_range_arrays(FuzzedDataProvider &data)
{
    int64_t asked = data.ConsumeIntegralInRange<int64_t>(-2, 5);
    vx_range_array *array = vx_range_array_new(asked);
    uint64_t capacity = asked <= 0 ? 16 : static_cast<uint64_t>(asked);
    std::vector<range> model;
    check(array != nullptr);
    check_array(array, model, capacity);
    for (int step = 0; step < 24 && data.remaining_bytes() > 0; step++) {
        switch (data.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
        case 1: {
            range r = some_range(data);
            check(vx_range_array_append(array, r.location, r.length));
            if (model.size() == capacity) capacity *= 2;
            model.push_back(r);
            break;
        }
        case 2: {
            uint64_t index = data.ConsumeIntegralInRange<uint64_t>(0, model.size() + 1);
            range want = index < model.size() ? model[index] : range{none, none};
            check(vx_range_equal(vx_range_array_at(array, index), want));
            break;
        }
        case 3:
            check(vx_range_equal(vx_range_array_last(array),
                                 model.empty() ? range{none, none} : model.back()));
            break;
        case 4: {
            range want = model.empty() ? range{none, none} : model.back();
            check(vx_range_equal(vx_range_array_pop(array), want));
            if (!model.empty()) model.pop_back();
            break;
        }
        case 5:
            // Ranges at one location may come in either order.
            vx_range_array_sort(array);
            check(sorted_permutation(array, model));
            model.assign(array->ranges, array->ranges + array->count);
            break;
        case 6: {
            uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, 16);
            // The order the sort gives to ranges at one location is the
            // sort's, so the model reads the list in that order.
            std::vector<range> order = model;
            if (order.size() > 1 && !ends_past(order[0], length)) {
                vx_range_array *sorted = vx_range_array_new(0);
                for (range r : order)
                    vx_range_array_append(sorted, r.location, r.length);
                vx_range_array_sort(sorted);
                order.assign(sorted->ranges, sorted->ranges + sorted->count);
                vx_range_array_free(sorted);
            }
            bool keep = !order.empty() && !ends_past(order[0], length);
            for (size_t i = 0; keep && order.size() > 1 && i < order.size(); i++)
                keep = !ends_past(order[i], length) &&
                       (i + 1 == order.size() ||
                        order[i].location + order[i].length <= order[i + 1].location);
            vx_range_array_normalize(array, length);
            model = keep ? order : std::vector<range>{};
            if (!keep) check(vx_range_equal(array->ranges[0], range{none, none}));
            break;
        }
        }
        check_array(array, model, capacity);
    }
    vx_range_array_free(array);
}

// --- Context: cached conversions, display copy, reading ------------------

// The display form the library keeps: ASCII as it is, every other byte as
// many "x" as its units, a leading byte-order mark left out.
std::string m_display(const std::string &t)
{
    std::string out;
    size_t i = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; i < t.size(); i++) {
        unsigned b = at(t, i);
        if (b < 0x80)
            out += static_cast<char>(b);
        else
            out.append(m_units(b), 'x');
    }
    return out;
}

// The stated per-byte rules: lead bytes give "x", a continuation byte
// followed by two more gives another.
std::string m_display_rules(const std::string &t)
{
    std::string out;
    size_t i = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; i < t.size(); i++) {
        unsigned b = at(t, i);
        if (b < 0x80)
            out += static_cast<char>(b);
        else if (b >= 0xC0 || (cont(at(t, i + 1)) && cont(at(t, i + 2))))
            out += 'x';
    }
    return out;
}

std::string string_of(const DString *s)
{
    return std::string(s->text, s->length);
}

void check_display(const Vexlo *ctx, const std::string &t)
{
    std::string want = m_display(t);
    check(string_of(vx_display_text(ctx)) == want);
    check(vx_char_length(ctx) == want.size());
    DString *built = vx_display_text_build(t.c_str());
    check(string_of(built) == want);
    d_string_free(built, true);
    std::vector<size_t> lengths;
    if (decode(t, lengths)) check(want == m_display_rules(t));
}

// The cached pair names one point: its UTF-16 location counts the bytes
// before its byte location.
void check_cache(const Vexlo *ctx, const std::string &t)
{
    const vx_text_holder *h = ctx->text_holder;
    bool dropped = vx_range_equal(h->cached_bytes, {none, none});
    check(dropped == vx_range_equal(h->cached_chars, {none, none}));
    if (dropped) return;
    check(h->cached_bytes.location <= t.size());
    check(h->cached_chars.location == m_length(t, 0, h->cached_bytes.location));
}

// Whether a byte to UTF-16 conversion keeps the cached point: the cached
// location is not 0, the result lies at or after it and overlaps the cached
// range (an empty result: lies within it, its end included).
bool cache_keeps(range cached, range result)
{
    if (cached.location == 0 || result.location < cached.location) return false;
    uint64_t cached_end = cached.location + cached.length;
    if (result.length == 0) return result.location <= cached_end;
    return result.location < cached_end && cached.location < result.location + result.length;
}

uint64_t some_length(FuzzedDataProvider &data, uint64_t total)
{
    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        return none;
    case 1:
        return total + data.ConsumeIntegralInRange<uint64_t>(0, 3);
    default:
        return data.ConsumeIntegralInRange<uint64_t>(0, std::min<uint64_t>(total, 6));
    }
}

void run_context(FuzzedDataProvider &data)
{
    std::string t = make_text(data, 24);
    vx_text_holder *holder = vx_text_holder_new(t.c_str(), none);
    check(holder && string_of(holder->text) == t && vx_range_equal(holder->cached_bytes, {0, 0}) &&
          vx_range_equal(holder->cached_chars, {0, 0}));
    vx_text_holder_free(holder, 1);
    // Typing handlers and change tracking may rewrite an edit; the undo
    // history edits the text through its own path.
    static const uint64_t option_sets[] = {
        SMART_RECORD_HISTORY,
        SMART_RECORD_HISTORY | SMART_HISTORY_UNDO,
        SMART_PAIRS | SMART_PERIOD,
        SMART_ENTER | SMART_ENTER_LIST | SMART_ENTER_BLOCKQUOTE | SMART_ENTER_INDENT,
        SMART_TRACK_CHANGES,
    };
    uint64_t options = 0;
    for (uint64_t set : option_sets)
        if (data.ConsumeBool()) options |= set;
    const bool exact = !(options & ~(SMART_RECORD_HISTORY | SMART_HISTORY_UNDO));
    Vexlo *ctx = vx_new(t.c_str(), t.size(), options);
    check(ctx != nullptr);
    check(fuzz_support::text_of(ctx) == t);
    check_display(ctx, t);
    while (data.remaining_bytes() > 0) {
        uint64_t size = t.size(), units = m_length(t, 0, t.size());
        switch (data.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: {
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, size);
            uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, size - location);
            std::string added = make_text(data, 4);
            vx_replace(ctx, location, length, added.data(), added.size());
            t.replace(location, length, added);
            if (!exact) t = fuzz_support::text_of(ctx);
            check(fuzz_support::text_of(ctx) == t);
            break;
        }
        case 8:
            vx_undo(ctx);
            t = fuzz_support::text_of(ctx);
            break;
        case 9:
            vx_redo(ctx);
            t = fuzz_support::text_of(ctx);
            break;
        case 1:
        case 2: {
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, size + 2);
            uint64_t length = some_length(data, size);
            const vx_text_holder *h = ctx->text_holder;
            range bytes = h->cached_bytes, chars = h->cached_chars;
            range got, want{none, none};
            vx_char_range_from_byte_range(ctx, &got, location, length);
            if (location <= size) {
                length = std::min(length, size - location);
                want = m_to_utf16(t, location, length);
                if (bytes.location > location) bytes = chars = {none, none};
                if (!cache_keeps(chars, want)) {
                    chars = want;
                    bytes = {location, length};
                }
            }
            check(vx_range_equal(got, want));
            check(vx_range_equal(h->cached_bytes, bytes) && vx_range_equal(h->cached_chars, chars));
            break;
        }
        case 3:
        case 4: {
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, units + 2);
            uint64_t length = some_length(data, units);
            bool display = data.ConsumeIntegralInRange<int>(0, 3) != 0;
            if (!display) vx_disable_options(ctx, SMART_DISPLAY_COPY);
            range got, want{none, none};
            vx_byte_range_from_char_range(ctx, location, length, &got);
            if (!display) check(vx_char_length(ctx) == none);
            vx_enable_options(ctx, SMART_DISPLAY_COPY);
            uint64_t shown = m_display(t).size();
            if (!display)
                want = m_to_bytes(t, location, length);
            else if (location <= shown)
                want = m_to_bytes(t, location, std::min(length, shown - location));
            check(vx_range_equal(got, want));
            break;
        }
        case 5: {
            uint64_t position = data.ConsumeIntegralInRange<uint64_t>(0, size);
            check(static_cast<unsigned char>(vx_byte_at(ctx, position)) == at(t, position));
            break;
        }
        case 6: {
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, size);
            uint64_t length = data.ConsumeBool()
                                  ? none
                                  : data.ConsumeIntegralInRange<uint64_t>(0, size - location);
            // Now and then a range that does not fit (the string reports it
            // on stderr).
            if (data.ConsumeIntegralInRange<int>(0, 15) == 0) length = size - location + 1;
            char *copy = nullptr;
            uint64_t copied = 0;
            vx_copy_text_range(ctx, location, length, &copy, &copied);
            uint64_t want = length == none ? size - location : length;
            check(copied == want);
            if (location + want > size)
                check(copy == nullptr);
            else
                check(copy && std::string(copy, copied) == t.substr(location, want) &&
                      copy[copied] == '\0');
            free(copy);
            break;
        }
        case 7: {
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, size + 2);
            uint64_t length = some_length(data, size);
            const char *pointer;
            uint64_t got;
            vx_text_range_pointer(ctx, location, length, &pointer, &got);
            if (location > size) {
                check(pointer == nullptr && got == none);
            } else {
                uint64_t want = length == none ? (location == 0 ? size : none)
                                               : std::min(length, size - location);
                check(pointer == vx_text(ctx)->text + location && got == want);
            }
            break;
        }
        }
        check(vx_byte_length(ctx) == t.size());
        check_cache(ctx, t);
        check_display(ctx, t);
    }
    vx_free(ctx, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const bool table_ok = [] {
        for (unsigned b = 0; b < 256; b++)
            check(vx_utf16_units[b] == m_units(b));
        return true;
    }();
    (void)table_ok;
    FuzzedDataProvider data(bytes, size);
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        check_scanners(make_text(data, 40));
        break;
    case 1:
        check_utf16(make_text(data, 30), data);
        break;
    case 2:
        check_predicates(data);
        check_range_arrays(data);
        break;
    default:
        run_context(data);
        break;
    }
    return 0;
}
