// Text holder, accessors, display copy and the cached conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_utf16.h"
#include "vx_test_support.hpp"

namespace
{

TEST(DisplayCopy, OneByteForEachUtf16Unit)
{
    // Each case pairs a source with its expected display copy: in these cases each UTF-16 unit
    // becomes one byte, ASCII stays itself and every other unit shows as 'x'.
    struct {
        std::string text, display;
    } const cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         "abc"},                                   // a leading byte-order mark is left out
        {"a\xF0\x9F\x98\x80\xE2\x82\xAC", "axxx"}, // 4-byte: xx, 3-byte: x
        {"# T\xC3\xADtulo\n", "# Txtulo\n"},       // ASCII keeps its place
        {"a\xEF\xBB\xBF", "ax"},                   // a mark elsewhere is a character
        {"", ""},
    };
    for (const auto &c : cases) {
        // The builder returns a DString the caller owns and frees with d_string_free(..., true).
        // The second check reads the copy a context keeps, so the copy kept by make_context must
        // match the one built alone.
        DString *display = vx_display_text_build(c.text.c_str());
        EXPECT_EQ(std::string(display->text, display->length), c.display);
        d_string_free(display, true);
        EXPECT_EQ(display_of(make_context(c.text).get()), c.display);
    }
    // A null source gives no DString at all, not an empty one.
    EXPECT_EQ(vx_display_text_build(nullptr), nullptr);
}

TEST(DisplayCopy, FollowsEditsAndCanBeSwitchedOff)
{
    // The bytes are "ab" at 0..1, a four-byte character at 2..5 (two UTF-16 units) and "cd" at
    // 6..7.
    Context ctx = make_context("ab\xF0\x9F\x98\x80"
                               "cd");
    // Replacing bytes 2..5 with two two-byte characters keeps two display units, so the copy reads
    // "abxxcd" before and after. The inserted length is passed as VX_NONE, not as a count, and the
    // whole string still goes in.
    vx_replace(ctx.get(), 2, 4, "\xC3\xA9\xC3\xA9", VX_NONE);
    EXPECT_EQ(display_of(ctx.get()), "abxxcd");
    // The count is in UTF-16 units: a, b, two one-unit characters, c and d, which makes 6.
    EXPECT_EQ(vx_char_length(ctx.get()), 6u);
    vx_replace(ctx.get(), 0, 0, "\xF0\x9F\x98\x80", VX_NONE);
    EXPECT_EQ(display_of(ctx.get()), "xxabxxcd");

    // While the option is off, the length reads VX_NONE and edits leave the copy as it was. The
    // test calls vx_display_text_update after switching the option back on, which brings the copy
    // back in step, "zz" included.
    vx_disable_options(ctx.get(), SMART_DISPLAY_COPY);
    EXPECT_EQ(vx_char_length(ctx.get()), VX_NONE);
    vx_replace(ctx.get(), 0, 0, "zz", VX_NONE);
    EXPECT_EQ(display_of(ctx.get()), "xxabxxcd") << "not maintained while off";
    vx_enable_options(ctx.get(), SMART_DISPLAY_COPY);
    vx_display_text_update(ctx.get());
    EXPECT_EQ(display_of(ctx.get()), "zzxxabxxcd");
}

// Invalid UTF-8 counts by the conversion table, so an edited copy stays equal
// to a rebuilt one and its length to the text's UTF-16 length.
TEST(DisplayCopy, InvalidBytesStayInStepWithEdits)
{
    // Each case holds a text, the byte location and length to replace, and the bytes put in their
    // place. All of them mix in bytes that do not form valid UTF-8.
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted;
    } const cases[] = {
        {"word\xFFx\x14", 4, 3, "s"},
        {"a\xC3\x80\x80\x80"
         "b",
         2, 1, "\xF0"},
        {"\xF8\xF9"
         "ab\x80\x80\x80",
         0, 2, "\xFE\x80\x80\x80"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        vx_replace(ctx.get(), c.location, c.length, c.inserted.c_str(), c.inserted.size());
        std::string text = text_of(ctx.get());
        // No fixed expectation is given here. The edited copy must equal a fresh build from the
        // edited text, and its size must equal vx_utf16_length. Edits over broken sequences must
        // therefore count units just as the builder does.
        DString *rebuilt = vx_display_text_build(text.c_str());
        EXPECT_EQ(display_of(ctx.get()), std::string(rebuilt->text, rebuilt->length)) << c.text;
        EXPECT_EQ(display_of(ctx.get()).size(), vx_utf16_length(text.data(), text.size()));
        d_string_free(rebuilt, true);
    }
}

// A leading byte-order mark has no byte in the copy, so edits after it land
// one UTF-16 unit earlier there, and edits at the start may make or break it.
TEST(DisplayCopy, EditsAroundALeadingByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    // The mark takes bytes 0..2 and "abc" bytes 3..5. Inserting at byte 3 lands before 'a', and
    // replacing byte 5 swaps 'c' for a two-byte character, shown as 'x'. Replacing bytes 0..3
    // removes both the mark and 'a'.
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted, display;
    } const cases[] = {
        {bom + "abc", 4, 0, "X", "aXbc"},
        {bom + "abc", 3, 0, "X", "Xabc"},
        {bom + "abc", 5, 1, "\xC3\xA9", "abx"},
        {bom + "abc", 0, 0, "X", "Xxabc"}, // the mark is no longer at the start
        {bom + "abc", 0, 3, "", "abc"},
        {bom + "abc", 0, 4, "Z", "Zbc"},
        {"x" + bom + "abc", 0, 1, "", "abc"}, // a mark comes to the start
        {"abc", 0, 0, bom, "abc"},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        vx_replace(ctx.get(), c.location, c.length, c.inserted.c_str(), c.inserted.size());
        EXPECT_EQ(display_of(ctx.get()), c.display) << c.location << "," << c.length;
    }
    // Deleting the 3-byte mark and then undoing must put it back in the text but still leave it
    // out of the copy. Byte 6 is then the end of the 6-byte text, so "d" is appended.
    Context ctx = make_context(bom + "abc", SMART_RECORD_HISTORY);
    vx_replace(ctx.get(), 0, 3, "", 0);
    ASSERT_TRUE(vx_undo(ctx.get()));
    EXPECT_EQ(display_of(ctx.get()), "abc") << "undo restores the mark";
    vx_replace(ctx.get(), 6, 0, "d", 1);
    EXPECT_EQ(display_of(ctx.get()), "abcd");
}

// The text and its copy take the new text whole, a NUL and what follows it
// included; the copy keeps the NUL in place, as it keeps all ASCII.
TEST(DisplayCopy, NulBytesGoInWithWhatFollowsThem)
{
    using namespace std::string_literals;
    const std::string bom = "\xEF\xBB\xBF";
    // The inserted bytes are passed by data() and size(), so the NULs inside them count. In the
    // third case, bytes 1..2 (one two-byte character) become NUL, a two-byte character and 'z',
    // and the copy shows that character as 'x'.
    struct {
        std::string text;
        uint64_t location, length;
        std::string inserted, result, display;
    } const cases[] = {
        {"a\0bc de"s, 0, 0, "", "a\0bc de"s, "a\0bc de"s},
        {"xy", 1, 0, "a\0b"s, "xa\0by"s, "xa\0by"s},
        {"x\xC3\xA9y", 1, 2, "\0\xC3\xA9z"s, "x\0\xC3\xA9zy"s, "x\0xzy"s},
        {"ab", 0, 1, "\0\0z"s, "\0\0zb"s, "\0\0zb"s},
        {bom + "ab", 4, 0, "\0c"s, bom + "a\0cb"s, "a\0cb"s},
    };
    for (const auto &c : cases) {
        Context ctx = make_context(c.text);
        vx_replace(ctx.get(), c.location, c.length, c.inserted.data(), c.inserted.size());
        EXPECT_EQ(text_of(ctx.get()), c.result) << c.location << "," << c.length;
        EXPECT_EQ(display_of(ctx.get()), c.display) << c.location << "," << c.length;
    }
}

// Random edits, undos and redos over byte-order marks, their pieces and cut
// characters: the edited copy always equals one built afresh.
TEST(DisplayCopy, RandomEditsNearTheStartMatchARebuild)
{
    // A fixed seed keeps every run the same, so a failing round and step can be replayed. The
    // pieces include the whole mark, its first byte alone, its last two bytes and a lone last
    // byte, so random joins can form a mark or split one.
    std::mt19937 rng(11);
    static const char *const pieces[] = {"a",        "\xEF\xBB\xBF",     "\xEF", "\xBB\xBF",
                                         "\xC3\xA9", "\xF0\x9F\x98\x80", "\n",   "\xBF"};
    auto random_piece = [&](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += pieces[rng() % 8];
        return s;
    };
    for (int round = 0; round < 200; round++) {
        // Odd rounds also set SMART_HISTORY_UNDO, so the history runs with that flag both on and
        // off.
        uint64_t mode = round % 2 ? SMART_HISTORY_UNDO : 0;
        Context ctx = make_context(random_piece(rng() % 6), SMART_RECORD_HISTORY | mode);
        for (int step = 0; step < 30; step++) {
            int action = rng() % 4;
            if (action < 3) {
                std::string inserted = random_piece(rng() % 3);
                // Locations range from 0 to the byte length inclusive. Lengths of 0 to 4 may end
                // inside a character or past the end of the text.
                vx_replace(ctx.get(), rng() % (vx_byte_length(ctx.get()) + 1), rng() % 5,
                           inserted.c_str(), inserted.size());
            } else if (rng() % 2) {
                // The results of undo and redo are not checked. Whatever they do, the copy is
                // compared with a rebuild right after.
                vx_undo(ctx.get());
            } else {
                vx_redo(ctx.get());
            }
            // The text is read as a NUL-terminated string to rebuild the copy.
            DString *built = vx_display_text_build(vx_text(ctx.get())->text);
            std::string rebuilt(built->text, built->length);
            d_string_free(built, true);
            // ASSERT ends the test at the first mismatch, and the message names the round and step
            // to replay.
            ASSERT_EQ(display_of(ctx.get()), rebuilt) << "round " << round << " step " << step;
        }
    }
}

TEST(TextAccess, LengthsBytesCopiesAndPointers)
{
    Context ctx = make_context("hello");
    EXPECT_EQ(vx_byte_length(ctx.get()), 5u);
    // A null context gives VX_NONE for the length and '\0' for any byte.
    EXPECT_EQ(vx_byte_length(nullptr), VX_NONE);
    EXPECT_EQ(vx_byte_at(ctx.get(), 1), 'e');
    // Reading at the byte length gives the terminating NUL, not an error.
    EXPECT_EQ(vx_byte_at(ctx.get(), 5), '\0');
    EXPECT_EQ(vx_byte_at(nullptr, 0), '\0');

    char *copy = nullptr;
    uint64_t length = 0;
    // The copy is a new NUL-terminated buffer that the caller frees with free. A length of VX_NONE
    // means up to the end.
    vx_copy_text_range(ctx.get(), 1, 3, &copy, &length);
    EXPECT_STREQ(copy, "ell");
    EXPECT_EQ(length, 3u);
    free(copy);
    vx_copy_text_range(ctx.get(), 2, VX_NONE, &copy, &length);
    EXPECT_STREQ(copy, "llo");
    EXPECT_EQ(length, 3u);
    free(copy);
    // The range 3..7 runs past the 5-byte text. The message on stderr is captured and thrown away,
    // and copy comes back null.
    testing::internal::CaptureStderr();
    vx_copy_text_range(ctx.get(), 3, 5, &copy, &length);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(length, 5u) << "the requested length comes back";

    const char *pointer = nullptr;
    // The pointer points into the text itself, with no copy, and the length is clamped to 5 - 3 =
    // 2.
    vx_text_range_pointer(ctx.get(), 3, 10, &pointer, &length);
    EXPECT_STREQ(pointer, "lo");
    EXPECT_EQ(length, 2u);
    // With VX_NONE the returned length stays VX_NONE from location 2, but from location 0 it is
    // the whole byte length.
    vx_text_range_pointer(ctx.get(), 2, VX_NONE, &pointer, &length);
    EXPECT_EQ(length, VX_NONE);
    vx_text_range_pointer(ctx.get(), 0, VX_NONE, &pointer, &length);
    EXPECT_EQ(length, 5u);
    // Location 6 is past the 5-byte text, so the pointer is null and the length is VX_NONE.
    vx_text_range_pointer(ctx.get(), 6, 1, &pointer, &length);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(length, VX_NONE);
}

TEST(TextHolder, WrapAndHandOver)
{
    // A freshly wrapped holder starts with both caches at (0,0).
    vx_text_holder *holder = vx_text_holder_wrap(d_string_new("abc"));
    EXPECT_EQ(holder->cached_bytes, vx_range_make(0, 0));
    EXPECT_EQ(holder->cached_chars, vx_range_make(0, 0));
    char *buffer = holder->text->text;
    // The test then frees the buffer with free, so the buffer has to outlive the holder.
    vx_text_holder_free(holder, 0); // the buffer stays for its new owner
    EXPECT_STREQ(buffer, "abc");
    free(buffer);
    // Wrapping a null string gives a null holder.
    EXPECT_EQ(vx_text_holder_wrap(nullptr), nullptr);

    Context ctx = make_context("abc");
    char *text = vx_text(ctx.get())->text;
    // release() takes ownership away from Context, so vx_free runs only once, and the 0 flag keeps
    // the buffer for the test to free.
    vx_free(ctx.release(), 0);
    EXPECT_STREQ(text, "abc");
    free(text);
}

TEST(CachedConversion, CountsFromTheCachedPoint)
{
    // With 20 ASCII bytes, byte and UTF-16 offsets are the same, so (10,5) converts to (10,5) and
    // the cache records that range.
    Context ctx = make_context(std::string(20, 'a'));
    vx_text_holder *holder = ctx->text_holder;
    range out;
    vx_char_range_from_byte_range(ctx.get(), &out, 10, 5);
    EXPECT_EQ(out, vx_range_make(10, 5));
    EXPECT_EQ(holder->cached_bytes, vx_range_make(10, 5));

    // Before the cached point: the cache is dropped and counting restarts.
    testing::internal::CaptureStderr();
    // Debug level 2 logs the range each conversion starts counting from. Byte 2 lies before the
    // cached 10, so counting starts from (0:1). The request at 12 then counts on from the (2:1)
    // that the previous call cached.
    vx_set_debug_level(ctx.get(), 2);
    vx_char_range_from_byte_range(ctx.get(), &out, 2, 1);
    vx_char_range_from_byte_range(ctx.get(), &out, 12, 1);
    vx_set_debug_level(ctx.get(), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Calculate character range for bytes (0:1) -- (2:1 requested)\n"
                   "Calculate character range for bytes (2:1) -- (12:1 requested)\n");
    EXPECT_EQ(out, vx_range_make(12, 1));
}

// Steps back from the cached point, as backspaces make them: each drops the
// cache and gives the count from the start, also inside a character.
TEST(CachedConversion, StepsBackFromTheCachedPoint)
{
    // The 20 two-byte characters fill bytes 0..39 and units 0..19. The four-byte character fills
    // bytes 40..43 and units 20..21. The next 20 start at byte 44 and unit 22, so bytes (80,4) are
    // units 22 + (80 - 44) / 2 = 40, length 2.
    std::string accents;
    for (int i = 0; i < 20; i++)
        accents += "\xC3\xA9";
    Context ctx = make_context(accents + "\xF0\x9F\x98\x80" + accents);
    vx_text_holder *holder = ctx->text_holder;
    range out;
    vx_char_range_from_byte_range(ctx.get(), &out, 80, 4);
    EXPECT_EQ(out, vx_range_make(40, 2));
    // Each step starts before the previous cached point. A location inside a character gives the
    // unit after that character with length 0. For example, byte 41, inside the four-byte
    // character at 40..43, gives (22,0), and byte 3, the second byte of the character at 2..3,
    // gives (2,0).
    const struct {
        uint64_t location, length;
        range expected;
    } steps[] = {
        {78, 2, {39, 1}}, {44, 2, {22, 1}}, {41, 1, {22, 0}}, {40, 4, {20, 2}},
        {38, 2, {19, 1}}, {3, 1, {2, 0}},   {0, 2, {0, 1}},
    };
    for (const auto &step : steps) {
        testing::internal::CaptureStderr();
        vx_set_debug_level(ctx.get(), 2);
        vx_char_range_from_byte_range(ctx.get(), &out, step.location, step.length);
        vx_set_debug_level(ctx.get(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Calculate character range for bytes (0:" + std::to_string(step.length) +
                      ") -- (" + std::to_string(step.location) + ":" + std::to_string(step.length) +
                      " requested)\n")
            << step.location;
        EXPECT_EQ(out, step.expected) << step.location;
        // After each step the cache holds the requested bytes and the result just computed.
        EXPECT_EQ(holder->cached_bytes, vx_range_make(step.location, step.length)) << step.location;
        EXPECT_EQ(holder->cached_chars, step.expected) << step.location;
    }
}

TEST(CachedConversion, BoundsOfTheText)
{
    // The text has 5 bytes: 'a' and a four-byte character. That is 3 UTF-16 units.
    Context ctx = make_context("a\xF0\x9F\x98\x80");
    range out;
    vx_char_range_from_byte_range(ctx.get(), &out, 5, 0);
    EXPECT_EQ(out, vx_range_make(3, 0)) << "at the byte length: (UTF-16 length, 0)";
    vx_char_range_from_byte_range(ctx.get(), &out, 6, 0);
    EXPECT_EQ(out, no_range);
    vx_char_range_from_byte_range(ctx.get(), &out, 1, 100);
    EXPECT_EQ(out, vx_range_make(1, 2)) << "the length is clamped";

    // Unit 4 is one past the 3 units, so it gives no_range. Units (1,10) are clamped to the end,
    // which is bytes 1..4.
    vx_byte_range_from_char_range(ctx.get(), 4, 0, &out);
    EXPECT_EQ(out, no_range) << "one past the display copy";
    vx_byte_range_from_char_range(ctx.get(), 1, 10, &out);
    EXPECT_EQ(out, vx_range_make(1, 4)) << "cut at the display copy's end";
    vx_byte_range_from_char_range(ctx.get(), 3, 0, &out);
    EXPECT_EQ(out, vx_range_make(5, 0));
    testing::internal::CaptureStderr();
    vx_set_debug_level(ctx.get(), 2);
    vx_byte_range_from_char_range(ctx.get(), 1, 2, &out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Calculate byte range for characters (1:2) -- (1:2 requested)\n")
        << "counted from the cached point at UTF-16 offset 1";
}

// The text takes a NUL like any other byte: offsets past one count on to the
// text's end, whether counted from the start or from a cached point.
TEST(CachedConversion, OffsetsPastANul)
{
    using namespace std::string_literals;
    // The bytes are 'a' at 0, NUL at 1, a four-byte character at 2..5, 'b' at 6, NUL at 7 and 'c'
    // at 8. In UTF-16 units these are 0, 1, 2..3, 4, 5 and 6. Unit 3, the second half of the pair,
    // maps to byte 2 with length 0, and unit 7 maps to the end, byte 9.
    const std::string text = "a\0\xF0\x9F\x98\x80"
                             "b\0c"s;
    const struct {
        uint64_t location, length;
        range expected;
    } cases[] = {
        {2, 2, {2, 4}}, {3, 1, {2, 0}}, {4, 1, {6, 1}},       {5, 2, {7, 2}},
        {6, 0, {8, 0}}, {7, 0, {9, 0}}, {1, VX_NONE, {1, 8}},
    };
    for (const auto &c : cases) {
        Context fresh = make_context(text);
        range out;
        vx_byte_range_from_char_range(fresh.get(), c.location, c.length, &out);
        EXPECT_EQ(out, c.expected) << "from the start: " << c.location;

        Context cached = make_context(text);
        // Converting bytes (1,1), the NUL, leaves the cache there, so this conversion counts from
        // a cached point rather than from the start.
        vx_char_range_from_byte_range(cached.get(), &out, 1, 1);
        vx_byte_range_from_char_range(cached.get(), c.location, c.length, &out);
        EXPECT_EQ(out, c.expected) << "from the cached NUL: " << c.location;
    }
}

// Random UTF-8 from ASCII, line breaks, 2-, 3- and 4-byte characters.
std::string random_text(std::mt19937 &rng, int characters)
{
    // Nine pieces, so pick covers 0..8: ASCII, a space, a newline, one two-byte, two three-byte
    // and two four-byte characters.
    static const char *const pieces[] = {"a",
                                         "b",
                                         " ",
                                         "\n",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xE4\xB8\xAD",
                                         "\xF0\x9F\x98\x80",
                                         "\xF0\x90\x8D\x88"};
    std::uniform_int_distribution<int> pick(0, 8);
    std::string text;
    for (int i = 0; i < characters; i++)
        text += pieces[pick(rng)];
    return text;
}

// The character boundary at or before position.
uint64_t boundary_at(const std::string &text, uint64_t position)
{
    // Steps back over continuation bytes, whose top two bits are 10, to the lead byte. A position
    // equal to text.size() comes back unchanged as the end boundary.
    while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
        position--;
    return position;
}

TEST(CachedConversion, AgreesWithUncachedAfterEveryEdit)
{
    std::mt19937 rng(2024);
    Context ctx = make_context(random_text(rng, 200));
    for (int edit = 0; edit < 2000; edit++) {
        std::string text = text_of(ctx.get());
        // Start and end are both moved back to a character start, so edits never split a
        // character. End is at most 12 bytes past start, and max keeps end from falling below
        // start.
        uint64_t start =
            boundary_at(text, std::uniform_int_distribution<uint64_t>(0, text.size())(rng));
        uint64_t end = boundary_at(
            text, std::min<uint64_t>(text.size(),
                                     start + std::uniform_int_distribution<uint64_t>(0, 12)(rng)));
        end = std::max(start, end);
        std::string inserted = random_text(rng, std::uniform_int_distribution<int>(0, 4)(rng));
        vx_replace(ctx.get(), start, end - start, inserted.c_str(), inserted.size());
        text = text_of(ctx.get());
        ASSERT_EQ(display_of(ctx.get()).size(), vx_utf16_length(text.data(), text.size()));

        // A few conversions in both directions, near and far, after each edit.
        for (int probe = 0; probe < 4; probe++) {
            uint64_t location = std::uniform_int_distribution<uint64_t>(0, text.size())(rng);
            uint64_t length = std::uniform_int_distribution<uint64_t>(0, 9)(rng);
            range cached, uncached;
            vx_char_range_from_byte_range(ctx.get(), &cached, location, length);
            // The uncached reference gets a length clamped to the text, since only the cached call
            // is shown to clamp on its own. Location never exceeds the size, so the subtraction
            // cannot wrap.
            uint64_t clamped = std::min<uint64_t>(length, text.size() - location);
            // The vx_utf16 functions convert from the whole string with no cache, so any drift in
            // the cache after edits shows up as a mismatch.
            vx_byte_range_to_utf16(text.c_str(), &uncached, location, clamped);
            ASSERT_EQ(cached, uncached)
                << "bytes (" << location << "," << length << ") edit " << edit;

            // The copy has one byte per UTF-16 unit, so its size is the unit count. A random
            // char_location may fall between the two halves of a pair.
            uint64_t units = display_of(ctx.get()).size();
            uint64_t char_location = std::uniform_int_distribution<uint64_t>(0, units)(rng);
            uint64_t char_length = std::min<uint64_t>(
                std::uniform_int_distribution<uint64_t>(0, 9)(rng), units - char_location);
            vx_byte_range_from_char_range(ctx.get(), char_location, char_length, &cached);
            vx_utf16_range_to_bytes(text.c_str(), char_location, char_length, &uncached);
            ASSERT_EQ(cached, uncached)
                << "UTF-16 (" << char_location << "," << char_length << ") edit " << edit;
        }
    }
    // After all 2000 edits, the copy kept up to date edit by edit must still equal a full rebuild.
    EXPECT_EQ(display_of(ctx.get()), [&] {
        DString *rebuilt = vx_display_text_build(vx_text(ctx.get())->text);
        std::string s(rebuilt->text, rebuilt->length);
        d_string_free(rebuilt, true);
        return s;
    }()) << "the edited display copy equals one built afresh";
}

} // namespace
