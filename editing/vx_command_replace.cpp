// Writing a command's result into the text.
#include "editing/vx_command_replace.hpp"

#include <algorithm>
#include <cstring>

#include "editing/vx_count.h"
#include "editing/vx_history.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_replace.h"
#include "editing/vx_selection_shift.hpp"

namespace
{
constexpr uint64_t typing_handlers =
    SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_TAB_MARK | SMART_EXPANSION;
} // namespace

range vx_command_replace(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                         uint64_t text_length)
{
    if (!ctx) return vx_range_make(VX_NONE, VX_NONE);
    // Commands build their texts as NUL-ended strings, and the history keeps
    // such texts: one built from a range holding a NUL lost what followed
    // it, and an edit of a NUL could not be undone.
    const DString *current = vx_text(ctx);
    const bool replaces_nul = current && location < current->length &&
                              memchr(current->text + location, '\0',
                                     std::min(length, current->length - location));
    if (replaces_nul || (text && text_length != VX_NONE && memchr(text, '\0', text_length)))
        return vx_clear_last_ranges(ctx);
    const uint64_t saved = ctx->options;
    const int level = ctx->coalesce_level;
    const vx_history_entry *last = ctx->history_current;
    ctx->options &= ~typing_handlers;
    // A command is an undo step of its own: it merges neither into the
    // typing before it nor, marked, with the typing after it.
    ctx->coalesce_level = 0;
    const range result = vx_replace(ctx, location, length, text, text_length);
    ctx->coalesce_level = level;
    ctx->options = saved;
    if (ctx->history_current && ctx->history_current != last)
        ctx->history_current->kind |= VX_HISTORY_COMMAND;
    // The expansion handler never saw this edit, and a command is no
    // keystroke: no key typed next may reach back over what it wrote. A
    // refused edit changed nothing and, like a refused keystroke, leaves the
    // run as it was.
    if (vexlo::acted(result)) vexlo::end_typing_runs(ctx);
    return result;
}

uint64_t vx_command_write(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                          uint64_t text_length)
{
    const range result = vx_command_replace(ctx, location, length, text, text_length);
    return vexlo::is_none(result) ? VX_NONE : result.location - text_length;
}

range vx_rewrite_lines(Vexlo *ctx, uint64_t location, uint64_t length,
                       const std::function<void(DString *lines, uint64_t start)> &rewrite)
{
    const range none = vx_range_make(VX_NONE, VX_NONE);
    if (!ctx) return none;
    range clamped = vx_range_make(location, length);
    if (!(ctx->options & SMART_MULTI_SELECTION) || !vx_clamp_range(ctx, &clamped)) {
        vx_clear_last_ranges(ctx);
        return none;
    }
    const range lines = vx_line_range(vx_text(ctx)->text, clamped.location, clamped.length);
    DString *copy = d_string_new("");
    d_string_append_bytes(copy, vx_text(ctx)->text + lines.location, lines.length);
    rewrite(copy, lines.location);
    vx_command_replace(ctx, lines.location, lines.length, copy->text, copy->length);
    d_string_free(copy, true);
    // What the replace put in, which change tracking may have refused or
    // written as markup around the copy.
    return ctx->last_edit_after;
}

DString *vx_copy_of_text(const Vexlo *ctx)
{
    const DString *text = vx_text(ctx);
    DString *copy = d_string_new("");
    if (text) d_string_append_bytes(copy, text->text, text->length);
    return copy;
}
