// The emphasis and strong commands over the selection list.
#include <cstdlib>
#include <cstring>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_dialect.hpp"
#include "editing/vx_emphasis.h"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_text.h"
#include "markup/token_types.h"

namespace
{
// Markers go between characters, never into one's UTF-8 bytes: the range
// widens to whole characters and a caret moves to its character's start.
void take_whole_characters(const DString *text, uint64_t &location, uint64_t &length)
{
    const uint64_t start = vx_character_start(text, location);
    const uint64_t end = length == 0 ? start : vx_character_end(text, location + length);
    location = start;
    length = end - start;
}

void toggle_selections(Vexlo *ctx, uint16_t token_type)
{
    vexlo::edit_each_selection(ctx, [ctx, token_type](uint64_t location, uint64_t length) {
        vx_toggle_markers_at(ctx, token_type, location, length);
    });
}
} // namespace

void vx_add_emphasis(Vexlo *ctx)
{
    toggle_selections(ctx, TOKEN_SPAN_EMPH);
}

void vx_add_strong(Vexlo *ctx)
{
    toggle_selections(ctx, TOKEN_SPAN_STRONG);
}

void vx_toggle_markers_at(Vexlo *ctx, uint16_t token_type, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder || !vexlo::take_command_range(ctx, location, length)) return;
    const char *marker = nullptr;
    bool strong = token_type == TOKEN_SPAN_STRONG;
    if (token_type == TOKEN_SPAN_EMPH)
        marker = ctx->options & SMART_CVL_EMPH_UNDER ? "_" : "*";
    else if (strong)
        marker = ctx->options & SMART_CVL_STRONG_UNDER ? "__" : "**";
    else
        return;

    take_whole_characters(ctx->text_holder->text, location, length);
    cvl_engine *engine = vx_dialect_engine(ctx, ctx->text_holder->text);
    if (!engine) return;
    range selection = {location, length};
    char *text = vx_toggle_markers(engine, &location, &length, &selection.location,
                                   &selection.length, marker, marker, strong, !strong);
    cvl_engine_destroy(engine, false);
    if (!text) {
        // Nothing to mark: no edit, as for a refused one.
        vx_clear_last_ranges(ctx);
        return;
    }
    const uint64_t written = vx_command_write(ctx, location, length, text, strlen(text));
    free(text);
    if (written == VX_NONE) return;
    // The selection keeps its place in the new text, which change tracking
    // writes after the old one.
    ctx->last_selection = {written + (selection.location - location), selection.length};
}
