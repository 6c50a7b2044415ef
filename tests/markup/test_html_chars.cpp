// Escaped character output, the typographic entities and the phrase table.
#include <string>

#include <gtest/gtest.h>

#include "markup/html.h"
#include "markup/random.h"

namespace
{

// Copies exactly out->length bytes from the buffer before freeing it, so the returned string no
// longer depends on the DString.
std::string printed(const char *text, bool obfuscate, bool line_breaks)
{
    DString *out = d_string_new(nullptr);
    cvl_html_print_text(out, text, obfuscate, line_breaks);
    std::string result(out->text, out->length);
    d_string_free(out, true);
    return result;
}

TEST(HtmlChars, EscapesOnlyTheFourMetacharacters)
{
    EXPECT_EQ(printed(nullptr, false, false), "");
    EXPECT_EQ(printed("", false, false), "");
    // Apostrophes and backslashes pass through unchanged; only <, &, " and > become entities.
    EXPECT_EQ(printed("a<b & \"c\" 'd' > e\\", false, false),
              "a&lt;b &amp; &quot;c&quot; 'd' &gt; e\\");
}

TEST(HtmlChars, LineEndsBecomeBreaksOnlyWhenAsked)
{
    // With line breaks on, "\r" and "\n" each become "<br/>" plus a line feed, so "\r\n" yields
    // two breaks.
    EXPECT_EQ(printed("a\r\nb", false, true), "a<br/>\n<br/>\nb");
    EXPECT_EQ(printed("a\r\nb", false, false), "a\r\nb");
    EXPECT_EQ(printed("\n", true, false), "\n"); // never obfuscated
}

TEST(HtmlChars, ObfuscationFollowsTheGenerator)
{
    const std::string text = "ab.c@<Ü";
    // Reseeding with the same value replays the printer's draws: each escaped ASCII character
    // takes one draw, and its low bit picks the form, so 'a' becomes "&#x61;" or "&#97;".
    cvl_rng_seed(314159);
    std::string got = printed(text.c_str(), true, false);

    cvl_rng_seed(314159);
    std::string expected;
    for (char c : std::string("ab.c@")) {
        char reference[16];
        snprintf(reference, sizeof reference, (cvl_rng_next() & 1) ? "&#x%x;" : "&#%d;", c);
        expected += reference;
    }
    expected += "&lt;Ü"; // named entities and UTF-8 bytes draw nothing
    EXPECT_EQ(got, expected);
}

TEST(HtmlChars, SmartEntitiesByQuotesLanguage)
{
    cvl_writer_state state{};
    DString *out = d_string_new(nullptr);
    state.quotes_language = 6; // Swedish: one form for opening and closing
    // Ten types produce eight entities here, so not every type writes exactly one.
    for (uint16_t type : {160, 161, 162, 163, 151, 155, 156, 157, 158, 152})
        cvl_html_print_smart(out, type, &state);
    EXPECT_STREQ(out->text, "&#8217;&#8217;&#8221;&#8221;&#8217;&#8212;&#8211;&#8230;");
    // Emptying the buffer makes the next expectation see only the two entities written after it.
    d_string_erase(out, 0, out->length);
    state.quotes_language = 9; // outside the table: English
    cvl_html_print_smart(out, 160, &state);
    state.quotes_language = 2; // French opening single quote
    cvl_html_print_smart(out, 160, &state);
    EXPECT_STREQ(out->text, "&#8216;&#39;");
    d_string_free(out, true);
}

TEST(HtmlChars, PhraseTable)
{
    // The first index picks the phrase and the second the language, so [0][0] and [0][5] are one
    // phrase in two languages.
    EXPECT_STREQ(cvl_html_phrases[0][0], "return to body");
    EXPECT_STREQ(cvl_html_phrases[1][2], "Siehe Fußnote");
    EXPECT_STREQ(cvl_html_phrases[0][5], "Återgå till textkroppen");
    EXPECT_STREQ(cvl_html_phrases[3][6], "ראה/י מילון מונחים");
    EXPECT_STREQ(cvl_html_phrases[1][4], "Zie vootnot");
}

} // namespace
