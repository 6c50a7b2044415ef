/* The inline lexer: a longest-match automaton over bytes. It knows nothing of
 * line positions or earlier tokens; the tokenizer and later passes decide
 * what a token means where it stands. */
#include "markup/lexer.h"
#include "markup/token_types.h"

#include <array>
#include <string_view>

/*!include:re2c "scanner_rules.re" */

namespace {

// Bytes that can begin a token; runs of any other byte are skipped as text
// without entering the automaton.
constexpr std::array<bool, 256> token_start_table()
{
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("\n\r \t\xc2#[]!()<>{}+-~=*_`$\\^|:/%'\".&"))
        table[c] = true;
    for (unsigned char c = '0'; c <= '9'; ++c)
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> starts_token = token_start_table();

// Type of a header mark from the count of its "#" bytes.
int header_mark(const char *start)
{
    int count = 0;
    while (start[count] == '#')
        ++count;
    return TOKEN_MARK_HASH_1 + count - 1;
}

// Bytes of one space or no-break space at p; 0 for anything else.
int space_width(const char *p)
{
    if (p[0] == ' ')
        return 1;
    return (unsigned char)p[0] == 0xc2 && (unsigned char)p[1] == 0xa0 ? 2 : 0;
}

// The end of four spaces that start at p and end by limit, or NULL.
const char *four_spaces(const char *p, const char *limit)
{
    for (int i = 0; i < 4; ++i) {
        int width = p < limit ? space_width(p) : 0;
        if (!width || p + width > limit)
            return nullptr;
        p += width;
    }
    return p;
}

const char *space_run_end(const char *p)
{
    while (int width = space_width(p))
        p += width;
    return p;
}

// A run of spaces gives one four-space token per call, and telling that the
// run ends in no line end (else it is a hard break) means reading it to its
// end. The four-space token keeps that end in ctx_marker; while the previous
// token was four spaces before it, the next four follow without reading the
// run again, so a long run costs linear time instead of quadratic.
const char *known_four_spaces(const cvl_scanner *s)
{
    if (s->cursor - s->start < 4 || s->cursor - s->start > 8)
        return nullptr;
    if (four_spaces(s->start, s->cursor) != s->cursor || !(s->cursor < s->ctx_marker))
        return nullptr;
    return four_spaces(s->cursor, s->ctx_marker);
}

} // namespace

int cvl_lex_next(cvl_scanner *s, const char *end)
{
    if (!s || !s->cursor || !end)
        return 0;

    const char *YYCURSOR = s->cursor;
    const char *YYMARKER = YYCURSOR;
    const char *YYCTXMARKER = YYCURSOR;
    const char *token;

    for (;;) {
        while (YYCURSOR < end && !starts_token[(unsigned char)*YYCURSOR])
            ++YYCURSOR;
        if (YYCURSOR >= end) {
            s->cursor = YYCURSOR;
            return 0;
        }
        token = YYCURSOR;
        if (token == s->cursor) {
            if (const char *after = known_four_spaces(s)) {
                s->start = token;
                s->cursor = after;
                return TOKEN_MARK_SPACES_4;
            }
        }

#define TOKEN(type) do { \
        s->start = token; s->cursor = YYCURSOR; \
        return (type); } while (0)

    /*!re2c
        // 'Space' is a space or a no-break space, except where one space
        // character is named.
        sp = " " | nbsp;
        nl = "\r\n" | "\n" | "\r";
        // What must follow the one space of a line end with indentation.
        indent_follow = [\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x7f] | u8;
        // ASCII punctuation other than the backslash, or a space.
        escapable = [\x20-\x2f\x3a-\x40\x5b\x5d-\x60\x7b-\x7e];

        nl                               { TOKEN(TOKEN_MARK_LINE_END); }
        " " nl                           { TOKEN(TOKEN_MARK_LINE_END); }
        nl " " / indent_follow           { TOKEN(TOKEN_MARK_LINE_END_SPACE); }
        sp{2,} nl                        { TOKEN(TOKEN_MARK_LINE_BREAK); }
        "\\" nl                          { TOKEN(TOKEN_MARK_LINE_BREAK); }
        sp{2,} nl " " / indent_follow    { TOKEN(TOKEN_MARK_LINE_BREAK_SPACE); }
        "\t"                             { TOKEN(TOKEN_MARK_TAB); }
        sp{4}                            {
                                             s->ctx_marker = space_run_end(YYCURSOR);
                                             TOKEN(TOKEN_MARK_SPACES_4);
                                         }
        sp{2,3}                          { TOKEN(TOKEN_MARK_SPACES_SHORT); }
        sp / "\t"                        { TOKEN(TOKEN_MARK_SPACES_SHORT); }

        "#"{1,6} blank+                  { TOKEN(header_mark(token)); }
        "#"{1,6} / [\x00\n\r]            { TOKEN(header_mark(token)); }
        "#"                              { TOKEN(TOKEN_MARK_HASH); }

        "["                              { TOKEN(TOKEN_MARK_BRACKET_LEFT); }
        "[>"                             { TOKEN(TOKEN_MARK_BRACKET_ABBREVIATION_LEFT); }
        "[^"                             { TOKEN(TOKEN_MARK_BRACKET_FOOTNOTE_LEFT); }
        "[?"                             { TOKEN(TOKEN_MARK_BRACKET_GLOSSARY_LEFT); }
        "[#"                             { TOKEN(TOKEN_MARK_BRACKET_CITATION_LEFT); }
        "[%"                             { TOKEN(TOKEN_MARK_BRACKET_VARIABLE_LEFT); }
        "!["                             { TOKEN(TOKEN_MARK_BRACKET_IMAGE_LEFT); }
        "]"                              { TOKEN(TOKEN_MARK_BRACKET_RIGHT); }
        "("                              { TOKEN(TOKEN_MARK_PAREN_LEFT); }
        ")"                              { TOKEN(TOKEN_MARK_PAREN_RIGHT); }
        "<"                              { TOKEN(TOKEN_MARK_ANGLE_LEFT); }
        ">"                              { TOKEN(TOKEN_MARK_ANGLE_RIGHT); }
        "{{"                             { TOKEN(TOKEN_MARK_BRACE_DOUBLE_LEFT); }
        "}}"                             { TOKEN(TOKEN_MARK_BRACE_DOUBLE_RIGHT); }
        "{{TOC}}"                        { TOKEN(TOKEN_MARK_TOC); }
        "{{TOC:" [0-9] "}}"              { TOKEN(TOKEN_MARK_TOC_LEVEL); }
        "{{TOC:" [0-9] "-" [0-9] "}}"    { TOKEN(TOKEN_MARK_TOC_RANGE); }
        "{"                              { TOKEN(TOKEN_MARK_BRACE_LEFT); }
        "{="                             { TOKEN(TOKEN_MARK_RAW_FILTER_LEFT); }
        "}"                              { TOKEN(TOKEN_MARK_BRACE_RIGHT); }

        "{++"                            { TOKEN(TOKEN_CRITIC_ADD_OPEN); }
        "++}"                            { TOKEN(TOKEN_CRITIC_ADD_CLOSE); }
        "{--"                            { TOKEN(TOKEN_CRITIC_DEL_OPEN); }
        "--}"                            { TOKEN(TOKEN_CRITIC_DEL_CLOSE); }
        "{>>"                            { TOKEN(TOKEN_CRITIC_COMMENT_OPEN); }
        "<<}"                            { TOKEN(TOKEN_CRITIC_COMMENT_CLOSE); }
        "{~~"                            { TOKEN(TOKEN_CRITIC_SUB_OPEN); }
        "~>"                             { TOKEN(TOKEN_CRITIC_SUB_DIVIDER); }
        "~~}"                            { TOKEN(TOKEN_CRITIC_SUB_CLOSE); }
        "{=="                            { TOKEN(TOKEN_CRITIC_HIGHLIGHT_OPEN); }
        "==}"                            { TOKEN(TOKEN_CRITIC_HIGHLIGHT_CLOSE); }

        "*"                              { TOKEN(TOKEN_MARK_STAR); }
        "_"                              { TOKEN(TOKEN_MARK_UNDERSCORE); }
        "`"+                             { TOKEN(TOKEN_MARK_BACKTICKS); }
        "$"                              { TOKEN(TOKEN_MARK_MATH_DOLLAR); }
        "$$"                             { TOKEN(TOKEN_MARK_MATH_DOLLAR_DOUBLE); }
        "\\\\("                          { TOKEN(TOKEN_MARK_MATH_PAREN_OPEN); }
        "\\\\)"                          { TOKEN(TOKEN_MARK_MATH_PAREN_CLOSE); }
        "\\\\["                          { TOKEN(TOKEN_MARK_MATH_BRACKET_OPEN); }
        "\\\\]"                          { TOKEN(TOKEN_MARK_MATH_BRACKET_CLOSE); }
        "^"                              { TOKEN(TOKEN_MARK_CARET); }
        "~"                              { TOKEN(TOKEN_MARK_TILDE); }
        "|"+                             { TOKEN(TOKEN_MARK_PIPE); }
        ":"                              { TOKEN(TOKEN_MARK_COLON); }
        "="                              { TOKEN(TOKEN_MARK_EQUALS); }
        "+"                              { TOKEN(TOKEN_MARK_PLUS); }
        "/"                              { TOKEN(TOKEN_MARK_SLASH); }
        "%"                              { TOKEN(TOKEN_MARK_PERCENT); }
        [0-9]+ "." / (sp | "\t" | nl)    { TOKEN(TOKEN_MARK_ENUMERATOR); }
        // Digits that end no enumerator are text as a whole run: no later
        // digit of the run could start one either.
        [0-9]+                           { continue; }

        "'"                              { TOKEN(TOKEN_MARK_QUOTE_SINGLE); }
        "''"                             { TOKEN(TOKEN_MARK_QUOTE_APOSTROPHES); }
        "\""                             { TOKEN(TOKEN_MARK_QUOTE_DOUBLE); }
        "-" | "--"                       { TOKEN(TOKEN_MARK_DASH_EN); }
        "---"                            { TOKEN(TOKEN_MARK_DASH_EM); }
        // Deleted text that ends in hyphens must leave the closer its two
        // dashes: the match counts the closer, so it outruns "---".
        "-"{1,2} / "--}"                 { TOKEN(TOKEN_MARK_DASH_EN); }
        "-->"                            { TOKEN(TOKEN_MARK_HTML_COMMENT_CLOSE); }
        "<!--"                           { TOKEN(TOKEN_MARK_HTML_COMMENT_OPEN); }
        "..." | "." sp "." sp "."        { TOKEN(TOKEN_MARK_ELLIPSIS); }
        '&amp;'                          { TOKEN(TOKEN_MARK_AMPERSAND_ENTITY); }
        "&" [a-zA-Z0-9]+ ";" | "&#" [0-9]+ ";" | "&#" [xX] [0-9a-fA-F]+ ";"
                                         { TOKEN(TOKEN_MARK_HTML_ENTITY); }
        "&"                              { TOKEN(TOKEN_MARK_AMPERSAND); }
        "\\" escapable | "\\\\"          { TOKEN(TOKEN_MARK_ESCAPE); }
        "\\"                             { TOKEN(TOKEN_MARK_BACKSLASH); }

        // A byte that starts no token here is text.
        *                                { continue; }
    */

#undef TOKEN
    }
}
