#include "markup/core/d_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "markup/core/d_string_growth.hpp"

namespace
{

constexpr size_t kWhole = SIZE_MAX; // the "-1" length

[[noreturn]] void fail_to_grow(const DString *s)
{
    fprintf(stderr, "Error reallocating memory for d_string. Current buffer size %lu.\n",
            static_cast<unsigned long>(s->capacity));
    exit(1);
}

// Moves the text to a buffer of the given, larger capacity; false (s
// unchanged) when memory runs out.
bool move_to_capacity(DString *s, size_t capacity)
{
    char *text = static_cast<char *>(realloc(s->text, capacity));
    if (!text) return false;
    s->text = text;
    s->capacity = capacity;
    return true;
}

// Makes room for extra more bytes and the NUL, or ends the process.
void reserve_extra(DString *s, size_t extra)
{
    if (extra > SIZE_MAX - 1 - s->length) fail_to_grow(s);
    size_t needed = s->length + extra + 1;
    if (needed <= s->capacity) return;
    size_t capacity = d_string_grown_capacity(s->capacity, needed);
    if (capacity == 0 || !move_to_capacity(s, capacity)) fail_to_grow(s);
}

// Opens an n-byte gap at pos (clamped to the end) and returns its start.
char *open_gap(DString *s, size_t pos, size_t n)
{
    if (pos > s->length) pos = s->length;
    reserve_extra(s, n);
    memmove(s->text + pos + n, s->text + pos, s->length - pos);
    s->length += n;
    s->text[s->length] = '\0';
    return s->text + pos;
}

// Bytes may point into the string itself, which growing moves and opening a
// gap shifts: such bytes are read from a copy.
class outside_bytes
{
  public:
    outside_bytes(const DString *s, const char *bytes, size_t n) : bytes_(bytes)
    {
        const auto at = reinterpret_cast<uintptr_t>(bytes);
        const auto text = reinterpret_cast<uintptr_t>(s->text);
        if (at >= text && at < text + s->capacity) {
            copy_.assign(bytes, n);
            bytes_ = copy_.data();
        }
    }
    const char *get() const { return bytes_; }

  private:
    std::string copy_;
    const char *bytes_;
};

void insert_exact(DString *s, size_t pos, const char *bytes, size_t n)
{
    if (n == 0) return;
    const outside_bytes source(s, bytes, n);
    memcpy(open_gap(s, pos, n), source.get(), n);
}

} // namespace

bool d_string_reserve(DString *s, size_t capacity)
{
    if (!s) return false;
    return capacity <= s->capacity || move_to_capacity(s, capacity);
}

DString *d_string_new(const char *initial)
{
    if (!initial) initial = "";
    size_t length = strlen(initial);
    size_t capacity = d_string_initial_capacity(length + 1);
    if (capacity == 0) return nullptr;
    DString *s = static_cast<DString *>(malloc(sizeof *s));
    if (!s) return nullptr;
    s->text = static_cast<char *>(malloc(capacity));
    if (!s->text) {
        free(s);
        return nullptr;
    }
    memcpy(s->text, initial, length + 1);
    s->capacity = capacity;
    s->length = length;
    return s;
}

char *d_string_free(DString *s, bool free_text)
{
    if (!s) return nullptr;
    char *text = s->text;
    free(s);
    if (free_text) {
        free(text);
        return nullptr;
    }
    return text;
}

void d_string_append(DString *s, const char *text)
{
    if (s && text) d_string_append_bytes(s, text, strlen(text));
}

void d_string_append_char(DString *s, char c)
{
    if (!s || c == '\0') return;
    reserve_extra(s, 1);
    s->text[s->length++] = c;
    s->text[s->length] = '\0';
}

void d_string_append_bytes(DString *s, const char *bytes, size_t n)
{
    if (!s || !bytes) return;
    if (n == kWhole) n = strlen(bytes);
    if (n == 0) return;
    const outside_bytes source(s, bytes, n);
    reserve_extra(s, n);
    memcpy(s->text + s->length, source.get(), n);
    s->length += n;
    s->text[s->length] = '\0';
}

void d_string_append_format(DString *s, const char *format, ...)
{
    if (!s || !format) return;
    // Most results are short: formatted on the stack and appended from there,
    // without a heap buffer made and freed for each. A longer one goes through
    // a buffer of its own too, never straight into the string: an argument
    // may point into the string, which growing would move.
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof buffer)) {
        size_t n = static_cast<size_t>(length);
        char *formatted = static_cast<char *>(malloc(n + 1));
        if (!formatted) fail_to_grow(s);
        vsnprintf(formatted, n + 1, format, again);
        d_string_append_bytes(s, formatted, n);
        free(formatted);
    } else if (length >= 1) {
        d_string_append_bytes(s, buffer, static_cast<size_t>(length));
    }
    va_end(again);
}

void d_string_prepend(DString *s, const char *text)
{
    d_string_insert(s, 0, text);
}

void d_string_insert(DString *s, size_t pos, const char *text)
{
    if (s && text) insert_exact(s, pos, text, strlen(text));
}

void d_string_insert_char(DString *s, size_t pos, char c)
{
    if (s && c != '\0') insert_exact(s, pos, &c, 1);
}

void d_string_insert_bytes(DString *s, size_t pos, const char *bytes, size_t n)
{
    if (!s || !bytes) return;
    if (n == kWhole) {
        d_string_insert(s, pos, bytes);
        return;
    }
    if (n == 0) return;
    // The copy stops at a NUL among the bytes; the rest of the gap stays NUL.
    size_t copied = strnlen(bytes, n);
    const outside_bytes source(s, bytes, copied);
    char *gap = open_gap(s, pos, n);
    memcpy(gap, source.get(), copied);
    memset(gap + copied, '\0', n - copied);
}

void d_string_insert_format(DString *s, size_t pos, const char *format, ...)
{
    if (!s || !format) return;
    char *formatted = nullptr;
    va_list args;
    va_start(args, format);
    int length = vformat_alloc(&formatted, format, args);
    va_end(args);
    if (length < 1) return;
    insert_exact(s, pos, formatted, static_cast<size_t>(length));
    free(formatted);
}

void d_string_erase(DString *s, size_t pos, size_t len)
{
    if (!s || len == 0 || pos > s->length) return;
    if (len == kWhole || len >= s->length - pos) {
        s->length = pos;
    } else {
        memmove(s->text + pos, s->text + pos + len, s->length - pos - len);
        s->length -= len;
    }
    s->text[s->length] = '\0';
}

char *d_string_substring_copy(DString *s, size_t start, size_t len)
{
    if (!s) return nullptr;
    if (len == kWhole && start <= s->length) len = s->length - start;
    if (start > s->length || len > s->length - start) {
        fprintf(stderr, "d_string: Asked to copy invalid substring range.\n");
        fprintf(stderr, "start: %lu  len: %lu  string: %lu\n", static_cast<unsigned long>(start),
                static_cast<unsigned long>(len), static_cast<unsigned long>(s->length));
        return nullptr;
    }
    char *copy = static_cast<char *>(malloc(len + 1));
    if (!copy) return nullptr;
    memcpy(copy, s->text + start, len);
    copy[len] = '\0';
    return copy;
}

long d_string_replace_in_range(DString *s, size_t pos, size_t len, const char *pattern,
                               const char *replacement)
{
    if (!s || !pattern || !replacement || pattern[0] == '\0' || pos > s->length) return 0;
    size_t end = (len == kWhole || len > s->length - pos) ? s->length : pos + len;

    // Searching on after each inserted replacement is the same as taking the
    // occurrences of the original text left to right without overlap, an
    // occurrence counting while it begins before the original end of the
    // range. So the new text is built in one pass.
    const std::string_view text(s->text, s->length);
    const std::string_view from(pattern);
    const std::string_view to(replacement);
    std::string rebuilt;
    size_t copied_up_to = pos;
    long count = 0;
    for (size_t found = text.find(from, pos); found != text.npos && found < end;
         found = text.find(from, found + from.size())) {
        rebuilt.append(text.substr(copied_up_to, found - copied_up_to));
        rebuilt.append(to);
        copied_up_to = found + from.size();
        count++;
    }
    if (count == 0) return 0;
    rebuilt.append(text.substr(copied_up_to));

    if (rebuilt.size() > s->length - pos) reserve_extra(s, rebuilt.size() - (s->length - pos));
    memcpy(s->text + pos, rebuilt.data(), rebuilt.size());
    s->length = pos + rebuilt.size();
    s->text[s->length] = '\0';
    return count * (static_cast<long>(to.size()) - static_cast<long>(from.size()));
}
