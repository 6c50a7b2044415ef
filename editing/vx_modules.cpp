// Wiring of the library's modules into the editing context.
//
// The core (text, ranges, selections, display copy, counts) is set up by
// vx_new itself. Each other module adds, in its own section below, the
// pipeline steps it provides (ctx->pipeline) and what its state needs at
// creation and release. A section without code means the module is not part
// of the library yet: its pipeline steps stay NULL, which vx_replace treats
// as "does nothing", and its fields stay as vx_new cleared them.
#include "editing/vx_modules.hpp"

#include "editing/tst.h"
#include "editing/vx_expansion.h"
#include "editing/vx_history.h"
#include "editing/vx_pairs.h"
#include "editing/vx_smart_return.h"

void vx_modules_attach(Vexlo *ctx)
{
    // Undo history: every replace records its edit; the list starts at a root.
    ctx->pipeline.record_history = vx_history_record;
    vx_reset_undo_stack(ctx);

    // Typing handlers: expansions, pairs, Tab to mark, table Tab and smart
    // Return; the default pair tables; no clipboard hook until the host
    // installs one.
    ctx->pipeline.expansion = vx_check_expansion;
    ctx->pipeline.pairs = vx_smart_pairs_handle;
    ctx->pipeline.tab_to_mark = vx_tab_to_mark;
    ctx->pipeline.table_tab = vx_table_tab;
    ctx->pipeline.smart_return = vx_smart_return;
    vx_smart_pairs_defaults(ctx);
    vx_clipboard_reset(ctx);

    // CriticMarkup editing: pipeline.edit_gate, .track_change and
    // .rebuild_critic_tree; the default stamp template, and the span tree
    // when SMART_TRACK_CHANGES is on.
}

void vx_modules_release(Vexlo *ctx)
{
    // Completion: the external, internal and custom dictionaries (their
    // payloads are the context itself, a marker).
    vx_tst_free(ctx->external_dictionary);
    vx_tst_free(ctx->internal_dictionary);
    vx_tst_free(ctx->custom_dictionary);

    // Typing handlers: the expansions tree with its payloads, the replaced
    // text.
    vx_tst_free_all(ctx->expansions);
    ctx->expansions = nullptr;
    vx_free_replaced_text(ctx);
    vx_smart_pairs_release(ctx);

    // CriticMarkup editing: the stamp template and the span tree.

    // Highlight tree: the cached block chain.

    // Undo history: the whole list from its root.
    vx_history_list_free(ctx->history_root);
    ctx->history_root = nullptr;
    ctx->history_current = nullptr;
}
