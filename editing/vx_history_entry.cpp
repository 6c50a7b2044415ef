// History entries as plain list code: creating, freeing, inverting, merging
// their patches, the overlap test, and applying them to a text.
#include "editing/vx_history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// The last diff of one of the entry's patches. The entry remembers the one
// found, so a patch that keeps growing at its end is walked only over what
// it gained since.
dmp_diff *last_diff_of(vx_history_entry *entry, dmp_patch *patch)
{
    dmp_diff *d = entry->hint_patch == patch && entry->hint_diff ? entry->hint_diff : patch->diffs;
    while (d && d->next)
        d = d->next;
    entry->hint_patch = patch;
    entry->hint_diff = d;
    return d;
}

// Whether b continues a, and if so moves b's diffs and lengths into a; b is
// left empty for the caller to free.
bool join_patches(vx_history_entry *entry, dmp_patch *a, dmp_patch *b)
{
    if (b->start1 == a->start2 + a->length2) {
        // Typing forward: b continues where a ends.
        dmp_diff *last = last_diff_of(entry, a);
        if (last)
            last->next = b->diffs;
        else
            a->diffs = b->diffs;
    } else if (a->length2 == 0 && b->length2 == 0 && a->start2 == b->start1 + b->length1) {
        // Deleting backward: b removed what stood just before a.
        dmp_patch_append_diffs(b, a->diffs);
        a->diffs = b->diffs;
        a->start1 = b->start1;
        a->start2 = b->start2;
    } else {
        return false;
    }
    a->length1 += b->length1;
    a->length2 += b->length2;
    b->diffs = nullptr;
    if (entry->hint_patch == b) entry->hint_patch = a; // its diffs are a's now
    return true;
}

// Whether text holds bytes at position.
bool holds(const DString *text, uint64_t position, const char *bytes, size_t n)
{
    return position <= text->length && n <= text->length - position &&
           memcmp(text->text + position, bytes, n) == 0;
}

} // namespace

extern "C" {

void vx_history_forget_entry(Vexlo *ctx, const vx_history_entry *entry, vx_history_entry *kept)
{
    if (!ctx) return;
    if (ctx->history_last == entry) ctx->history_last = kept;
    if (ctx->history_current == entry) ctx->history_current = kept;
    if (ctx->history_root == entry) ctx->history_root = nullptr;
}

vx_history_entry *vx_history_entry_new(dmp_patch *patches)
{
    vx_history_entry *entry = static_cast<vx_history_entry *>(calloc(1, sizeof *entry));
    if (!entry) return nullptr;
    entry->patches = patches;
    entry->time = time(nullptr);
    entry->clock = clock();
    entry->range_before = range{VX_NONE, VX_NONE};
    entry->selection_after = range{VX_NONE, VX_NONE};
    return entry;
}

void vx_history_list_free(vx_history_entry *entry)
{
    if (!entry) return;
    if (entry->previous) entry->previous->next = nullptr;
    // Links from the entries that stay must not dangle. An inverse comes
    // after the entry it undoes, so only an undone-by link can reach the
    // freed entries from before them, and it is always answered by the
    // inverse's own link back: following those, freeing costs what it frees.
    for (vx_history_entry *e = entry; e; e = e->next) {
        if (e->undoes && e->undoes->undone_by == e) e->undoes->undone_by = nullptr;
        // A context that points at an entry being freed (a host may free a
        // list's tail itself) points at the entry that now ends its list.
        vx_history_forget_entry(e->context, e, entry->previous);
    }
    while (entry) {
        vx_history_entry *next = entry->next;
        dmp_patch_list_free(entry->patches);
        free(entry);
        entry = next;
    }
}

dmp_patch *vx_history_entry_last_patch(const vx_history_entry *entry)
{
    if (!entry) return nullptr;
    // Merging keeps merge_from near the end.
    dmp_patch *p = entry->merge_from ? entry->merge_from : entry->patches;
    while (p && p->next)
        p = p->next;
    return p;
}

dmp_diff *vx_history_entry_last_diff(vx_history_entry *entry)
{
    dmp_patch *last = vx_history_entry_last_patch(entry);
    return last ? last_diff_of(entry, last) : nullptr;
}

vx_history_entry *vx_history_last_entry(vx_history_entry *entry)
{
    while (entry && entry->next)
        entry = entry->next;
    return entry;
}

void vx_history_entry_append_patches(vx_history_entry *entry, dmp_patch *patches)
{
    if (!entry) return;
    dmp_patch *last = vx_history_entry_last_patch(entry);
    if (last)
        last->next = patches;
    else
        entry->patches = patches;
}

dmp_patch *vx_history_entry_merge_patches(vx_history_entry *entry, const dmp_patch *apart_from)
{
    if (!entry) return nullptr;
    // The pairs up to merge_from were found apart and have not changed since,
    // so the pass starts there. A patch that grows may come to continue the
    // one before it: the next pass must start before the first that grew.
    dmp_patch *a = entry->merge_from ? entry->merge_from : entry->patches;
    dmp_patch *before = nullptr; // the patch before a, when this pass saw it
    dmp_patch *from = nullptr, *grown = nullptr;
    while (a && a->next && a != apart_from) {
        dmp_patch *b = a->next;
        if (!join_patches(entry, a, b)) {
            before = a;
            a = b;
            continue;
        }
        if (!grown) from = before; // unknown before the start: the next pass starts at the head
        grown = a;
        // The pairs after b are still apart; the pass ends at the one after it.
        if (b == apart_from) apart_from = b->next;
        a->next = b->next;
        b->next = nullptr;
        dmp_patch_list_free(b);
    }
    // Unchanged, the pass leaves merge_from one patch short of where it
    // ended, so a last patch that grows next still has the one before it in
    // view.
    entry->merge_from = grown ? from : (before ? before : a);
    return grown;
}

dmp_diff *vx_diff_inverted(const dmp_diff *diff)
{
    if (!diff) return nullptr;
    return dmp_diff_new(4 - diff->op, diff->text);
}

dmp_diff *vx_diff_list_inverted(const dmp_diff *list)
{
    dmp_diff *head = nullptr, **tail = &head;
    for (const dmp_diff *d = list; d; d = d->next) {
        dmp_diff *copy = vx_diff_inverted(d);
        if (!copy) {
            dmp_diff_list_free(head);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

dmp_patch *vx_patch_inverted(const dmp_patch *patch)
{
    if (!patch) return nullptr;
    dmp_patch *copy = dmp_patch_new();
    if (!copy) return nullptr;
    copy->diffs = vx_diff_list_inverted(patch->diffs);
    if (patch->diffs && !copy->diffs) {
        free(copy);
        return nullptr;
    }
    copy->start1 = patch->start2;
    copy->start2 = patch->start1;
    copy->length1 = patch->length2;
    copy->length2 = patch->length1;
    return copy;
}

dmp_patch *vx_patch_list_inverted(const dmp_patch *list)
{
    // Undoing runs the patches back to front.
    dmp_patch *head = nullptr;
    for (const dmp_patch *p = list; p; p = p->next) {
        dmp_patch *copy = vx_patch_inverted(p);
        if (!copy) {
            dmp_patch_list_free(head);
            return nullptr;
        }
        copy->next = head;
        head = copy;
    }
    return head;
}

vx_history_entry *vx_history_entry_invert(const vx_history_entry *entry)
{
    if (!entry) return nullptr;
    dmp_patch *patches = vx_patch_list_inverted(entry->patches);
    if (entry->patches && !patches) return nullptr;
    vx_history_entry *inverse = vx_history_entry_new(patches);
    if (!inverse) {
        dmp_patch_list_free(patches);
        return nullptr;
    }
    inverse->kind = VX_HISTORY_ROOT;
    inverse->range_before = entry->selection_after;
    inverse->selection_after = entry->range_before;
    return inverse;
}

range vx_patch_shift_range(const dmp_patch *patch, range span)
{
    if (!patch || patch->start1 > span.location) return span;
    span.location += patch->length2 - patch->length1; // wraps back for a net deletion
    return span;
}

range vx_patch_list_shift_range(const dmp_patch *list, range span)
{
    for (const dmp_patch *p = list; p; p = p->next)
        span = vx_patch_shift_range(p, span);
    return span;
}

bool vx_patch_overlapped_later(const dmp_patch *later, range *span)
{
    if (!later || !span) return false;
    if (vx_range_intersects(range{later->start1, later->length1}, *span)) return true;
    *span = vx_patch_shift_range(later, *span);
    return false;
}

bool vx_history_entry_overlapped(const vx_history_entry *entry)
{
    if (!entry || entry->undoes || entry->undone_by || !entry->next) return false;
    for (const dmp_patch *p = entry->patches; p; p = p->next) {
        range span{p->start1, p->length2};
        for (const vx_history_entry *e = entry->next; e; e = e->next) {
            if (e->undoes || e->undone_by) continue;
            for (const dmp_patch *s = e->patches; s; s = s->next)
                if (vx_patch_overlapped_later(s, &span)) return true;
        }
    }
    return false;
}

bool vx_patch_apply_text(const dmp_patch *patch, DString *text)
{
    if (!patch || !text || patch->start1 > text->length) return false;
    // Check first, so that a refused patch leaves the text as it was.
    uint64_t old_n = 0, new_n = 0; // bytes the diffs delete or keep, insert or keep
    for (const dmp_diff *d = patch->diffs; d; d = d->next) {
        size_t n = strlen(d->text);
        if (d->op != DMP_DIFF_INSERT) {
            if (!holds(text, patch->start1 + old_n, d->text, n)) return false;
            old_n += n;
        }
        if (d->op != DMP_DIFF_DELETE) new_n += n;
    }
    // Diffs that fall short of the patch's lengths were cut at a NUL.
    if (old_n != patch->length1 || new_n != patch->length2) return false;
    // The new bytes of the span are gathered first and put in at once:
    // erasing and inserting diff by diff moved the rest of the text each
    // time, so undoing a long run of typing was quadratic in its length.
    DString *span = d_string_new(nullptr);
    if (!span) return false;
    uint64_t from = patch->start1;
    for (const dmp_diff *d = patch->diffs; d; d = d->next) {
        size_t n = strlen(d->text);
        if (d->op == DMP_DIFF_INSERT) {
            d_string_append_bytes(span, d->text, n);
            continue;
        }
        if (d->op != DMP_DIFF_DELETE) d_string_append_bytes(span, text->text + from, n);
        from += n;
    }
    d_string_erase(text, patch->start1, patch->length1);
    d_string_insert_bytes(text, patch->start1, span->text, span->length);
    d_string_free(span, true);
    return true;
}

bool vx_history_entry_apply_text(const vx_history_entry *entry, DString *text, uint64_t *location,
                                 uint64_t *old_length, uint64_t *new_length)
{
    if (location) *location = 0;
    if (old_length) *old_length = 0;
    if (new_length) *new_length = 0;
    if (!entry || !text) return false;
    const uint64_t before = text->length;
    uint64_t first = text->length;
    // Work on a copy: a later patch that does not fit must leave the text whole.
    DString *scratch = d_string_new(nullptr);
    if (!scratch) return false;
    d_string_append_bytes(scratch, text->text, text->length);
    const char *original = text->text;
    for (const dmp_patch *p = entry->patches; p; p = p->next) {
        if (!vx_patch_apply_text(p, scratch)) {
            d_string_free(scratch, true);
            return false;
        }
        first = std::min<uint64_t>(first, p->start1);
    }
    // Nothing before the first start changed; the span ends where the two
    // texts start to agree again.
    uint64_t suffix = 0;
    while (suffix < before - first && suffix < scratch->length - first &&
           original[before - 1 - suffix] == scratch->text[scratch->length - 1 - suffix])
        suffix++;
    uint64_t old_n = before - first - suffix, new_n = scratch->length - first - suffix;
    d_string_erase(text, 0, -1);
    d_string_append_bytes(text, scratch->text, scratch->length);
    d_string_free(scratch, true);
    if (location) *location = first;
    if (old_length) *old_length = old_n;
    if (new_length) *new_length = new_n;
    return true;
}

} // extern "C"
