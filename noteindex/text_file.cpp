// Reading a note file as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16
// (with or without a mark) is converted, and the bytes of any other text
// that are not UTF-8 are read as Windows-1252.
#include "noteindex/note_text.h"

#include "markup/regular_file.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <utf8proc.h>

namespace
{

void append_code_point(DString *out, uint32_t cp)
{
    if (cp == 0) return;
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
    d_string_append_bytes(out, reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// Drops the first n bytes of the string.
void drop_prefix(DString *s, size_t n)
{
    d_string_erase(s, 0, n);
}

DString *replace_with_utf8(DString *utf16, bool big_endian)
{
    DString *utf8 = nidx_utf16_to_utf8(utf16, big_endian);
    d_string_free(utf16, true);
    return utf8;
}

bool continuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// UTF-16 little-endian shows a high byte of 0 in the units of line feeds,
// spaces and every other character up to U+00FF; text in a one-byte
// encoding has no NUL at all. An odd final byte (a line end a tool added)
// still reads as a unit of its own.
bool looks_like_utf16le(const DString *s)
{
    for (size_t i = 1; i < s->length; i += 2)
        if (s->text[i] == '\0') return true;
    return false;
}

// Windows-1252 from 0x80 to 0x9F; its five unassigned bytes keep their
// Latin-1 meaning. From 0xA0 up both are Latin-1.
constexpr uint16_t windows_1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Keeps every well-formed UTF-8 sequence and reads each other byte as
// Windows-1252, so that a Latin-1 or Windows-1252 note and a UTF-8 note
// with a stray Latin-1 byte both read as their text. NUL bytes stay.
DString *replace_with_windows_1252(DString *content)
{
    DString *out = d_string_new(nullptr);
    if (out) {
        const char *p = content->text, *end = p + content->length;
        while (p < end) {
            const char *bad = nidx_utf8_invalid_at(p);
            const char *stop = bad ? bad : p + strlen(p);
            d_string_append_bytes(out, p, static_cast<size_t>(stop - p));
            if (stop == end) break;
            const auto c = static_cast<unsigned char>(*stop);
            if (c == 0)
                d_string_append_bytes(out, stop, 1);
            else
                append_code_point(out, c < 0xA0 ? windows_1252[c - 0x80] : c);
            p = stop + 1;
        }
    }
    d_string_free(content, true);
    return out;
}

} // namespace

extern "C" DString *nidx_utf16_to_utf8(const DString *utf16, bool big_endian)
{
    if (!utf16) return nullptr;
    DString *out = d_string_new(nullptr);
    if (!out) return nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf16->text);
    const size_t length = utf16->length;
    uint32_t pending = 0; // value remembered from a high surrogate
    for (size_t i = 0; i < length; i += 2) {
        const unsigned first = bytes[i];
        const unsigned second = i + 1 < length ? bytes[i + 1] : 0;
        const unsigned unit = big_endian ? (first << 8 | second) : (second << 8 | first);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pending = ((unit - 0xD800) << 10) + 0x10000;
            continue;
        }
        const uint32_t cp = (unit >= 0xDC00 && unit <= 0xDFFF) ? pending + (unit - 0xDC00) : unit;
        append_code_point(out, cp);
        pending = 0;
    }
    return out;
}

extern "C" const char *nidx_utf8_invalid_at(const char *text)
{
    if (!text) return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned char c = *p;
        int extra;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (c < 0x80) {
            p++;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return reinterpret_cast<const char *>(p);
        }
        if (p[1] < low || p[1] > high) return reinterpret_cast<const char *>(p);
        for (int i = 2; i <= extra; i++)
            if (!continuation(p[i])) return reinterpret_cast<const char *>(p);
        if (c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
            return reinterpret_cast<const char *>(p);
        p += extra + 1;
    }
    return nullptr;
}

extern "C" DString *nidx_read_text_file(const char *path)
{
    if (!path) return nullptr;
    // Anything but a regular file (a FIFO, /dev/zero) would block or never end.
    FILE *file = corvelle::open_regular(path);
    if (!file) return nullptr;
    DString *content = d_string_new(nullptr);
    if (!content) {
        fclose(file);
        return nullptr;
    }
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0)
        d_string_append_bytes(content, block, n);
    // A read that failed part way would index a truncated note.
    const bool failed = ferror(file);
    fclose(file);
    if (failed) {
        d_string_free(content, true);
        return nullptr;
    }

    const auto *b = reinterpret_cast<const unsigned char *>(content->text);
    const size_t len = content->length;
    if (len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        drop_prefix(content, 3);
        return content;
    }
    if (len >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        drop_prefix(content, 2);
        return replace_with_utf8(content, true);
    }
    if (len >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        drop_prefix(content, 2);
        return replace_with_utf8(content, false);
    }
    if (len > 0 && b[0] == 0) return replace_with_utf8(content, true);
    if (!nidx_utf8_invalid_at(content->text)) return content;
    if (looks_like_utf16le(content)) return replace_with_utf8(content, false);
    return replace_with_windows_1252(content);
}
