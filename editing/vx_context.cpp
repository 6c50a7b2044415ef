// Creating and freeing an editing context.
#include <cstdio>
#include <cstdlib>

#include "editing/vx_context.h"
#include "editing/vx_count.h"
#include "editing/vx_modules.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_shift.hpp"

namespace
{
using vexlo::no_range;

void print_debug_header(const Vexlo *ctx, const char *operation)
{
    fprintf(stderr, "libVexlo Debug (%p)\n", static_cast<const void *>(ctx));
    fprintf(stderr, "%s\n", operation);
}

void free_core(Vexlo *ctx, unsigned char free_text)
{
    vx_text_holder_free(ctx->text_holder, free_text);
    vx_range_array_free(ctx->selections);
    vx_range_array_free(ctx->selection_after);
    vx_range_array_free(ctx->selection_anchors);
    vx_range_array_free(ctx->edit_before);
    vx_range_array_free(ctx->edit_after);
    vexlo::reset_typing_runs(ctx, 0);
    d_string_free(ctx->display_text, true);
    free(ctx);
}
} // namespace

Vexlo *vx_new(const char *text, uint64_t length, uint64_t options)
{
    // calloc clears every field that a module owns: dictionaries, expansions,
    // history, dialect settings, critic and highlight state, clipboard hook
    // and the pipeline steps.
    auto *ctx = static_cast<Vexlo *>(calloc(1, sizeof(Vexlo)));
    if (!ctx) return nullptr;
    ctx->text_holder = vx_text_holder_new(text, length);
    ctx->options = options;
    ctx->last_edit_before = no_range;
    ctx->last_edit_after = no_range;
    ctx->last_selection = no_range;
    ctx->selections = vx_range_array_new(16);
    ctx->selection_after = vx_range_array_new(16);
    ctx->selection_anchors = vx_range_array_new(16);
    ctx->edit_before = vx_range_array_new(16);
    ctx->edit_after = vx_range_array_new(16);
    ctx->typing_start = -1;
    ctx->display_text = d_string_new(nullptr);
    if (!ctx->text_holder || !ctx->selections || !ctx->selection_after || !ctx->selection_anchors ||
        !ctx->edit_before || !ctx->edit_after || !ctx->display_text) {
        free_core(ctx, true);
        return nullptr;
    }

    vx_modules_attach(ctx);
    range start = {0, 0};
    vx_set_selected_ranges(ctx, &start, 1);
    vx_recount(ctx);
    // The host's highlighter parses the display copy: it is always kept.
    ctx->options |= SMART_DISPLAY_COPY;
    vx_display_text_update(ctx);

    if (ctx->options & SMART_DEBUG) {
        print_debug_header(ctx, "vx_new");
        fprintf(stderr, "options: %lu\n", static_cast<unsigned long>(options));
        fprintf(stderr, "=======\n%s\n=======\n", ctx->text_holder->text->text);
    }
    return ctx;
}

void vx_free(Vexlo *ctx, unsigned char free_text)
{
    if (!ctx) return;
    vx_modules_release(ctx);
    free_core(ctx, free_text);
}

bool vx_is_dirty(const Vexlo *ctx)
{
    return ctx && ctx->dirty;
}

void vx_set_clean(Vexlo *ctx)
{
    if (ctx) ctx->dirty = 0;
}

range vx_last_edit_range_before(const Vexlo *ctx)
{
    return ctx ? ctx->last_edit_before : no_range;
}

range vx_last_edit_range_after(const Vexlo *ctx)
{
    return ctx ? ctx->last_edit_after : no_range;
}

range vx_clear_last_ranges(Vexlo *ctx)
{
    if (ctx) {
        ctx->last_selection = no_range;
        ctx->last_edit_before = no_range;
        ctx->last_edit_after = no_range;
        // Without a last selection any caret passes for the one a pair left,
        // as the later carets of a list set anew do: a pending closer, which
        // a space typed at a clicked caret would take, is let go.
        ctx->pair_pending = 0;
    }
    return no_range;
}

void vx_set_undo_coalesce_level(Vexlo *ctx, int16_t level)
{
    if (ctx) ctx->coalesce_level = level;
}

void vx_set_debug_level(Vexlo *ctx, int16_t level)
{
    if (ctx) ctx->debug_level = level;
}

bool vx_clamp_range(const Vexlo *ctx, range *r)
{
    if (!ctx || !r || !ctx->text_holder) return false;
    uint64_t length = ctx->text_holder->text->length;
    if (r->location > length) return false;
    if (r->length > length - r->location) r->length = length - r->location;
    return true;
}
