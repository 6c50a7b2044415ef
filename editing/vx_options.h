/* The option word of an editing context: one bit per behaviour. The host
 * builds it from its settings; the names without a setting are the
 * library's own. Bits 0x80000 and 0x8000000 have no meaning. */
#ifndef JW_EDITING_VX_OPTIONS_H
#define JW_EDITING_VX_OPTIONS_H

#define SMART_COUNT 0x1ULL                   /* keep the four text counts */
#define SMART_PAIRS 0x2ULL                   /* bracket and quote pairs */
#define SMART_PERIOD 0x4ULL                  /* the period pair; gates pairs and table Tab */
#define SMART_ENTER 0x8ULL                   /* gates the Return handler */
#define SMART_ENTER_LIST 0x10ULL             /* Return continues lists */
#define SMART_ENTER_LIST_2X 0x20ULL          /* blank line before each new item */
#define SMART_ENTER_LIST_SAME 0x40ULL        /* keep the list's spacing */
#define SMART_ENTER_BLOCKQUOTE 0x80ULL       /* Return continues block quotes */
#define SMART_ENTER_INDENT 0x100ULL          /* Return keeps the indentation */
#define SMART_ENTER_HEADER 0x200ULL          /* set with 0x400 or 0x800 */
#define SMART_ENTER_HEADER_TC 0x400ULL       /* Return after a header */
#define SMART_ENTER_HEADER_HASH 0x800ULL     /* Return after a header */
#define SMART_ENTER_TABLE 0x1000ULL          /* Return in tables */
#define SMART_TAB_MARK 0x2000ULL             /* Tab jumps to the next caret mark */
#define SMART_EXPANSION 0x4000ULL            /* expansions while typing */
#define REQUIRE_DELIMITER 0x8000ULL          /* expansions wait for a delimiter */
#define PRESERVE_DELIMITER 0x10000ULL        /* expansions keep the delimiter */
#define SMART_RECORD_HISTORY 0x20000ULL      /* every replace records undo; fixed at creation */
#define SMART_HISTORY_UNDO 0x40000ULL        /* history mode of the undo list */
#define SMART_TRACK_CHANGES 0x100000ULL      /* edits become tracked CriticMarkup */
#define SMART_DISPLAY_COPY 0x200000ULL       /* keep the display copy */
#define SMART_INTERNAL_COMPLETE 0x400000ULL  /* completion from the text's own words */
#define SMART_EXTERNAL_COMPLETE 0x800000ULL  /* completion from loaded word lists */
#define SMART_MULTI_SELECTION 0x1000000ULL   /* selection commands act on the list */
#define SMART_DEBUG 0x2000000ULL             /* debug texts of vx_new and vx_replace */
#define SMART_ENTER_LINEBREAK 0x4000000ULL   /* Return keeps hard line breaks */
#define SMART_CVL_MINUS_BULLET 0x10000000ULL /* "-" bullets in list commands */
#define SMART_CVL_PLUS_BULLET 0x20000000ULL  /* "+" bullets in list commands */
#define SMART_CVL_STRONG_UNDER 0x40000000ULL /* "__" for strong */
#define SMART_CVL_EMPH_UNDER 0x80000000ULL   /* "_" for emphasis */

#endif
