/* The Corvelle engine record: one parsed document with its source, extension
 * bits, the tree of the last whole-document parse and every list that parsing
 * and exporting fill. The token stacks point into the tree and own nothing;
 * the note, link and metadata stacks own their records.
 *
 * An engine is used by one thread at a time. */
#ifndef JW_MARKUP_ENGINE_H
#define JW_MARKUP_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "markup/asset.h"
#include "markup/core/d_string.h"
#include "markup/core/stack.h"
#include "markup/extensions.h"
#include "markup/token.h"
#include "markup/token_pair.h"

#ifdef __cplusplus
extern "C" {
#endif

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
    uint16_t language;             /* enum cvl_language */
    uint16_t quotes_language;      /* enum cvl_quotes_language */
    cvl_asset_table *assets;       /* assets of the last export; NULL when none */
    unsigned label_seed;           /* random seed of the last export */
    stack *retired_metadata;       /* cvl_meta, owned: entries replaced by a later read,
                                      whose values callers may still hold until a clear */
} cvl_engine;

enum cvl_language {
    CVL_LANG_ENGLISH = 0,
    CVL_LANG_SPANISH = 1,
    CVL_LANG_GERMAN = 2,
    CVL_LANG_FRENCH = 3,
    CVL_LANG_DUTCH = 4,
    CVL_LANG_SWEDISH = 5,
    CVL_LANG_HEBREW = 6
};

enum cvl_quotes_language {
    CVL_QUOTES_ENGLISH = 0,
    CVL_QUOTES_DUTCH = 1,
    CVL_QUOTES_FRENCH = 2,
    CVL_QUOTES_GERMAN = 3,
    CVL_QUOTES_GERMAN_GUILLEMETS = 4,
    CVL_QUOTES_SPANISH = 5,
    CVL_QUOTES_SWEDISH = 6
};

/* Life cycle. */

/* An engine over source (borrowed until destroy frees it, if asked): no
 * tree, both languages English, metadata allowed unless EXT_COMPATIBILITY or
 * EXT_SKIP_METADATA, the four pair tables filled. NULL when out of memory. */
cvl_engine *cvl_engine_build(DString *source, unsigned long extensions);
cvl_engine *cvl_engine_from_dstring(DString *source, unsigned long extensions);
/* The same over a new copy of text. */
cvl_engine *cvl_engine_from_text(const char *text, unsigned long extensions);
/* Sets the language and its default quotes language. */
void cvl_engine_set_language(cvl_engine *engine, short language);
/* Frees the stored tree, the notes, links, metadata entries and assets, and
 * empties the token stacks; keeps source, extensions and languages. */
void cvl_engine_clear(cvl_engine *engine);
/* Moves the metadata entries aside, so that the next read starts empty while
 * values handed out before stay valid until the next clear. */
void cvl_engine_retire_metadata(cvl_engine *engine);
/* Clears, frees the source when asked, then the tables, stacks and record. */
void cvl_engine_destroy(cvl_engine *engine, bool free_source);
DString *cvl_engine_source(cvl_engine *engine);
token *cvl_engine_root(cvl_engine *engine);

/* Parsing. */

/* Parses len bytes from start ((size_t)-1: to the end) and returns the root,
 * which the caller owns. A range not starting at 0 has no metadata block. */
token *cvl_engine_parse_range(cvl_engine *engine, size_t start, size_t len);
/* Parses the whole source and keeps the tree as the engine's root. */
void cvl_engine_parse_all(cvl_engine *engine);

/* Passes of the parse. */

/* Decides which delimiters among parent's children may open and close. */
void cvl_assign_open_close(cvl_engine *engine, token *parent, uint16_t depth);
/* Pairs delimiters in the block by its type with one table. */
void cvl_pair_blocks(token *block, token_pair_table *table, stack *openers);
void cvl_pair_blocks_chain(token *first, token_pair_table *table, stack *openers);
/* Turns paired "*" and "_" runs of a chain into emphasis and strong spans. */
void cvl_pair_emphasis(token *first);

/* Metadata. */

/* Reads a metadata block into entries on the metadata stack. */
void cvl_metadata_parse(cvl_engine *engine, token *block);
/* Writes "'key': 'value'" lines for every entry to standard error. */
void cvl_metadata_print(cvl_engine *engine);

#ifdef __cplusplus
}
#endif

#endif
