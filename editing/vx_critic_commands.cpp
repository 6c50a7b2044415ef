// The comment and highlight commands: every selection, back to front, is
// wrapped through one command replace, so each selection's change is one undo step.
#include <cstring>

#include "editing/vx_command_replace.hpp"
#include "editing/vx_critic.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_text.h"
#include "markup/token.h"

namespace
{
using vexlo::acted;

// Whether a caret stands strictly inside a delimiter of the span tree. The
// gate lets a caret through (nothing is removed), but a comment or highlight
// inserted there would split the delimiter and undo its change's markup.
bool inside_delimiter(const token *root, uint64_t at)
{
    for (const token *t = root ? root->child : nullptr; t && t->start < at;) {
        if (at >= t->start + t->len) {
            t = t->next;
        } else if (t->child) {
            t = t->child; // siblings do not overlap: only this one can hold it
        } else {
            return true;
        }
    }
    return false;
}

// Where the caret goes after a comment: inside the comment just after the
// commented text when the comment went in as it was; when change tracking
// rewrote it (as the new text of a substitution), just after the comment
// inside that substitution, found in the text really inserted.
range caret_after_comment(Vexlo *ctx, range result, const DString *comment, range selection)
{
    if (!acted(result)) return result; // refused: nothing was inserted
    const DString *text = vx_text(ctx);
    const range inserted = ctx->last_edit_after;
    const char *start = text->text + inserted.location;
    if (inserted.length == comment->length && memcmp(start, comment->text, comment->length) == 0)
        return range{selection.location + selection.length + 3, 0};
    const char *found =
        static_cast<const char *>(memmem(start, inserted.length, comment->text, comment->length));
    if (!found) return result;
    return range{static_cast<uint64_t>(found - text->text) + comment->length, 0};
}

void wrap_selections(Vexlo *ctx, int kind)
{
    if (!ctx || !ctx->text_holder) return;
    vx_range_array *selections = ctx->selections;
    vx_range_array_normalize(selections, vx_byte_length(ctx));
    const uint64_t options = ctx->options;
    const uint64_t count = selections->count;
    DString *s = d_string_new(nullptr);
    if (!s) return;

    for (uint64_t i = count; i-- > 0;) {
        const range selection = selections->ranges[i];
        const char *selected = vx_text(ctx)->text + selection.location;
        if (selection.length == 0 && (options & SMART_TRACK_CHANGES) &&
            inside_delimiter(ctx->critic_tree, selection.location)) {
            vexlo::forget_selection_edit(ctx, i);
            continue;
        }
        if (kind == VX_CRITIC_HIGHLIGHT) {
            // Struck-out or already highlighted text is not highlighted again.
            if (vx_critic_edit_state(ctx, selection.location, selection.length, selected,
                                     selection.length) == 0) {
                vexlo::forget_selection_edit(ctx, i);
                continue;
            }
            ctx->options &= ~static_cast<uint64_t>(SMART_TRACK_CHANGES);
        } else if (selection.length == 0) {
            ctx->options &= ~static_cast<uint64_t>(SMART_TRACK_CHANGES);
        }
        d_string_append_bytes(s, selected, selection.length);
        vx_critic_wrap(ctx, s, kind);

        const uint64_t length_before = vx_byte_length(ctx);
        range result =
            vx_command_replace(ctx, selection.location, selection.length, s->text, s->length);
        if (kind == VX_CRITIC_COMMENT)
            ctx->last_selection = caret_after_comment(ctx, result, s, selection);
        vx_store_selection_result(ctx, i);
        // Change tracking may refuse the edit: the selection stays, as in the
        // other commands over every selection.
        if (!acted(result)) selections->ranges[i] = selection;
        vx_shift_later_selections(ctx, static_cast<int64_t>(vx_byte_length(ctx) - length_before), i,
                                  count);

        d_string_erase(s, 0, s->length);
        ctx->options = options;
        // An edit made with tracking switched off did not rebuild the tree;
        // the gate of the next edit must not see stale offsets.
        if (ctx->options & SMART_TRACK_CHANGES) vx_critic_rebuild_tree(ctx);
    }
    vx_merge_last_edit_ranges(ctx, count);
    d_string_free(s, true);
}
} // namespace

void vx_critic_comment(Vexlo *ctx)
{
    wrap_selections(ctx, VX_CRITIC_COMMENT);
}

void vx_critic_highlight(Vexlo *ctx)
{
    wrap_selections(ctx, VX_CRITIC_HIGHLIGHT);
}
