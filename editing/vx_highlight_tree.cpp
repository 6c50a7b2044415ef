// The cached block chain of the host's last highlight parse: adopting it,
// handing it out, and the library's own parse of the whole text.
#include "editing/vx_dialect.hpp"
#include "editing/vx_highlight.h"
#include "editing/vx_options.h"

// Only resets fields, freeing nothing, so it has to run before the other functions read
// highlight_tree; anything held before is simply forgotten.
void vx_highlight_init(Vexlo *ctx)
{
    if (!ctx) return;
    ctx->highlight_offset = 0;
    ctx->highlight_tree = nullptr;
    ctx->highlight_cursor = nullptr;
    ctx->highlight_valid = 0;
    // The host's highlighter parses the display copy.
    ctx->options |= SMART_DISPLAY_COPY;
}

void vx_highlight_free(Vexlo *ctx)
{
    if (!ctx) return;
    // Destroys only the chain the context still holds. A chain already handed out by
    // vx_take_highlight_tree was unlinked, so it is not touched here.
    token_chain_destroy(ctx->highlight_tree);
    ctx->highlight_tree = nullptr;
    ctx->highlight_cursor = nullptr;
    ctx->highlight_valid = 0;
}

void vx_set_highlight_tree(Vexlo *ctx, token *first, uint64_t offset)
{
    if (!ctx) return;
    // Passing in the chain already held keeps it alive. Otherwise it would be destroyed and the
    // freed chain then adopted.
    if (first != ctx->highlight_tree) token_chain_destroy(ctx->highlight_tree);
    ctx->highlight_tree = first;
    ctx->highlight_cursor = first;
    ctx->highlight_offset = offset;
    ctx->highlight_valid = 1;
}

token *vx_take_highlight_tree(Vexlo *ctx)
{
    if (!ctx) return nullptr;
    // Ownership passes to the caller. The context drops both pointers and marks itself invalid, so
    // a later free or set cannot destroy the returned chain.
    token *chain = ctx->highlight_tree;
    ctx->highlight_tree = nullptr;
    ctx->highlight_cursor = nullptr;
    ctx->highlight_valid = 0;
    return chain;
}

void vx_reparse(Vexlo *ctx, bool use_display_copy)
{
    if (!ctx) return;
    // Without the display copy the holder's text is parsed; a missing holder or text leaves the
    // cache untouched.
    DString *source = use_display_copy ? ctx->display_text
                                       : (ctx->text_holder ? ctx->text_holder->text : nullptr);
    if (!source) return;
    cvl_engine *engine = vx_dialect_engine(ctx, source);
    if (!engine) return;
    token *root = cvl_engine_parse_range(engine, 0, source->length);
    if (root) {
        // Only the root's children are kept. They are detached before the root is destroyed, then
        // cached at offset 0. A failed parse keeps the old chain.
        token *blocks = root->child;
        root->child = nullptr;
        token_destroy(root);
        vx_set_highlight_tree(ctx, blocks, 0);
    }
    cvl_engine_destroy(engine, false);
}
