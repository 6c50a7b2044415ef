// Token streams of the inline lexer: each row lists the tokens (type and
// bytes) the lexer returns for an input; text between them yields nothing.
#include "markup/lexer.h"
#include "markup/token_types.h"
#include "scanner_cases.hpp"

#include <algorithm>

namespace
{

// One token: its type number as cvl_lex_next returns it, and its bytes.
struct Token {
    int type;
    std::string text;
};

// Prints the type and quoted bytes of each token, so a failing EXPECT_EQ shows both streams whole
// and in order.
std::string describe(const std::vector<Token> &tokens)
{
    std::string out;
    for (const Token &t : tokens)
        out += std::to_string(t.type) + "'" + visible_bytes(t.text) + "' ";
    return out;
}

// std::min clips the end to the text, so npos lexes all of it; after each call, a token's bytes
// run from s.start to s.cursor.
std::vector<Token> lex(const std::string &text, size_t end_offset = std::string::npos)
{
    const char *source = text.c_str();
    const char *end = source + std::min(end_offset, text.size());
    cvl_scanner s{source, source, nullptr, nullptr};
    std::vector<Token> tokens;
    // A 0 return ends the stream, so no row lists type 0.
    while (int type = cvl_lex_next(&s, end))
        tokens.push_back({type, std::string(s.start, s.cursor)});
    return tokens;
}

struct LexCase {
    std::string input;
    std::vector<Token> expected;
};

void expect_streams(const std::vector<LexCase> &cases)
{
    for (const LexCase &c : cases)
        EXPECT_EQ(describe(lex(c.input)), describe(c.expected))
            << "input \"" << visible_bytes(c.input) << "\"";
}

const std::string nbsp = "\xc2\xa0";

} // namespace

// Two trailing spaces or a backslash join the line end (212). A line end joins one following space
// (215) only when a well-formed character that is not a blank comes next. "\r\n" and a lone "\r"
// are each one line end.
TEST(Lexer, LineEndsAndHardBreaks)
{
    expect_streams({
        {"x  \n", {{212, "  \n"}}},
        {"x \n", {{214, " \n"}}},
        {"x\n a", {{215, "\n "}}},
        {"x\n  a", {{214, "\n"}, {184, "  "}}},
        {"x\r\ny\rz", {{214, "\r\n"}, {214, "\r"}}},
        {"x\r\n a", {{215, "\r\n "}}},
        {"x   \r\n a", {{213, "   \r\n "}}},
        {"x\\\ny", {{212, "\\\n"}}},
        {"x\\\r\ny", {{212, "\\\r\n"}}},
        {"x\n ", {{214, "\n"}}}, // the space must be followed by a character
        {"x\n \xff", {{214, "\n"}}},
        {"x\n \xc3\xa9", {{215, "\n "}}},
        {"x\n \xc3(", {{214, "\n"}, {143, "("}}},
        {"x\n \ta", {{214, "\n"}, {184, " "}, {182, "\t"}}},
        {"x\n\n", {{214, "\n"}, {214, "\n"}}},
    });
}

// Each no-break space counts as a space: two give 184 and four give 183. A header mark takes one
// that follows it, while an enumerator leaves it out.
TEST(Lexer, NoBreakSpaces)
{
    expect_streams({
        {"x" + nbsp + " \n", {{212, nbsp + " \n"}}},
        {"x" + nbsp + "\n", {{214, "\n"}}}, // only a space character joins a line end
        {nbsp + nbsp + "a", {{184, nbsp + nbsp}}},
        {nbsp + nbsp + nbsp + nbsp + "a", {{183, nbsp + nbsp + nbsp + nbsp}}},
        {nbsp + "\ta", {{184, nbsp}, {182, "\t"}}},
        {"a" + nbsp + "b", {}},
        {"1." + nbsp + "a", {{216, "1."}}},
        {"##" + nbsp + "a", {{186, "##" + nbsp}}},
    });
}

// Spaces go in fours. A remainder of two or three is one token; a single space is text unless a
// tab follows.
TEST(Lexer, Indentation)
{
    expect_streams({
        {"\ta", {{182, "\t"}}},
        {"  a", {{184, "  "}}},
        {"   a", {{184, "   "}}},
        {"    a", {{183, "    "}}},
        {"     a", {{183, "    "}}}, // the fifth space is text
        {"       a", {{183, "    "}, {184, "   "}}},
        {"        a", {{183, "    "}, {183, "    "}}},
        {"a b", {}},
        {" \ta", {{184, " "}, {182, "\t"}}},
    });
}

// One to six marks give 185 to 190; of seven, the first comes back alone as 211. A mark needs a
// blank or the end after it.
TEST(Lexer, HeaderMarks)
{
    expect_streams({
        {"# a", {{185, "# "}}},
        {"###### a", {{190, "###### "}}},
        {"####### a", {{211, "#"}, {190, "###### "}}},
        {"## \t a", {{186, "## \t "}}},
        {"#", {{185, "#"}}},
        {"##\n", {{186, "##"}, {214, "\n"}}},
        {"#a", {{211, "#"}}},
        {"a #1", {{211, "#"}}},
    });
}

// Braces pair from the left: "}}}" gives "}}" then "}". Lower case and "{{TOC:23}}" fall back to
// "{{", ":" and "}}".
TEST(Lexer, BracketsAndBraces)
{
    expect_streams({
        {"[a](b)", {{135, "["}, {136, "]"}, {143, "("}, {144, ")"}}},
        {"[>a][^b][?c][#d][%e]",
         {{137, "[>"},
          {136, "]"},
          {138, "[^"},
          {136, "]"},
          {139, "[?"},
          {136, "]"},
          {140, "[#"},
          {136, "]"},
          {142, "[%"},
          {136, "]"}}},
        {"![a] !a", {{141, "!["}, {136, "]"}}},
        {"<a>", {{145, "<"}, {146, ">"}}},
        {"{{a}}}", {{147, "{{"}, {148, "}}"}, {209, "}"}}},
        {"{{TOC}}", {{203, "{{TOC}}"}}},
        {"{{TOC:2}}", {{204, "{{TOC:2}}"}}},
        {"{{TOC:2-3}}", {{205, "{{TOC:2-3}}"}}},
        {"{{TOC:23}}", {{147, "{{"}, {154, ":"}, {148, "}}"}}},
        {"{{toc}}", {{147, "{{"}, {148, "}}"}}},
        {"{a} {=b}", {{208, "{"}, {209, "}"}, {207, "{="}, {209, "}"}}},
    });
}

// Outside the braces, doubled marks come back one byte at a time, except for "~>".
TEST(Lexer, CriticMarkup)
{
    expect_streams({
        {"{++a++}", {{85, "{++"}, {86, "++}"}}},
        {"{--a--}", {{87, "{--"}, {88, "--}"}}},
        {"{>>a<<}", {{89, "{>>"}, {90, "<<}"}}},
        {"{~~a~>b~~}", {{91, "{~~"}, {92, "~>"}, {95, "~~}"}}},
        {"{==a==}", {{96, "{=="}, {97, "==}"}}},
        {"a~~b", {{181, "~"}, {181, "~"}}},
        {"a==b", {{176, "="}, {176, "="}}},
        {"a++b", {{178, "+"}, {178, "+"}}},
        {"a~~>b", {{181, "~"}, {92, "~>"}}},
        // A deletion closer keeps its dashes when a hyphen run comes before it.
        {"x---}", {{156, "-"}, {88, "--}"}}},
        {"x----}", {{156, "--"}, {88, "--}"}}},
        {"x-----}", {{155, "---"}, {88, "--}"}}},
        {"x------}", {{155, "---"}, {156, "-"}, {88, "--}"}}},
        {"{-----}", {{87, "{--"}, {156, "-"}, {88, "--}"}}},
    });
}

// Star and underscore runs split into single bytes, while backtick and pipe runs stay whole; "$$$"
// gives "$$" then "$".
TEST(Lexer, EmphasisCodeMath)
{
    expect_streams({
        {"**a**", {{129, "*"}, {129, "*"}, {129, "*"}, {129, "*"}}},
        {"__a_", {{130, "_"}, {130, "_"}, {130, "_"}}},
        {"```a`", {{152, "```"}, {152, "`"}}},
        {"$a$ $$b$$$", {{174, "$"}, {174, "$"}, {175, "$$"}, {175, "$$"}, {174, "$"}}},
        {"\\\\(a\\\\) \\\\[b\\\\]",
         {{170, "\\\\("}, {171, "\\\\)"}, {172, "\\\\["}, {173, "\\\\]"}}},
        {"a^b~c", {{180, "^"}, {181, "~"}}},
        {"a | b ||| c", {{177, "|"}, {177, "|||"}}},
        {"a:b/c%d", {{154, ":"}, {179, "/"}, {217, "%"}}},
    });
}

// Dash runs split into threes with a one- or two-dash rest. Two dots alone, and a fourth dot, are
// text.
TEST(Lexer, DashesEllipsesQuotes)
{
    expect_streams({
        {"a-b", {{156, "-"}}},
        {"a--b", {{156, "--"}}},
        {"a---b", {{155, "---"}}},
        {"----", {{155, "---"}, {156, "-"}}},
        {"------", {{155, "---"}, {155, "---"}}},
        {"<!-- a -->", {{167, "<!--"}, {168, "-->"}}},
        {"a...b", {{157, "..."}}},
        {"a. . .b", {{157, ". . ."}}},
        {"a..b", {}},
        {"a....", {{157, "..."}}},
        {"'a' \"b\" ''c'' '''",
         {{158, "'"},
          {158, "'"},
          {159, "\""},
          {159, "\""},
          {164, "''"},
          {164, "''"},
          {164, "''"},
          {158, "'"}}},
    });
}

// An enumerator needs a blank after its dot. An entity without its ";" or its digits falls back to
// "&" and "#". A backslash before a letter, a digit, a multibyte character or the end comes back
// alone (206).
TEST(Lexer, EnumeratorsEntitiesEscapes)
{
    expect_streams({
        {"1. a", {{216, "1."}}},
        {"1.a", {}},
        {"1.", {}},
        {"12.\n", {{216, "12."}, {214, "\n"}}},
        {"123 45.\t", {{216, "45."}, {182, "\t"}}},
        {"&nbsp;", {{166, "&nbsp;"}}},
        {"&nbsp", {{149, "&"}}},
        {"&AMP; &amp;", {{150, "&AMP;"}, {150, "&amp;"}}},
        {"&#123; &#x1F; &#X1f;", {{166, "&#123;"}, {166, "&#x1F;"}, {166, "&#X1f;"}}},
        {"&#; &#xg;", {{149, "&"}, {211, "#"}, {149, "&"}, {211, "#"}}},
        {"\\*", {{165, "\\*"}}},
        {"\\ a", {{165, "\\ "}}},
        {"\\a", {{206, "\\"}}},
        {"\\1", {{206, "\\"}}},
        {"\\\xc3\xa9", {{206, "\\"}}},
        {"\\\\a", {{165, "\\\\"}}},
        {"a\\", {{206, "\\"}}},
    });
}

TEST(Lexer, LongSpaceRuns)
{
    // A long run gives four-space tokens and its remainder, or one hard
    // break when a line end follows it.
    const std::vector<Token> indents(250, {183, "    "});
    std::vector<Token> with_short = indents, with_tab = indents;
    with_short.push_back({184, "   "});
    with_tab.push_back({182, "\t"});
    // 1003 = 250 × 4 + 3, and the three left over give one 184; in the 1001 row, the last space is
    // text.
    EXPECT_EQ(describe(lex(std::string(1003, ' ') + "x")), describe(with_short));
    EXPECT_EQ(describe(lex(std::string(1001, ' ') + "x")), describe(indents));
    EXPECT_EQ(describe(lex(std::string(1000, ' ') + "\tx")), describe(with_tab));
    EXPECT_EQ(describe(lex(std::string(1000, ' ') + "\n")),
              describe({{212, std::string(1000, ' ') + "\n"}}));
    // Five spaces give one 183 and a spare space, which the three no-break spaces fill to a second
    // four; two spaces remain (184).
    EXPECT_EQ(describe(lex("     " + nbsp + nbsp + nbsp + "  x")),
              describe({{183, "    "}, {183, " " + nbsp + nbsp + nbsp}, {184, "  "}}));
}

TEST(Lexer, StopsAtEnd)
{
    // Nothing is returned from the end on, but a token that starts before
    // the end is returned whole.
    EXPECT_EQ(describe(lex("ab*cd", 2)), describe({}));
    EXPECT_EQ(describe(lex("a{{TOC}}b", 2)), describe({{203, "{{TOC}}"}}));
    EXPECT_EQ(describe(lex("a\n b", 2)), describe({{215, "\n "}}));
    EXPECT_EQ(describe(lex("12345678", 3)), describe({}));

    // An empty range, a null scanner and a null end each give 0.
    cvl_scanner s{"", "", nullptr, nullptr};
    EXPECT_EQ(cvl_lex_next(&s, s.cursor), 0);
    EXPECT_EQ(cvl_lex_next(nullptr, "x"), 0);
    EXPECT_EQ(cvl_lex_next(&s, nullptr), 0);
}

TEST(Lexer, EmbeddedNulIsText)
{
    // The end at text + 4 covers "a", the inner NUL, "*" and "b", and leaves out the literal's
    // closing NUL.
    const char text[] = "a\0*b";
    cvl_scanner s{text, text, nullptr, nullptr};
    // The inner NUL does not stop the lexer: the star after it is found at text + 2.
    EXPECT_EQ(cvl_lex_next(&s, text + 4), TOKEN_MARK_STAR);
    EXPECT_EQ(s.start, text + 2);
    EXPECT_EQ(cvl_lex_next(&s, text + 4), 0);
}
