// The parse pipeline: lines, blocks, open/close decisions, pairing, emphasis.
#include <cstdio>

#include "markup/block_parser.h"
#include "markup/engine.h"
#include "markup/lines.h"
#include "markup/parse_passes.hpp"
#include "markup/token_pair.h"

namespace
{

// The converters of outline and mind-map sources are not part of this
// library yet: the source is parsed as it stands.
void report_missing_import(unsigned long extensions)
{
    if (extensions & EXT_OPML_SOURCE)
        fputs("OPML import is not available; the source is parsed as text.\n", stderr);
    else if (extensions & EXT_ITMZ_SOURCE)
        fputs("Mind-map import is not available; the source is parsed as text.\n", stderr);
}

// Open/close decisions, pairing with the four tables in turn, then emphasis:
// each pass stays inside one top-level block, so all of them run over a
// block before the next one, while its tokens are still in the cache.
void run_inline_passes(cvl_engine *engine, token *root)
{
    token_pair_table *tables[] = {engine->critic_pairs, engine->html_comment_pairs,
                                  engine->bracket_pairs, engine->emph_pairs};
    stack *openers = stack_new(0);
    for (token *block = root->child; block;) {
        token *last = corvelle::assign_open_close_child(engine, root, block);
        token *after = last ? last->next : nullptr;
        for (token *t = block; openers && t != after; t = t->next)
            for (token_pair_table *table : tables)
                cvl_pair_blocks(t, table, openers);
        for (token *t = block; t != after; t = t->next)
            corvelle::pair_emphasis_token(t);
        block = after;
    }
    stack_free(openers);
}

} // namespace

token *cvl_engine_parse_range(cvl_engine *engine, size_t start, size_t len)
{
    if (!engine || !engine->source) return nullptr;
    size_t length = engine->source->length;
    if (start > length) start = length;
    if (len > length - start) len = length - start; // also (size_t)-1: to the end

    cvl_engine_clear(engine);
    unsigned long extensions = engine->extensions;
    if (start != 0) engine->extensions |= EXT_SKIP_METADATA; // no metadata block inside
    report_missing_import(engine->extensions);

    token *root = cvl_tokenize_range(engine, start, len, false);
    if (root) {
        cvl_block_parse(engine, root);
        run_inline_passes(engine, root);
    }
    engine->extensions = extensions;
    return root;
}

void cvl_engine_parse_all(cvl_engine *engine)
{
    if (!engine) return;
    token *root = cvl_engine_parse_range(engine, 0, static_cast<size_t>(-1));
    engine->root = root;
}

void cvl_pair_blocks(token *block, token_pair_table *table, stack *openers)
{
    if (!block || !table) return;
    switch (block->type) {
    case TOKEN_ROOT:
    case TOKEN_BLOCK_LIST_BULLETED:
    case TOKEN_BLOCK_LIST_BULLETED_LOOSE:
    case TOKEN_BLOCK_LIST_ENUMERATED:
    case TOKEN_BLOCK_LIST_ENUMERATED_LOOSE:
        cvl_pair_blocks_chain(block->child, table, openers);
        break;
    case TOKEN_LINE_TABLE:
    case TOKEN_BLOCK_TABLE:
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
        token_pair_match(block, table, openers, 0);
        cvl_pair_blocks_chain(block->child, table, openers);
        break;
    case TOKEN_BLOCK_BLOCKQUOTE:
    case TOKEN_BLOCK_DEFLIST:
    case TOKEN_BLOCK_DEFINITION:
    case TOKEN_BLOCK_DEF_ABBREVIATION:
    case TOKEN_BLOCK_DEF_CITATION:
    case TOKEN_BLOCK_DEF_GLOSSARY:
    case TOKEN_BLOCK_DEF_FOOTNOTE:
    case TOKEN_BLOCK_DEF_LINK:
    case TOKEN_BLOCK_H1:
    case TOKEN_BLOCK_H2:
    case TOKEN_BLOCK_H3:
    case TOKEN_BLOCK_H4:
    case TOKEN_BLOCK_H5:
    case TOKEN_BLOCK_H6:
    case TOKEN_BLOCK_PARA:
    case TOKEN_BLOCK_SETEXT_1:
    case TOKEN_BLOCK_SETEXT_2:
    case TOKEN_BLOCK_TERM:
        token_pair_match(block, table, openers, 0); // descends by itself
        break;
    default: // code, HTML, metadata, rules, table of contents, blank lines
        break;
    }
}

void cvl_pair_blocks_chain(token *first, token_pair_table *table, stack *openers)
{
    for (token *t = first; t; t = t->next)
        cvl_pair_blocks(t, table, openers);
}
