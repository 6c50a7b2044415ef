// Themes read from JSON: defaults, typed values, named styles, base themes
// and inheritance.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "editing/vx_theme.h"
#include "markup/token_types.h"
#include "tests/scoped_locale.hpp"
#include "tests/temp_folder.hpp"

namespace
{
// The tests release every theme from the vx_theme constructors with free. Since free on a null
// pointer does nothing, a failed parse held in a Theme is harmless.
struct FreeDeleter {
    void operator()(theme *t) const { free(t); }
};
using Theme = std::unique_ptr<theme, FreeDeleter>;

// Wraps vx_theme_from_string so every parsed theme is freed at scope end. names and count pick
// which top-level keys become styles 1 and up, and base is the theme whose values fill what the
// JSON leaves unset.
Theme parse(const std::string &json, const char **names = nullptr, uint16_t count = 0,
            const theme *base = nullptr)
{
    return Theme(vx_theme_from_string(json.c_str(), names, count, base));
}

// Same as parse, but reads a fixture file under the JW_TEST_DATA folder. The path is a temporary
// std::string that lives until the full expression ends, so its c_str stays valid for the call.
Theme load(const std::string &file, const char **names = nullptr, uint16_t count = 0,
           const theme *base = nullptr)
{
    return Theme(
        vx_theme_from_file((std::string(JW_TEST_DATA) + "/" + file).c_str(), names, count, base));
}

// Packs a colour as the theme stores it: alpha in the low byte, then red, green and blue. For
// example argb(0xFF, 0x10, 0x20, 0x30) is 0x302010FF. Each channel must lie in 0..0xFF.
constexpr color argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a | r << 8 | g << 16 | b << 24;
}

// Compares every byte with a value-initialized style, so a style counts as empty only when all its
// fields, the font name buffer included, are zero.
bool style_is_empty(const theme_style &s)
{
    static const theme_style empty{};
    return memcmp(&s, &empty, sizeof s) == 0;
}

// The style names the editor hands over: one per token type, NULL where a
// type has no style of its own.
struct EditorNames {
    // Value-initialized to all null, so every token type not set below has no style of its own.
    const char *names[VX_THEME_STYLE_COUNT] = {};
    EditorNames()
    {
        // Gives one name to every token type from first to last, both included; set(70, 71, ...)
        // names two types.
        auto set = [this](int first, int last, const char *name) {
            for (int i = first; i <= last; i++)
                names[i] = name;
        };
        set(TOKEN_BLOCK_BLOCKQUOTE, TOKEN_BLOCK_BLOCKQUOTE, "blockquote");
        set(TOKEN_BLOCK_CODE_FENCED, TOKEN_BLOCK_CODE_INDENTED, "codeBlock");
        set(53, 53, "definitionList");
        set(54, 54, "definition");
        set(55, 55, "definitionAbbreviation");
        set(56, 56, "definitionCitation");
        set(57, 57, "definitionGlossary");
        set(58, 58, "definitionFootnote");
        set(59, 59, "definitionLink");
        set(61, 61, "heading");
        // Each heading level takes the next type from 62 up: level index 0 gives type 62 and
        // heading1, level 5 gives type 67 and heading6.
        const char *headings[] = {"heading1", "heading2", "heading3",
                                  "heading4", "heading5", "heading6"};
        for (int level = 0; level < 6; level++)
            set(62 + level, 62 + level, headings[level]);
        set(68, 68, "hr");
        set(69, 69, "html");
        set(166, 166, "html");
        set(70, 71, "bulletList");
        set(72, 73, "orderedList");
        set(74, 75, "listItem");
        set(76, 76, "metadata");
        set(TOKEN_BLOCK_SETEXT_1, TOKEN_BLOCK_SETEXT_1, "heading1");
        set(TOKEN_BLOCK_SETEXT_2, TOKEN_BLOCK_SETEXT_2, "heading2");
        set(80, 80, "table");
        set(84, 84, "toc");
        set(98, 98, "criticAddition");
        set(99, 99, "criticDeletion");
        set(100, 100, "criticComment");
        set(101, 102, "criticSubstitution");
        set(103, 103, "criticHighlight");
        set(104, 104, "pairs");
        set(105, 105, "angles");
        set(106, 106, "codeSpan");
        set(107, 107, "brackets");
        set(108, 108, "abbreviation");
        set(109, 109, "footnote");
        set(110, 110, "glossary");
        set(111, 111, "citation");
        set(112, 112, "image");
        set(113, 113, "variable");
        set(114, 114, "braces");
        set(TOKEN_SPAN_EMPH, TOKEN_SPAN_EMPH, "emphasis");
        set(116, 116, "math");
        set(117, 117, "parens");
        set(118, 118, "quoteSingle");
        set(119, 119, "quoteDouble");
        set(122, 122, "subscript");
        set(123, 123, "superscript");
        set(TOKEN_SPAN_STRONG, TOKEN_SPAN_STRONG, "strong");
        set(127, 127, "bracesDouble");
        set(128, 128, "markup");
        set(TOKEN_SPAN_HTML_COMMENT, TOKEN_SPAN_HTML_COMMENT, "htmlComment");
    }
};

// An empty object read with the editor's names defines no named style. Style 0 keeps the black on
// white of a new theme, and parsing adds only the window background.
TEST(Theme, EmptyObjectGivesTheDefaults)
{
    EditorNames editor;
    Theme t = parse("{}", editor.names, VX_THEME_STYLE_COUNT);
    ASSERT_TRUE(t);
    EXPECT_EQ(vx_theme_foreground(t.get(), 0), vx_color_black());
    EXPECT_EQ(vx_theme_background(t.get(), 0), vx_color_white());
    EXPECT_FALSE(vx_theme_style_defined(t.get(), 0));
    EXPECT_EQ(vx_theme_window_background_color(t.get()), vx_color_white());

    // Building the expected value from vx_theme_new plus one field means any other field the
    // parser touched would show up as a byte difference.
    Theme expected(vx_theme_new());
    expected->windowBackgroundColor = vx_color_white();
    EXPECT_EQ(memcmp(t.get(), expected.get(), sizeof(theme)), 0) << "everything else unset";
}

TEST(Theme, NewThemeIsBlackOnWhiteAndNothingElse)
{
    Theme t(vx_theme_new());
    EXPECT_EQ(t->styles[0].foregroundColor, vx_color_black());
    EXPECT_EQ(t->styles[0].backgroundColor, vx_color_white());
    // Unlike a parsed theme, a new one has no window background; the fallback to the text
    // background happens only while reading JSON.
    EXPECT_EQ(vx_theme_window_background_color(t.get()), 0u);
    // Styles from 1 on must be all-zero bytes, not merely undefined.
    for (int i = 1; i < VX_THEME_STYLE_COUNT; i++)
        EXPECT_TRUE(style_is_empty(t->styles[i]));
}

TEST(Theme, TypedValues)
{
    // Each case parses one root object and reads style 0; defined tells whether any key was taken.
    struct {
        const char *json;
        bool defined;
        int bold, italic, underline, alignment;
    } const cases[] = {
        {R"({"bold": true})", false, 0, 0, 0, 0}, // booleans are not numbers
        {R"({"bold": 2})", true, 1, 0, 0, 0},
        {R"({"bold": 0.5, "italic": -3})", true, 1, 1, 0, 0},
        {R"({"bold": 0})", true, 0, 0, 0, 0}, // taken, and 0
        {R"({"bold": "1"})", false, 0, 0, 0, 0},
        {R"({"underline": 1.9})", true, 0, 0, 1, 0},
        {R"({"underline": -1.9})", true, 0, 0, -1, 0},
        {R"({"underline": 1e9, "textAlignment": -1e9})", true, 0, 0, 32767, -32768},
        {R"({"underline": null, "textAlignment": [2]})", false, 0, 0, 0, 0},
    };
    // For bold and italic, 0.5 and -3 both give 1, so any nonzero number switches them on.
    // Underline keeps the integer part: 1.9 gives 1 and -1.9 gives -1. 1e9 and -1e9 clamp to 32767
    // and -32768. Booleans, strings, null and arrays are skipped and leave the style undefined,
    // while 0 is taken and still marks the style defined.
    for (const auto &c : cases) {
        Theme t = parse(c.json);
        ASSERT_TRUE(t) << c.json;
        EXPECT_EQ(vx_theme_style_defined(t.get(), 0), c.defined) << c.json;
        EXPECT_EQ(vx_theme_bold(t.get(), 0), c.bold) << c.json;
        EXPECT_EQ(vx_theme_italic(t.get(), 0), c.italic) << c.json;
        EXPECT_EQ(vx_theme_underline(t.get(), 0), c.underline) << c.json;
        EXPECT_EQ(vx_theme_alignment(t.get(), 0), c.alignment) << c.json;
    }
}

TEST(Theme, RootKeysFillTheBaseStyleAndTheEditorValues)
{
    // One root object holds style keys, which fill style 0, and editor keys, which fill theme-wide
    // fields. The unknown key is ignored and does not fail the parse.
    Theme t = parse(R"({
        "foregroundColor": "#102030", "backgroundColor": "8ddd", "fontName": "Avenir Next",
        "fontSize": 14.5, "fontScale": 1.25, "superscript": 2, "textAlignment": 3,
        "leftIndent": 20, "rightIndent": 4, "paraSpace": 6, "paraSpaceBefore": 2,
        "caretColor": "#f00", "sidebarTextColorHighlightedInactive": "#0f0",
        "searchfieldInsertionPointColor": "#00f", "lineHeight": 1.2, "kerning": 0.5,
        "horizontalPadding": 10, "verticalPadding": 12, "unknown": 1})");
    ASSERT_TRUE(t);
    EXPECT_TRUE(vx_theme_style_defined(t.get(), 0));
    EXPECT_EQ(vx_theme_foreground(t.get(), 0), argb(0xFF, 0x10, 0x20, 0x30));
    // In the four-digit form 8ddd the first digit is alpha and each digit is doubled: alpha 0x88,
    // and red, green and blue 0xDD. The leading # may be left out.
    EXPECT_EQ(vx_theme_background(t.get(), 0), argb(0x88, 0xDD, 0xDD, 0xDD));
    EXPECT_STREQ(vx_theme_style(t.get(), 0), "Avenir Next");
    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 0), 14.5f);
    EXPECT_FLOAT_EQ(vx_theme_font_scale(t.get(), 0), 1.25f);
    EXPECT_EQ(vx_theme_superscript(t.get(), 0), 2);
    EXPECT_EQ(vx_theme_alignment(t.get(), 0), 3);
    EXPECT_FLOAT_EQ(vx_theme_left_indent(t.get(), 0), 20);
    EXPECT_FLOAT_EQ(vx_theme_first_indent(t.get(), 0), 20) << "takes leftIndent when absent";
    EXPECT_FLOAT_EQ(vx_theme_right_indent(t.get(), 0), 4);
    EXPECT_FLOAT_EQ(vx_theme_para_space(t.get(), 0), 6);
    EXPECT_FLOAT_EQ(vx_theme_para_space_before(t.get(), 0), 2);
    // Three digits give full alpha, so #f00 reads as argb(0xFF, 0xFF, 0, 0).
    EXPECT_EQ(vx_theme_caret_color(t.get()), argb(0xFF, 0xFF, 0, 0));
    EXPECT_EQ(vx_theme_sidebar_text_color_highlighted_inactive(t.get()), argb(0xFF, 0, 0xFF, 0));
    EXPECT_EQ(vx_theme_searchfield_insertion_point_color(t.get()), argb(0xFF, 0, 0, 0xFF));
    // selectionColor was not given, so it stays 0 rather than taking a default.
    EXPECT_EQ(vx_theme_selection_color(t.get()), 0u);
    // With no windowBackgroundColor key, the window takes the text background, alpha included.
    EXPECT_EQ(vx_theme_window_background_color(t.get()), argb(0x88, 0xDD, 0xDD, 0xDD));
    EXPECT_FLOAT_EQ(vx_theme_line_height(t.get()), 1.2f);
    EXPECT_FLOAT_EQ(vx_theme_kerning(t.get()), 0.5f);
    EXPECT_FLOAT_EQ(vx_theme_horizontal_padding(t.get()), 10);
    EXPECT_FLOAT_EQ(vx_theme_vertical_padding(t.get()), 12);

    // An explicit leftFirstIndent wins over the leftIndent fallback.
    Theme given = parse(R"({"leftIndent": 20, "leftFirstIndent": 5})");
    EXPECT_FLOAT_EQ(vx_theme_first_indent(given.get(), 0), 5);
}

// The application runs in the user's locale: numbers are read alike in one
// whose decimal point is a comma, or two bytes long.
TEST(Theme, NumbersReadAlikeInEveryLocale)
{
    // tried counts the locales actually installed. If none is, the test is skipped instead of
    // passing without checking anything.
    int tried = 0;
    for (const char *name : {"de_DE.UTF-8", "ps_AF.UTF-8"}) {
        const test_support::scoped_locale locale(name);
        if (!locale.active()) continue;
        tried++;
        // Both values have a fractional part. A reader that followed a locale whose decimal point
        // is a comma would stop at the dot and give 12 and 1.
        Theme t = parse(R"({"fontSize": 12.5, "lineHeight": 1.2})");
        ASSERT_TRUE(t) << name;
        EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 0), 12.5f) << name;
        EXPECT_FLOAT_EQ(vx_theme_line_height(t.get()), 1.2f) << name;
    }
    if (!tried) GTEST_SKIP() << "none of the locales is installed";
}

// Each editor colour key lands in its own field and its accessor reads that
// field: every key gets a colour of its own.
TEST(Theme, EveryEditorColourHasItsOwnAccessor)
{
    // Pairs each editor colour key with the accessor that should read it. A key stored in the
    // wrong field would make two entries read the same grey.
    const struct {
        const char *key;
        color (*read)(const theme *);
    } colours[] = {
        {"caretColor", vx_theme_caret_color},
        {"selectionColor", vx_theme_selection_color},
        {"sidebarBackgroundColor", vx_theme_sidebar_background_color},
        {"sidebarTextColor", vx_theme_sidebar_text_color},
        {"sidebarTextColorHighlighted", vx_theme_sidebar_text_color_highlighted},
        {"sidebarTextColorHighlightedInactive", vx_theme_sidebar_text_color_highlighted_inactive},
        {"sidebarHighlightColor", vx_theme_sidebar_highlight_color},
        {"sidebarHighlightColorInactive", vx_theme_sidebar_highlight_color_inactive},
        {"sidebarEditHighlightColor", vx_theme_sidebar_edit_highlight_color},
        {"sidebarEditInsertionPointColor", vx_theme_sidebar_edit_insertion_point_color},
        {"windowBackgroundColor", vx_theme_window_background_color},
        {"searchfieldBackgroundColor", vx_theme_searchfield_background_color},
        {"searchfieldTextColor", vx_theme_searchfield_text_color},
        {"searchfieldHighlightColor", vx_theme_searchfield_highlight_color},
        {"searchfieldInsertionPointColor", vx_theme_searchfield_insertion_point_color},
    };
    // The i-th key gets the grey whose three digits are all the hex digit i + 1.
    std::string json = "{";
    // Builds {"caretColor": "#111","selectionColor": "#222",...}. A comma goes before every key
    // but the first, and the digit string holds exactly one digit per entry, 15 in all.
    for (size_t i = 0; i < std::size(colours); i++)
        json += std::string(i ? "," : "") + "\"" + colours[i].key + "\": \"#" +
                std::string(3, "123456789ABCDEF"[i]) + "\"";
    Theme t = parse(json + "}");
    ASSERT_TRUE(t);
    Theme unset(vx_theme_new());
    for (size_t i = 0; i < std::size(colours); i++) {
        // #111 expands to 0x11 per channel, so entry i expects (i + 1) * 0x11: 0x11 for the first
        // entry, 0xFF for the fifteenth.
        const uint32_t grey = static_cast<uint32_t>(i + 1) * 0x11;
        EXPECT_EQ(colours[i].read(t.get()), argb(0xFF, grey, grey, grey)) << colours[i].key;
        // A new theme and a null theme both read 0 for every colour, so callers see unset and
        // missing alike.
        EXPECT_EQ(colours[i].read(unset.get()), 0u) << colours[i].key;
        EXPECT_EQ(colours[i].read(nullptr), 0u) << colours[i].key;
    }
}

TEST(Theme, WindowBackgroundFallsBackToTheTextBackground)
{
    // A window background with alpha 0, here the eight-digit 00000000, counts as unset and falls
    // back to the text background 222. A visible one is kept as given.
    Theme t = parse(R"({"windowBackgroundColor": "00000000", "backgroundColor": "222"})");
    EXPECT_EQ(vx_theme_window_background_color(t.get()), argb(0xFF, 0x22, 0x22, 0x22));
    Theme given = parse(R"({"windowBackgroundColor": "#333", "backgroundColor": "222"})");
    EXPECT_EQ(vx_theme_window_background_color(given.get()), argb(0xFF, 0x33, 0x33, 0x33));
}

TEST(Theme, FontNameStaysTerminated)
{
    // Each case pairs a name with the bytes expected back; the stored results show that at most 39
    // bytes are kept.
    const std::string forty(40, 'F');
    const std::string accented = std::string(38, 'a') + "\xC3\xA9"; // 40 bytes, é last
    struct {
        std::string name, stored;
    } const cases[] = {
        {std::string(39, 'F'), std::string(39, 'F')},
        {forty, std::string(39, 'F')},
        {forty + forty, std::string(39, 'F')},
        {accented, std::string(38, 'a')}, // a character that does not fit is left out whole
        {std::string(37, 'a') + "\xC3\xA9", std::string(37, 'a') + "\xC3\xA9"},
    };
    // Tracing the accented case: 38 a's plus the two-byte é make 40 bytes, so the é would need
    // bytes 38 and 39 and leave no room for the terminator. It is dropped and 38 bytes remain.
    // With 37 a's the é ends at byte 38 and fits.
    for (const auto &c : cases) {
        Theme t = parse(R"({"fontName": ")" + c.name + R"("})");
        ASSERT_TRUE(t);
        // Whatever the input, the buffer's last byte is the terminator, so string functions
        // reading it stop inside the buffer.
        EXPECT_EQ(t->styles[0].fontName[VX_THEME_FONT_NAME_SIZE - 1], '\0');
        EXPECT_EQ(std::string(vx_theme_style(t.get(), 0)), c.stored) << c.name.size();
    }
}

// Each text fails to parse: empty or truncated input, a missing value, a trailing comma, a bare
// word, trailing text, single quotes, two byte-order marks, or a mark after a space.
TEST(Theme, InvalidJsonIsReportedAndGivesNoTheme)
{
    // Only one byte-order mark, and only at the start, is skipped.
    for (const char *text : {"", "{", R"({"a":})", "[1,]", "nul", "{} x", "{'a': 1}",
                             "\xEF\xBB\xBF\xEF\xBB\xBF{}", " \xEF\xBB\xBF{}"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parse(text)) << text;
        // The message is checked exactly, trailing newline included, and it is the same for every
        // kind of failure.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid JSON...\n") << text;
    }
    // A null string also gives no theme.
    EXPECT_EQ(vx_theme_from_string(nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Theme, FileWithANulIsNoJson)
{
    // The whole file is read: a NUL is a byte JSON does not allow, not the
    // end of the text.
    const test_support::temp_folder dir;
    // The JSON before the NUL is valid on its own, so the failure can only come from the bytes
    // after it. The second case shows that a lone NUL at the end still fails.
    const std::string valid = R"({"caretColor":"#f00"})";
    for (const std::string &bytes : {valid + '\0' + " trailing garbage", valid + '\0'}) {
        const std::string path = dir.write("nul.json", bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Theme(vx_theme_from_file(path.c_str(), nullptr, 0, nullptr))) << bytes;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid JSON...\n") << bytes;
    }
}

TEST(Theme, RootThatIsNoObjectReadsAsEmpty)
{
    EditorNames editor;
    // An array, a number, null or a bare string parses without error but contributes nothing. Even
    // the string equal to a style name defines no style.
    for (const char *text : {"[1, 2]", "42", "null", R"("heading1")"}) {
        Theme t = parse(text, editor.names, VX_THEME_STYLE_COUNT);
        ASSERT_TRUE(t) << text;
        // The reference is parsed without names, so a match also shows that the names alone set
        // nothing.
        Theme empty = parse("{}");
        EXPECT_EQ(memcmp(t.get(), empty.get(), sizeof(theme)), 0) << text;
    }
}

TEST(Theme, ByteOrderMarkIsSkipped)
{
    // The fixture starts with a byte-order mark; the caret colour proves the object after it was
    // read.
    Theme t = load("theme_with_bom.json");
    ASSERT_TRUE(t);
    EXPECT_EQ(vx_theme_caret_color(t.get()), argb(0xFF, 0xFF, 0x80, 0x00));
}

TEST(Theme, EveryTokenTypeGetsItsStyleThroughTheEditorNames)
{
    EditorNames editor;
    Theme t = load("theme_every_style.json", editor.names, VX_THEME_STYLE_COUNT);
    ASSERT_TRUE(t);
    EXPECT_STREQ(vx_theme_style(t.get(), 0), "Base") << "the root is style 0";
    // named counts the non-null names from index 1. Adding or dropping a set() in EditorNames
    // means changing the 59 below.
    int named = 0;
    for (int i = 1; i < VX_THEME_STYLE_COUNT; i++) {
        const char *name = editor.names[i];
        // A named type reads the object under its name. The check expects each fixture style's
        // font name to equal that name, which is what vx_theme_style returns.
        if (name) {
            named++;
            EXPECT_TRUE(vx_theme_style_defined(t.get(), i)) << i;
            EXPECT_STREQ(vx_theme_style(t.get(), i), name) << i;
        } else {
            EXPECT_FALSE(vx_theme_style_defined(t.get(), i)) << i;
            EXPECT_TRUE(style_is_empty(t->styles[i])) << i;
        }
    }
    EXPECT_EQ(named, 59);
    // Types mapped to a shared name read the same object, so a second type under heading1 or html
    // gets that style too.
    EXPECT_STREQ(vx_theme_style(t.get(), TOKEN_BLOCK_SETEXT_1), "heading1");
    EXPECT_STREQ(vx_theme_style(t.get(), TOKEN_MARK_HTML_ENTITY), "html");
}

TEST(Theme, NameTableLimits)
{
    // Only the first four entries are set and the rest are null; this matters once the count is
    // raised to 1000 below.
    const char *names[VX_THEME_STYLE_COUNT] = {"heading1", "heading1", "heading2", "strong"};
    const std::string json = R"({"fontSize": 11, "heading1": {"fontSize": 20},
        "heading2": {"colour": "#f00"}, "strong": {"bold": 1}})";
    Theme t = parse(json, names, 3);
    // names[0] is heading1, yet style 0 keeps the root fontSize 11, not 20.
    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 0), 11) << "name 0 is never read";
    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 1), 20);
    // heading2 holds only the unknown key colour, so nothing is taken and the style stays
    // undefined.
    EXPECT_FALSE(vx_theme_style_defined(t.get(), 2)) << "only unknown keys";
    EXPECT_FALSE(vx_theme_style_defined(t.get(), 3)) << "past the count";

    // With a count of 0 or 1 the name at index 1 is never read, so heading1 defines nothing.
    for (uint16_t count : {0, 1}) {
        Theme none = parse(json, names, count);
        EXPECT_FALSE(vx_theme_style_defined(none.get(), 1));
    }
    // A count above the number of styles reads no name past the table.
    Theme clamped = parse(json, names, 1000);
    // The count is limited to the table size, so names[3] now falls within range and strong gets
    // its style.
    EXPECT_TRUE(vx_theme_style_defined(clamped.get(), 3));

    // A name whose value is a string rather than an object defines nothing.
    Theme not_object = parse(R"({"heading1": "big"})", names, 2);
    EXPECT_FALSE(vx_theme_style_defined(not_object.get(), 1));
}

TEST(Theme, BaseThemeFillsWhatTheThemeLeavesUnset)
{
    // Style 1 is heading1 in both themes. Name 0 is left null because it is never read.
    const char *names[2] = {nullptr, "heading1"};
    Theme base = load("theme_base.json", names, 2);
    ASSERT_TRUE(base);
    Theme t = load("theme_over_base.json", names, 2, base.get());
    ASSERT_TRUE(t);

    EXPECT_EQ(vx_theme_caret_color(t.get()), argb(0xFF, 0xFF, 0, 0)) << "from the base";
    EXPECT_EQ(vx_theme_selection_color(t.get()), argb(0xFF, 0, 0xFF, 0)) << "its own";
    EXPECT_EQ(vx_theme_window_background_color(t.get()), argb(0xFF, 0x12, 0x34, 0x56));
    EXPECT_FLOAT_EQ(vx_theme_line_height(t.get()), 1.5f);
    EXPECT_FLOAT_EQ(vx_theme_horizontal_padding(t.get()), 8);
    EXPECT_FLOAT_EQ(vx_theme_vertical_padding(t.get()), 4);

    EXPECT_EQ(vx_theme_foreground(t.get(), 0), vx_color_black()) << "not the base's blue";
    EXPECT_EQ(vx_theme_background(t.get(), 0), vx_color_white());
    EXPECT_STREQ(vx_theme_style(t.get(), 0), "Menlo");
    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 0), 15);
    EXPECT_EQ(vx_theme_bold(t.get(), 0), 1);
    EXPECT_EQ(vx_theme_italic(t.get(), 0), 1);

    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 1), 0) << "named styles take nothing from the base";
    EXPECT_EQ(vx_theme_bold(t.get(), 1), 1);

    // A base read from JSON always holds a window background (its own or
    // its text background), so the theme over it takes that one.
    Theme plain_base = parse(R"({"backgroundColor": "#444"})");
    // #444 becomes the base's window background while the base is parsed. The theme over it takes
    // that value before its own #222 could stand in.
    Theme over_plain = parse(R"({"backgroundColor": "#222"})", nullptr, 0, plain_base.get());
    EXPECT_EQ(vx_theme_window_background_color(over_plain.get()), argb(0xFF, 0x44, 0x44, 0x44));
    // Over a base without one, the theme's own text background stands in.
    Theme bare_base(vx_theme_new());
    // A new theme's window background is 0, so there is nothing to take, and the theme's own text
    // background fills it.
    Theme over_bare = parse(R"({"backgroundColor": "#222"})", nullptr, 0, bare_base.get());
    EXPECT_EQ(vx_theme_window_background_color(over_bare.get()), argb(0xFF, 0x22, 0x22, 0x22));
}

TEST(Theme, StyleInheritance)
{
    // With count 5, index 1 is parent, 2 is child, 3 is lonely and 4 is null, so style 4 and every
    // style from 5 up stay undefined.
    Theme t =
        parse(R"({
        "parent": {"bold": 1, "foregroundColor": "#f00", "fontName": "Menlo", "fontSize": 12},
        "child": {"italic": 1, "fontSize": 20, "foregroundColor": "#00000000", "bold": 0},
        "lonely": {"underline": 1}})",
              std::array<const char *, 5>{nullptr, "parent", "child", "lonely", nullptr}.data(), 5);
    ASSERT_TRUE(t);
    // Copies into style 2 what parent 1 has and the child lacks, such as the font name; italic
    // stays the child's.
    vx_theme_inherit_style(t.get(), 1, 2);
    EXPECT_TRUE(vx_theme_style_defined(t.get(), 2));
    EXPECT_EQ(vx_theme_bold(t.get(), 2), 1) << "a child cannot switch bold off";
    EXPECT_EQ(vx_theme_italic(t.get(), 2), 1);
    EXPECT_EQ(vx_theme_foreground(t.get(), 2), argb(0xFF, 0xFF, 0, 0)) << "alpha 0 is unset";
    EXPECT_STREQ(vx_theme_style(t.get(), 2), "Menlo");
    // A value the child set itself, fontSize 20, is kept over the parent's 12.
    EXPECT_FLOAT_EQ(vx_theme_font_size(t.get(), 2), 20);

    // Neither defined: nothing changes.
    vx_theme_inherit_style(t.get(), 4, 5);
    EXPECT_FALSE(vx_theme_style_defined(t.get(), 5));
    EXPECT_TRUE(style_is_empty(t->styles[5]));
    // An undefined parent still marks a defined child.
    vx_theme_inherit_style(t.get(), 4, 3);
    EXPECT_EQ(vx_theme_underline(t.get(), 3), 1);
    // A defined parent completes an undefined child.
    vx_theme_inherit_style(t.get(), 1, 6);
    EXPECT_TRUE(vx_theme_style_defined(t.get(), 6));
    EXPECT_STREQ(vx_theme_style(t.get(), 6), "Menlo");

    // A by-value snapshot shows the calls below change no byte: 256 and -1 lie outside the style
    // indices, and a null theme is ignored.
    theme before = *t;
    vx_theme_inherit_style(t.get(), 1, 256);
    vx_theme_inherit_style(t.get(), -1, 2);
    vx_theme_inherit_style(nullptr, 1, 2);
    EXPECT_EQ(memcmp(&before, t.get(), sizeof before), 0) << "indices out of range do nothing";
}

TEST(Theme, FilesAndNulls)
{
    testing::internal::CaptureStderr();
    // A missing file and a null path give no theme and print nothing, unlike invalid JSON.
    EXPECT_FALSE(load("no_such_theme.json"));
    EXPECT_FALSE(vx_theme_from_file(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing file is silent";

    EXPECT_FALSE(vx_theme_style_defined(nullptr, 0));
    EXPECT_EQ(vx_theme_style(nullptr, 0), nullptr);
    EXPECT_EQ(vx_theme_foreground(nullptr, 0), 0u);
    EXPECT_EQ(vx_theme_caret_color(nullptr), 0u);
    EXPECT_FLOAT_EQ(vx_theme_line_height(nullptr), 0);
    Theme t(vx_theme_new());
    // Index 256 is out of range and reads as 0.
    EXPECT_EQ(vx_theme_foreground(t.get(), 256), 0u);
    // A null base or a null target must not crash; the test passes if both calls return.
    vx_theme_apply_base(t.get(), nullptr);
    vx_theme_apply_base(nullptr, t.get());
}
} // namespace
