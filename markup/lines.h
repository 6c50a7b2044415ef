/* Line tokens and line types: the text of a range is cut into line tokens,
 * each holding the lexer's tokens of one line and text tokens (219) for the
 * gaps, and every line gets a line type (1-39) from its first tokens and the
 * line scanners. The line types are the block grammar's terminals. */
#ifndef JW_MARKUP_LINES_H
#define JW_MARKUP_LINES_H

#include <stdbool.h>
#include <stddef.h>

#include "markup/engine.h"
#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A root (type 0) whose children are the classified lines of the byte range
 * [start, start + len) of the engine's source; the range is clipped to the
 * source. With stop_at_blank the cut ends after the first empty line. NULL
 * when out of memory. */
token *cvl_tokenize_range(cvl_engine *engine, size_t start, size_t len, bool stop_at_blank);

/* Sets the line's type; may rewrite its first tokens (list, quote and header
 * markers). */
void cvl_line_classify(cvl_engine *engine, token *line);

/* The definition line type (22-26) of a line whose text would begin at
 * first, else TOKEN_LINE_PLAIN; changes nothing. */
uint16_t cvl_line_definition_type(cvl_engine *engine, const token *first);

/* True when the chain from first holds only tabs and spaces up to a line end
 * or its end. */
bool cvl_line_chain_is_blank(token *first);

/* Removes a leading tab or four-space token. */
void cvl_line_strip_indent(token *line);
/* cvl_line_strip_indent on each line of the block, then classifies it again. */
void cvl_block_strip_indent(cvl_engine *engine, token *block);

/* Removes a leading quote marker (with the short indentation before it) or
 * short indentation, then the leading blanks of a text token that follows
 * (and the token when nothing is left). */
void cvl_line_strip_quote_marker(token *line, const char *source);
/* cvl_line_strip_quote_marker on each line of the block, then classifies it again. */
void cvl_block_strip_quote_markers(cvl_engine *engine, token *block);

#ifdef __cplusplus
}
#endif

#endif
