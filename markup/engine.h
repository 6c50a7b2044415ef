/* The Corvelle engine record: one parsed document with its source, extension
 * bits, the tree of the last whole-document parse and every list that parsing
 * and exporting fill. The token stacks point into the tree and own nothing;
 * the note, link and metadata stacks own their records. */
#ifndef JW_MARKUP_ENGINE_H
#define JW_MARKUP_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#include "markup/core/d_string.h"
#include "markup/core/stack.h"
#include "markup/token.h"
#include "markup/token_pair.h"

#ifdef __cplusplus
extern "C" {
#endif

struct cvl_asset;

typedef struct cvl_engine {
    DString *source;
    token *root; /* last whole-document parse; the block grammar's result slot */
    unsigned long extensions;
    uint16_t recursion_depth; /* nesting of block parses, limit 1000 */
    bool allow_meta;          /* metadata lines may still be recognised */
    token_pair_table *critic_pairs;
    token_pair_table *html_comment_pairs;
    token_pair_table *bracket_pairs;
    token_pair_table *emph_pairs;
    stack *abbreviation_stack; /* cvl_note, owned */
    stack *citation_stack;     /* cvl_note, owned */
    stack *writer_definition_stack;
    stack *definition_block_stack; /* token: definition blocks, document order */
    stack *footnote_stack;         /* cvl_note, owned */
    stack *glossary_stack;         /* cvl_note, owned */
    stack *header_stack;           /* token: header blocks, document order */
    stack *link_stack;             /* cvl_link, owned */
    stack *metadata_stack;         /* cvl_meta, owned */
    stack *table_stack;            /* token: tables, document order */
    uint16_t language;
    uint16_t quotes_language;
    struct cvl_asset *assets; /* assets of the last export; NULL when none */
    unsigned label_seed;
} cvl_engine;

/* Reads a metadata block into entries on the metadata stack. */
void cvl_metadata_parse(cvl_engine *engine, token *block);

#ifdef __cplusplus
}
#endif

#endif
