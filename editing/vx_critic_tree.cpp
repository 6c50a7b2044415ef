// The span tree of the CriticMarkup changes in a context's text.
#include <cstdlib>

#include "editing/vx_critic.hpp"
#include "editing/vx_text.h"
#include "markup/core/stack.h"

namespace vexlo_critic
{
// The table is built once on first use and never freed. Every tree rebuild, on any context, shares
// it.
token_pair_table *pair_table()
{
    // Contexts on different threads may rebuild their first tree at the same
    // moment; a function-local static is initialised exactly once.
    static token_pair_table *const table = [] {
        token_pair_table *t = token_pair_table_create();
        // All five mark pairs take the same options, so a change here changes how every kind of
        // mark is matched.
        const uint16_t options = PAIR_EMPTY_ALLOWED | PAIR_WRAP;
        token_pair_table_add(t, VX_CRITIC_ADD_OPEN, VX_CRITIC_ADD_CLOSE, VX_CRITIC_ADDITION,
                             options);
        token_pair_table_add(t, VX_CRITIC_DEL_OPEN, VX_CRITIC_DEL_CLOSE, VX_CRITIC_DELETION,
                             options);
        token_pair_table_add(t, VX_CRITIC_SUB_OPEN, VX_CRITIC_SUB_CLOSE, VX_CRITIC_SUBSTITUTION,
                             options);
        token_pair_table_add(t, VX_CRITIC_HIGHLIGHT_OPEN, VX_CRITIC_HIGHLIGHT_CLOSE,
                             VX_CRITIC_HIGHLIGHT, options);
        token_pair_table_add(t, VX_CRITIC_COMMENT_OPEN, VX_CRITIC_COMMENT_CLOSE, VX_CRITIC_COMMENT,
                             options);
        return t;
    }();
    return table;
}
} // namespace vexlo_critic

void vx_critic_tree_free(Vexlo *ctx)
{
    if (!ctx) return;
    token_destroy(ctx->critic_tree);
    // Clearing the pointer makes a second free harmless. It also leaves no dangling tree when a
    // later rebuild stops early.
    ctx->critic_tree = nullptr;
}

void vx_critic_free(Vexlo *ctx)
{
    if (!ctx) return;
    vx_critic_tree_free(ctx);
    free(ctx->stamp_template);
    ctx->stamp_template = nullptr;
}

void vx_critic_rebuild_tree(Vexlo *ctx)
{
    if (!ctx || !ctx->text_holder) return;
    // The old tree goes first. If tokenizing fails, the context is left with no tree rather than
    // one for text that no longer exists.
    vx_critic_tree_free(ctx);
    const DString *text = vx_text(ctx);
    token *root = vx_critic_tokenize(text->text, text->length);
    if (!root) return;
    stack *openers = stack_new(0);
    // When the stack can't be made, the root is still stored, but its marks are never paired.
    if (openers) {
        // The openers stack is only scratch for the matching and is freed straight after.
        token_pair_match(root, vexlo_critic::pair_table(), openers, 0);
        stack_free(openers);
    }
    ctx->critic_tree = root;
}
