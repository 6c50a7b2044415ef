// Grammar of the search query language, for the lemon parser generator.
//
// Lemon's own error handling gives the language its forgiving behaviour: a
// state with a reduction takes it on any lookahead it cannot shift, a token
// that can be neither shifted nor reduced on is discarded, once `query` is
// reduced every later token is discarded, and the end of input in a state
// that cannot reduce fails the parse, leaving the result false. A shift that
// would overflow the 100-entry stack empties it and drops that token.
//
// Every value is the token that carries it, its type's low 16 bits holding
// the truth value; words and tags are tested when their rule is reduced.

%name nidx_query_evaluate
%token_prefix NIDX_QT_
%token_type {nidx_token*}
%extra_argument {nidx_query_evaluation* evaluation}
%stack_size 100
%start_symbol query

// Tokens belong to the query's token chain: discarding one frees nothing,
// and a syntax error is not reported.
%token_destructor { (void)$$; (void)evaluation; }
%syntax_error { (void)yymajor; (void)yyminor; }

%include {
#include "noteindex/query_evaluation.h"

static int truth(const nidx_token* t)
{
    return t->type & 1;
}

/* Stores the truth value in the token and hands the token on as the value. */
static nidx_token* set_truth(nidx_token* t, int value)
{
    t->type = (t->type & ~0xFFFF) | (value ? 1 : 0);
    return t;
}

static int word_value(const nidx_query_evaluation* e, const nidx_token* w, bool tag)
{
    nidx_query_context* c = e->context;
    if (e->words) return nidx_prepared_word_value(e->words, c->filter, w, tag);
    if (tag) return nidx_query_tag_matches(c->filter, c->query + w->start, w->len, c->cfg);
    return nidx_query_word_matches(c->filter, c->query + w->start, w->len, c->cfg);
}
}

%code {
_Static_assert(NIDX_QT_OR == NIDX_QUERY_OR && NIDX_QT_AND == NIDX_QUERY_AND && NIDX_QT_NOT == NIDX_QUERY_NOT
    && NIDX_QT_LPAREN == NIDX_QUERY_LPAREN && NIDX_QT_RPAREN == NIDX_QUERY_RPAREN
    && NIDX_QT_WORD == NIDX_QUERY_WORD && NIDX_QT_TAG == NIDX_QUERY_TAG,
    "the scanner's token codes are the parser's terminals");

void* nidx_query_parser_new(void* (*allocator)(size_t))
{
    return nidx_query_evaluateAlloc(allocator);
}

void nidx_query_parser_free(void* parser, void (*deallocator)(void*))
{
    if (parser)
        nidx_query_evaluateFree(parser, deallocator);
}

void nidx_query_parse(void* parser, int token_code, nidx_token* token, nidx_query_context* context)
{
    nidx_query_evaluation evaluation = {context, NULL};
    nidx_query_evaluate(parser, token_code, token, &evaluation);
}
}

// The terminal codes, in this order, are those of the scanner.
%token OR AND NOT LPAREN RPAREN WORD TAG.

// "a b c": shifting the next unary wins over reducing `and ::= unary`.
%nonassoc SHIFT_WINS.
%right WORD TAG NOT LPAREN AND.

query ::= expr(E).                        { evaluation->context->result = truth(E); }

expr(A) ::= and(B) OR and(C).             { A = set_truth(B, truth(B) || truth(C)); }
expr(A) ::= and(B).                       { A = B; }

and(A) ::= and(B) AND unary(C).           { A = set_truth(B, truth(B) && truth(C)); }
and(A) ::= and(B) unary(C).               { A = set_truth(B, truth(B) && truth(C)); }
and(A) ::= unary(B) AND unary(C).         { A = set_truth(B, truth(B) && truth(C)); }
and(A) ::= unary(B) unary(C).             { A = set_truth(B, truth(B) && truth(C)); }
and(A) ::= unary(B). [SHIFT_WINS]         { A = B; }

unary(A) ::= NOT(N) unary(B).             { A = set_truth(N, !truth(B)); }
unary(A) ::= LPAREN(L) expr(E) RPAREN.    { A = set_truth(L, truth(E)); }
unary(A) ::= WORD(W).                     { A = set_truth(W, word_value(evaluation, W, false)); }
unary(A) ::= TAG WORD(W).                 { A = set_truth(W, word_value(evaluation, W, true)); }
