// Word scanners, the title-case scanner, the case conversions and the
// harvesting of completion words on arbitrary bytes: random and invalid UTF-8
// must neither crash nor read past the text. On top of that, each input (and a
// text spelt from it with words, quotes and marks) is checked against plain
// models: the word scanners against their character classes, every token of
// the title-case scanner against the shape of its class, the conversions
// against the per-class writing rules, and the case commands against the
// conversions of each selection.
#include "editing/case_conversion.h"
#include "editing/case_scanner.h"
#include "editing/completion.h"
#include "editing/vx_options.h"
#include "editing/word_scanners.h"
#include "markup/core/unicode_letters.h"
#include "vexlo_support.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// The text under check; a failed check names its line and the text.
const std::string *checked_text = nullptr;

void check(bool ok, int line = __builtin_LINE())
{
    if (!ok) fuzz_support::fail_check("word_case", line, checked_text ? *checked_text : "");
}

using byte = unsigned char;

byte at(const std::string &s, size_t i)
{
    return i < s.size() ? static_cast<byte>(s[i]) : 0;
}

// One well-formed UTF-8 sequence at i: its code point and length, length 0
// for anything else (stray continuation, overlong, surrogate, above U+10FFFF,
// truncated).
struct decoded {
    uint32_t cp;
    size_t length;
};

decoded decode(const std::string &s, size_t i)
{
    byte b = at(s, i);
    if (b < 0x80) return {b, 1};
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || b > 0xF4) return {0, 0};
    uint32_t cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; k++) {
        byte c = at(s, i + k);
        if ((c & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, n};
}

bool valid_utf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        decoded d = decode(s, i);
        if (d.length == 0) return false;
        i += d.length;
    }
    return true;
}

// ---- Word scanners ----

bool letter_7_0(uint32_t cp)
{
    bool letter = unicode_is_letter_7_0(cp);
    // Letters keep their category in later versions, but for two Mongolian
    // letters that became marks; the table and utf8proc agree on the rest.
    if (letter && cp != 0x1885 && cp != 0x1886) {
        utf8proc_category_t c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
        check(c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO);
    }
    return letter;
}

bool word_character(uint32_t cp)
{
    return cp == '\'' || cp == '-' || letter_7_0(cp);
}

bool cjk(uint32_t cp)
{
    static constexpr uint32_t blocks[][2] = {
        {0x2E80, 0x2EFF}, {0x3000, 0x9FFF},   {0xA700, 0xA71F},
        {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
        {0xFF00, 0xFFEF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F},
    };
    for (const auto &b : blocks)
        if (cp >= b[0] && cp <= b[1]) return true;
    return false;
}

// The run of characters of a class at every offset, from the back.
template <typename Class> std::vector<size_t> runs(const std::string &s, Class in_class)
{
    std::vector<size_t> run(s.size() + 1, 0);
    for (size_t i = s.size(); i-- > 0;) {
        decoded d = decode(s, i);
        if (d.length && d.cp != 0 && in_class(d.cp)) run[i] = d.length + run[i + d.length];
    }
    return run;
}

void check_word_scanners(const std::string &s)
{
    std::vector<size_t> letters = runs(s, letter_7_0);
    std::vector<size_t> words = runs(s, word_character);
    std::vector<size_t> cjks = runs(s, cjk);
    for (size_t i = 0; i < s.size(); i++) {
        check(vx_scan_word_unicode(s.c_str() + i) == letters[i]);
        check(vx_scan_word(s.c_str() + i) == words[i]);
        check(vx_scan_cjk(s.c_str() + i) == cjks[i]);
    }
}

// ---- Title-case scanner ----

bool blank(byte b)
{
    return b == ' ' || b == '\t';
}
bool upper(byte b)
{
    return b >= 'A' && b <= 'Z';
}
bool lower(byte b)
{
    return b >= 'a' && b <= 'z';
}
bool letter(byte b)
{
    return upper(b) || lower(b);
}
bool digit(byte b)
{
    return b >= '0' && b <= '9';
}
bool punct(byte b)
{
    return b > ' ' && b < 0x7F && !letter(b) && !digit(b);
}
bool bracket(byte b)
{
    return std::strchr("()[]{}", b) && b;
}
bool path_char(byte b)
{
    return letter(b) || (b && std::strchr("-_./:@", b));
}

// Length of the code point cp at i, 0 when another character stands there.
size_t is_cp(const std::string &s, size_t i, uint32_t cp)
{
    decoded d = decode(s, i);
    return d.length && d.cp == cp ? d.length : 0;
}

size_t closer(const std::string &s, size_t i)
{
    if (at(s, i) && std::strchr("\"')]", at(s, i))) return 1;
    for (uint32_t cp : {0x2019u, 0x201Du, 0x2033u, 0x2039u, 0xABu})
        if (size_t n = is_cp(s, i, cp)) return n;
    return 0;
}

size_t apostrophe(const std::string &s, size_t i)
{
    return at(s, i) == '\'' ? 1 : is_cp(s, i, 0x2019);
}

// Non-ASCII letters of the title-case scanner: letters of Unicode 7.0 up to
// U+2FFFF without the East Asian ranges.
bool non_ascii_letter(uint32_t cp)
{
    static constexpr uint32_t east_asian[][2] = {
        {0x3005, 0x3006},   {0x3031, 0x3035}, {0x303B, 0x303C}, {0x3041, 0x3096},
        {0x309D, 0x309F},   {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3105, 0x312D},
        {0x3131, 0x318E},   {0x31A0, 0x31BA}, {0x31F0, 0x31FF}, {0x3400, 0x4DB5},
        {0x4E00, 0x9FCC},   {0xAC00, 0xD7A3}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9},
        {0xFF21, 0xFF3A},   {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7},
        {0xFFCA, 0xFFCF},   {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC}, {0x20000, 0x2A6D6},
        {0x2F800, 0x2FA1D},
    };
    if (cp < 0x80 || cp > 0x2FFFF || !letter_7_0(cp)) return false;
    for (const auto &r : east_asian)
        if (cp >= r[0] && cp <= r[1]) return false;
    return true;
}

// Length of the combining marks (general category M) at i.
size_t marks_at(const std::string &s, size_t i)
{
    size_t n = 0;
    for (decoded d; (d = decode(s, i + n)).length > 1; n += d.length) {
        utf8proc_category_t c = utf8proc_category(static_cast<utf8proc_int32_t>(d.cp));
        if (c != UTF8PROC_CATEGORY_MN && c != UTF8PROC_CATEGORY_MC && c != UTF8PROC_CATEGORY_ME)
            break;
    }
    return n;
}

// Length of the soft hyphens, zero-width (non-)joiners, word joiners and
// zero-width no-break spaces at i when a letter follows them, else 0: between
// letters they belong to the letter before them.
size_t joiners_at(const std::string &s, size_t i)
{
    size_t n = 0;
    for (decoded d; (d = decode(s, i + n)).length > 1; n += d.length)
        if (d.cp != 0xAD && d.cp != 0x200C && d.cp != 0x200D && d.cp != 0x2060 && d.cp != 0xFEFF)
            break;
    decoded next = decode(s, i + n);
    bool before_letter = letter(at(s, i + n)) || (next.length > 1 && non_ascii_letter(next.cp));
    return n > 0 && before_letter ? n : 0;
}

// A non-ASCII letter, or an ASCII letter with combining marks after it (a
// decomposed accented letter), with the marks and joiners that follow it.
size_t non_ascii_letter_at(const std::string &s, size_t i)
{
    size_t n = 0;
    if (letter(at(s, i))) {
        size_t marks = marks_at(s, i + 1);
        if (marks) n = 1 + marks;
    } else if (decoded d = decode(s, i); d.length > 1 && non_ascii_letter(d.cp)) {
        n = d.length + marks_at(s, i + d.length);
    }
    return n ? n + joiners_at(s, i + n) : 0;
}

// An ASCII letter that no combining mark follows.
bool plain_letter_at(const std::string &s, size_t i)
{
    return letter(at(s, i)) && !non_ascii_letter_at(s, i);
}

// Such a letter with the joiners after it, 0 for none.
size_t plain_letter_length(const std::string &s, size_t i)
{
    return plain_letter_at(s, i) ? 1 + joiners_at(s, i + 1) : 0;
}

bool small_word(std::string_view w)
{
    static constexpr std::string_view words[] = {
        "a",  "an", "and", "as",  "at", "but", "by", "en",  "for", "if",  "in",
        "of", "on", "or",  "the", "to", "v",   "v.", "via", "vs",  "vs.",
    };
    std::string folded(w);
    for (char &c : folded)
        if (upper(static_cast<byte>(c))) c = static_cast<char>(c + 32);
    return std::find(std::begin(words), std::end(words), folded) != std::end(words);
}

bool abbreviation(std::string_view w)
{
    std::string folded(w);
    for (char &c : folded)
        if (upper(static_cast<byte>(c))) c = static_cast<char>(c + 32);
    for (std::string_view form : {std::string_view("at&t"), std::string_view("q&a")}) {
        if (folded.compare(0, form.size(), form) != 0) continue;
        std::string rest = folded.substr(form.size());
        if (rest.empty()) return true;
        size_t quote = apostrophe(rest, 0);
        if (!quote || quote == rest.size()) continue;
        if (std::all_of(rest.begin() + static_cast<long>(quote), rest.end(),
                        [](char c) { return letter(static_cast<byte>(c)); }))
            return true;
    }
    return false;
}

// The word classes 2 to 4 of an ASCII word (letters and word punctuation).
int ascii_word_class(const std::string &w)
{
    bool capital = false, later_capital = false, brackets = false;
    int apostrophes = 0;
    for (size_t i = 0; i < w.size();) {
        if (upper(at(w, i))) {
            capital = true;
            later_capital |= i > 0;
        }
        brackets |= bracket(at(w, i));
        size_t quote = apostrophe(w, i);
        apostrophes += quote > 0;
        i += quote ? quote : 1;
    }
    if (!capital) return CASE_WORD;
    size_t i = 0;
    while (upper(at(w, i)))
        i++;
    if (size_t quote = apostrophe(w, i)) {
        i += quote;
        while (lower(at(w, i)))
            i++;
    }
    if (i == w.size()) return CASE_CAPITALS;
    if (upper(at(w, 0)) && !later_capital)
        return brackets || apostrophes >= 2 ? CASE_WORD : CASE_KEEP;
    return CASE_KEEP;
}

// Whether the bytes [from, to) are an ASCII word that ends at to: letters and
// word punctuation, lower-case letters only after U+2019, and nothing after
// it that would go on with the word.
bool whole_ascii_word(const std::string &s, size_t from, size_t to)
{
    if (!plain_letter_at(s, from)) return false;
    size_t i = from;
    while (i < to) {
        if (size_t n = plain_letter_length(s, i)) {
            i += n;
        } else if (at(s, i) == '\'' || bracket(at(s, i))) {
            i++;
        } else if (size_t n = is_cp(s, i, 0x2019)) {
            i += n;
            if (i < to && !lower(at(s, i))) return false;
        } else {
            return false;
        }
    }
    if (i != to) return false;
    bool after_typographic = to >= 3 && is_cp(s, to - 3, 0x2019) == 3;
    if (after_typographic) return !(lower(at(s, to)) && plain_letter_at(s, to));
    return !plain_letter_at(s, to) && at(s, to) != '\'' && !bracket(at(s, to)) &&
           !is_cp(s, to, 0x2019);
}

bool name_char(byte b)
{
    return letter(b) || (b && std::strchr("-/\\_", b));
}

// A space, a slash or backslash, an ASCII letter and one or more name bytes.
bool space_path_at(const std::string &s, size_t i)
{
    return at(s, i) == ' ' && (at(s, i + 1) == '/' || at(s, i + 1) == '\\') &&
           letter(at(s, i + 2)) && name_char(at(s, i + 3));
}

// A path: letters, hyphens and underscores, a separator, then path bytes,
// with at most one apostrophe at the very end; or a path after a space.
bool path_shape(const std::string &t)
{
    if (t[0] == ' ')
        return space_path_at(t, 0) && std::all_of(t.begin() + 3, t.end(), [](char c) {
                   return name_char(static_cast<byte>(c));
               });
    size_t i = 0;
    while (letter(at(t, i)) || at(t, i) == '-' || at(t, i) == '_')
        i++;
    if (i == 0 || !std::strchr(".:@", at(t, i)) || !at(t, i)) return false;
    size_t rest = ++i;
    while (path_char(at(t, i)))
        i++;
    if (i == rest) return false;
    return i == t.size() || i + apostrophe(t, i) == t.size();
}

// Length of the path that starts at i (letters, hyphens and underscores, a
// separator, path bytes, an apostrophe at the very end), 0 for none.
size_t path_at(const std::string &s, size_t i)
{
    size_t n = i;
    while (letter(at(s, n)) || at(s, n) == '-' || at(s, n) == '_')
        n++;
    if (n == i || !at(s, n) || !std::strchr(".:@", at(s, n))) return 0;
    size_t rest = ++n;
    while (path_char(at(s, n)))
        n++;
    if (n == rest) return 0;
    return n + apostrophe(s, n) - i;
}

// Whether the small word that ends before q is the last word of the title.
bool ends_title(const std::string &s, size_t q)
{
    byte b = at(s, q);
    if (b == 0) return true;
    size_t n = q;
    while (punct(at(s, n)))
        n++;
    if (n > q && at(s, n) == 0) return true;
    for (size_t k = q;; k++) {
        if (size_t c = closer(s, k); c && blank(at(s, k + c))) {
            size_t r = k + c;
            while (blank(at(s, r)))
                r++;
            if (at(s, r) == 0 || plain_letter_at(s, r) || at(s, r) == ':') return true;
        }
        if (!punct(at(s, k))) break;
    }
    if (b && std::strchr("!;?", b) && (plain_letter_at(s, q + 1) || at(s, q + 1) == ':'))
        return true;
    if (b == '-' && plain_letter_at(s, q + 1)) {
        size_t r = q + 2;
        while (lower(at(s, r)) || at(s, r) == '\'' || bracket(at(s, r)))
            r++;
        while (blank(at(s, r)))
            r++;
        if (at(s, r) == 0) return true;
    }
    return b == ':' && !plain_letter_at(s, q + 1);
}

// Whether only punctuation, closers and blanks follow q up to the end.
bool only_closing_run(const std::string &s, size_t q)
{
    while (q < s.size()) {
        size_t c = closer(s, q);
        if (c)
            q += c;
        else if (punct(at(s, q)) || blank(at(s, q)))
            q++;
        else
            return false;
    }
    return true;
}

bool punctuation_to_end(const std::string &s, size_t q)
{
    while (punct(at(s, q)))
        q++;
    return q == s.size();
}

bool any_letter_at(const std::string &s, size_t i)
{
    return letter(at(s, i)) || non_ascii_letter_at(s, i);
}

// The character that ends right before i in valid UTF-8: its start.
size_t previous_char(const std::string &s, size_t i)
{
    do
        i--;
    while (i > 0 && (at(s, i) & 0xC0) == 0x80);
    return i;
}

struct token {
    int type;
    size_t start, end;
};

// Scans the whole text; checks the passage of the scanner and returns the
// tokens.
std::vector<token> scan(const std::string &s, size_t end_at)
{
    const char *text = s.c_str();
    const char *end = text + end_at;
    vx_case_scanner scanner = {text, text, nullptr, nullptr};
    std::vector<token> tokens;
    const char *previous = text;
    for (int type; (type = vx_scan_case_word(&scanner, end)) != CASE_END;) {
        check(scanner.token_start >= previous && scanner.token_start < end);
        check(scanner.cursor > scanner.token_start && scanner.cursor <= text + s.size());
        tokens.push_back({type, static_cast<size_t>(scanner.token_start - text),
                          static_cast<size_t>(scanner.cursor - text)});
        check(tokens.size() <= s.size());
        previous = scanner.cursor;
    }
    return tokens;
}

// What a title-case token may look like, for valid UTF-8 texts.
void check_token(const std::string &s, const token &t)
{
    std::string w = s.substr(t.start, t.end - t.start);
    byte first = at(s, t.start);
    switch (t.type) {
    case CASE_SMALL_WORD:
    case CASE_SMALL_WORD_LAST:
        check(small_word(w) && letter(first));
        // Joiners between its last letter and another letter join them.
        if (letter(at(s, t.end - 1))) check(!joiners_at(s, t.end));
        if (letter(at(s, t.end - 1)) && non_ascii_letter_at(s, t.end)) {
            // Right before non-ASCII letters only when they end in a blank,
            // not in an ASCII letter or at the end of the text.
            size_t r = t.end;
            while (size_t n = non_ascii_letter_at(s, r))
                r += n;
            check(!letter(at(s, r)) && r < s.size());
        }
        // Last when what follows ends the title; a mixed run of closers,
        // blanks and punctuation up to the end may count either way.
        if (ends_title(s, t.end))
            check(t.type == CASE_SMALL_WORD_LAST);
        else if (t.type == CASE_SMALL_WORD_LAST)
            check(only_closing_run(s, t.end));
        break;
    case CASE_CAPITALS:
    case CASE_KEEP:
    case CASE_WORD:
        if (t.type == CASE_KEEP && digit(first)) {
            check(w.size() >= 2 && std::all_of(w.begin(), w.end(), [](char c) {
                      return letter(static_cast<byte>(c)) || digit(static_cast<byte>(c));
                  }));
            check(!letter(at(s, t.end)) && !digit(at(s, t.end)));
            break;
        }
        if (t.type == CASE_CAPITALS && abbreviation(w)) break;
        check(whole_ascii_word(s, t.start, t.end));
        check(ascii_word_class(w) == t.type);
        {
            // A small word alone, or with one character of word punctuation
            // after it, or with punctuation up to the end, is its own token.
            size_t letters = 0;
            while (letter(at(w, letters)))
                letters++;
            size_t tail = w.size() - letters;
            bool one_mark = tail > 0 && (tail == 1 || is_cp(w, letters, 0x2019) == tail);
            if (small_word(w.substr(0, letters)))
                check(tail > 0 && !one_mark && !punctuation_to_end(s, t.start + letters));
        }
        if (std::all_of(w.begin(), w.end(), [](char c) { return letter(static_cast<byte>(c)); })) {
            // Letters alone: no non-ASCII letter after them (a word of both
            // kinds), and no path going on from them.
            check(!non_ascii_letter_at(s, t.end));
            check(
                !(std::strchr(".:@", at(s, t.end)) && at(s, t.end) && path_char(at(s, t.end + 1))));
        }
        break;
    case CASE_SENTENCE_END:
        check(w.size() == 1 && std::strchr("!.:;?", first) && blank(at(s, t.end)));
        break;
    case CASE_OPENING: {
        check(first == ' ' && !blank(at(s, t.end)));
        size_t i = 1;
        size_t n = at(s, 1 + t.start) && std::strchr("\"'([", at(s, t.start + 1)) ? 1 : 0;
        for (uint32_t cp :
             {0x2018u, 0x201Au, 0x201Cu, 0x201Eu, 0x203Au, 0x20BBu, 0x80u, 0x98u, 0x9Cu, 0xE2u})
            if (!n) n = is_cp(s, t.start + 1, cp);
        if (!n && is_cp(s, t.start + 1, 0xC2)) n = 2 + is_cp(s, t.start + 3, 0xBB);
        check(n > 0);
        for (i += n; i < w.size(); i++)
            check(blank(at(w, i)));
        break;
    }
    case CASE_CLOSING: {
        size_t n = closer(s, t.start);
        check(n > 0 && t.end > t.start + n && !blank(at(s, t.end)));
        for (size_t i = n; i < w.size(); i++)
            check(blank(at(w, i)));
        break;
    }
    case CASE_PUNCTUATION:
        check(w.size() == 1 && punct(first));
        check(!((first == '-' || first == '_') && path_at(s, t.start)));
        check(!(std::strchr("!.:;?\"')]", first) && blank(at(s, t.end))));
        break;
    case CASE_PATH:
        check(path_shape(w));
        if (first == ' ')
            check(!name_char(at(s, t.end)));
        else
            check(!digit(first) && path_at(s, t.start) == w.size());
        break;
    case CASE_UNICODE_WORD: {
        bool ascii = false, other = false;
        size_t i = t.start;
        while (i < t.end) {
            if (size_t n = non_ascii_letter_at(s, i)) {
                other = true;
                i += n;
            } else {
                size_t letter_length = plain_letter_length(s, i);
                check(letter_length > 0);
                ascii = true;
                i += letter_length;
            }
        }
        check(i == t.end && ascii && other && !any_letter_at(s, t.end));
        // Nor does it start inside a run of non-ASCII letters (after ASCII
        // letters it may: paths and AT&T or Q&A before non-ASCII letters are
        // left open).
        if (t.start > 0) check(!non_ascii_letter_at(s, previous_char(s, t.start)));
        break;
    }
    default:
        check(false);
    }
}

// What the scanner passes over: control bytes, spaces before no opener and
// no path, lone digits, closers before no blank, and non-ASCII characters and
// accented ASCII letters outside words that hold plain ASCII letters; never a
// plain ASCII letter or punctuation.
void check_skipped(const std::string &s, size_t from, size_t to)
{
    for (size_t i = from; i < to; i++) {
        byte b = at(s, i);
        check(!plain_letter_at(s, i) && !punct(b));
        if (digit(b)) check(!letter(at(s, i + 1)) && !digit(at(s, i + 1)));
        if (b == ' ') {
            check(!space_path_at(s, i));
            // U+00E2 (a letter) is left out of the openers on purpose.
            check(!(at(s, i + 1) && std::strchr("\"'([", at(s, i + 1))));
            for (uint32_t cp : {0x2018u, 0x201Au, 0x201Cu, 0x201Eu, 0x203Au, 0x20BBu})
                check(!is_cp(s, i + 1, cp));
        }
        if (b >= 0xC0) {
            size_t c = closer(s, i);
            check(!(c && blank(at(s, i + c))));
        }
        if (size_t n = non_ascii_letter_at(s, i)) check(!plain_letter_at(s, i + n));
    }
}

void check_scanner(const std::string &s)
{
    std::vector<token> tokens = scan(s, s.size());
    if (!valid_utf8(s)) return;
    size_t previous = 0;
    for (const token &t : tokens) {
        check_token(s, t);
        check_skipped(s, previous, t.start);
        previous = t.end;
    }
    check_skipped(s, previous, s.size());
}

// ---- Conversions ----

char up(char c)
{
    return lower(static_cast<byte>(c)) ? static_cast<char>(c - 32) : c;
}
char down(char c)
{
    return upper(static_cast<byte>(c)) ? static_cast<char>(c + 32) : c;
}

uint32_t lower_cp(uint32_t cp)
{
    return static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

// Whether a non-ASCII word is valid UTF-8 whose characters after the first
// are their own lower case (so sharp s is, though it folds to "ss").
bool lower_after_first(const std::string &w, size_t *first)
{
    decoded head = decode(w, 0);
    if (w.empty() || head.length == 0) return false;
    for (size_t i = head.length; i < w.size();) {
        decoded d = decode(w, i);
        if (d.length == 0 || lower_cp(d.cp) != d.cp) return false;
        i += d.length;
    }
    *first = head.length;
    return true;
}

// A word of a text in capitals: every character after the first lowered,
// bytes of no valid character and capitals with an ASCII lower case kept.
std::string lowered_tail(const std::string &w)
{
    std::string out;
    for (size_t i = 0; i < w.size();) {
        decoded d = decode(w, i);
        if (d.length == 0) {
            out += w[i++];
            continue;
        }
        utf8proc_uint8_t encoded[4];
        const uint32_t cp = i && lower_cp(d.cp) >= 0x80 ? lower_cp(d.cp) : d.cp;
        utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), encoded);
        out.append(reinterpret_cast<char *>(encoded), static_cast<size_t>(n));
        i += d.length;
    }
    return out;
}

// The conversion as the per-class writing rules give it, over the scanner's
// tokens.
std::string converted(const std::string &text, size_t length, bool title)
{
    std::string s = text;
    bool capitals = length > 0 && std::none_of(s.begin(), s.begin() + static_cast<long>(length),
                                               [](char c) { return lower(static_cast<byte>(c)); });
    if (capitals) std::transform(s.begin(), s.begin() + static_cast<long>(length), s.begin(), down);
    std::string out;
    bool flag = true;
    size_t previous = 0;
    for (token t : scan(s, length)) {
        if (t.start != previous) out += s.substr(previous, t.start - previous);
        t.end = std::min(t.end, length);
        std::string w = s.substr(t.start, t.end - t.start);
        int counted = t.type;
        bool capitalise = (t.type == CASE_WORD || t.type == CASE_SMALL_WORD_LAST) && title;
        if (t.type == CASE_SMALL_WORD ||
            ((t.type == CASE_WORD || t.type == CASE_SMALL_WORD_LAST) && !title)) {
            if (flag)
                capitalise = true;
            else
                w[0] = down(w[0]);
        }
        if (capitalise) {
            std::transform(w.begin(), w.end(), w.begin(), down);
            w[0] = up(w[0]);
        }
        if (t.type == CASE_CAPITALS)
            std::transform(w.begin(), std::find(w.begin(), w.end(), '\''), w.begin(), up);
        if (t.type == CASE_SENTENCE_END || (t.type == CASE_OPENING && title)) flag = true;
        size_t first = 0;
        if (t.type == CASE_UNICODE_WORD && capitals) w = lowered_tail(w);
        if (t.type == CASE_UNICODE_WORD && lower_after_first(w, &first)) {
            utf8proc_int32_t cp;
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(w.data()),
                             static_cast<utf8proc_ssize_t>(w.size()), &cp);
            utf8proc_uint8_t encoded[4];
            utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
            w = std::string(reinterpret_cast<char *>(encoded), static_cast<size_t>(n)) +
                w.substr(first);
            counted = CASE_WORD;
        } else if (t.type == CASE_UNICODE_WORD) {
            counted = CASE_KEEP;
            w = text.substr(t.start, t.end - t.start); // as written
        }
        if (counted != CASE_SENTENCE_END && counted != CASE_OPENING && counted != CASE_PUNCTUATION)
            flag = false;
        out += w;
        previous = t.end;
    }
    if (previous < length) out += s.substr(previous, length - previous);
    out.erase(out.find_last_not_of(" \t") + 1);
    out.erase(0, std::min(out.size(), out.find_first_not_of(" \t")));
    return out;
}

std::string owned(char *s)
{
    std::string copy(s);
    std::free(s);
    return copy;
}

std::string trimmed(std::string s)
{
    s.erase(s.find_last_not_of(" \t") + 1);
    s.erase(0, std::min(s.size(), s.find_first_not_of(" \t")));
    return s;
}

// The converted text differs from the trimmed source only in the case of
// letters: ASCII letters either way, a non-ASCII letter by its upper case, or
// by its lower case in a text written in capitals.
void check_case_only(const std::string &source, const std::string &out)
{
    std::string in = trimmed(source);
    bool capitals =
        std::none_of(in.begin(), in.end(), [](char c) { return lower(static_cast<byte>(c)); });
    size_t i = 0, o = 0;
    while (i < in.size() && o < out.size()) {
        decoded a = decode(in, i), b = decode(out, o);
        check(a.length && b.length);
        bool same =
            a.cp == b.cp ||
            (a.cp < 0x80 && b.cp < 0x80 &&
             down(static_cast<char>(a.cp)) == down(static_cast<char>(b.cp))) ||
            static_cast<uint32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(a.cp))) == b.cp ||
            (capitals && lower_cp(a.cp) == b.cp);
        check(same);
        i += a.length;
        o += b.length;
    }
    check(i == in.size() && o == out.size());
}

void check_conversions(const std::string &s, size_t part)
{
    const char *text = s.c_str();
    for (size_t length : {s.size(), part}) {
        std::string title = owned(vx_title_case_text(text, static_cast<int64_t>(length)));
        std::string sentence = owned(vx_sentence_case_text(text, static_cast<int64_t>(length)));
        check(title == converted(s, length, true));
        check(sentence == converted(s, length, false));
        // Any mode whose low 16 bits are not 1 is sentence case.
        int mode = static_cast<int>(0x10000u * part) + static_cast<int>(length % 3);
        check(owned(vx_change_case_words(text, static_cast<int64_t>(length), mode)) ==
              (length % 3 == CASE_MODE_TITLE ? title : sentence));
        // The modes differ only in which ASCII letters they raise.
        check(title.size() == sentence.size());
        for (size_t i = 0; i < title.size(); i++)
            check(down(title[i]) == down(sentence[i]));
        if (valid_utf8(s.substr(0, length))) check_case_only(s.substr(0, length), title);
    }

    // Converting again changes nothing, unless trimming took blanks that
    // classed the last small word, the result has no lower-case letter, a
    // word in capitals holds U+2019 (its letters after it are raised, and the
    // raised word is no longer in capitals with a lower-case tail), or a
    // hyphen joins a small word to a last word whose case decides its class.
    if (valid_utf8(s) && trimmed(s) == s && s.find("\xE2\x80\x99") == std::string::npos &&
        s.find('-') == std::string::npos) {
        for (auto convert : {vx_title_case_text, vx_sentence_case_text}) {
            std::string once = owned(convert(text, static_cast<int64_t>(s.size())));
            if (std::any_of(once.begin(), once.end(),
                            [](char c) { return lower(static_cast<byte>(c)); }))
                check(owned(convert(once.c_str(), static_cast<int64_t>(once.size()))) == once);
        }
    }

    size_t first = 0;
    check(vx_unicode_word_case_class(text, s.size()) ==
          (s.empty() || lower_after_first(s, &first) ? CASE_WORD : CASE_KEEP));

    size_t line = std::strcspn(text, "\n\r");
    check(owned(vx_title_case_first_line(text)) == converted(s, line, true) + s.substr(line));
    check(owned(vx_sentence_case_first_line(text)) == converted(s, line, false) + s.substr(line));
}

// ---- Commands ----

using command = void (*)(Vexlo *);

// The text after a command, selection by selection from the last, and the
// carets it leaves. Title and sentence case change only what lies between
// the blanks at a selection's edges (and the line ends at its end), but
// convert from the selection's start, its leading blanks included; an empty
// selection, or one of blanks alone for those two, stays as it was.
void check_command(const std::string &s, std::vector<range> selections, command run, int kind)
{
    Vexlo *ctx = vx_new(s.c_str(), VX_NONE, SMART_MULTI_SELECTION);
    vx_set_selected_ranges(ctx, selections.data(), selections.size());

    std::vector<range> merged = selections;
    std::sort(merged.begin(), merged.end(),
              [](range a, range b) { return a.location < b.location; });
    std::string expected = s;
    std::vector<range> after = merged;
    for (size_t g = merged.size(); g-- > 0;) {
        const uint64_t start = merged[g].location;
        range r = merged[g];
        while (kind >= 2 && r.length > 0 && (s[r.location] == ' ' || s[r.location] == '\t')) {
            r.location++;
            r.length--;
        }
        while (kind >= 2 && r.length > 0 && std::strchr(" \t\r\n", s[r.location + r.length - 1]))
            r.length--;
        if (r.length == 0) continue;
        std::string part = expected.substr(r.location, r.length), by;
        if (kind == 0) {
            std::transform(part.begin(), part.end(), part.begin(), down);
            by = part;
        } else if (kind == 1) {
            std::transform(part.begin(), part.end(), part.begin(), up);
            by = part;
        } else {
            by = converted(expected.substr(start), r.location + r.length - start, kind == 2);
        }
        expected.replace(r.location, r.length, by);
        after[g] = range{r.location + by.size(), 0};
        int64_t growth = static_cast<int64_t>(by.size()) - static_cast<int64_t>(r.length);
        for (size_t later = g + 1; later < merged.size(); later++)
            after[later].location =
                static_cast<uint64_t>(static_cast<int64_t>(after[later].location) + growth);
    }

    run(ctx);
    check(fuzz_support::text_of(ctx) == expected);
    check(ctx->selections->count == after.size());
    for (size_t g = 0; g < after.size(); g++)
        check(ctx->selections->ranges[g].location == after[g].location &&
              ctx->selections->ranges[g].length == after[g].length);
    vx_free(ctx, 1);
}

void check_commands(const std::string &s, const uint8_t *data, size_t size)
{
    if (s.empty()) return;
    // Up to three selections on character boundaries, from the input's bytes,
    // given from the last; one that overlaps an earlier one or starts where
    // it starts is left out.
    std::vector<range> selections;
    uint64_t free_from = 0;
    for (size_t i = 0; i + 1 < size && selections.size() < 3; i += 2) {
        uint64_t a = fuzz_support::boundary(s, data[i] % (s.size() + 1));
        uint64_t b = fuzz_support::boundary(s, data[i + 1] % (s.size() + 1));
        if (a > b) std::swap(a, b);
        if (a < free_from || (!selections.empty() && a == selections.front().location)) continue;
        selections.insert(selections.begin(), range{a, b - a});
        free_from = b;
    }
    if (selections.empty()) selections.push_back(range{0, s.size()});
    static constexpr command commands[] = {vx_lower_case, vx_upper_case, vx_title_case,
                                           vx_sentence_case};
    for (int kind = 0; kind < 4; kind++) {
        check_command(s, selections, commands[kind], kind);
        // Without the multi-selection option a command only clears the last
        // selection and edit ranges.
        Vexlo *ctx = vx_new(s.c_str(), VX_NONE, 0);
        vx_set_selected_ranges(ctx, selections.data(), selections.size());
        commands[kind](ctx);
        range none = {VX_NONE, VX_NONE};
        check(fuzz_support::text_of(ctx) == s && vx_range_equal(vx_last_selected_range(ctx), none));
        check(vx_range_equal(vx_last_edit_range_before(ctx), none) &&
              vx_range_equal(vx_last_edit_range_after(ctx), none));
        vx_free(ctx, 1);
    }
}

// ---- Inputs ----

// A text spelt from the input's bytes with the pieces that the scanner tells
// apart: small words, capitals, quotes, sentence ends, paths, non-ASCII letters,
// combining marks and invisible joiners.
std::string spelt(const uint8_t *data, size_t size)
{
    // clang-format off
    static constexpr const char *pieces[] = {
        "the", "a", "vs.", "of", "and", "cat", "NASA", "iPhone", "O", "x", "Y", "AT&T", "q&a",
        " ", " ", " ", "  ", "\t", "\n", "'", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",
        "\xC2\xAB", "\xC2\xBB", ".", ":", "!", "?", ";", ",", "-", "_", "/", "\\", "@", "(", ")",
        "[", "]", "{", "\"", "1", "42", "e", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xCE\xA9",
        "\xCF\x89", "\xE6\x97\xA5", "\xE2\x84\xAA", "\xC4\xB0", "\xC7\x85", "\xC7\x86",
        "\xEF\xAC\x80", "\xCA\xB0", "\xE2\x80\x94", "s", "T", "in", "As", "BUT", "V",
        "\xCC\x81", "\xCC\x88", "\xE2\x83\x9D", "\xC2\xAD", "\xE2\x80\x8C", "\xE2\x80\x8D",
        "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC8\xBA", "\xC3\x9C", "\xE1\xBA\x9E",
    };
    // clang-format on
    constexpr size_t count = sizeof pieces / sizeof *pieces;
    std::string out;
    for (size_t i = 0; i < size; i++)
        out += pieces[data[i] % count];
    return out;
}

void check_text(const std::string &s, const uint8_t *data, size_t size)
{
    checked_text = &s;
    check_word_scanners(s);
    check_scanner(s);
    check_conversions(s, size ? data[0] % (s.size() + 1) : 0);
    check_commands(s, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checked_text = nullptr;
    // A copy without the NUL-terminated prefix's tail, so reads past it show.
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t length = std::strlen(input.c_str());
    char *text = static_cast<char *>(std::malloc(length + 1));
    std::memcpy(text, input.c_str(), length + 1);

    for (size_t i = 0; i < length; i++) {
        check(vx_scan_word_unicode(text + i) <= length - i);
        check(vx_scan_word(text + i) <= length - i);
        check(vx_scan_cjk(text + i) <= length - i);
    }

    vx_case_scanner scanner = {text, text, nullptr, nullptr};
    for (int steps = 0; vx_scan_case_word(&scanner, text + length) != CASE_END; steps++) {
        check(scanner.token_start >= text && scanner.cursor <= text + length + 1);
        check(scanner.cursor > scanner.token_start && steps <= static_cast<int>(length));
    }

    std::free(vx_title_case_text(text, static_cast<int64_t>(length)));
    std::free(vx_sentence_case_text(text, static_cast<int64_t>(length / 2)));
    std::free(vx_title_case_first_line(text));
    vx_unicode_word_case_class(text, length);

    // The harvested words, listed and ranked against the text's first bytes.
    int marker = 0;
    vx_tst_node *words = nullptr;
    vx_dictionary_harvest(&words, text, &marker);
    std::string typed(text, std::min<size_t>(length, 3));
    char *listed = vx_tst_list_subsequence(words, typed.c_str());
    std::free(vx_fuzzy_rank(typed.c_str(), listed, length % 2 == 0));
    std::free(listed);
    std::free(vx_tst_list_prefix(words, typed.c_str()));
    vx_tst_free(words);
    std::free(text);

    std::string plain(input.c_str());
    check_text(plain, data, size);
    check_text(spelt(data, std::min<size_t>(size, 64)), data, size);
    return 0;
}
