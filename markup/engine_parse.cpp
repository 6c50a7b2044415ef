// The parse pipeline: lines, blocks, open/close decisions, pairing, emphasis.
#include <array>
#include <cstdint>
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

// Which passes a block needs: a pairing table pairs nothing in a block where
// no token it may open is a candidate, and emphasis has nothing to do where
// no "*" or "_" can open. One walk over the block finds out, instead of one
// walk per table. Pairing only takes candidates away (partners lose the
// flag, the spans it makes open nothing), so the answer holds for every
// table in turn.
class pass_needs
{
  public:
    static constexpr unsigned table_count = 4;
    static constexpr uint8_t emphasis = 1u << table_count;
    static constexpr uint8_t all = (1u << (table_count + 1)) - 1;

    explicit pass_needs(const std::array<token_pair_table *, table_count> &tables)
    {
        for (unsigned i = 0; i < table_count; i++)
            for (unsigned type = 0; tables[i] && type < TOKEN_TYPE_LIMIT; type++)
                if (tables[i]->entry[TOKEN_PAIR_MAY_OPEN + type]) opening_[type] |= 1u << i;
        opening_[TOKEN_MARK_STAR] |= emphasis;
        opening_[TOKEN_MARK_UNDERSCORE] |= emphasis;
    }

    // Bit i for table i, and the emphasis bit, over t's descendants.
    uint8_t below(const token *t) const { return scan(t->child, 0); }

  private:
    uint8_t scan(const token *first, uint16_t depth) const
    {
        if (depth >= max_depth) return all; // too deep to look: run every pass
        uint8_t needs = 0;
        for (const token *t = first; t && needs != all; t = t->next) {
            if (t->may_open && t->unpaired && t->type < TOKEN_TYPE_LIMIT)
                needs |= opening_[t->type];
            if (t->child) needs |= scan(t->child, static_cast<uint16_t>(depth + 1));
        }
        return needs;
    }

    static constexpr uint16_t max_depth = 1000;
    std::array<uint8_t, TOKEN_TYPE_LIMIT> opening_{};
};

// Open/close decisions, pairing with the four tables in turn, then emphasis,
// each left out where it has nothing to do: every pass stays inside one
// top-level block, so all of them run over a block before the next one,
// while its tokens are still in the cache.
void run_inline_passes(cvl_engine *engine, token *root)
{
    const auto tables = corvelle::pairing_tables(engine);
    const pass_needs needs_of(tables);
    stack *openers = stack_new(0);
    for (token *block = root->child; block;) {
        token *last = corvelle::assign_open_close_child(engine, root, block);
        token *after = last ? last->next : nullptr;
        for (token *t = block; t != after; t = t->next) {
            uint8_t needs = needs_of.below(t);
            for (unsigned i = 0; openers && i < pass_needs::table_count; i++)
                if (needs & (1u << i)) cvl_pair_blocks(t, tables[i], openers);
            if (needs & pass_needs::emphasis) corvelle::pair_emphasis_token(t);
        }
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

token *cvl_engine_parse_blocks(cvl_engine *engine)
{
    if (!engine || !engine->source) return nullptr;
    cvl_engine_clear(engine);
    report_missing_import(engine->extensions);
    token *root = cvl_tokenize_range(engine, 0, engine->source->length, false);
    if (root) cvl_block_parse(engine, root);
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
        token_pair_match(block, table, openers, 0);
        cvl_pair_blocks_chain(block->child, table, openers);
        break;
    // A list item is matched once, as a blockquote is: matching its blocks
    // again would pair what the first run left apart, a quote across a pair
    // of emphasis marks, and the emphasis pass would then wrap a run that is
    // no longer a sibling chain.
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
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
