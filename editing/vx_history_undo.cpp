// Undo and redo: the gates that say whether a step can be taken, and the
// steps, which apply an entry (or its inverse) to the text and keep the
// display copy, the counts and the CriticMarkup tree in step.
#include "editing/vx_history.h"

#include "editing/vx_count.h"
#include "editing/vx_text.h"

#include <cstdio>

namespace
{

bool shares(const vx_history_entry *entry, uint64_t mask)
{
    return mask == 0 || (entry->kind & mask) != 0;
}

bool linked(const vx_history_entry *entry)
{
    return entry->undoes || entry->undone_by;
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool history_mode(const Vexlo *ctx)
{
    return (ctx->options & SMART_HISTORY_UNDO) != 0;
}

bool have_stack(const Vexlo *ctx, const char *message)
{
    if (ctx->history_current) return true;
    fputs(message, stderr);
    return false;
}

const char kNoUndoStack[] = "Vexlo String: Attempt to undo without a stack.\n";
const char kNoRedoStack[] = "Vexlo String: Attempt to redo without a stack.\n";

void clear_out(uint64_t *location, uint64_t *old_length, uint64_t *new_length)
{
    if (location) *location = 0;
    if (old_length) *old_length = 0;
    if (new_length) *new_length = 0;
}

// Whether the redo gate accepts some entry after the current one. Linked
// entries and the last entry are never overlapped, so in linear mode a last
// entry of the kind decides at once, and otherwise the walk usually decides
// without following any patch; only a linear list whose entries of the kind
// all sit unlinked before the end needs the overlap of each.
bool redo_gate_open(Vexlo *ctx, uint64_t kind_mask)
{
    const bool history = history_mode(ctx);
    const vx_history_entry *last = ctx->history_last;
    if (!history && last != ctx->history_current && shares(last, kind_mask)) return true;
    for (const vx_history_entry *e = ctx->history_current->next; e; e = e->next) {
        if (!shares(e, kind_mask)) continue;
        if (e->undone_by || (!history && (e->undoes || !e->next))) return true;
    }
    return !history && vx_redo_candidate(ctx, kind_mask);
}

} // namespace

extern "C" {

vx_history_entry *vx_undo_candidate(Vexlo *ctx, uint64_t kind_mask)
{
    if (!ctx || !ctx->history_current || !ctx->history_current->previous) return nullptr;
    if (!history_mode(ctx))
        return shares(ctx->history_current, kind_mask) ? ctx->history_current : nullptr;
    // Only a later entry without a link can overlap one: while every entry
    // after e has a link, e needs no walk through them.
    bool later_linked = ctx->history_unlinked_after == 0;
    for (vx_history_entry *e = ctx->history_current; e && e->previous; e = e->previous) {
        if (shares(e, kind_mask) && (later_linked || !vx_history_entry_overlapped(e))) return e;
        later_linked = later_linked && linked(e);
    }
    return nullptr;
}

vx_history_entry *vx_redo_candidate(Vexlo *ctx, uint64_t kind_mask)
{
    if (!ctx || !ctx->history_current) return nullptr;
    // An undone entry is never overlapped, so history mode needs no overlap.
    const bool history = history_mode(ctx);
    for (vx_history_entry *e = ctx->history_current->next; e; e = e->next)
        if (shares(e, kind_mask) &&
            (history ? e->undone_by != nullptr : !vx_history_entry_overlapped(e)))
            return e;
    return nullptr;
}

bool vx_can_undo(Vexlo *ctx, uint64_t kind_mask)
{
    if (!ctx || !have_stack(ctx, kNoUndoStack)) return false;
    return vx_undo_candidate(ctx, kind_mask) != nullptr;
}

bool vx_can_redo(Vexlo *ctx, uint64_t kind_mask)
{
    if (!ctx || !have_stack(ctx, kNoRedoStack)) return false;
    return redo_gate_open(ctx, kind_mask);
}

bool vx_history_apply_entry(Vexlo *ctx, const vx_history_entry *entry, uint64_t *location,
                            uint64_t *old_length, uint64_t *new_length)
{
    clear_out(location, old_length, new_length);
    if (!ctx || !ctx->text_holder || !entry) return false;
    const DString *text = ctx->text_holder->text;
    DString *scratch = d_string_new(nullptr);
    if (!scratch) return false;
    d_string_append_bytes(scratch, text->text, text->length);
    uint64_t at = 0, old_n = 0, new_n = 0;
    if (!vx_history_entry_apply_text(entry, scratch, &at, &old_n, &new_n)) {
        d_string_free(scratch, true);
        return false;
    }
    // Patches work on bytes; the span the rest of the context sees covers
    // whole characters (the bytes around the span are the same in both texts).
    while (at > 0 && is_continuation(text->text[at])) {
        at--;
        old_n++;
        new_n++;
    }
    while (at + old_n < text->length && is_continuation(text->text[at + old_n])) {
        old_n++;
        new_n++;
    }
    DString *bytes = d_string_new(nullptr);
    if (!bytes) {
        d_string_free(scratch, true);
        return false;
    }
    d_string_append_bytes(bytes, scratch->text + at, new_n);
    d_string_free(scratch, true);

    // As in vx_replace: counts and display copy see the text before the change.
    if (ctx->options & SMART_COUNT) vx_update_counts(ctx, range{at, old_n}, bytes);
    if (ctx->options & SMART_DISPLAY_COPY) vx_display_text_replace(ctx, at, old_n, bytes);
    vx_text_apply_edit(ctx, at, old_n, bytes->text, bytes->length);
    d_string_free(bytes, true);
    if ((ctx->options & SMART_TRACK_CHANGES) && ctx->pipeline.rebuild_critic_tree)
        ctx->pipeline.rebuild_critic_tree(ctx);
    // As after any edit, the words harvested for completion are stale.
    ctx->internal_valid = 0;
    // Undo moves the caret back to where a pair may have been typed; that
    // pair's closer, if any, is the user's now.
    ctx->pair_pending = 0;
    ctx->last_selection = entry->selection_after;
    if (location) *location = at;
    if (old_length) *old_length = old_n;
    if (new_length) *new_length = new_n;
    return true;
}

bool vx_undo_step(Vexlo *ctx, uint64_t *location, uint64_t *old_length, uint64_t *new_length,
                  uint64_t kind_mask)
{
    clear_out(location, old_length, new_length);
    if (!ctx || !have_stack(ctx, kNoUndoStack)) return false;
    vx_history_entry *undone = ctx->history_current;
    if (!undone->previous || !vx_undo_candidate(ctx, kind_mask)) return false;

    vx_history_entry *inverse = vx_history_entry_invert(undone);
    if (!inverse) return false;
    if (!vx_history_apply_entry(ctx, inverse, location, old_length, new_length)) {
        vx_history_list_free(inverse);
        return false;
    }
    vx_history_entry *before = undone->previous;
    const uint64_t unlinked_after = ctx->history_unlinked_after;
    if (history_mode(ctx)) {
        // The undo is itself an edit at the end of the list, and one of its
        // own: coalesced, it could fold the undone entry away before the
        // links below are written.
        const int level = ctx->coalesce_level;
        ctx->coalesce_level = 0;
        vx_history_entry *undo =
            vx_history_push(ctx, inverse->patches, undone->kind | VX_HISTORY_INVERSE,
                            inverse->range_before, inverse->selection_after);
        ctx->coalesce_level = level;
        inverse->patches = nullptr;
        if (undo) {
            undo->undoes = undone;
            undone->undone_by = undo;
        }
    }
    vx_history_list_free(inverse);
    ctx->history_current = before;
    // An inverse pushed above carries a link; the undone entry is counted
    // unless it now has one.
    ctx->history_unlinked_after = unlinked_after + (linked(undone) ? 0 : 1);
    return true;
}

bool vx_redo_step(Vexlo *ctx, uint64_t *location, uint64_t *old_length, uint64_t *new_length,
                  uint64_t kind_mask)
{
    clear_out(location, old_length, new_length);
    if (!ctx || !have_stack(ctx, kNoRedoStack)) return false;
    if (!redo_gate_open(ctx, kind_mask)) return false;
    vx_history_entry *redone = ctx->history_current->next;
    if (!vx_history_apply_entry(ctx, redone, location, old_length, new_length)) return false;

    // Counted among the entries after the current one until it becomes
    // current. The inverse freed below carries a link, so it never was.
    const bool counted = !linked(redone);
    vx_history_entry *last = ctx->history_last;
    if (history_mode(ctx) && redone->undone_by == last && last != redone) {
        // The inverse at the end is taken back by the redo itself.
        redone->undone_by = nullptr;
        last->undoes = nullptr;
        vx_history_list_free(last);
    }
    if (!ctx->history_current->next) {
        fputs("Vexlo String: Error maintaining stack.\n", stderr);
        return true;
    }
    ctx->history_current = ctx->history_current->next;
    if (counted) ctx->history_unlinked_after--;
    return true;
}

static bool finish_step(Vexlo *ctx, bool done, uint64_t location, uint64_t old_length,
                        uint64_t new_length)
{
    if (!done) return false;
    ctx->last_edit_before = range{location, old_length};
    ctx->last_edit_after = range{location, new_length};
    ctx->last_typed_byte = 0;
    return true;
}

bool vx_undo(Vexlo *ctx)
{
    uint64_t location, old_length, new_length;
    bool done = vx_undo_step(ctx, &location, &old_length, &new_length, VX_HISTORY_EDIT);
    return finish_step(ctx, done, location, old_length, new_length);
}

bool vx_redo(Vexlo *ctx)
{
    uint64_t location, old_length, new_length;
    bool done = vx_redo_step(ctx, &location, &old_length, &new_length, VX_HISTORY_EDIT);
    return finish_step(ctx, done, location, old_length, new_length);
}

} // extern "C"
