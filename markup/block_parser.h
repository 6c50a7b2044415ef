/* The block grammar: regroups classified line tokens into block tokens
 * (paragraphs, headers, lists, blockquotes, code, HTML, tables, definitions,
 * metadata). Blocks whose content is block structure are parsed again,
 * recursively, after their markers and one level of indentation are
 * stripped; nesting stops at depth 1000. */
#ifndef JW_MARKUP_BLOCK_PARSER_H
#define JW_MARKUP_BLOCK_PARSER_H

#include <stddef.h>

#include "markup/engine.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The shift-reduce parser over line types, with a fixed 100-entry stack.
 * alloc: an empty parser, NULL when the allocator fails. free: releases it
 * (lines still on its stack are freed with it). feed: one line of the given
 * line type; type 0 with NULL ends the input, which reduces everything and
 * leaves the blocks in the engine's root slot. */
void *cvl_block_parser_alloc(void *(*allocator)(size_t));
void cvl_block_parser_free(void *parser, void (*deallocator)(void *));
void cvl_block_parser_feed(void *parser, short line_type, token *line, cvl_engine *engine);

/* Parses root's line children into blocks, which become root's children. */
void cvl_block_parse(cvl_engine *engine, token *root);

/* The whole source's blocks as a full parse leaves them, without the inline
 * passes, which cost several times more: for callers that read only the
 * block structure. The caller frees the root with token_chain_destroy. */
token *cvl_engine_parse_blocks(cvl_engine *engine);

/* Re-parses of blocks whose content is block structure. */
void cvl_blockquote_parse(cvl_engine *engine, token *block);
void cvl_list_item_parse(cvl_engine *engine, token *item);
void cvl_definition_parse(cvl_engine *engine, token *block);
/* An item of its marker line alone loses an indentation before its marker
 * and is not re-parsed, unless a definition follows the marker: that one
 * must still make its record. */
void cvl_list_item_line_parse(cvl_engine *engine, token *item);

/* Makes a list loose when an item but the last holds a paragraph and blank
 * lines; such items without a paragraph become tight. */
void cvl_list_mark_loose(token *list);
/* A paragraph that starts with a block-level HTML tag becomes an HTML block. */
void cvl_para_html_test(cvl_engine *engine, token *para);

/* Block clean-up: dissolves a finished block's line tokens so that the block
 * holds the inline tokens of its lines, keeping whole the lines that later
 * stages read as lines. */
void cvl_block_flatten(cvl_engine *engine, token *block);
void cvl_definition_list_clean(cvl_engine *engine, token *block);
void cvl_table_clean(cvl_engine *engine, token *block);
/* Cuts a table row into cells (201) at its "|" runs, which become cell
 * separators (202). */
void cvl_table_row_split(token *row);

#ifdef __cplusplus
}
#endif

#endif
