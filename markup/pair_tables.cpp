// Which delimiters pair with which, per table, and with what options.
#include "markup/pair_tables.hpp"

#include "markup/token_pair.h"

namespace
{

// Every pair below uses one of these combinations, PAIR_WRAP alone, or 0; only the code span and
// the backtick quote carry PAIR_EQUAL_LENGTH.
constexpr uint16_t EMPTY_AND_WRAP = PAIR_EMPTY_ALLOWED | PAIR_WRAP;
constexpr uint16_t EQUAL_AND_WRAP = PAIR_EQUAL_LENGTH | PAIR_WRAP;
constexpr uint16_t EMPTY_AND_EQUAL = PAIR_EMPTY_ALLOWED | PAIR_EQUAL_LENGTH;

// Without EXT_CRITIC, create_pair_tables still makes this table, so the engine's pointer is set
// either way and the table simply holds no pairs.
void fill_critic(token_pair_table *t, unsigned long extensions)
{
    if (!(extensions & EXT_CRITIC)) return; // stays empty and pairs nothing
    token_pair_table_add(t, TOKEN_CRITIC_ADD_OPEN, TOKEN_CRITIC_ADD_CLOSE, TOKEN_SPAN_CRITIC_ADD,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_CRITIC_DEL_OPEN, TOKEN_CRITIC_DEL_CLOSE, TOKEN_SPAN_CRITIC_DEL,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_CRITIC_COMMENT_OPEN, TOKEN_CRITIC_COMMENT_CLOSE,
                         TOKEN_SPAN_CRITIC_COMMENT, EMPTY_AND_WRAP);
    // A substitution is registered as two pairs: the opener with the divider's old end, and the
    // divider's new start with the closer, so old and new text become separate spans.
    token_pair_table_add(t, TOKEN_CRITIC_SUB_OPEN, TOKEN_CRITIC_SUB_DIVIDER_OLD_END,
                         TOKEN_SPAN_CRITIC_SUB_OLD, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_CRITIC_SUB_DIVIDER_NEW_START, TOKEN_CRITIC_SUB_CLOSE,
                         TOKEN_SPAN_CRITIC_SUB_NEW, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_CRITIC_HIGHLIGHT_OPEN, TOKEN_CRITIC_HIGHLIGHT_CLOSE,
                         TOKEN_SPAN_CRITIC_HIGHLIGHT, EMPTY_AND_WRAP);
}

void fill_html_comment(token_pair_table *t)
{
    token_pair_table_add(t, TOKEN_MARK_HTML_COMMENT_OPEN, TOKEN_MARK_HTML_COMMENT_CLOSE,
                         TOKEN_SPAN_HTML_COMMENT, EMPTY_AND_WRAP);
}

// Every bracket-like opener shares TOKEN_MARK_BRACKET_RIGHT as its closer, so the opener type
// alone decides which span a closing bracket ends.
void fill_brackets(token_pair_table *t, unsigned long extensions)
{
    // Without EXT_NOTES, citation, footnote, glossary and abbreviation openers still pair with the
    // right bracket, but the span gets the plain bracket type.
    bool notes = extensions & EXT_NOTES;
    auto note = [&](uint16_t pair) {
        return notes ? pair : static_cast<uint16_t>(TOKEN_SPAN_BRACKET);
    };
    token_pair_table_add(t, TOKEN_MARK_BRACKET_LEFT, TOKEN_MARK_BRACKET_RIGHT, TOKEN_SPAN_BRACKET,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_CITATION_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         note(TOKEN_SPAN_BRACKET_CITATION), EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_FOOTNOTE_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         note(TOKEN_SPAN_BRACKET_FOOTNOTE), EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_GLOSSARY_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         note(TOKEN_SPAN_BRACKET_GLOSSARY), EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_ABBREVIATION_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         note(TOKEN_SPAN_BRACKET_ABBREVIATION), EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_VARIABLE_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         TOKEN_SPAN_BRACKET_VARIABLE, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACKET_IMAGE_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         TOKEN_SPAN_BRACKET_IMAGE, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_PAREN_LEFT, TOKEN_MARK_PAREN_RIGHT, TOKEN_SPAN_PAREN,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_ANGLE_LEFT, TOKEN_MARK_ANGLE_RIGHT, TOKEN_SPAN_ANGLE,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACE_DOUBLE_LEFT, TOKEN_MARK_BRACE_DOUBLE_RIGHT,
                         TOKEN_SPAN_TRANSCLUDE, EMPTY_AND_WRAP);
    // The same token opens and closes a code span, and PAIR_EQUAL_LENGTH is the only one of these
    // flags that concerns run length.
    token_pair_table_add(t, TOKEN_MARK_BACKTICKS, TOKEN_MARK_BACKTICKS, TOKEN_SPAN_CODE,
                         EQUAL_AND_WRAP);
    // Only the four math pairs after this return depend on the mode; the brackets, parentheses,
    // angles, transclusion and code above stay in every mode.
    if (extensions & EXT_COMPATIBILITY) return; // no math
    token_pair_table_add(t, TOKEN_MARK_MATH_PAREN_OPEN, TOKEN_MARK_MATH_PAREN_CLOSE,
                         TOKEN_SPAN_MATH, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_MATH_BRACKET_OPEN, TOKEN_MARK_MATH_BRACKET_CLOSE,
                         TOKEN_SPAN_MATH, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_MATH_DOLLAR, TOKEN_MARK_MATH_DOLLAR, TOKEN_SPAN_MATH,
                         EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_MATH_DOLLAR_DOUBLE, TOKEN_MARK_MATH_DOLLAR_DOUBLE,
                         TOKEN_SPAN_MATH, EMPTY_AND_WRAP);
}

// Star and underscore pairs take option 0, so they do not have PAIR_EMPTY_ALLOWED or PAIR_WRAP.
void fill_emphasis(token_pair_table *t, unsigned long extensions)
{
    // Star and underscore runs are only linked; the emphasis pass wraps them.
    token_pair_table_add(t, TOKEN_MARK_STAR, TOKEN_MARK_STAR, TOKEN_PAIR_STAR, 0);
    token_pair_table_add(t, TOKEN_MARK_UNDERSCORE, TOKEN_MARK_UNDERSCORE, TOKEN_PAIR_UNDERSCORE, 0);
    // Backticks also open code spans in the bracket table, which pairing_tables runs before this
    // one, so code spans claim backtick runs before this quote pair sees them.
    token_pair_table_add(t, TOKEN_MARK_BACKTICKS, TOKEN_MARK_QUOTE_APOSTROPHES,
                         TOKEN_PAIR_QUOTE_BACKTICK, EMPTY_AND_EQUAL);
    token_pair_table_add(t, TOKEN_MARK_QUOTE_SINGLE, TOKEN_MARK_QUOTE_SINGLE,
                         TOKEN_SPAN_QUOTE_SINGLE, EMPTY_AND_WRAP);
    token_pair_table_add(t, TOKEN_MARK_QUOTE_DOUBLE, TOKEN_MARK_QUOTE_DOUBLE,
                         TOKEN_SPAN_QUOTE_DOUBLE, EMPTY_AND_WRAP);
    // As in fill_brackets, the quote pairs above stay in compatibility mode and only the pairs
    // after this return are dropped.
    if (extensions & EXT_COMPATIBILITY) return; // no super-, subscript, braces or raw filters
    token_pair_table_add(t, TOKEN_MARK_CARET, TOKEN_MARK_CARET, TOKEN_SPAN_SUPERSCRIPT, PAIR_WRAP);
    token_pair_table_add(t, TOKEN_MARK_TILDE, TOKEN_MARK_TILDE, TOKEN_SPAN_SUBSCRIPT, PAIR_WRAP);
    token_pair_table_add(t, TOKEN_MARK_BRACE_LEFT, TOKEN_MARK_BRACE_RIGHT, TOKEN_SPAN_BRACE,
                         PAIR_WRAP);
    // The raw filter opener ends on the same right-brace token as a plain brace group; only the
    // opener type tells the two spans apart.
    token_pair_table_add(t, TOKEN_MARK_RAW_FILTER_LEFT, TOKEN_MARK_BRACE_RIGHT,
                         TOKEN_SPAN_RAW_FILTER, PAIR_WRAP);
}

} // namespace

namespace corvelle
{

// Tables are created even when their extension is off, so after a true return all four pointers
// are set and pairing_tables yields no null.
bool create_pair_tables(cvl_engine *engine)
{
    engine->critic_pairs = token_pair_table_create();
    engine->html_comment_pairs = token_pair_table_create();
    engine->bracket_pairs = token_pair_table_create();
    engine->emph_pairs = token_pair_table_create();
    // One check covers all four creations; nothing is freed here, so on failure a table that could
    // not be made is null while the others stay set.
    if (!engine->critic_pairs || !engine->html_comment_pairs || !engine->bracket_pairs ||
        !engine->emph_pairs)
        return false;
    // Each fill touches only its own table, so their order is free; the order in which the tables
    // claim delimiters comes from pairing_tables.
    fill_critic(engine->critic_pairs, engine->extensions);
    fill_html_comment(engine->html_comment_pairs);
    fill_brackets(engine->bracket_pairs, engine->extensions);
    fill_emphasis(engine->emph_pairs, engine->extensions);
    return true;
}

} // namespace corvelle
