/* The token types of Corvelle: the fixed vocabulary shared by the lexer, the
 * line classifier, the block grammar, pairing, the writers, the editing
 * library, themes and the editor's highlighting. The numbers are stored and
 * compared everywhere (theme styles are indexed by them): never renumber one.
 * Numbers missing here (40-49, 61, 104, 128, 160-163, 218, 221-229) are never
 * produced. Every type is below TOKEN_TYPE_LIMIT. */
#ifndef JW_MARKUP_TOKEN_TYPES_H
#define JW_MARKUP_TOKEN_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t token_type;

enum token_type_value {
    /* A parse's root; also a line token before it is classified. */
    TOKEN_ROOT = 0,

    /* Line types: the terminals of the block grammar. */
    TOKEN_LINE_HR = 1,           /* "***", "___" or a hyphen rule */
    TOKEN_LINE_SETEXT_1 = 2,     /* "===" underline */
    TOKEN_LINE_SETEXT_2 = 3,     /* "---": rule or setext underline */
    TOKEN_LINE_META_RULE = 4,    /* "---" opening a metadata block */
    TOKEN_LINE_CONTINUATION = 5, /* indented line continuing a list item */
    TOKEN_LINE_PLAIN = 6,
    TOKEN_LINE_INDENTED_TAB = 7,
    TOKEN_LINE_INDENTED_SPACE = 8, /* four spaces */
    TOKEN_LINE_TABLE = 9,          /* table row */
    TOKEN_LINE_TABLE_SEPARATOR = 10,
    TOKEN_LINE_ANY_BLOCK_START = 11, /* grammar-only general form of 12-29 */
    TOKEN_LINE_HTML = 12,
    TOKEN_LINE_ATX_1 = 13,
    TOKEN_LINE_ATX_2 = 14,
    TOKEN_LINE_ATX_3 = 15,
    TOKEN_LINE_ATX_4 = 16,
    TOKEN_LINE_ATX_5 = 17,
    TOKEN_LINE_ATX_6 = 18,
    TOKEN_LINE_BLOCKQUOTE = 19,
    TOKEN_LINE_LIST_BULLETED = 20,
    TOKEN_LINE_LIST_ENUMERATED = 21,
    TOKEN_LINE_DEF_ABBREVIATION = 22,
    TOKEN_LINE_DEF_CITATION = 23,
    TOKEN_LINE_DEF_FOOTNOTE = 24,
    TOKEN_LINE_DEF_GLOSSARY = 25,
    TOKEN_LINE_DEF_LINK = 26,
    TOKEN_LINE_TOC = 27,
    TOKEN_LINE_DEFINITION = 28,       /* ": definition" */
    TOKEN_LINE_META = 29,             /* "key: value" */
    TOKEN_LINE_ANY_FENCE = 30,        /* grammar-only general form of 31-36 */
    TOKEN_LINE_FENCE_BACKTICK_3 = 31, /* bare fences of 3, 4, 5+ backticks */
    TOKEN_LINE_FENCE_BACKTICK_4 = 32,
    TOKEN_LINE_FENCE_BACKTICK_5 = 33,
    TOKEN_LINE_FENCE_BACKTICK_START_3 = 34, /* opening fences with an info string */
    TOKEN_LINE_FENCE_BACKTICK_START_4 = 35,
    TOKEN_LINE_FENCE_BACKTICK_START_5 = 36,
    TOKEN_LINE_HTML_COMMENT_END = 37, /* "-->" alone on its line */
    TOKEN_LINE_EMPTY = 38,
    TOKEN_LINE_HTML_COMMENT_START = 39, /* "<!--" alone on its line */

    /* Blocks built by the block grammar and its clean-up. */
    TOKEN_BLOCK_BLOCKQUOTE = 50,
    TOKEN_BLOCK_CODE_FENCED = 51,
    TOKEN_BLOCK_CODE_INDENTED = 52,
    TOKEN_BLOCK_DEFLIST = 53,
    TOKEN_BLOCK_DEFINITION = 54, /* the part after ":" */
    TOKEN_BLOCK_DEF_ABBREVIATION = 55,
    TOKEN_BLOCK_DEF_CITATION = 56,
    TOKEN_BLOCK_DEF_GLOSSARY = 57,
    TOKEN_BLOCK_DEF_FOOTNOTE = 58,
    TOKEN_BLOCK_DEF_LINK = 59,
    TOKEN_BLOCK_BLANK_LINES = 60, /* a run of blank lines */
    TOKEN_BLOCK_H1 = 62,          /* ATX headers */
    TOKEN_BLOCK_H2 = 63,
    TOKEN_BLOCK_H3 = 64,
    TOKEN_BLOCK_H4 = 65,
    TOKEN_BLOCK_H5 = 66,
    TOKEN_BLOCK_H6 = 67,
    TOKEN_BLOCK_HR = 68,
    TOKEN_BLOCK_HTML = 69, /* also HTML comment blocks */
    TOKEN_BLOCK_LIST_BULLETED = 70,
    TOKEN_BLOCK_LIST_BULLETED_LOOSE = 71, /* items written with paragraphs */
    TOKEN_BLOCK_LIST_ENUMERATED = 72,
    TOKEN_BLOCK_LIST_ENUMERATED_LOOSE = 73,
    TOKEN_BLOCK_LIST_ITEM = 74,       /* item containing blank lines */
    TOKEN_BLOCK_LIST_ITEM_TIGHT = 75, /* item without blank lines */
    TOKEN_BLOCK_META = 76,
    TOKEN_BLOCK_PARA = 77,
    TOKEN_BLOCK_SETEXT_1 = 78,
    TOKEN_BLOCK_SETEXT_2 = 79,
    TOKEN_BLOCK_TABLE = 80,
    TOKEN_BLOCK_TABLE_HEAD = 81,
    TOKEN_BLOCK_TABLE_BODY = 82,
    TOKEN_BLOCK_TERM = 83, /* definition term */
    TOKEN_BLOCK_TOC = 84,
    TOKEN_BLOCK_TABLE_ROW = 200,
    TOKEN_BLOCK_TABLE_CELL = 201,
    TOKEN_BLOCK_EMPTY_LINE = 210, /* an empty line kept inside a block */

    /* CriticMarkup delimiters. */
    TOKEN_CRITIC_ADD_OPEN = 85,              /* "{++" */
    TOKEN_CRITIC_ADD_CLOSE = 86,             /* "++}" */
    TOKEN_CRITIC_DEL_OPEN = 87,              /* "{--" */
    TOKEN_CRITIC_DEL_CLOSE = 88,             /* "--}" */
    TOKEN_CRITIC_COMMENT_OPEN = 89,          /* "{>>" */
    TOKEN_CRITIC_COMMENT_CLOSE = 90,         /* "<<}" */
    TOKEN_CRITIC_SUB_OPEN = 91,              /* "{~~" */
    TOKEN_CRITIC_SUB_DIVIDER = 92,           /* "~>" before the open/close pass */
    TOKEN_CRITIC_SUB_DIVIDER_OLD_END = 93,   /* its "~": ends the old text */
    TOKEN_CRITIC_SUB_DIVIDER_NEW_START = 94, /* its ">": starts the new text */
    TOKEN_CRITIC_SUB_CLOSE = 95,             /* "~~}" */
    TOKEN_CRITIC_HIGHLIGHT_OPEN = 96,        /* "{==" */
    TOKEN_CRITIC_HIGHLIGHT_CLOSE = 97,       /* "==}" */

    /* Spans: pair types, and with wrapping the parent over opener, content
     * and closer. */
    TOKEN_SPAN_CRITIC_ADD = 98,
    TOKEN_SPAN_CRITIC_DEL = 99,
    TOKEN_SPAN_CRITIC_COMMENT = 100,
    TOKEN_SPAN_CRITIC_SUB_NEW = 101,
    TOKEN_SPAN_CRITIC_SUB_OLD = 102,
    TOKEN_SPAN_CRITIC_HIGHLIGHT = 103,
    TOKEN_SPAN_ANGLE = 105, /* "<" ... ">": automatic link or HTML */
    TOKEN_SPAN_CODE = 106,
    TOKEN_SPAN_BRACKET = 107,              /* "[" ... "]": link text, reference */
    TOKEN_SPAN_BRACKET_ABBREVIATION = 108, /* "[>" ... "]" */
    TOKEN_SPAN_BRACKET_FOOTNOTE = 109,     /* "[^" ... "]" */
    TOKEN_SPAN_BRACKET_GLOSSARY = 110,     /* "[?" ... "]" */
    TOKEN_SPAN_BRACKET_CITATION = 111,     /* "[#" ... "]" */
    TOKEN_SPAN_BRACKET_IMAGE = 112,        /* "![" ... "]" */
    TOKEN_SPAN_BRACKET_VARIABLE = 113,     /* "[%" ... "]": a metadata value */
    TOKEN_SPAN_BRACE = 114,                /* "{" ... "}" */
    TOKEN_SPAN_EMPH = 115,
    TOKEN_SPAN_MATH = 116,
    TOKEN_SPAN_PAREN = 117, /* "(" ... ")": link destination */
    TOKEN_SPAN_QUOTE_SINGLE = 118,
    TOKEN_SPAN_QUOTE_DOUBLE = 119,
    TOKEN_SPAN_RAW_FILTER = 121, /* "{=" ... "}" */
    TOKEN_SPAN_SUBSCRIPT = 122,
    TOKEN_SPAN_SUPERSCRIPT = 123,
    TOKEN_SPAN_STRONG = 125,
    TOKEN_SPAN_TRANSCLUDE = 127,   /* "{{" ... "}}" */
    TOKEN_SPAN_HTML_COMMENT = 169, /* "<!--" ... "-->" */
    TOKEN_SPAN_MANUAL_LABEL = 220, /* bracket pair ending a header: its label */

    /* Pair types only: they link partners but are never a token's type. */
    TOKEN_PAIR_QUOTE_BACKTICK = 120, /* backtick run closed by two apostrophes */
    TOKEN_PAIR_STAR = 124,           /* "*" ... "*" */
    TOKEN_PAIR_UNDERSCORE = 126,     /* "_" ... "_" */

    /* Delimiters and marks. */
    TOKEN_MARK_STAR = 129,
    TOKEN_MARK_UNDERSCORE = 130,
    TOKEN_MARK_EMPH_OPEN = 131,
    TOKEN_MARK_EMPH_CLOSE = 132,
    TOKEN_MARK_STRONG_OPEN = 133, /* two bytes */
    TOKEN_MARK_STRONG_CLOSE = 134,
    TOKEN_MARK_BRACKET_LEFT = 135,              /* "[" */
    TOKEN_MARK_BRACKET_RIGHT = 136,             /* "]" */
    TOKEN_MARK_BRACKET_ABBREVIATION_LEFT = 137, /* "[>" */
    TOKEN_MARK_BRACKET_FOOTNOTE_LEFT = 138,     /* "[^" */
    TOKEN_MARK_BRACKET_GLOSSARY_LEFT = 139,     /* "[?" */
    TOKEN_MARK_BRACKET_CITATION_LEFT = 140,     /* "[#" */
    TOKEN_MARK_BRACKET_IMAGE_LEFT = 141,        /* "![" */
    TOKEN_MARK_BRACKET_VARIABLE_LEFT = 142,     /* "[%" */
    TOKEN_MARK_PAREN_LEFT = 143,
    TOKEN_MARK_PAREN_RIGHT = 144,
    TOKEN_MARK_ANGLE_LEFT = 145,         /* "<" */
    TOKEN_MARK_ANGLE_RIGHT = 146,        /* ">" */
    TOKEN_MARK_BRACE_DOUBLE_LEFT = 147,  /* "{{" */
    TOKEN_MARK_BRACE_DOUBLE_RIGHT = 148, /* "}}" */
    TOKEN_MARK_AMPERSAND = 149,          /* "&" not starting an entity */
    TOKEN_MARK_AMPERSAND_ENTITY = 150,   /* "&amp;" */
    TOKEN_MARK_APOSTROPHE = 151,         /* a single quote inside a word */
    TOKEN_MARK_BACKTICKS = 152,          /* a run of backticks */
    TOKEN_MARK_FENCE = 153,              /* the backticks of a fence line */
    TOKEN_MARK_COLON = 154,
    TOKEN_MARK_DASH_EM = 155, /* three hyphens */
    TOKEN_MARK_DASH_EN = 156, /* one or two hyphens (two: en dash) */
    TOKEN_MARK_ELLIPSIS = 157,
    TOKEN_MARK_QUOTE_SINGLE = 158,
    TOKEN_MARK_QUOTE_DOUBLE = 159,
    TOKEN_MARK_QUOTE_APOSTROPHES = 164, /* two apostrophes */
    TOKEN_MARK_ESCAPE = 165,            /* backslash escape */
    TOKEN_MARK_HTML_ENTITY = 166,
    TOKEN_MARK_HTML_COMMENT_OPEN = 167,  /* "<!--" */
    TOKEN_MARK_HTML_COMMENT_CLOSE = 168, /* "-->" */
    TOKEN_MARK_MATH_PAREN_OPEN = 170,    /* two backslashes and "(" */
    TOKEN_MARK_MATH_PAREN_CLOSE = 171,   /* two backslashes and ")" */
    TOKEN_MARK_MATH_BRACKET_OPEN = 172,  /* two backslashes and "[": display */
    TOKEN_MARK_MATH_BRACKET_CLOSE = 173, /* two backslashes and "]" */
    TOKEN_MARK_MATH_DOLLAR = 174,        /* "$" */
    TOKEN_MARK_MATH_DOLLAR_DOUBLE = 175, /* "$$" */
    TOKEN_MARK_EQUALS = 176,
    TOKEN_MARK_PIPE = 177, /* a run of "|" */
    TOKEN_MARK_PLUS = 178,
    TOKEN_MARK_SLASH = 179,
    TOKEN_MARK_CARET = 180, /* also a one-sided superscript */
    TOKEN_MARK_TILDE = 181, /* also a one-sided subscript */
    TOKEN_MARK_TAB = 182,
    TOKEN_MARK_SPACES_4 = 183,
    TOKEN_MARK_SPACES_SHORT = 184, /* two or three spaces, or one cut off a line end */
    TOKEN_MARK_HASH_1 = 185,       /* 1-6 "#" and the spaces after them */
    TOKEN_MARK_HASH_2 = 186,
    TOKEN_MARK_HASH_3 = 187,
    TOKEN_MARK_HASH_4 = 188,
    TOKEN_MARK_HASH_5 = 189,
    TOKEN_MARK_HASH_6 = 190,
    TOKEN_MARK_BLOCKQUOTE = 191, /* ">" starting a blockquote line */
    TOKEN_MARK_HEADER_1 = 192,   /* opening or closing ATX marker, 1-6 */
    TOKEN_MARK_HEADER_2 = 193,
    TOKEN_MARK_HEADER_3 = 194,
    TOKEN_MARK_HEADER_4 = 195,
    TOKEN_MARK_HEADER_5 = 196,
    TOKEN_MARK_HEADER_6 = 197,
    TOKEN_MARK_LIST_BULLET = 198,
    TOKEN_MARK_LIST_ENUMERATOR = 199,
    TOKEN_MARK_TABLE_CELL_SEPARATOR = 202, /* a "|" run; its length is the cell's span */
    TOKEN_MARK_TOC = 203,
    TOKEN_MARK_TOC_LEVEL = 204,       /* with one level digit */
    TOKEN_MARK_TOC_RANGE = 205,       /* with a level range */
    TOKEN_MARK_BACKSLASH = 206,       /* not starting an escape */
    TOKEN_MARK_RAW_FILTER_LEFT = 207, /* "{=" */
    TOKEN_MARK_BRACE_LEFT = 208,
    TOKEN_MARK_BRACE_RIGHT = 209,
    TOKEN_MARK_HASH = 211,             /* a "#" that is no header mark */
    TOKEN_MARK_LINE_BREAK = 212,       /* line end with a hard break */
    TOKEN_MARK_LINE_BREAK_SPACE = 213, /* hard break and one space; lexer only */
    TOKEN_MARK_LINE_END = 214,         /* LF, CR LF or CR */
    TOKEN_MARK_LINE_END_SPACE = 215,   /* line end and one space; lexer only */
    TOKEN_MARK_ENUMERATOR = 216,       /* digits and "." */
    TOKEN_MARK_PERCENT = 217,

    /* The bytes between other tokens. */
    TOKEN_TEXT = 219,

    TOKEN_TYPE_LIMIT = 230
};

#ifdef __cplusplus
}
#endif

#endif
