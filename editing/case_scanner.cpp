#include "editing/case_scanner.h"

#include "editing/ascii_case.hpp"
#include "editing/combining_marks.hpp"
#include "markup/core/unicode_letters.h"
#include "markup/core/utf8_decode.hpp"

#include <cstring>
#include <string_view>

namespace
{

using byte = unsigned char;

bool is_blank(byte b)
{
    return b == ' ' || b == '\t';
}
bool is_upper(byte b)
{
    return b >= 'A' && b <= 'Z';
}
bool is_lower(byte b)
{
    return b >= 'a' && b <= 'z';
}
bool is_letter(byte b)
{
    return is_upper(b) || is_lower(b);
}
bool is_digit(byte b)
{
    return b >= '0' && b <= '9';
}
bool is_punct(byte b)
{
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
           (b >= 0x7B && b <= 0x7E);
}
bool is_bracket(byte b)
{
    return b == '(' || b == ')' || b == '[' || b == ']' || b == '{' || b == '}';
}
bool is_path_char(byte b)
{
    return is_letter(b) || b == '-' || b == '_' || b == '.' || b == '/' || b == ':' || b == '@';
}

byte at(const char *p)
{
    return static_cast<byte>(*p);
}

constexpr uint32_t right_single_quote = 0x2019;

// East Asian letters that title case passes over like any other character.
bool is_east_asian_letter(uint32_t cp)
{
    struct span {
        uint32_t first, last;
    };
    static constexpr span spans[] = {
        {0x3005, 0x3006},   {0x3031, 0x3035}, {0x303B, 0x303C}, {0x3041, 0x3096},
        {0x309D, 0x309F},   {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3105, 0x312D},
        {0x3131, 0x318E},   {0x31A0, 0x31BA}, {0x31F0, 0x31FF}, {0x3400, 0x4DB5},
        {0x4E00, 0x9FCC},   {0xAC00, 0xD7A3}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9},
        {0xFF21, 0xFF3A},   {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7},
        {0xFFCA, 0xFFCF},   {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC}, {0x20000, 0x2A6D6},
        {0x2F800, 0x2FA1D},
    };
    for (const span &s : spans)
        if (cp >= s.first && cp <= s.last) return true;
    return false;
}

// A letter beyond ASCII that title case writes: letters of Unicode 7.0 up to
// U+2FFFF, the East Asian ones aside.
bool is_non_ascii_letter(corvelle::decoded_char c)
{
    return c.length >= 2 && c.code_point <= 0x2FFFF && unicode_is_letter_7_0(c.code_point) &&
           !is_east_asian_letter(c.code_point);
}

// Byte length of the invisible characters at p (soft hyphen, zero-width
// non-joiner and joiner, word joiner, zero-width no-break space) when a letter
// follows them, 0 otherwise. Between letters they belong to the letter before
// them, like combining marks: "inter" + U+00AD + "national" is one word, not
// two with the second capitalised.
size_t joiners(const char *p)
{
    size_t n = 0;
    for (;;) {
        corvelle::decoded_char c = corvelle::utf8_decode(p + n);
        if (c.code_point != 0xAD && c.code_point != 0x200C && c.code_point != 0x200D &&
            c.code_point != 0x2060 && c.code_point != 0xFEFF)
            break;
        n += c.length;
    }
    if (n == 0) return 0;
    return is_letter(at(p + n)) || is_non_ascii_letter(corvelle::utf8_decode(p + n)) ? n : 0;
}

// Byte length of the non-ASCII letter at p with the combining marks and
// joiners after it, 0 when there is none. An ASCII letter followed by marks
// counts as one: it is the decomposed form of a non-ASCII letter ("e" and
// U+0301 for U+00E9), and a word must not split, nor change its class, at the
// accent.
size_t non_ascii_letter(const char *p)
{
    if (is_letter(at(p))) {
        size_t marks = vexlo::combining_marks(p + 1);
        return marks ? 1 + marks + joiners(p + 1 + marks) : 0;
    }
    corvelle::decoded_char c = corvelle::utf8_decode(p);
    if (!is_non_ascii_letter(c)) return 0;
    size_t n = c.length + vexlo::combining_marks(p + c.length);
    return n + joiners(p + n);
}

// An ASCII letter that no combining mark follows.
bool is_plain_letter(const char *p)
{
    return is_letter(at(p)) && !non_ascii_letter(p);
}

// Byte length of a plain ASCII letter with the joiners after it, 0 for none;
// joiners leave an ASCII word what it is.
size_t plain_letter(const char *p)
{
    return is_plain_letter(p) ? 1 + joiners(p + 1) : 0;
}

size_t code_point_at(const char *p, uint32_t cp)
{
    corvelle::decoded_char c = corvelle::utf8_decode(p);
    return c.length && c.code_point == cp ? c.length : 0;
}

// Byte length of the closing quote or bracket at p, 0 for none.
size_t closer(const char *p)
{
    byte b = at(p);
    if (b == '"' || b == '\'' || b == ')' || b == ']') return 1;
    corvelle::decoded_char c = corvelle::utf8_decode(p);
    switch (c.code_point) {
    case 0x2019:
    case 0x201D:
    case 0x2033:
    case 0x2039:
    case 0x00AB:
        return c.length;
    default:
        return 0;
    }
}

// Byte length of the opening quote or bracket at p (after a space), 0 for none.
// U+00E2 is left out of the openers: it is the letter a-circumflex, and taking
// it as a quote would split every word that starts with it.
size_t opener(const char *p)
{
    byte b = at(p);
    if (b == '"' || b == '\'' || b == '(' || b == '[') return 1;
    corvelle::decoded_char c = corvelle::utf8_decode(p);
    if (c.length < 2) return 0;
    switch (c.code_point) {
    case 0x2018:
    case 0x201A:
    case 0x201C:
    case 0x201E:
    case 0x203A:
    case 0x20BB:
    case 0x0080:
    case 0x0098:
    case 0x009C:
        return c.length;
    case 0x00C2: {
        size_t next = code_point_at(p + c.length, 0x00BB);
        return next ? c.length + next : 0;
    }
    default:
        return 0;
    }
}

size_t skip_blanks(const char *p)
{
    size_t n = 0;
    while (is_blank(at(p + n)))
        n++;
    return n;
}

struct path_match {
    size_t length = 0; // 0 when no path starts here
    bool letter_after_separator = false;
};

// The last run measured for a path. Whether a path starts in a run of
// letters, hyphens and underscores depends only on where the run ends and
// what follows, so the answer holds for every start inside the run: without
// it each hyphen, underscore and word of a long run measured the rest of the
// run again, in time with the square of its length. It belongs to one scan
// of one text.
struct measured_run {
    const char *start = nullptr;    // the start measured from
    const char *end = nullptr;      // the first byte after the run
    const char *path_end = nullptr; // NULL when no path starts in the run
    bool letter_after_separator = false;
};
thread_local measured_run last_run;

// Measures the run that starts at p into last_run: a run of letters,
// hyphens and underscores, a period, colon or at sign, then letters and
// - _ . / : @, with at most one apostrophe at the very end, is a path. False
// when no run starts at p.
bool measure_run(const char *p)
{
    size_t n = 0;
    while (is_letter(at(p + n)) || at(p + n) == '-' || at(p + n) == '_')
        n++;
    if (n == 0) return false;
    last_run = {p, p + n, nullptr, false};
    byte sep = at(p + n);
    if (sep != '.' && sep != ':' && sep != '@') return true;
    size_t rest = n + 1;
    bool letter = false;
    while (is_path_char(at(p + rest))) {
        if (is_letter(at(p + rest))) letter = true;
        rest++;
    }
    if (rest == n + 1) return true;
    if (at(p + rest) == '\'')
        rest++;
    else
        rest += code_point_at(p + rest, right_single_quote);
    last_run.path_end = p + rest;
    last_run.letter_after_separator = letter;
    return true;
}

path_match match_path(const char *p)
{
    path_match m;
    if ((p < last_run.start || p >= last_run.end) && !measure_run(p)) return m;
    if (last_run.path_end) {
        m.length = static_cast<size_t>(last_run.path_end - p);
        m.letter_after_separator = last_run.letter_after_separator;
    }
    return m;
}

bool is_small_word(std::string_view word)
{
    static constexpr std::string_view small_words[] = {
        "a",  "an", "and", "as",  "at", "but", "by", "en",  "for", "if",  "in",
        "of", "on", "or",  "the", "to", "v",   "v.", "via", "vs",  "vs.",
    };
    if (word.size() > 3) return false;
    char lowered[4] = {};
    for (size_t i = 0; i < word.size(); i++) {
        byte b = static_cast<byte>(word[i]);
        lowered[i] = static_cast<char>(is_upper(b) ? b + 32 : b);
    }
    for (std::string_view s : small_words)
        if (s == std::string_view(lowered, word.size())) return true;
    return false;
}

// Whether what follows a small word ends the title, so that the small word is
// written capitalised. An accented letter after it counts as non-ASCII in
// either form.
bool ends_title(const char *q)
{
    byte b = at(q);
    if (b == 0) return true;

    size_t n = 0;
    while (is_punct(at(q + n)))
        n++;
    if (n > 0 && at(q + n) == 0) return true;

    for (size_t i = 0;; i++) {
        size_t c = closer(q + i);
        if (c && is_blank(at(q + i + c))) {
            const char *s = q + i + c + skip_blanks(q + i + c);
            if (at(s) == 0 || is_plain_letter(s) || at(s) == ':') return true;
        }
        if (!is_punct(at(q + i))) break;
    }

    if ((b == '!' || b == ';' || b == '?') && (is_plain_letter(q + 1) || at(q + 1) == ':'))
        return true;

    if (b == '-' && is_plain_letter(q + 1)) {
        const char *r = q + 2;
        while (is_lower(at(r)) || at(r) == '\'' || is_bracket(at(r)))
            r++;
        r += skip_blanks(r);
        if (at(r) == 0) return true;
    }

    return b == ':' && !is_plain_letter(q + 1);
}

// One character of word punctuation at p: its byte length, 0 for none.
size_t word_punctuation(const char *p)
{
    if (at(p) == '\'' || is_bracket(at(p))) return 1;
    return code_point_at(p, right_single_quote);
}

// End of an ASCII word: letters and word punctuation; after U+2019 only a
// lower-case letter continues the word.
const char *word_end(const char *p)
{
    for (;;) {
        if (size_t n = plain_letter(p)) {
            p += n;
        } else if (at(p) == '\'' || is_bracket(at(p))) {
            p++;
        } else if (size_t n = code_point_at(p, right_single_quote)) {
            p += n;
            if (!is_lower(at(p))) return p;
        } else {
            return p;
        }
    }
}

// Class of an ASCII word that is no small word, abbreviation or path.
int word_class(const char *start, const char *end)
{
    bool capital = false, later_capital = false, brackets = false;
    int apostrophes = 0;
    for (const char *p = start; p < end;) {
        byte b = at(p);
        if (is_upper(b)) {
            capital = true;
            if (p != start) later_capital = true;
        }
        if (is_bracket(b)) brackets = true;
        size_t quote = b == '\'' ? 1 : code_point_at(p, right_single_quote);
        if (quote) {
            apostrophes++;
            p += quote;
        } else {
            p++;
        }
    }
    if (!capital) return CASE_WORD;

    // Capitals, then at most one apostrophe followed by small letters only.
    const char *p = start;
    while (p < end && is_upper(at(p)))
        p++;
    size_t quote = p < end ? (at(p) == '\'' ? 1 : code_point_at(p, right_single_quote)) : 0;
    if (quote) {
        const char *q = p + quote;
        while (q < end && is_lower(at(q)))
            q++;
        if (q == end) return CASE_CAPITALS;
    } else if (p == end) {
        return CASE_CAPITALS;
    }

    if (is_upper(at(start)) && !later_capital)
        return brackets || apostrophes >= 2 ? CASE_WORD : CASE_KEEP;
    return CASE_KEEP;
}

// "AT&T" or "Q&A" in any case, alone or with an apostrophe and letters after
// it: the token's length, 0 for none.
size_t abbreviation(const char *p)
{
    static constexpr std::string_view forms[] = {"at&t", "q&a"};
    for (std::string_view form : forms) {
        size_t i = 0;
        while (i < form.size() && vexlo::ascii_lower(p[i]) == form[i])
            i++;
        if (i < form.size()) continue;
        size_t quote = at(p + i) == '\'' ? 1 : code_point_at(p + i, right_single_quote);
        if (quote && is_letter(at(p + i + quote))) {
            i += quote;
            while (is_letter(at(p + i)))
                i++;
            return i;
        }
        if (is_letter(at(p + i)) || is_digit(at(p + i))) continue;
        return i;
    }
    return 0;
}

struct token {
    int type;
    const char *end;
    const char *context_end;
};

// Run of ASCII and non-ASCII letters from p; tells whether it holds each kind.
const char *letter_run(const char *p, bool *ascii, bool *non_ascii)
{
    for (;;) {
        if (size_t n = non_ascii_letter(p)) {
            *non_ascii = true;
            p += n;
        } else if (size_t n = plain_letter(p)) {
            *ascii = true;
            p += n;
        } else {
            return p;
        }
    }
}

token scan_ascii_word(const char *p)
{
    const char *letters_end = p;
    while (size_t n = plain_letter(letters_end))
        letters_end += n;
    std::string_view letters(p, static_cast<size_t>(letters_end - p));

    if (non_ascii_letter(letters_end)) {
        bool ascii = false, non_ascii = false;
        const char *run_end = letter_run(letters_end, &ascii, &non_ascii);
        // A small word before non-ASCII letters and a blank stays a small word.
        if (!ascii && is_small_word(letters) && is_blank(at(run_end)))
            return {CASE_SMALL_WORD, letters_end, run_end};
        return {CASE_UNICODE_WORD, run_end, run_end};
    }

    if (size_t n = abbreviation(p)) return {CASE_CAPITALS, p + n, p + n};

    const char *end = word_end(p);
    path_match path = match_path(p);

    if (is_small_word(letters)) {
        bool alone = end == letters_end;
        if (!alone) {
            size_t punct = word_punctuation(letters_end);
            alone = punct && letters_end + punct == end;
        }
        if (!alone) {
            const char *r = letters_end;
            while (is_punct(at(r)))
                r++;
            alone = at(r) == 0;
        }
        if (alone && !(path.length && path.letter_after_separator)) {
            const char *token_end = letters_end;
            if (at(token_end) == '.' && is_small_word(std::string_view(p, letters.size() + 1)))
                token_end++;
            bool last = ends_title(token_end);
            return {last ? CASE_SMALL_WORD_LAST : CASE_SMALL_WORD, token_end, token_end};
        }
    }

    if (path.length) return {CASE_PATH, p + path.length, p + path.length};
    return {word_class(p, end), end, end};
}

// The token that starts at p, or CASE_END with the bytes to skip in end.
token scan_token(const char *p)
{
    byte b = at(p);
    auto one = [p](int type) { return token{type, p + 1, p + 1}; };

    if (b == ' ') {
        if (size_t n = opener(p + 1)) {
            const char *e = p + 1 + n;
            e += skip_blanks(e);
            return {CASE_OPENING, e, e};
        }
        if ((at(p + 1) == '/' || at(p + 1) == '\\') && is_letter(at(p + 2))) {
            const char *e = p + 3;
            while (is_letter(at(e)) || at(e) == '-' || at(e) == '/' || at(e) == '\\' ||
                   at(e) == '_')
                e++;
            if (e > p + 3) return {CASE_PATH, e, e};
        }
        return {CASE_END, p + 1, p + 1};
    }
    if (b < 0x20 || b == 0x7F) return {CASE_END, p + 1, p + 1};
    if (is_plain_letter(p)) return scan_ascii_word(p);
    if (is_digit(b)) {
        const char *e = p + 1;
        while (is_letter(at(e)) || is_digit(at(e)))
            e++;
        return e > p + 1 ? token{CASE_KEEP, e, e} : token{CASE_END, e, e};
    }
    if (is_punct(b)) {
        if (std::strchr("!.:;?", b) && is_blank(at(p + 1))) return one(CASE_SENTENCE_END);
        if (std::strchr("\"')]", b) && is_blank(at(p + 1))) {
            const char *e = p + 1 + skip_blanks(p + 1);
            return {CASE_CLOSING, e, e};
        }
        if (b == '-' || b == '_') {
            path_match path = match_path(p);
            if (path.length) return {CASE_PATH, p + path.length, p + path.length};
        }
        return one(CASE_PUNCTUATION);
    }

    // Non-ASCII or an accented ASCII letter: a closing quote before blanks, a
    // word, or a character to skip.
    if (size_t n = closer(p)) {
        if (is_blank(at(p + n))) {
            const char *e = p + n + skip_blanks(p + n);
            return {CASE_CLOSING, e, e};
        }
        return {CASE_END, p + n, p + n};
    }
    if (non_ascii_letter(p)) {
        bool ascii = false, non_ascii = false;
        const char *run_end = letter_run(p, &ascii, &non_ascii);
        if (ascii) return {CASE_UNICODE_WORD, run_end, run_end};
        return {CASE_END, run_end, run_end};
    }
    corvelle::decoded_char c = corvelle::utf8_decode(p);
    size_t skip = c.length ? c.length : 1;
    return {CASE_END, p + skip, p + skip};
}

} // namespace

extern "C" int vx_scan_case_word(vx_case_scanner *state, const char *end)
{
    if (!state || !state->cursor) return CASE_END;
    // A scan starts with the token start at the cursor; after that every
    // token leaves the cursor past its start.
    if (state->token_start == state->cursor) last_run = {};
    for (;;) {
        if (state->cursor >= end) return CASE_END;
        state->token_start = state->cursor;
        if (at(state->cursor) == 0) {
            state->cursor++;
            state->marker = state->context_marker = state->cursor;
            return CASE_END;
        }
        token t = scan_token(state->cursor);
        state->cursor = t.end;
        state->marker = t.end;
        state->context_marker = t.context_end;
        if (t.type != CASE_END) return t.type;
    }
}
