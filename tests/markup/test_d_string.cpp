/*
 * Tests the growable byte string: capacity on creation, growth and reservation, then appends,
 * inserts, erasure, substring copies, in-range replacement, handing over the buffer, null
 * handling, formatted allocation and the exit on an impossible size. Each string is owned by a
 * unique_ptr whose deleter frees it with its text, so a failed assertion still releases it. Growth
 * keeps room for the terminating NUL and never shrinks the buffer. Edits read their arguments
 * before the string changes, so arguments that point into the string itself are allowed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "markup/core/d_string.h"
#include "markup/core/d_string_growth.hpp"

namespace
{

// As a length, this means up to the first NUL for byte appends and inserts, and to the end for
// erase and substring copy.
constexpr size_t kWhole = SIZE_MAX;
constexpr size_t kMiB = 1024 * 1024;

struct DStringFree {
    void operator()(DString *s) const { d_string_free(s, true); }
};
using Str = std::unique_ptr<DString, DStringFree>;

Str make(const char *text)
{
    return Str(d_string_new(text));
}

std::string contents(const DString *s)
{
    return std::string(s->text, s->length);
}

// A 1024-byte text gets 2048, because the NUL after it must fit as well, and 5000 bytes doubles
// through 2048 and 4096 to 8192. A null text gives an empty string of the base size.
TEST(DString, NewStartsAt1024AndDoublesToHoldTheText)
{
    struct Case {
        size_t length;
        size_t capacity;
    } cases[] = {{0, 1024}, {1023, 1024}, {1024, 2048}, {2047, 2048}, {5000, 8192}};
    for (const Case &c : cases) {
        std::string text(c.length, 'a');
        Str s = make(text.c_str());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->capacity, c.capacity) << c.length;
        EXPECT_EQ(s->length, c.length);
        EXPECT_EQ(s->text[s->length], '\0');
    }
    Str empty = make(nullptr);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_EQ(empty->capacity, 1024u);
    EXPECT_STREQ(empty->text, "");
}

TEST(DString, NewDoublesAtAnySize)
{
    // A new string doubles from 1024 until its text fits, also past 100 MiB.
    struct Case {
        size_t needed, capacity;
    } cases[] = {
        {1, 1024},
        {1025, 2048},
        {100 * kMiB, 128 * kMiB},
        {150 * kMiB, 256 * kMiB},
        {300 * kMiB, 512 * kMiB},
        {SIZE_MAX, 0},
    };
    // A needed size that no size_t can reach by doubling returns 0 instead of a capacity.
    for (const Case &c : cases)
        EXPECT_EQ(d_string_initial_capacity(c.needed), c.capacity) << c.needed;
}

// Doubling goes on while the capacity is at most 100 MiB, and past that each step adds 100 MiB.
// Toward 300 MiB from 1024, doubling reaches 128 MiB and two steps give 328 MiB. From 300 MiB,
// seven steps land exactly on 1000 MiB. A capacity already equal to the need is kept.
TEST(DString, GrowthDoublesUpTo100MiBThenAddsSteps)
{
    struct Case {
        size_t capacity, needed, expected;
    } cases[] = {
        {1024, 1024, 1024},
        {1024, 1025, 2048},
        {1024, 5000, 8192},
        {100 * kMiB, 100 * kMiB, 100 * kMiB},
        {100 * kMiB, 100 * kMiB + 1, 200 * kMiB}, // full at exactly 100 MiB: doubles
        {200 * kMiB, 200 * kMiB + 1, 300 * kMiB}, // beyond: one step
        {1024, 300 * kMiB, 128 * kMiB + 200 * kMiB},
        {300 * kMiB, 1000 * kMiB, 1000 * kMiB},
        {1024, SIZE_MAX, 0}, // no size_t holds it
    };
    for (const Case &c : cases)
        EXPECT_EQ(d_string_grown_capacity(c.capacity, c.needed), c.expected)
            << c.capacity << " -> " << c.needed;
}

TEST(DString, AppendingGrowsWhenTheNulNoLongerFits)
{
    // 1023 bytes plus the NUL fill 1024 exactly, so one more byte doubles the buffer. With 1022
    // bytes the appended byte still fits, but the next four do not.
    Str s = make(std::string(1023, 'a').c_str());
    d_string_append_char(s.get(), 'b');
    EXPECT_EQ(s->capacity, 2048u);
    EXPECT_EQ(s->length, 1024u);
    EXPECT_EQ(s->text[1023], 'b');
    EXPECT_EQ(s->text[1024], '\0');

    Str t = make(std::string(1022, 'a').c_str());
    d_string_append_char(t.get(), 'b');
    EXPECT_EQ(t->capacity, 1024u);
    d_string_append(t.get(), "cdef");
    EXPECT_EQ(t->capacity, 2048u);
    EXPECT_EQ(contents(t.get()).substr(1020), "aabcdef");
}

TEST(DString, ReserveGrowsOnceAndNeverShrinks)
{
    Str s = make("text");
    // Reserve sets the capacity to the requested size itself, not the next doubling, and a smaller
    // request leaves it unchanged.
    EXPECT_TRUE(d_string_reserve(s.get(), 5000));
    EXPECT_EQ(s->capacity, 5000u);
    EXPECT_EQ(contents(s.get()), "text");
    EXPECT_TRUE(d_string_reserve(s.get(), 10));
    EXPECT_EQ(s->capacity, 5000u);
    // 4 + 4995 = 4999 bytes plus the NUL fill 5000, so the next byte doubles the buffer to 10000.
    d_string_append(s.get(), std::string(4995, 'x').c_str());
    EXPECT_EQ(s->capacity, 5000u);
    d_string_append_char(s.get(), 'y');
    EXPECT_EQ(s->capacity, 10000u);
    EXPECT_EQ(s->length, 5000u);
    EXPECT_FALSE(d_string_reserve(nullptr, 10));
}

TEST(DString, Appends)
{
    Str s = make("ab");
    d_string_append(s.get(), "cd");
    d_string_append(s.get(), "");
    d_string_append(s.get(), nullptr);
    // An empty or null text and a NUL character append nothing, while byte appends copy an
    // embedded NUL. A zero count appends nothing.
    d_string_append_char(s.get(), 'e');
    d_string_append_char(s.get(), '\0');
    d_string_append_bytes(s.get(), "fg\0h", 4);
    d_string_append_bytes(s.get(), "ij", kWhole);
    d_string_append_bytes(s.get(), "zz", 0);
    EXPECT_EQ(contents(s.get()), std::string("abcdefg\0hij", 11));
    EXPECT_EQ(s->text[s->length], '\0');

    Str f = make(">");
    d_string_append_format(f.get(), "%d-%s", 42, "x");
    d_string_append_format(f.get(), "%s", "");
    d_string_append_format(f.get(), "%c", '!'); // a one-byte result counts
    EXPECT_STREQ(f->text, ">42-x!");
    EXPECT_EQ(f->length, 6u);
}

TEST(DString, FormatsBeforeTheStringChanges)
{
    // The arguments may point into the string itself: the whole result is
    // formatted before anything is appended, whether the buffer must grow
    // or not, and at every length around the short-result limit.
    for (size_t length : {10u, 200u, 300u, 700u, 3000u}) {
        std::string text(length, 'a');
        text[length / 2] = 'b';
        Str s = make(text.c_str());
        // Both arguments point at the buffer the append may move. After the append the text is 3L
        // + 3 bytes, and inserting it before itself doubles that.
        d_string_append_format(s.get(), "<%s|%s>", s->text, s->text);
        EXPECT_EQ(contents(s.get()), text + "<" + text + "|" + text + ">") << length;
        d_string_insert_format(s.get(), 0, "%s", s->text);
        EXPECT_EQ(s->length, 2 * (3 * length + 3)) << length;
    }
}

// The same holds for the plain appends and inserts: the text read is the
// one the call was given, whether the string grows or only shifts.
TEST(DString, AppendsAndInsertsOfItsOwnText)
{
    for (size_t length : {6u, 700u}) {
        std::string text;
        for (size_t i = 0; i < length; i++)
            text += static_cast<char>('a' + i % 6);
        struct Case {
            void (*edit)(DString *s);
            std::string (*expected)(const std::string &t);
        } cases[] = {
            {[](DString *s) { d_string_append(s, s->text + 1); },
             [](const std::string &t) { return t + t.substr(1); }},
            {[](DString *s) { d_string_append_bytes(s, s->text, s->length); },
             [](const std::string &t) { return t + t; }},
            {[](DString *s) { d_string_insert(s, 1, s->text + 2); },
             [](const std::string &t) { return t.substr(0, 1) + t.substr(2) + t.substr(1); }},
            {[](DString *s) { d_string_prepend(s, s->text + 3); },
             [](const std::string &t) { return t.substr(3) + t; }},
            {[](DString *s) { d_string_insert_bytes(s, 0, s->text + 3, 3); },
             [](const std::string &t) { return t.substr(3, 3) + t; }},
        };
        for (const Case &c : cases) {
            Str s = make(text.c_str());
            // Reserving four times the length keeps the 6-byte text from growing, so its cases
            // shift in place. The 700-byte text grows whenever the result no longer fits in 1024
            // bytes.
            if (length < 100) d_string_reserve(s.get(), 4 * length); // no growth
            c.edit(s.get());
            EXPECT_EQ(contents(s.get()), c.expected(text)) << length;
        }
    }
}

TEST(DString, Inserts)
{
    Str s = make("abc");
    d_string_insert_char(s.get(), 1000, 'x'); // beyond the end: appends
    EXPECT_STREQ(s->text, "abcx");
    d_string_insert(s.get(), 1, "12");
    d_string_insert(s.get(), 1, "");
    // A NUL character inserts nothing, like an empty text.
    d_string_insert_char(s.get(), 0, '\0');
    EXPECT_STREQ(s->text, "a12bcx");
    d_string_prepend(s.get(), ">>");
    EXPECT_STREQ(s->text, ">>a12bcx");
    d_string_insert_format(s.get(), 2, "[%03d]", 7);
    d_string_insert_format(s.get(), 2, "%s", "");
    EXPECT_STREQ(s->text, ">>[007]a12bcx");
    d_string_insert_bytes(s.get(), 0, "<", kWhole);
    EXPECT_STREQ(s->text, "<>>[007]a12bcx");
    EXPECT_EQ(s->length, 14u);
    d_string_insert_format(s.get(), 1, "%d", 5); // a one-byte result counts
    EXPECT_STREQ(s->text, "<5>>[007]a12bcx");
}

TEST(DString, InsertBytesFillsTheGapPastANulWithNuls)
{
    Str s = make("XY");
    // The copy stops at the NUL and the rest of the three bytes become NULs, so b is not inserted.
    // A position past the end appends.
    d_string_insert_bytes(s.get(), 1, "a\0b", 3);
    EXPECT_EQ(contents(s.get()), std::string("Xa\0\0Y", 5));
    d_string_insert_bytes(s.get(), 99, "cd", 2);
    EXPECT_EQ(contents(s.get()), std::string("Xa\0\0Ycd", 7));
}

TEST(DString, InsertsGrowPastTheCapacity)
{
    Str s = make(std::string(1000, '.').c_str());
    std::string big(3000, 'q');
    // 4000 bytes plus the NUL need 4001, so the capacity doubles twice from 1024 to 4096.
    d_string_insert(s.get(), 500, big.c_str());
    EXPECT_EQ(s->capacity, 4096u);
    EXPECT_EQ(contents(s.get()), std::string(500, '.') + big + std::string(500, '.'));
}

TEST(DString, Erase)
{
    struct Case {
        size_t pos, len;
        const char *expected;
    } cases[] = {
        {2, kWhole, "ab"}, {1, 2, "adef"},          {6, 5, "abcdef"}, {7, 1, "abcdef"},
        {0, 0, "abcdef"},  {3, 3, "abc"},           {0, 6, ""},       {5, 1, "abcde"},
        {0, 1, "bcdef"},   {4, kWhole - 1, "abcd"},
    };
    // A position at or past the end erases nothing. A length that runs past the end, or would
    // overflow when added to the position, is cut at the end, and the capacity never shrinks.
    for (const Case &c : cases) {
        Str s = make("abcdef");
        d_string_erase(s.get(), c.pos, c.len);
        EXPECT_STREQ(s->text, c.expected) << c.pos << "," << c.len;
        EXPECT_EQ(s->length, strlen(c.expected));
        EXPECT_EQ(s->capacity, 1024u);
    }
}

TEST(DString, SubstringCopy)
{
    struct Case {
        size_t start, len;
        const char *expected; // NULL: refused
        const char *message;
    } cases[] = {
        {2, kWhole, "cdef", ""},
        {0, 6, "abcdef", ""},
        {6, kWhole, "", ""},
        {6, 0, "", ""},
        {1, 2, "bc", ""},
        {7, kWhole, nullptr,
         "d_string: Asked to copy invalid substring range.\n"
         "start: 7  len: 18446744073709551615  string: 6\n"},
        {2, 5, nullptr,
         "d_string: Asked to copy invalid substring range.\nstart: 2  len: 5  string: 6\n"},
        {3, kWhole - 1, nullptr, // start + len wraps around
         "d_string: Asked to copy invalid substring range.\n"
         "start: 3  len: 18446744073709551614  string: 6\n"},
    };
    // A start equal to the length gives an empty copy. A range past the end, including one whose
    // start + len wraps around, is refused with a message on standard error and no copy. The
    // caller frees what it gets with free.
    for (const Case &c : cases) {
        Str s = make("abcdef");
        testing::internal::CaptureStderr();
        char *copy = d_string_substring_copy(s.get(), c.start, c.len);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        if (c.expected)
            EXPECT_STREQ(copy, c.expected);
        else
            EXPECT_EQ(copy, nullptr);
        free(copy);
        EXPECT_STREQ(s->text, "abcdef");
    }
}

TEST(DString, ReplaceInRange)
{
    struct Case {
        const char *text;
        size_t pos, len;
        const char *pattern, *replacement;
        const char *expected;
        long change;
    } cases[] = {
        {"banana", 0, kWhole, "a", "aa", "baanaanaa", 3}, // no rescanning of replacements
        {"abab", 0, 1, "ab", "X", "Xab", -1},             // begins inside, runs past the end
        {"abab", 0, 4, "ab", "X", "XX", -2},
        {"abab", 0, 1, "ab", "", "ab", -2},      // the end moves before the start
        {"banana", 2, 3, "a", "o", "banona", 0}, // only the one inside [2, 5)
        {"banana", 2, 100, "a", "", "bann", -2},
        {"aaaa", 0, kWhole, "aa", "", "", -4},
        {"banana", 0, kWhole, "x", "y", "banana", 0},
        {"banana", 0, kWhole, "", "y", "banana", 0},  // empty pattern: nothing
        {"banana", 7, kWhole, "a", "y", "banana", 0}, // start beyond the end
        {"banana", 6, kWhole, "a", "y", "banana", 0},
        {"aXbXc", 0, kWhole, "X", "<>", "a<>b<>c", 2},
    };
    // A match that begins inside the range is replaced even if it runs past the range's end. The
    // return is the change in length: in banana, a to aa gains one byte for each of the three a.
    // The range [2, 5) of banana holds only the a at 3.
    for (const Case &c : cases) {
        Str s = make(c.text);
        long change = d_string_replace_in_range(s.get(), c.pos, c.len, c.pattern, c.replacement);
        EXPECT_STREQ(s->text, c.expected) << c.text << " " << c.pattern;
        EXPECT_EQ(s->length, strlen(c.expected));
        EXPECT_EQ(change, c.change);
    }
}

TEST(DString, ReplacementGrowsTheBuffer)
{
    Str s = make(std::string(1000, 'a').c_str());
    // 1000 one-byte matches become 2000 bytes, and with the NUL that needs 2001, so 1024 doubles
    // once to 2048.
    EXPECT_EQ(d_string_replace_in_range(s.get(), 0, kWhole, "a", "bb"), 1000);
    EXPECT_EQ(s->length, 2000u);
    EXPECT_EQ(s->capacity, 2048u);
    EXPECT_EQ(contents(s.get()), std::string(2000, 'b'));
}

TEST(DString, FreeHandsOverTheBuffer)
{
    DString *s = d_string_new("kept");
    // With false the text buffer goes to the caller, who frees it with free. With true the buffer
    // is freed too and null is returned.
    char *text = d_string_free(s, false);
    EXPECT_STREQ(text, "kept");
    free(text);
    EXPECT_EQ(d_string_free(d_string_new("gone"), true), nullptr);
}

TEST(DString, NullIsIgnored)
{
    EXPECT_EQ(d_string_free(nullptr, true), nullptr);
    d_string_append(nullptr, "a");
    d_string_append_char(nullptr, 'a');
    d_string_append_bytes(nullptr, "a", 1);
    d_string_append_format(nullptr, "%d", 1);
    d_string_prepend(nullptr, "a");
    d_string_insert(nullptr, 0, "a");
    d_string_insert_char(nullptr, 0, 'a');
    d_string_insert_bytes(nullptr, 0, "a", 1);
    d_string_insert_format(nullptr, 0, "%d", 1);
    d_string_erase(nullptr, 0, 1);
    EXPECT_EQ(d_string_substring_copy(nullptr, 0, 1), nullptr);
    EXPECT_EQ(d_string_replace_in_range(nullptr, 0, kWhole, "a", "b"), 0);
    Str s = make("a");
    // A null byte source inserts nothing even with a nonzero count, and a null pattern replaces
    // nothing.
    d_string_append_bytes(s.get(), nullptr, 3);
    d_string_insert_bytes(s.get(), 0, nullptr, 3);
    EXPECT_EQ(d_string_replace_in_range(s.get(), 0, kWhole, nullptr, "b"), 0);
    EXPECT_STREQ(s->text, "a");
}

// Packs its arguments into a va_list, since vformat_alloc takes one rather than variadic
// arguments.
int format_into(char **out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vformat_alloc(out, format, args);
    va_end(args);
    return length;
}

TEST(DString, FormatAlloc)
{
    char *out = nullptr;
    EXPECT_EQ(format_into(&out, "%s-%d", "ab", 12), 5);
    EXPECT_STREQ(out, "ab-12");
    free(out);

    // Results of every length around the short-result shortcut's limit.
    for (size_t length : {254u, 255u, 256u, 257u, 1000u}) {
        std::string text(length, 'q');
        out = nullptr;
        EXPECT_EQ(format_into(&out, "%s", text.c_str()), static_cast<int>(length));
        EXPECT_EQ(out, text) << length;
        free(out);
    }

    // An empty result returns 0 without allocating and leaves out pointing at the sentinel.
    char sentinel = 0;
    out = &sentinel;
    EXPECT_EQ(format_into(&out, "%s", ""), 0);
    EXPECT_EQ(out, &sentinel); // nothing allocated, out untouched
}

// 5 bytes plus SIZE_MAX - 3 plus the NUL exceed any size_t, so the call exits with status 1 and
// reports the 1024-byte buffer.
TEST(DStringDeathTest, FailingToGrowEndsTheProcess)
{
    // A request no size_t can hold fails before any allocation is tried.
    EXPECT_EXIT(
        {
            DString *s = d_string_new("abcde");
            d_string_append_bytes(s, "x", SIZE_MAX - 3);
        },
        testing::ExitedWithCode(1),
        "^Error reallocating memory for d_string\\. Current buffer size 1024\\.\n$");
}

} // namespace
