// Edits applied to every selection of the list. They walk back to front so
// that editing a later selection never moves an earlier one.
#include <cstring>
#include <string>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_replace.h"
#include "editing/vx_selection_shift.hpp"

namespace
{
int64_t growth(const Vexlo *ctx, uint64_t length_before)
{
    return static_cast<int64_t>(vx_byte_length(ctx) - length_before);
}

// Replaces edit for selection index with its own run of typing. A tracked
// change widened to read back takes in no byte before floor, where the
// selection before ends: that one is edited next, and cut to end where this
// edit began, it would lose its bytes.
range replace_in_selection(Vexlo *ctx, uint64_t index, uint64_t floor, range edit, const char *text,
                           uint64_t text_length)
{
    const vexlo::track_floor_scope scope(ctx, floor);
    vexlo::swap_typing_run(ctx, index);
    const range result = vx_replace(ctx, edit.location, edit.length, text, text_length);
    vexlo::swap_typing_run(ctx, index);
    return result;
}

// Where the bytes a selection deletes end: a caret's Delete takes the
// character after it. Whole characters go, never part of their UTF-8 bytes,
// also where an earlier deletion left the selection inside a character.
uint64_t deletion_end(const DString *text, range cut, bool caret, bool backward)
{
    uint64_t end = vx_range_end(cut);
    if (caret && !backward && end < text->length) end++;
    return vx_character_end(text, end);
}

void delete_in_selections(Vexlo *ctx, bool backward)
{
    if (!ctx || !ctx->text_holder) return;
    vx_range_array *selections = ctx->selections;
    vx_range_array_normalize(selections, vx_byte_length(ctx));
    unsigned char pair_pending = ctx->pair_pending;
    // Entry 0, which every replace overwrites, as it was before the walk.
    const range first_selection_after = vx_range_array_at(ctx->selection_after, 0);
    vexlo::unchanged_prefix unchanged(ctx);
    vexlo::edit_span span;
    for (uint64_t i = selections->count; i-- > 0;) {
        ctx->pair_pending = pair_pending;
        range selection = selections->ranges[i];
        const DString *text = vx_text(ctx);
        // A later selection's deletion may have reached back over this one (a
        // caret touching a range, two carets at one place, a tracked deletion
        // joined to the one before it, whose markup it rewrites): what this
        // one held from where that edit began is gone, and it is cut there.
        const range cut = unchanged.cut(selection);
        uint64_t start = cut.location, end = vx_range_end(cut);
        const bool caret = selection.length == 0;
        const bool at_edge = backward ? start == 0 : start == text->length;
        // A caret at the edge it deletes towards ends the walk.
        if (caret && at_edge && start == selection.location) break;
        if (start == end && (!caret || at_edge)) {
            // The cut left nothing to delete: a range cut to nothing, a caret
            // moved to the edge. Its entries record that nothing happened,
            // not what a later selection's deletion left in entry 0.
            selections->ranges[i] = range{start, 0};
            vexlo::forget_selection_edit(ctx, i);
            continue;
        }
        if (caret && backward) start--;
        start = vx_character_start(text, start);
        end = deletion_end(text, cut, caret, backward);
        selection = range{start, end - start};
        // The selection before keeps what it deletes.
        uint64_t floor = 0;
        if (i > 0) {
            const range previous = selections->ranges[i - 1];
            floor = deletion_end(text, unchanged.cut(previous), previous.length == 0, backward);
        }
        // Backspace after a pair reads the caret its own selection was left at.
        ctx->last_selection =
            i == 0 ? first_selection_after : vx_range_array_at(ctx->selection_after, i);
        uint64_t length_before = text->length;
        range result = replace_in_selection(ctx, i, floor, selection, "", 0);
        vx_store_selection_result(ctx, i);
        // Change tracking may refuse the deletion: the selection stays, cut
        // as above, since its old offsets may lie past what is left, while
        // its per-selection entries record that nothing happened.
        if (vexlo::is_none(result)) {
            selections->ranges[i] = cut;
            continue;
        }
        unchanged.edited(ctx);
        span.edited(ctx);
        // The later selections move past the edit made, which change tracking
        // may have grown beyond the deleted range (joined to markup after it).
        vx_shift_later_selections(ctx, growth(ctx, length_before), i, selections->count);
    }
    span.store(ctx);
}
} // namespace

range vx_replace_selections(Vexlo *ctx, const char *text, uint64_t text_length)
{
    using vexlo::no_range;
    if (!ctx || !text || !ctx->text_holder) return no_range;
    vx_range_array *selections = ctx->selections;
    vx_range_array_normalize(selections, vx_byte_length(ctx));
    uint64_t count = selections->count;
    if (count == 0)
        return vx_replace(ctx, ctx->last_selection.location, ctx->last_selection.length, text,
                          text_length);

    unsigned char pair_pending = ctx->pair_pending;
    const unsigned char typed = ctx->last_typed_byte;
    // Every replace also writes its result to entry 0 of the per-selection
    // selections left, which is the first selection's own entry: read it
    // before the later selections, edited first, overwrite it.
    range first_selection_after = vx_range_array_at(ctx->selection_after, 0);
    if (text_length == VX_NONE) text_length = strlen(text);
    // The text may point into the context's own, which the first edit moves
    // or frees: every selection gets the bytes as they were at the call.
    const std::string own(text, text_length);
    // A handler may rewrite bytes before the caret as they were (a header
    // up to the caret): an earlier selection there keeps its place. Only an
    // earlier selection reads this, so one alone needs no copy.
    const std::string before =
        count > 1 ? std::string(vx_text(ctx)->text, vx_byte_length(ctx)) : std::string();
    vexlo::unchanged_prefix unchanged(ctx);
    // A typing handler may move an edit past a later selection's (pairs
    // stepping over the closer that one just wrote): the last edit is composed
    // edit by edit, not read off the per-selection lists.
    vexlo::edit_span span;
    for (uint64_t i = count; i-- > 0;) {
        // Each selection is edited as if it were the only one: the typing
        // handlers see the pending flag and the byte the last key left (not
        // what this key did at a later selection), and its own previous
        // edit, selection and run of typing.
        ctx->pair_pending = pair_pending;
        ctx->last_typed_byte = typed;
        ctx->last_edit_before = vx_range_array_at(ctx->edit_before, i);
        ctx->last_edit_after = vx_range_array_at(ctx->edit_after, i);
        ctx->last_selection =
            i == 0 ? first_selection_after : vx_range_array_at(ctx->selection_after, i);
        const range selection = selections->ranges[i];
        // A later selection's edit may have reached back over this one (a
        // tracked deletion joined to the one before it rewrites that one's
        // closer): it is cut to end where that edit first changed the text.
        const range cut = unchanged.cut(selection);
        uint64_t length_before = vx_byte_length(ctx);
        const uint64_t floor = i == 0 ? 0 : vx_range_end(unchanged.cut(selections->ranges[i - 1]));
        range result = replace_in_selection(ctx, i, floor, cut, own.data(), own.size());
        vx_store_selection_result(ctx, i);
        // Change tracking may refuse the edit: the selection stays, cut as
        // above, while its per-selection entries record that nothing
        // happened.
        if (vexlo::is_none(result)) {
            selections->ranges[i] = cut;
        } else {
            if (i > 0) unchanged.edited(ctx, before);
            span.edited(ctx);
        }
        vx_shift_later_selections(ctx, growth(ctx, length_before), i, count);
    }
    span.store(ctx);
    return ctx->last_edit_after;
}

void vx_delete_backward(Vexlo *ctx)
{
    delete_in_selections(ctx, true);
}

void vx_delete_forward(Vexlo *ctx)
{
    delete_in_selections(ctx, false);
}
