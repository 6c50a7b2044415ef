// The block grammar: an LALR(1) grammar over line types. Each action builds
// block tokens out of the line tokens it reduces. Where a state has no entry
// for a line type, the type is read in its general form (the %fallback
// groups) before the state's default action applies; that is what lets plain,
// indented and table lines continue a paragraph, list item or code fence.
//
// The grammar is ambiguous in places and relies on the generator's standard
// resolution: shift before reduce, and the earlier rule before a later one.
// Rule order is therefore significant. markup/CMakeLists.txt pins the number
// of conflicts so that an edit which changes them is noticed.

%name cvl_block_lemon
%token_type { token * }
%extra_argument { cvl_block_step *step }
%stack_size 100
%start_symbol document

// The line types, declared first so that each terminal's number is its line type.
%token LINE_HR LINE_SETEXT_1 LINE_SETEXT_2 LINE_META_RULE LINE_CONTINUATION
	LINE_PLAIN LINE_INDENTED_TAB LINE_INDENTED_SPACE LINE_TABLE LINE_TABLE_SEPARATOR
	LINE_ANY_BLOCK_START LINE_HTML LINE_ATX_1 LINE_ATX_2 LINE_ATX_3 LINE_ATX_4
	LINE_ATX_5 LINE_ATX_6 LINE_BLOCKQUOTE LINE_LIST_BULLETED LINE_LIST_ENUMERATED
	LINE_DEF_ABBREVIATION LINE_DEF_CITATION LINE_DEF_FOOTNOTE LINE_DEF_GLOSSARY
	LINE_DEF_LINK LINE_TOC LINE_DEFINITION LINE_META LINE_ANY_FENCE
	LINE_FENCE_BACKTICK_3 LINE_FENCE_BACKTICK_4 LINE_FENCE_BACKTICK_5
	LINE_FENCE_BACKTICK_START_3 LINE_FENCE_BACKTICK_START_4 LINE_FENCE_BACKTICK_START_5
	LINE_HTML_COMMENT_END LINE_EMPTY LINE_HTML_COMMENT_START.

%fallback LINE_HR LINE_SETEXT_1 LINE_SETEXT_2 LINE_META_RULE.
%fallback LINE_CONTINUATION LINE_PLAIN LINE_INDENTED_TAB LINE_INDENTED_SPACE
	LINE_TABLE LINE_TABLE_SEPARATOR.
%fallback LINE_ANY_BLOCK_START LINE_HTML LINE_ATX_1 LINE_ATX_2 LINE_ATX_3 LINE_ATX_4
	LINE_ATX_5 LINE_ATX_6 LINE_BLOCKQUOTE LINE_LIST_BULLETED LINE_LIST_ENUMERATED
	LINE_DEF_ABBREVIATION LINE_DEF_CITATION LINE_DEF_FOOTNOTE LINE_DEF_GLOSSARY
	LINE_DEF_LINK LINE_TOC LINE_DEFINITION LINE_META.
%fallback LINE_ANY_FENCE LINE_FENCE_BACKTICK_3 LINE_FENCE_BACKTICK_4
	LINE_FENCE_BACKTICK_5 LINE_FENCE_BACKTICK_START_3 LINE_FENCE_BACKTICK_START_4
	LINE_FENCE_BACKTICK_START_5.

%include {
#include <assert.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>

#include "markup/block_parser.h"
#include "markup/engine.h"
#include "markup/token.h"

// What one feed step hands to the actions.
typedef struct cvl_block_step {
	cvl_engine *engine;
	bool overflowed; // the stack overflowed and was emptied
} cvl_block_step;

// Wraps a chain of lines into a block of the type.
static token *block_of(token *lines, token_type type)
{
	return token_wrap_chain(lines, type);
}

static token *append(token *chain, token *more)
{
	token_chain_append(chain, more);
	return chain;
}

static void push_block(stack *blocks, token *block)
{
	if (block != NULL)
		stack_push(blocks, block);
}

// A setext header whose underline follows blank lines (definitions without
// a term keep the blank lines they took) has no title right above it: the
// lines form a paragraph and the underline a rule of its own, as after any
// blank line.
static token *header_or_rule(cvl_engine *engine, token *lines, token_type type)
{
	token *underline = lines->tail;
	token *before = underline->prev;
	token *last = before != NULL && before->type == TOKEN_BLOCK_DEFINITION && before->child != NULL
	                  ? before->child->tail
	                  : before;
	if (last == NULL || last->type != TOKEN_LINE_EMPTY) {
		token *header = block_of(lines, type);
		push_block(engine->header_stack, header);
		return header;
	}
	token_unlink(underline);
	token *para = block_of(lines, TOKEN_BLOCK_PARA);
	token *rule = block_of(underline, TOKEN_BLOCK_HR);
	cvl_block_flatten(engine, rule);
	token_chain_append(para, rule);
	return para;
}

// The first token of a fence line is its fence marker. A short indentation
// before the backtick run goes, so that the run leads the line as it does in
// an unindented fence.
static void mark_fence(token *line)
{
	if (line == NULL || line->child == NULL)
		return;
	if (line->child->type != TOKEN_MARK_BACKTICKS && line->child->next != NULL &&
	    line->child->next->type == TOKEN_MARK_BACKTICKS)
		token_drop_first_child(line);
	line->child->type = TOKEN_MARK_FENCE;
}
}

%token_destructor { token_destroy($$); (void)step; }
%default_destructor { token_chain_destroy($$); (void)step; }

%syntax_error {
	// The lookahead line is dropped (and freed) by the parser; nothing to say.
	(void)yymajor;
	(void)yyminor;
}
%parse_failure { fprintf(stderr, "Parser failed to successfully parse.\n"); }
%stack_overflow { step->overflowed = true; }

document ::= blocks(B). { step->engine->root = B; }

blocks(A) ::= blocks(B) block(C). { cvl_block_flatten(step->engine, C); A = append(B, C); }
blocks(A) ::= block(B). { cvl_block_flatten(step->engine, B); A = B; }

block(A) ::= LINE_ATX_1(B). { A = block_of(B, TOKEN_BLOCK_H1); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_ATX_2(B). { A = block_of(B, TOKEN_BLOCK_H2); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_ATX_3(B). { A = block_of(B, TOKEN_BLOCK_H3); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_ATX_4(B). { A = block_of(B, TOKEN_BLOCK_H4); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_ATX_5(B). { A = block_of(B, TOKEN_BLOCK_H5); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_ATX_6(B). { A = block_of(B, TOKEN_BLOCK_H6); push_block(step->engine->header_stack, A); }
block(A) ::= LINE_HR(B). { A = block_of(B, TOKEN_BLOCK_HR); }
block(A) ::= LINE_META_RULE(B). { A = block_of(B, TOKEN_BLOCK_HR); }
block(A) ::= LINE_TOC(B). { A = block_of(B, TOKEN_BLOCK_TOC); }
block(A) ::= blockquote(B). { A = block_of(B, TOKEN_BLOCK_BLOCKQUOTE); cvl_blockquote_parse(step->engine, A); }
block(A) ::= def_abbreviation(B). { A = block_of(B, TOKEN_BLOCK_DEF_ABBREVIATION); push_block(step->engine->definition_block_stack, A); }
block(A) ::= def_citation(B). { A = block_of(B, TOKEN_BLOCK_DEF_CITATION); push_block(step->engine->definition_block_stack, A); }
block(A) ::= def_footnote(B). {
	A = block_of(B, TOKEN_BLOCK_DEF_FOOTNOTE);
	push_block(step->engine->definition_block_stack, A);
	cvl_definition_parse(step->engine, A);
}
block(A) ::= def_glossary(B). {
	A = block_of(B, TOKEN_BLOCK_DEF_GLOSSARY);
	push_block(step->engine->definition_block_stack, A);
	cvl_definition_parse(step->engine, A);
}
block(A) ::= def_link(B). { A = block_of(B, TOKEN_BLOCK_DEF_LINK); push_block(step->engine->definition_block_stack, A); }
block(A) ::= definition_block(B). { A = block_of(B, TOKEN_BLOCK_DEFLIST); }
block(A) ::= empty(B). { A = block_of(B, TOKEN_BLOCK_BLANK_LINES); }
block(A) ::= fenced_block(B). { A = block_of(B, TOKEN_BLOCK_CODE_FENCED); mark_fence(B); }
block(A) ::= html_block(B). { A = block_of(B, TOKEN_BLOCK_HTML); }
block(A) ::= html_comment_block(B). { A = block_of(B, TOKEN_BLOCK_HTML); }
block(A) ::= indented_code(B). { A = block_of(B, TOKEN_BLOCK_CODE_INDENTED); }
block(A) ::= list_bulleted(B). { A = block_of(B, TOKEN_BLOCK_LIST_BULLETED); cvl_list_mark_loose(A); }
block(A) ::= list_enumerated(B). { A = block_of(B, TOKEN_BLOCK_LIST_ENUMERATED); cvl_list_mark_loose(A); }
block(A) ::= meta_block(B). { A = block_of(B, TOKEN_BLOCK_META); }
block(A) ::= meta_block(B) LINE_SETEXT_2(C). { A = block_of(B, TOKEN_BLOCK_META); token_add_child(A, C); }
block(A) ::= para(B). { A = block_of(B, TOKEN_BLOCK_PARA); cvl_para_html_test(step->engine, A); }
block(A) ::= setext_1(B). { A = header_or_rule(step->engine, B, TOKEN_BLOCK_SETEXT_1); }
block(A) ::= setext_2(B). { A = header_or_rule(step->engine, B, TOKEN_BLOCK_SETEXT_2); }
block(A) ::= table(B). { A = block_of(B, TOKEN_BLOCK_TABLE); push_block(step->engine->table_stack, A); }

para(A) ::= LINE_PLAIN(B) para_lines(C). { A = append(B, C); }
para(A) ::= LINE_PLAIN(A).
para(A) ::= LINE_HTML_COMMENT_END(A).
para(A) ::= table_line(A).
para(A) ::= definitions(A).

para_lines(A) ::= para_lines(B) para_line(C). { A = append(B, C); }
para_lines(A) ::= para_line(A).

para_line(A) ::= LINE_CONTINUATION(A).
para_line(A) ::= LINE_HTML_COMMENT_END(A).

setext_1(A) ::= para(B) LINE_SETEXT_1(C). { A = append(B, C); }
setext_2(A) ::= para(B) LINE_SETEXT_2(C). { A = append(B, C); }

blockquote(A) ::= blockquote(B) quote_line(C). { A = append(B, C); }
blockquote(A) ::= LINE_BLOCKQUOTE(A).

quote_line(A) ::= LINE_BLOCKQUOTE(A).
quote_line(A) ::= LINE_CONTINUATION(A).

empty(A) ::= empty(B) LINE_EMPTY(C). { A = append(B, C); }
empty(A) ::= LINE_EMPTY(A).

indented_code(A) ::= indented_code(B) indented_line(C). { A = append(B, C); }
indented_code(A) ::= indented_code(B) LINE_EMPTY(C). { A = append(B, C); }
indented_code(A) ::= indented_line(A).

indented_line(A) ::= LINE_INDENTED_TAB(A).
indented_line(A) ::= LINE_INDENTED_SPACE(A).

chunks(A) ::= chunks(B) chunk(C). { A = append(B, C); }
chunks(A) ::= chunk(A).

// An indented line after blank lines continues the item it is indented under.
chunk(A) ::= empty(B) indented_line(C) para_lines(D). {
	C->type = TOKEN_LINE_CONTINUATION;
	A = append(append(B, C), D);
}
chunk(A) ::= empty(B) indented_line(C). { C->type = TOKEN_LINE_CONTINUATION; A = append(B, C); }
chunk(A) ::= empty(A).

item_content(A) ::= para_lines(B) chunks(C). { A = append(B, C); }

def_content(A) ::= para_lines(B) chunks(C). { A = append(B, C); }
def_content(A) ::= para_lines(A).

def_chunks(A) ::= chunks(A).

list_bulleted(A) ::= list_bulleted(B) item_bulleted(C). { A = append(B, C); }
list_bulleted(A) ::= item_bulleted(A).

item_bulleted(A) ::= LINE_LIST_BULLETED(B) item_content(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM);
	cvl_list_item_parse(step->engine, A);
}
item_bulleted(A) ::= LINE_LIST_BULLETED(B) chunks(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM);
	cvl_list_item_parse(step->engine, A);
}
item_bulleted(A) ::= LINE_LIST_BULLETED(B) para_lines(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM_TIGHT);
	cvl_list_item_parse(step->engine, A);
}
item_bulleted(A) ::= LINE_LIST_BULLETED(B). {
	A = block_of(B, TOKEN_BLOCK_LIST_ITEM_TIGHT);
	cvl_list_item_line_parse(step->engine, A);
}

list_enumerated(A) ::= list_enumerated(B) item_enumerated(C). { A = append(B, C); }
list_enumerated(A) ::= item_enumerated(A).

item_enumerated(A) ::= LINE_LIST_ENUMERATED(B) item_content(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM);
	cvl_list_item_parse(step->engine, A);
}
item_enumerated(A) ::= LINE_LIST_ENUMERATED(B) chunks(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM);
	cvl_list_item_parse(step->engine, A);
}
item_enumerated(A) ::= LINE_LIST_ENUMERATED(B) para_lines(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_LIST_ITEM_TIGHT);
	cvl_list_item_parse(step->engine, A);
}
item_enumerated(A) ::= LINE_LIST_ENUMERATED(B). {
	A = block_of(B, TOKEN_BLOCK_LIST_ITEM_TIGHT);
	cvl_list_item_line_parse(step->engine, A);
}

def_abbreviation(A) ::= LINE_DEF_ABBREVIATION(B) para_lines(C). { A = append(B, C); }
def_abbreviation(A) ::= LINE_DEF_ABBREVIATION(A).

def_citation(A) ::= LINE_DEF_CITATION(B) def_content(C). { A = append(B, C); }
def_citation(A) ::= LINE_DEF_CITATION(B) def_chunks(C). { A = append(B, C); }
def_citation(A) ::= LINE_DEF_CITATION(A).

def_footnote(A) ::= LINE_DEF_FOOTNOTE(B) def_content(C). { A = append(B, C); }
def_footnote(A) ::= LINE_DEF_FOOTNOTE(B) def_chunks(C). { A = append(B, C); }
def_footnote(A) ::= LINE_DEF_FOOTNOTE(A).

def_glossary(A) ::= LINE_DEF_GLOSSARY(B) def_content(C). { A = append(B, C); }
def_glossary(A) ::= LINE_DEF_GLOSSARY(B) def_chunks(C). { A = append(B, C); }
def_glossary(A) ::= LINE_DEF_GLOSSARY(A).

def_link(A) ::= LINE_DEF_LINK(B) para_lines(C). { A = append(B, C); }
def_link(A) ::= LINE_DEF_LINK(A).

definition_block(A) ::= para(B) definitions(C). { B->type = TOKEN_BLOCK_TERM; A = append(B, C); }

definitions(A) ::= definitions(B) definition(C). { A = append(B, C); }
definitions(A) ::= definition(A).

definition(A) ::= LINE_DEFINITION(B) def_content(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_DEFINITION);
	cvl_definition_parse(step->engine, A);
}
definition(A) ::= LINE_DEFINITION(B) def_chunks(C). {
	A = block_of(append(B, C), TOKEN_BLOCK_DEFINITION);
	cvl_definition_parse(step->engine, A);
}
definition(A) ::= LINE_DEFINITION(B). { A = block_of(B, TOKEN_BLOCK_DEFINITION); }

// A fence is closed by a bare fence at least as long as its opening one.
fenced_block(A) ::= fence_3(B) LINE_FENCE_BACKTICK_3(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_3(B) LINE_FENCE_BACKTICK_4(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_3(B) LINE_FENCE_BACKTICK_5(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_4(B) LINE_FENCE_BACKTICK_4(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_4(B) LINE_FENCE_BACKTICK_5(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_5(B) LINE_FENCE_BACKTICK_5(C). { mark_fence(C); A = append(B, C); }
fenced_block(A) ::= fence_3(A).
fenced_block(A) ::= fence_4(A).
fenced_block(A) ::= fence_5(A).

fence_3(A) ::= fence_3(B) fenced_line(C). { A = append(B, C); }
fence_3(A) ::= LINE_FENCE_BACKTICK_3(A).
fence_3(A) ::= LINE_FENCE_BACKTICK_START_3(A).

fence_4(A) ::= fence_4(B) fenced_line(C). { A = append(B, C); }
fence_4(A) ::= fence_4(B) LINE_FENCE_BACKTICK_3(C). { A = append(B, C); }
fence_4(A) ::= fence_4(B) LINE_FENCE_BACKTICK_START_3(C). { A = append(B, C); }
fence_4(A) ::= LINE_FENCE_BACKTICK_4(A).
fence_4(A) ::= LINE_FENCE_BACKTICK_START_4(A).

fence_5(A) ::= fence_5(B) fenced_line(C). { A = append(B, C); }
fence_5(A) ::= fence_5(B) LINE_FENCE_BACKTICK_3(C). { A = append(B, C); }
fence_5(A) ::= fence_5(B) LINE_FENCE_BACKTICK_START_3(C). { A = append(B, C); }
fence_5(A) ::= fence_5(B) LINE_FENCE_BACKTICK_4(C). { A = append(B, C); }
fence_5(A) ::= fence_5(B) LINE_FENCE_BACKTICK_START_4(C). { A = append(B, C); }
fence_5(A) ::= LINE_FENCE_BACKTICK_5(A).
fence_5(A) ::= LINE_FENCE_BACKTICK_START_5(A).

fenced_line(A) ::= LINE_CONTINUATION(A).
fenced_line(A) ::= LINE_EMPTY(A).
fenced_line(A) ::= LINE_ANY_BLOCK_START(A).
fenced_line(A) ::= LINE_HR(A).
fenced_line(A) ::= LINE_HTML(A).
fenced_line(A) ::= LINE_HTML_COMMENT_START(A).
fenced_line(A) ::= LINE_HTML_COMMENT_END(A).

html_block(A) ::= html_block(B) html_line(C). { A = append(B, C); }
html_block(A) ::= LINE_HTML(A).

html_line(A) ::= LINE_CONTINUATION(A).
html_line(A) ::= LINE_ANY_BLOCK_START(A).
html_line(A) ::= LINE_HR(A).
html_line(A) ::= LINE_HTML(A).

html_comment_block(A) ::= html_comment(B) LINE_HTML_COMMENT_END(C). { A = append(B, C); }
html_comment_block(A) ::= html_comment(A).

html_comment(A) ::= html_comment(B) html_comment_line(C). { A = append(B, C); }
html_comment(A) ::= LINE_HTML_COMMENT_START(A).

html_comment_line(A) ::= LINE_CONTINUATION(A).
html_comment_line(A) ::= LINE_EMPTY(A).
html_comment_line(A) ::= LINE_ANY_BLOCK_START(A).
html_comment_line(A) ::= LINE_HR(A).
html_comment_line(A) ::= LINE_HTML(A).

meta_block(A) ::= meta_block(B) meta_line(C). { A = append(B, C); }
meta_block(A) ::= LINE_META_RULE(B) LINE_META(C). { A = append(B, C); }
meta_block(A) ::= LINE_META(A).

meta_line(A) ::= LINE_META(A).
meta_line(A) ::= LINE_CONTINUATION(A).

table(A) ::= table_header(B) table_body(C). { A = append(B, C); }
table(A) ::= table_header(B) table_section(C). { A = append(B, C); }
table(A) ::= table_header(A).

table_header(A) ::= table_rows(B) LINE_TABLE_SEPARATOR(C). {
	A = block_of(B, TOKEN_BLOCK_TABLE_HEAD);
	token_add_child(A, C);
}
table_header(A) ::= LINE_TABLE_SEPARATOR(B). { A = block_of(B, TOKEN_BLOCK_TABLE_HEAD); }

table_rows(A) ::= table_rows(B) LINE_TABLE(C). { A = append(B, C); }
table_rows(A) ::= LINE_TABLE(A).

table_body(A) ::= table_body(B) table_section(C). { A = append(B, C); }
table_body(A) ::= table_section(A).

table_section(A) ::= section_rows(B) LINE_EMPTY(C). {
	A = block_of(B, TOKEN_BLOCK_TABLE_BODY);
	token_add_child(A, C);
}
table_section(A) ::= section_rows(B). { A = block_of(B, TOKEN_BLOCK_TABLE_BODY); }

section_rows(A) ::= section_rows(B) table_line(C). { A = append(B, C); }
section_rows(A) ::= table_line(A).

table_line(A) ::= table_rows(A).
table_line(A) ::= LINE_TABLE_SEPARATOR(A).

%code {
// Each terminal's number is its line type.
_Static_assert(LINE_HR == TOKEN_LINE_HR, "line types are the grammar's terminals");
_Static_assert(LINE_PLAIN == TOKEN_LINE_PLAIN, "line types are the grammar's terminals");
_Static_assert(LINE_ANY_BLOCK_START == TOKEN_LINE_ANY_BLOCK_START, "line types are the grammar's terminals");
_Static_assert(LINE_META == TOKEN_LINE_META, "line types are the grammar's terminals");
_Static_assert(LINE_ANY_FENCE == TOKEN_LINE_ANY_FENCE, "line types are the grammar's terminals");
_Static_assert(LINE_HTML_COMMENT_START == TOKEN_LINE_HTML_COMMENT_START, "line types are the grammar's terminals");

void *cvl_block_parser_alloc(void *(*allocator)(size_t))
{
	if (allocator == NULL)
		return NULL;
	return cvl_block_lemonAlloc(allocator);
}

void cvl_block_parser_free(void *parser, void (*deallocator)(void *))
{
	if (parser == NULL || deallocator == NULL)
		return;
	cvl_block_lemonFree(parser, deallocator);
}

void cvl_block_parser_feed(void *parser, short line_type, token *line, cvl_engine *engine)
{
	if (parser == NULL)
		return;
	// Only line types reach the tables; anything else is dropped as a
	// syntax error would drop it.
	if (line_type < 0 || line_type > TOKEN_LINE_HTML_COMMENT_START || (line_type == 0) != (line == NULL)) {
		token_destroy(line);
		return;
	}
	cvl_block_step step = {engine, false};
	cvl_block_lemon(parser, line_type, line, &step);
	// On overflow the line being shifted is lost to the parser: free it here.
	if (step.overflowed && line != NULL)
		token_destroy(line);
}
}
