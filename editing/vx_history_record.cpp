// Recording edits in the undo history: one entry per edit, pushed according
// to the history mode and merged with the entry before it while the edits
// form one run of typing at the coalescing level.
#include "editing/vx_history.h"

#include <cstdlib>
#include <cstring>

#include "editing/vx_char_bounds.hpp"

namespace
{

constexpr uint64_t kDiffThreshold = 50;   // both sides longer: store a diff of the edit
constexpr uint64_t kLongestCharacter = 4; // bytes of a UTF-8 sequence

// Coalescing class of the first byte of an edit: the lowest level that
// merges it into the run before.
int coalesce_class(const char *text)
{
    unsigned char c = static_cast<unsigned char>(text ? text[0] : 0);
    switch (c) {
    case '\n':
    case '\r':
        return 255;
    case '!':
    case '.':
    case ':':
    case ';':
    case '?':
        return 3;
    case '\t':
    case ' ':
    case '/':
    case '@':
        return 2;
    default:
        if ((c >= 0x22 && c <= 0x2D) || (c >= 0x3C && c <= 0x3E) || (c >= 0x5B && c <= 0x60) ||
            (c >= 0x7B && c <= 0x7E))
            return 2;
        return 0;
    }
}

// The patch of a short edit: only the bytes that differ, a deletion of the
// replaced middle when there is one and an insertion of the new one.
dmp_patch *affix_patch(uint64_t location, const char *old_text, uint64_t old_length,
                       const char *new_text, uint64_t new_length)
{
    size_t prefix = 0, suffix = 0;
    dmp_common_affixes_counted(old_text, new_text, old_length, new_length, &prefix, &suffix);
    dmp_patch *patch = dmp_patch_new();
    if (!patch) return nullptr;
    patch->start1 = patch->start2 = location + prefix;
    patch->length1 = old_length - prefix - suffix;
    patch->length2 = new_length - prefix - suffix;
    DString *middle = d_string_new(nullptr);
    if (!middle) {
        free(patch);
        return nullptr;
    }
    if (patch->length1) {
        d_string_append_bytes(middle, old_text + prefix, patch->length1);
        dmp_patch_append_diffs(patch, dmp_diff_new(DMP_DIFF_DELETE, middle->text));
        d_string_erase(middle, 0, -1);
    }
    d_string_append_bytes(middle, new_text + prefix, patch->length2);
    dmp_patch_append_diffs(patch, dmp_diff_new(DMP_DIFF_INSERT, middle->text));
    d_string_free(middle, true);
    return patch;
}

// The patches of a long replacement: a diff of the two sides, kept compact.
dmp_patch *diff_patches(uint64_t location, const char *old_text, uint64_t old_length,
                        const char *new_text, uint64_t new_length)
{
    dmp_patch *patch = dmp_patch_new();
    if (!patch) return nullptr;
    patch->diffs = dmp_diff_texts_counted(old_text, new_text, old_length, new_length);
    patch->start1 = patch->start2 = location;
    patch->length1 = old_length;
    patch->length2 = new_length;
    return dmp_patch_list_compact(patch);
}

// Whether one side of a patch, its old bytes (DMP_DIFF_DELETE) or its new
// ones (DMP_DIFF_INSERT), holds at most one character: a keystroke, however
// many bytes its UTF-8 sequence takes.
bool at_most_one_character(const dmp_patch *patch, int side)
{
    uint64_t starts = 0;
    for (const dmp_diff *d = patch->diffs; d; d = d->next)
        if (d->op == side || d->op == DMP_DIFF_EQUAL)
            for (const char *c = d->text; *c; c++)
                if (!vx_is_continuation_byte(*c)) starts++;
    return starts <= 1;
}

// Patches keep NUL-ended texts: an edit whose bytes hold a NUL would be
// recorded cut short at it.
bool holds_nul(const char *bytes, uint64_t length)
{
    return memchr(bytes, '\0', length) != nullptr;
}

bool may_merge(const Vexlo *ctx, const vx_history_entry *p)
{
    const dmp_patch *f = p->patches;
    vx_history_entry *v = p->previous;
    if (!f || f->next || f->length1 > kLongestCharacter || f->length2 > kLongestCharacter ||
        !f->diffs || !at_most_one_character(f, DMP_DIFF_DELETE) ||
        !at_most_one_character(f, DMP_DIFF_INSERT))
        return false;
    if (!v || !v->patches || v->kind != p->kind) return false;
    // An undo of history mode stays an entry of its own: merged, the undo
    // links of one of the two would be lost, and a later redo would drop both.
    if (v->undoes || v->undone_by || p->undoes || p->undone_by) return false;
    const dmp_diff *first = f->diffs;
    if (ctx->coalesce_level < coalesce_class(first->text)) return false;
    const dmp_patch *last = vx_history_entry_last_patch(v);
    const dmp_diff *v_last = vx_history_entry_last_diff(v), *v_first = v->patches->diffs;
    if (!((v_last && v_last->op == first->op) || (v_first && v_first->op == first->op)))
        return false;
    uint64_t end = last->start1 + last->length2;
    if (f->start1 == end) return true;
    // A deletion of the character before that point, or of the one after the
    // character there. Edits are recorded before they change the text, so
    // the text is the one the run left.
    return first->op == DMP_DIFF_DELETE &&
           (f->start1 + f->length1 == end ||
            f->start1 == vx_character_end(ctx->text_holder->text, end + 1));
}

// Removes an entry from the middle of the list after its patches moved to
// the entry before it; the current pointer and every link follow.
void drop_entry(Vexlo *ctx, vx_history_entry *e)
{
    vx_history_entry *earlier = e->previous;
    earlier->next = e->next;
    if (e->next) e->next->previous = earlier;
    vx_history_forget_entry(ctx, e, earlier);
    // Only two kinds of entry can link to e: inverses of e, made after it
    // and so found after it, and the entry e itself undoes, whose
    // undone-by link is only ever set together with e's undoes link.
    // Searching the whole list instead made every merged keystroke cost
    // the length of the history.
    for (vx_history_entry *x = e->next; x; x = x->next) {
        if (x->undoes == e) x->undoes = nullptr;
        if (x->undone_by == e) x->undone_by = nullptr;
    }
    if (e->undoes && e->undoes->undone_by == e) e->undoes->undone_by = nullptr;
    e->next = e->previous = nullptr;
    vx_history_list_free(e);
}

// Moves an entry's patches and final selection into the entry before it and
// drops it; returns that earlier entry. The pairs of e's patches from
// *apart_from on (none when NULL) are known apart; on return it tells the
// same of the earlier entry's, so folding a run of entries does not walk the
// patches collected so far again.
vx_history_entry *fold_into_previous(Vexlo *ctx, vx_history_entry *e, const dmp_patch **apart_from)
{
    vx_history_entry *earlier = e->previous;
    vx_history_entry_append_patches(earlier, e->patches);
    e->patches = nullptr;
    // A patch that grew may now continue the one before it; the pairs after
    // the last that grew, or all of them when none did, are apart.
    const dmp_patch *grown = vx_history_entry_merge_patches(earlier, *apart_from);
    *apart_from = grown ? grown : earlier->patches;
    earlier->selection_after = e->selection_after;
    drop_entry(ctx, e);
    return earlier;
}

// Dropping entries moves the current pointer and clears links, so the
// entries after the current one without a link are counted again.
void count_unlinked_after(Vexlo *ctx)
{
    ctx->history_unlinked_after = 0;
    if (!ctx->history_current) return;
    for (const vx_history_entry *e = ctx->history_current->next; e; e = e->next)
        if (!e->undoes && !e->undone_by) ctx->history_unlinked_after++;
}

} // namespace

extern "C" {

void vx_history_coalesce(Vexlo *ctx)
{
    if (!ctx || ctx->coalesce_level == 0 || !ctx->history_current) return;
    vx_history_entry *p = ctx->history_current;
    const dmp_patch *apart_from = nullptr;
    while (may_merge(ctx, p))
        p = fold_into_previous(ctx, p, &apart_from);
    count_unlinked_after(ctx);
}

vx_history_entry *vx_history_push(Vexlo *ctx, dmp_patch *patches, uint64_t kind, range range_before,
                                  range selection_after)
{
    if (!ctx) {
        dmp_patch_list_free(patches);
        return nullptr;
    }
    vx_history_entry *entry = vx_history_entry_new(patches);
    if (!entry) {
        dmp_patch_list_free(patches);
        return nullptr;
    }
    entry->kind = kind;
    entry->context = ctx;
    entry->range_before = range_before;
    entry->selection_after = selection_after;
    if (!ctx->history_current) {
        vx_history_list_free(ctx->history_root);
        ctx->history_root = entry;
    } else {
        vx_history_entry *after;
        if (ctx->options & SMART_HISTORY_UNDO) {
            after = ctx->history_last;
        } else {
            after = ctx->history_current;
            vx_history_list_free(after->next); // what could have been redone is gone
        }
        after->next = entry;
        entry->previous = after;
    }
    ctx->history_current = ctx->history_last = entry;
    ctx->history_unlinked_after = 0;
    vx_history_coalesce(ctx);
    return ctx->history_current;
}

void vx_history_record(Vexlo *ctx, uint64_t location, uint64_t length, DString *new_text,
                       uint64_t kind, range range_before, range selection_after)
{
    if (!ctx || !ctx->text_holder || !new_text) return;
    range edit{location, length};
    if (!vx_clamp_range(ctx, &edit)) return;
    const char *old_text = ctx->text_holder->text->text + edit.location;
    if (holds_nul(old_text, edit.length) || holds_nul(new_text->text, new_text->length)) {
        // Undo could not give these bytes back: the history starts afresh
        // here rather than keep a step that loses text.
        vx_reset_undo_stack(ctx);
        return;
    }
    dmp_patch *patches;
    if (edit.length > kDiffThreshold && new_text->length > kDiffThreshold) {
        patches =
            diff_patches(edit.location, old_text, edit.length, new_text->text, new_text->length);
    } else {
        if (edit.length == 0 && new_text->length == 0) return;
        patches =
            affix_patch(edit.location, old_text, edit.length, new_text->text, new_text->length);
    }
    vx_history_push(ctx, patches, kind, range_before, selection_after);
}

vx_history_entry *vx_undo_stack_pointer(Vexlo *ctx)
{
    return ctx ? ctx->history_current : nullptr;
}

void vx_reset_undo_stack(Vexlo *ctx)
{
    if (!ctx) return;
    vx_history_list_free(ctx->history_root);
    ctx->history_root = nullptr;
    ctx->history_current = nullptr;
    vx_history_push(ctx, nullptr, VX_HISTORY_ROOT, range{0, 0}, range{VX_NONE, VX_NONE});
}

vx_history_entry *vx_collapse_history_range(Vexlo *ctx, vx_history_entry *mark,
                                            vx_history_entry *last)
{
    if (!ctx || !mark || !last) return nullptr;
    bool found = false;
    for (vx_history_entry *e = last->previous; e; e = e->previous)
        if (e == mark) found = true;
    if (!found) return nullptr;
    vx_history_entry *e = last;
    const dmp_patch *apart_from = nullptr; // the last entry's own patches may continue each other
    while (e != mark->next)
        e = fold_into_previous(ctx, e, &apart_from);
    count_unlinked_after(ctx);
    return e;
}

void vx_collapse_undo_stack(Vexlo *ctx, vx_history_entry *mark)
{
    if (!ctx) return;
    vx_collapse_history_range(ctx, mark, ctx->history_current);
}

} // extern "C"
