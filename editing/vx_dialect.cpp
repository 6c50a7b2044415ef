// Dialect settings of the library's own parses (commands, sentence
// selection, the library's highlight parse), and the walks over their blocks.
#include "editing/vx_dialect.hpp"
#include "editing/vx_highlight.h"
#include "editing/vx_text.h"
#include "markup/block_parser.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{
// These make a parse replace the engine's source by converted text. The
// library parses the context's own text, which only vx_replace may change.
constexpr uint64_t source_converters = EXT_OPML_SOURCE | EXT_ITMZ_SOURCE;
} // namespace

bool vx_holds_blocks(uint16_t type)
{
    switch (type) {
    case TOKEN_BLOCK_BLOCKQUOTE:
    case TOKEN_BLOCK_DEFLIST:
    case TOKEN_BLOCK_DEFINITION:
    case TOKEN_BLOCK_DEF_GLOSSARY:
    case TOKEN_BLOCK_DEF_FOOTNOTE:
        return true;
    default:
        // This relies on the list block types being contiguous in the token type enumeration.
        return type >= TOKEN_BLOCK_LIST_BULLETED && type <= TOKEN_BLOCK_LIST_ITEM_TIGHT;
    }
}

void vx_set_cvl_extensions(Vexlo *ctx, uint64_t extensions)
{
    if (ctx) ctx->cvl_extensions = extensions;
}

void vx_set_cvl_language(Vexlo *ctx, int16_t language)
{
    if (ctx) ctx->cvl_language = language;
}

cvl_engine *vx_dialect_engine(const Vexlo *ctx, DString *source)
{
    if (!ctx || !source) return nullptr;
    // Masking off the converters keeps the parse on the text exactly as given, whatever extensions
    // the context sets.
    cvl_engine *engine = cvl_engine_from_dstring(
        source, static_cast<unsigned long>(ctx->cvl_extensions & ~source_converters));
    if (engine) cvl_engine_set_language(engine, ctx->cvl_language);
    return engine;
}

void vx_walk_blocks(const Vexlo *ctx, DString *source, const std::function<bool(token *)> &enter)
{
    cvl_engine *engine = vx_dialect_engine(ctx, source);
    if (!engine) return;
    if (token *root = cvl_engine_parse_blocks(engine)) {
        // The walk starts at the root's children, so the root itself is never passed to enter. The
        // tree is destroyed afterwards, so enter must not keep token pointers.
        corvelle::walk_tokens(root->child, enter);
        token_chain_destroy(root);
    }
    // Passing false leaves the source with the caller.
    cvl_engine_destroy(engine, false);
}

vx_block_reading vx_block_at(const Vexlo *ctx, uint64_t position)
{
    return vx_block_at(ctx, vx_text(ctx), position);
}

vx_block_reading vx_block_at(const Vexlo *ctx, DString *source, uint64_t position)
{
    // A type of 0 is what reports that no block holds the position.
    vx_block_reading reading = {0, 0, false};
    vx_walk_blocks(ctx, source, [&](token *t) {
        const bool block = t->type >= TOKEN_BLOCK_BLOCKQUOTE && t->type <= TOKEN_BLOCK_TOC;
        // Testing position minus start against len avoids overflowing start plus len; the end is
        // exclusive. For a block with start 10 and len 5, positions 10 to 14 match and 15 does
        // not. Returning false skips the children of blocks that miss.
        if (!block || position < t->start || position - t->start >= t->len) return false;
        // Each deeper match overwrites the type and start, so the innermost block wins. Quoted
        // stays true once any enclosing quote matched.
        reading = {t->type, t->start, reading.quoted || t->type == TOKEN_BLOCK_BLOCKQUOTE};
        // The walk descends only into blocks that hold other blocks.
        return vx_holds_blocks(t->type);
    });
    return reading;
}

bool vx_is_fenced_or_html(uint16_t block_type)
{
    return block_type == TOKEN_BLOCK_CODE_FENCED || block_type == TOKEN_BLOCK_HTML;
}
