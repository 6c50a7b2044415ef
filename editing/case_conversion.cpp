#include "editing/case_conversion.h"

#include "editing/ascii_case.hpp"
#include "editing/case_scanner.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

using vexlo::ascii_lower;
using vexlo::ascii_upper;

char *heap_copy(const std::string &s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// Whether a word is lower case after its first character: no later character
// has a lower-case form of its own. Compared with the lower-case mapping, not
// the case folding: ß, ς or ﬁ fold to other letters yet are lower case.
// Returns false (word kept) for text that is no valid UTF-8; first_length gets
// the byte length of the first character.
bool lower_after_first(const char *word, size_t length, size_t *first_length)
{
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(word);
    auto len = static_cast<utf8proc_ssize_t>(length);
    utf8proc_int32_t cp;
    utf8proc_ssize_t first = utf8proc_iterate(bytes, len, &cp);
    if (first <= 0) return false;
    for (utf8proc_ssize_t i = first; i < len;) {
        utf8proc_ssize_t n = utf8proc_iterate(bytes + i, len - i, &cp);
        if (n <= 0 || utf8proc_tolower(cp) != cp) return false;
        i += n;
    }
    *first_length = static_cast<size_t>(first);
    return true;
}

// The word with every character after the first in lower case; bytes that
// are no valid UTF-8 stay as they are, and so does a capital whose lower case
// is ASCII (a dotted "İ"), which would make the word one of mixed letters
// that converting again changes.
std::string lowered_after_first(const char *p, const char *e)
{
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(p);
    utf8proc_ssize_t len = e - p;
    std::string word;
    for (utf8proc_ssize_t i = 0; i < len;) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + i, len - i, &cp);
        if (n <= 0) {
            word += p[i++];
            continue;
        }
        utf8proc_uint8_t encoded[4];
        const utf8proc_int32_t lower = utf8proc_tolower(cp);
        utf8proc_ssize_t m = utf8proc_encode_char(i && lower >= 0x80 ? lower : cp, encoded);
        word.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(m));
        i += n;
    }
    return word;
}

struct conversion {
    int mode = CASE_MODE_TITLE;
    bool capitalise_next = true;
    // The text was written wholly in capitals and is treated as lower case.
    bool from_capitals = false;
    // The text as written, and where its lowered copy, which is scanned, starts.
    const char *written = nullptr, *scanned = nullptr;
    std::string out;

    bool title() const { return (mode & 0xFFFF) == CASE_MODE_TITLE; }

    void capitalised(const char *p, const char *e)
    {
        out += ascii_upper(*p);
        for (p++; p < e; p++)
            out += ascii_lower(*p);
    }

    void small_word(const char *p, const char *e)
    {
        if (capitalise_next) {
            capitalised(p, e);
        } else {
            out += ascii_lower(*p);
            out.append(p + 1, e);
        }
    }

    // Writes a non-ASCII word and returns the class it counts as. Text in
    // capitals was lowered byte by byte, which leaves the non-ASCII capitals
    // of a word ("CAFÉ" as "cafÉ"); they follow here. Words without an ASCII
    // letter form no token and keep their case, as in mixed text.
    int unicode_word(const char *p, const char *e)
    {
        std::string word = from_capitals ? lowered_after_first(p, e) : std::string(p, e);
        size_t first = 0;
        if (!lower_after_first(word.data(), word.size(), &first)) {
            // Kept as written: a word in capitals that lowering leaves mixed
            // ("TÜRKİYE" as "türkİye") must not lose its first capital.
            out.append(written + (p - scanned), written + (e - scanned));
            return CASE_KEEP;
        }
        utf8proc_int32_t cp;
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(word.data()),
                         static_cast<utf8proc_ssize_t>(word.size()), &cp);
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
        out.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(n));
        out.append(word, first);
        return CASE_WORD;
    }

    // Writes one token and returns the class that decides the flag.
    int write(int type, const char *p, const char *e)
    {
        if (p >= e) return type;
        switch (type) {
        case CASE_SMALL_WORD:
            small_word(p, e);
            break;
        case CASE_CAPITALS: {
            const char *quote = std::find(p, e, '\'');
            for (const char *q = p; q < quote; q++)
                out += ascii_upper(*q);
            out.append(quote, e);
            break;
        }
        case CASE_WORD:
        case CASE_SMALL_WORD_LAST:
            if (title())
                capitalised(p, e);
            else
                small_word(p, e);
            break;
        case CASE_SENTENCE_END:
            capitalise_next = true;
            out.append(p, e);
            break;
        case CASE_OPENING:
            if (title()) capitalise_next = true;
            out.append(p, e);
            break;
        case CASE_UNICODE_WORD:
            return unicode_word(p, e);
        default:
            out.append(p, e);
            break;
        }
        return type;
    }
};

void trim_blanks(std::string &s)
{
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) {
        s.clear();
        return;
    }
    s.erase(s.find_last_not_of(" \t") + 1);
    s.erase(0, start);
}

std::string change_case(const char *text, int64_t length, int mode)
{
    // The copy runs to the text's end so that the last word is classed by
    // what follows it.
    std::string copy(text);
    size_t len = length <= 0 ? 0 : std::min(static_cast<size_t>(length), copy.size());
    bool capitals = len > 0 && std::none_of(copy.begin(), copy.begin() + static_cast<long>(len),
                                            [](char c) { return c >= 'a' && c <= 'z'; });
    if (capitals)
        std::transform(copy.begin(), copy.begin() + static_cast<long>(len), copy.begin(),
                       ascii_lower);

    conversion conv;
    conv.mode = mode;
    conv.from_capitals = capitals;
    const char *base = copy.c_str();
    conv.written = text;
    conv.scanned = base;
    const char *end = base + len;
    const char *previous_end = base;
    vx_case_scanner scanner = {base, base, nullptr, nullptr};
    for (;;) {
        int type = vx_scan_case_word(&scanner, end);
        if (type == CASE_END) {
            if (previous_end < end) conv.out.append(previous_end, end);
            break;
        }
        if (end > previous_end && scanner.token_start != previous_end)
            conv.out.append(previous_end, scanner.token_start);
        if (scanner.cursor > end) scanner.cursor = end;
        int counted = conv.write(type, scanner.token_start, scanner.cursor);
        if (counted != CASE_SENTENCE_END && counted != CASE_OPENING && counted != CASE_PUNCTUATION)
            conv.capitalise_next = false;
        previous_end = scanner.cursor;
    }
    trim_blanks(conv.out);
    return conv.out;
}

} // namespace

extern "C" char *vx_change_case_words(const char *text, int64_t length, int mode)
{
    if (!text) return nullptr;
    return heap_copy(change_case(text, length, mode));
}

extern "C" char *vx_title_case_text(const char *text, int64_t length)
{
    return vx_change_case_words(text, length, CASE_MODE_TITLE);
}

extern "C" char *vx_sentence_case_text(const char *text, int64_t length)
{
    return vx_change_case_words(text, length, CASE_MODE_SENTENCE);
}

extern "C" char *vx_change_case_first_line(const char *text, int mode)
{
    if (!text) return nullptr;
    size_t line = std::strcspn(text, "\n\r");
    return heap_copy(change_case(text, static_cast<int64_t>(line), mode) + (text + line));
}

extern "C" char *vx_title_case_first_line(const char *text)
{
    return vx_change_case_first_line(text, CASE_MODE_TITLE);
}

extern "C" char *vx_sentence_case_first_line(const char *text)
{
    return vx_change_case_first_line(text, CASE_MODE_SENTENCE);
}

extern "C" int vx_unicode_word_case_class(const char *text, size_t length)
{
    if (!text) return CASE_KEEP;
    // No byte of an empty word differs from its folding.
    if (length == 0) return CASE_WORD;
    size_t first = 0;
    return lower_after_first(text, length, &first) ? CASE_WORD : CASE_KEEP;
}
