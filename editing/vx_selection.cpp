// The selection list and the per-selection bookkeeping of the commands that
// walk it back to front.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "editing/vx_context.h"
#include "editing/vx_expansion.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_shift.hpp"

namespace
{
using vexlo::no_range;

// The per-selection lists keep their entry 0 (it also receives the result
// of every replace) and drop the rest.
void cut_to_first_entry(vx_range_array *array)
{
    if (array->count > 1)
        array->count = 1;
    else if (array->count == 0)
        vx_range_array_append(array, VX_NONE, VX_NONE);
}

void reset_per_selection_lists(Vexlo *ctx)
{
    cut_to_first_entry(ctx->selection_after);
    cut_to_first_entry(ctx->edit_before);
    cut_to_first_entry(ctx->edit_after);
}

// The run of typing at index moves past an earlier selection's edit, as the
// selection does.
void shift_typing_start(Vexlo *ctx, uint64_t index, range edit, int64_t delta, uint64_t text_length)
{
    if (index >= ctx->typing_run_count) return;
    int64_t &start = ctx->typing_runs[index].start;
    if (start < 0) return;
    const range moved =
        vexlo::shift_past_edit(range{static_cast<uint64_t>(start), 0}, edit, delta, text_length);
    start = static_cast<int64_t>(moved.location);
}

void append_selection(Vexlo *ctx, range r)
{
    vx_range_array_append(ctx->selections, r.location, r.length);
    vx_range_array_append(ctx->selection_after, VX_NONE, VX_NONE);
    vx_range_array_append(ctx->edit_before, VX_NONE, VX_NONE);
    vx_range_array_append(ctx->edit_after, VX_NONE, VX_NONE);
}

void set_at(vx_range_array *array, uint64_t index, range r)
{
    if (index < array->count) array->ranges[index] = r;
}

void shift_at(vx_range_array *array, uint64_t index, range edit, int64_t delta,
              uint64_t text_length)
{
    if (index < array->count)
        array->ranges[index] =
            vexlo::shift_past_edit(array->ranges[index], edit, delta, text_length);
}

// The host sets the list before every key, mostly to the very ranges the
// last key left, or for Backspace to the character before each of those
// carets: then each selection keeps its last result and run of typing, as
// one caret does from key to key.
bool continues_list(const Vexlo *ctx, const range *ranges, uint64_t count)
{
    const vx_range_array *held = ctx->selections;
    if (held->count != count) return false;
    const auto ends_at_caret = [](const range &r, const range &caret) {
        return caret.length == 0 && r.length > 0 && vx_range_end(r) == caret.location;
    };
    return std::equal(ranges, ranges + count, held->ranges, vx_range_equal) ||
           std::equal(ranges, ranges + count, held->ranges, ends_at_caret);
}

// A new list: no selection has a last result or run of typing yet.
void replace_list(Vexlo *ctx, const range *ranges, uint64_t count)
{
    ctx->selections->count = 0;
    reset_per_selection_lists(ctx);
    vexlo::reset_typing_runs(ctx, count);
    for (uint64_t i = 0; i < count; i++) {
        append_selection(ctx, ranges[i]);
        // Only the anchors at selection indexes are ever read, and an anchor
        // that growth has set must survive the host setting the list again,
        // so the list only grows to hold the largest selection count seen.
        if (i >= ctx->selection_anchors->count)
            vx_range_array_append(ctx->selection_anchors, ranges[i].location, ranges[i].length);
    }
}
} // namespace

void vx_set_selected_ranges(Vexlo *ctx, const range *ranges, uint64_t count)
{
    if (!ctx || !ranges || !ctx->text_holder) return;
    if (continues_list(ctx, ranges, count))
        std::copy(ranges, ranges + count, ctx->selections->ranges);
    else
        replace_list(ctx, ranges, count);
    // A list kept is checked too: the text may have changed since.
    vx_range_array_normalize(ctx->selections, ctx->text_holder->text->length);
}

void vx_set_selected_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder) return;
    ctx->selections->count = 0;
    reset_per_selection_lists(ctx);
    vexlo::reset_typing_runs(ctx, 1);
    append_selection(ctx, range{location, length});
    vx_range_array_normalize(ctx->selections, ctx->text_holder->text->length);
    if (ctx->selections->count == 0) ctx->last_selection = no_range;
}

range vx_last_selected_range(const Vexlo *ctx)
{
    return ctx ? ctx->last_selection : no_range;
}

void vx_copy_selected_ranges(const Vexlo *ctx, range **out_ranges, uint64_t *out_count)
{
    if (!ctx || !out_count) return;
    uint64_t count = ctx->selections->count;
    *out_count = count;
    if (!out_ranges) return;
    *out_ranges = nullptr;
    if (count == 0) return;
    *out_ranges = static_cast<range *>(malloc(count * sizeof(range)));
    if (*out_ranges)
        memcpy(*out_ranges, ctx->selections->ranges, count * sizeof(range));
    else
        *out_count = 0;
}

void vx_reset_selection_lists(Vexlo *ctx)
{
    if (!ctx) return;
    ctx->selections->count = 0;
    reset_per_selection_lists(ctx);
    vexlo::reset_typing_runs(ctx, 0);
}

void vx_store_selection_result(Vexlo *ctx, uint64_t index)
{
    if (!ctx) return;
    set_at(ctx->selections, index, ctx->last_selection);
    set_at(ctx->selection_after, index, ctx->last_selection);
    set_at(ctx->edit_before, index, ctx->last_edit_before);
    set_at(ctx->edit_after, index, ctx->last_edit_after);
}

void vx_shift_later_selections(Vexlo *ctx, int64_t delta, uint64_t index, uint64_t count)
{
    if (!ctx || !ctx->text_holder) return;
    // The edit of selection index, as stored just before. Selections that
    // touch or share a place may have been reached by it.
    range edit = vx_range_array_at(ctx->edit_before, index);
    uint64_t text_length = ctx->text_holder->text->length;
    // Only the entries the lists hold can shift.
    count = std::min<uint64_t>(count, std::max({ctx->selections->count, ctx->edit_after->count,
                                                ctx->selection_after->count}));
    // edit_before[j] describes the text before selection j's own edit and
    // stays as it was.
    for (uint64_t j = index + 1; index < count && j < count; j++) {
        shift_at(ctx->selections, j, edit, delta, text_length);
        shift_at(ctx->edit_after, j, edit, delta, text_length);
        shift_at(ctx->selection_after, j, edit, delta, text_length);
        shift_typing_start(ctx, j, edit, delta, text_length);
    }
}

namespace vexlo
{
void reset_typing_runs(Vexlo *ctx, uint64_t count)
{
    for (uint64_t i = 0; i < ctx->typing_run_count; i++)
        free(ctx->typing_runs[i].replaced_text);
    free(ctx->typing_runs);
    // Selection 0 follows the context's own run: one selection needs none.
    ctx->typing_runs =
        count > 1 ? static_cast<vx_typing_run *>(calloc(count, sizeof(vx_typing_run))) : nullptr;
    ctx->typing_run_count = ctx->typing_runs ? count : 0;
    for (uint64_t i = 0; i < ctx->typing_run_count; i++)
        ctx->typing_runs[i].start = -1;
}

void end_typing_runs(Vexlo *ctx)
{
    ctx->typing_start = -1;
    vx_free_replaced_text(ctx);
    for (uint64_t i = 0; i < ctx->typing_run_count; i++) {
        free(ctx->typing_runs[i].replaced_text);
        ctx->typing_runs[i] = {-1, nullptr, 0};
    }
}

void swap_typing_run(Vexlo *ctx, uint64_t index)
{
    if (index == 0 || index >= ctx->typing_run_count) return;
    std::swap(ctx->typing_start, ctx->typing_runs[index].start);
    std::swap(ctx->replaced_text, ctx->typing_runs[index].replaced_text);
    std::swap(ctx->replaced_length, ctx->typing_runs[index].replaced_length);
}
} // namespace vexlo

range vx_merge_last_edit_ranges(Vexlo *ctx, uint64_t count)
{
    if (!ctx) return no_range;
    if (count == 0) return ctx->last_edit_after;
    // Past the lists every entry reads as (-1,-1).
    count = std::min<uint64_t>(count, std::max(ctx->edit_before->count, ctx->edit_after->count));
    // A selection whose edit was refused holds (-1,-1): the merge spans the
    // edits that happened, and is (-1,-1) only when none did.
    auto merged = [count](const vx_range_array *array) {
        uint64_t first = 0, last = count;
        while (first < count && vexlo::is_none(vx_range_array_at(array, first)))
            first++;
        if (first == count) return no_range;
        while (vexlo::is_none(vx_range_array_at(array, last - 1)))
            last--;
        range from = vx_range_array_at(array, first);
        return range{from.location,
                     vx_range_end(vx_range_array_at(array, last - 1)) - from.location};
    };
    ctx->last_edit_before = merged(ctx->edit_before);
    ctx->last_edit_after = merged(ctx->edit_after);
    return ctx->last_edit_after;
}
