// Drives random sequences of DString operations and checks each result, and
// the buffer's growth, against a std::string model of the same operations.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/core/d_string.h"

namespace
{

// Passed as a position, this makes the model append, because insert clamps it to the end. Passed
// as a length, it means "through the end".
constexpr size_t kWhole = SIZE_MAX;
// This sets the growth rule. Capacity doubles while it is at most kStep, and after that grows by
// kStep at a time.
constexpr size_t kStep = 104857600;
constexpr size_t kMaxLength = 1 << 16; // keeps each run fast

struct Model {
    std::string text;
    // check() compares this with s->capacity after every operation, so a fresh DString is expected
    // to start at 1024.
    size_t capacity = 1024;

    void reserve_extra(size_t n)
    {
        // The +1 leaves room for the NUL terminator. For example, with 1020 bytes of text and n =
        // 4, needed is 1025, which is above 1024, so capacity doubles once to 2048.
        size_t needed = text.size() + n + 1;
        while (capacity < needed)
            capacity = capacity <= kStep ? capacity * 2 : capacity + kStep;
    }
    void insert(size_t pos, const std::string &bytes)
    {
        // An empty insert must leave capacity untouched, so it returns before reserve_extra.
        if (bytes.empty()) return;
        reserve_extra(bytes.size());
        // Any position past the end, including kWhole, becomes an append.
        text.insert(pos > text.size() ? text.size() : pos, bytes);
    }
    // Replacement as the operation is defined: search, replace in place,
    // continue after the replacement, the range end moving with each change.
    long replace(size_t pos, size_t len, const std::string &pattern, const std::string &replacement)
    {
        // Nothing is replaced or grown when the pattern is empty or the start lies past the text.
        if (pattern.empty() || pos > text.size()) return 0;
        // Signed: shrinking replacements may move the end before the start.
        long long end = (len == kWhole || len > text.size() - pos) ? text.size() : pos + len;
        long change = 0;
        for (size_t at = text.find(pattern, pos);
             at != std::string::npos && static_cast<long long>(at) < end;
             at = text.find(pattern, at + replacement.size())) {
            // Only growing replacements reserve space. Shrinking ones leave capacity as it is.
            if (replacement.size() > pattern.size())
                reserve_extra(replacement.size() - pattern.size());
            text.replace(at, pattern.size(), replacement);
            // For example, replacing pattern "ab" with "x" gives a delta of -1, so end moves back
            // by one.
            long delta = static_cast<long>(replacement.size()) - static_cast<long>(pattern.size());
            end += delta;
            change += delta;
        }
        return change;
    }
};

// A position or length: usually near the text, sometimes far beyond or -1.
size_t pick_offset(FuzzedDataProvider &in, size_t length)
{
    // About one pick in ten is kWhole and one is any size_t. The rest fall in [0, length + 2],
    // which reaches just past the end.
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return kWhole;
    case 1:
        return in.ConsumeIntegral<size_t>();
    default:
        return in.ConsumeIntegralInRange<size_t>(0, length + 2);
    }
}

// NUL-terminated text as the C functions see it.
std::string c_text(FuzzedDataProvider &in)
{
    // Building a std::string from c_str() cuts the text at its first NUL, matching what a C
    // function reading the pointer sees.
    return in.ConsumeRandomLengthString(64).c_str();
}

void check(const DString *s, const Model &m)
{
    // The byte at text[length] must also be the terminator.
    if (s->length != m.text.size() || s->capacity != m.capacity || s->text[s->length] != '\0' ||
        memcmp(s->text, m.text.data(), s->length) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    DString *s = d_string_new(nullptr);
    Model m;
    while (in.remaining_bytes() > 0 && m.text.size() < kMaxLength) {
        switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0: {
            std::string t = c_text(in);
            d_string_append(s, t.c_str());
            m.insert(kWhole, t);
            break;
        }
        case 1: {
            char c = in.ConsumeIntegral<char>();
            d_string_append_char(s, c);
            // Appending a NUL char is expected to change nothing.
            m.insert(kWhole, c ? std::string(1, c) : std::string());
            break;
        }
        case 2: {
            std::string bytes = in.ConsumeRandomLengthString(64);
            // These n bytes may hold embedded NULs, and the model keeps them.
            size_t n = in.ConsumeIntegralInRange<size_t>(0, bytes.size());
            d_string_append_bytes(s, bytes.data(), n);
            m.insert(kWhole, bytes.substr(0, n));
            break;
        }
        case 3: {
            // The argument may be the string's own text.
            bool own = in.ConsumeBool();
            // The copy is taken before the call, so the expected text is the string as it stood
            // before the append.
            std::string t = own ? std::string(s->text) : c_text(in);
            int v = in.ConsumeIntegral<int>();
            d_string_append_format(s, "%s|%d", own ? s->text : t.c_str(), v);
            m.insert(kWhole, t + "|" + std::to_string(v));
            break;
        }
        case 4: {
            std::string t = c_text(in);
            d_string_prepend(s, t.c_str());
            m.insert(0, t);
            break;
        }
        case 5: {
            size_t pos = pick_offset(in, m.text.size());
            std::string t = c_text(in);
            d_string_insert(s, pos, t.c_str());
            m.insert(pos, t);
            break;
        }
        case 6: {
            size_t pos = pick_offset(in, m.text.size());
            char c = in.ConsumeIntegral<char>();
            d_string_insert_char(s, pos, c);
            m.insert(pos, c ? std::string(1, c) : std::string());
            break;
        }
        case 7: {
            // A gap of n bytes filled from a text that may be shorter than n.
            size_t pos = pick_offset(in, m.text.size());
            std::string t = c_text(in);
            size_t n = in.ConsumeIntegralInRange<size_t>(0, t.size() + 4);
            d_string_insert_bytes(s, pos, t.c_str(), n);
            std::string gap = t.substr(0, n);
            // The gap is padded with NULs up to n bytes. For example, t = "ab" with n = 4 gives
            // "ab\0\0".
            gap.resize(n, '\0');
            m.insert(pos, gap);
            break;
        }
        case 8: {
            size_t pos = pick_offset(in, m.text.size());
            int v = in.ConsumeIntegral<int>();
            d_string_insert_format(s, pos, "<%x>", static_cast<unsigned>(v));
            // The widest result, "<ffffffff>", takes 10 bytes plus the NUL, which fits in 16.
            char expected[16];
            snprintf(expected, sizeof expected, "<%x>", static_cast<unsigned>(v));
            m.insert(pos, expected);
            break;
        }
        case 9: {
            size_t pos = pick_offset(in, m.text.size());
            size_t len = pick_offset(in, m.text.size());
            d_string_erase(s, pos, len);
            // A zero length or a position past the end erases nothing. std::string::erase itself
            // clamps a length that runs past the end.
            if (len != 0 && pos <= m.text.size())
                m.text.erase(pos, len == kWhole ? std::string::npos : len);
            break;
        }
        case 10: {
            size_t start = pick_offset(in, m.text.size());
            size_t len = pick_offset(in, m.text.size());
            char *copy = d_string_substring_copy(s, start, len);
            // For example, with 5 bytes of text, start 2 and len kWhole, want is 3. If len runs
            // past the end, valid is false and a null copy is expected.
            size_t want = len == kWhole && start <= m.text.size() ? m.text.size() - start : len;
            bool valid = start <= m.text.size() && want <= m.text.size() - start;
            if (valid != (copy != nullptr) ||
                (copy && (copy[want] != '\0' || memcmp(copy, m.text.data() + start, want) != 0)))
                abort();
            free(copy);
            break;
        }
        case 11: {
            size_t pos = pick_offset(in, m.text.size());
            size_t len = pick_offset(in, m.text.size());
            std::string pattern = c_text(in);
            std::string replacement = c_text(in);
            long change =
                d_string_replace_in_range(s, pos, len, pattern.c_str(), replacement.c_str());
            // Both the returned net length change and, through check(), the resulting text and
            // capacity must match the model.
            if (change != m.replace(pos, len, pattern, replacement)) abort();
            break;
        }
        }
        check(s, m);
    }
    d_string_free(s, true);
    return 0;
}
