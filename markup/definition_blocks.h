/* Definition blocks into records: before a writer state is made, every
 * abbreviation, citation, glossary, footnote and link definition found by
 * the block grammar becomes a record on the engine's stacks, the markers
 * that only served the definition are consumed, and every header and
 * captioned table gets a link so that references to it resolve like
 * references to a link definition. The engine keeps the records until it is
 * cleared.
 *
 * Run in this order: the definition blocks, the header links, the caption
 * links. Definition links then precede header links on the link stack and
 * win a shared key. */
#ifndef JW_MARKUP_DEFINITION_BLOCKS_H
#define JW_MARKUP_DEFINITION_BLOCKS_H

#include <stdbool.h>

#include "markup/engine.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Turns one definition block (55-59) into a record; the block becomes a
 * processed definition (60) whatever it held. Lines whose label reads as no
 * definition are the author's text, and follow the block in its chain. */
void cvl_process_definition_block(cvl_engine *engine, token *block);
/* Reads a link definition (or, with EXT_NOTES, a note definition) whose label
 * is the token at the cursor; the cursor ends after the definition's line.
 * false when the line is no definition (no colon after the label). */
bool cvl_process_link_definition(cvl_engine *engine, token **cursor);
/* The destination written in the tokens at the cursor, cleaned without
 * lowering; advances the cursor past it. With validate, only a whole URL is
 * accepted. NULL when there is none (a quoted title stands there). */
char *cvl_link_destination_tokens(const char *source, token **cursor, bool validate);
/* Consumes the whitespace between a definition's label and its text. */
void cvl_definition_consume_label(token *label, const char *source);
/* Every block of the engine's definition-block stack, in document order. */
void cvl_process_definitions(cvl_engine *engine);

/* A link to the header (kind 8, destination "#" and its label). */
void cvl_header_label_link(cvl_engine *engine, token *header);
/* The header link of every header, unless EXT_NO_LABELS. */
void cvl_header_label_links(cvl_engine *engine);
/* A link to a captioned table's caption label; nothing without a caption. */
void cvl_table_caption_link(cvl_engine *engine, token *table);
void cvl_table_caption_links(cvl_engine *engine);

/* Advances the cursor past tab and indentation tokens (182-184). */
void cvl_skip_space_tokens(token **cursor);

#ifdef __cplusplus
}
#endif

#endif
