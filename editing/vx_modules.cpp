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
#include "editing/vx_highlight.h"
#include "editing/vx_history.h"

void vx_modules_attach(Vexlo *ctx)
{
    // Undo history: every replace records its edit; the list starts at a root.
    ctx->pipeline.record_history = vx_history_record;
    vx_reset_undo_stack(ctx);

    // Typing handlers: pipeline.expansion, .pairs, .tab_to_mark, .table_tab
    // and .smart_return; the default pair tables; the clipboard hook.

    // CriticMarkup editing: pipeline.edit_gate, .track_change and
    // .rebuild_critic_tree; the default stamp template, and the span tree
    // when SMART_TRACK_CHANGES is on.

    // Highlight tree: no chain cached yet; the host's highlighter needs the
    // display copy.
    vx_highlight_init(ctx);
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

    // CriticMarkup editing: the stamp template and the span tree.

    // Highlight tree: the cached block chain.
    vx_highlight_free(ctx);

    // Undo history: the whole list from its root.
    vx_history_list_free(ctx->history_root);
    ctx->history_root = nullptr;
    ctx->history_current = nullptr;
}
