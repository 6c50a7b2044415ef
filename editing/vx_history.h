/* Undo history of an editing context.
 *
 * Every accepted edit of vx_replace is recorded, before the text changes, as
 * an entry holding patches that turn the text before the edit into the text
 * after it. Undo applies an inverted copy of an entry, redo the entry again.
 * Small consecutive edits merge into one entry according to the coalescing
 * level. Linear mode: undo moves back along the list and a new edit drops
 * what could have been redone. History mode (SMART_HISTORY_UNDO): undo
 * appends the inverse at the end of the list, so nothing is ever lost.
 *
 * Undo and redo first check that the text each patch deletes is really
 * there; when it is not (the text was changed past the history), the step
 * fails and the text stays as it was. */
#ifndef JW_EDITING_VX_HISTORY_H
#define JW_EDITING_VX_HISTORY_H

#include <stdbool.h>
#include <stdint.h>
#include <time.h>

#include "editing/dmp.h"
#include "editing/vx_context.h"
#include "editing/vx_range.h"
#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VX_HISTORY_ROOT = 0,    /* the root entry */
    VX_HISTORY_EDIT = 1,    /* an edit through vx_replace */
    VX_HISTORY_INVERSE = 4, /* or'ed into the kind of an undo recorded in history mode */
    VX_HISTORY_COMMAND =
        8 /* or'ed into the kind of a command's edit, which merges with no typing */
};

struct vx_history_entry {
    dmp_patch *patches; /* applied in order, each at its start in the text the ones before left */
    time_t time;        /* wall-clock seconds at creation */
    clock_t clock;      /* processor clock at creation */
    struct vx_history_entry *next;
    struct vx_history_entry *previous;
    uint64_t kind;
    struct vx_history_entry *undoes;    /* history mode: the entry this inverse took back */
    struct vx_history_entry *undone_by; /* history mode: the inverse that took this back */
    range range_before;                 /* the byte range the edit asked to replace */
    range selection_after;              /* the selection the edit left, when known */
    /* Kept by the list functions below, so that merging a long run of
     * keystrokes costs what each one adds: no two patches up to merge_from
     * continue each other, and hint_diff is one of hint_patch's diffs, its
     * last or one before it. Code that changes patches directly clears them. */
    dmp_patch *merge_from;
    dmp_patch *hint_patch;
    dmp_diff *hint_diff;
    /* The context whose list it was pushed on, which freeing it tells. */
    Vexlo *context;
};

/* Recording; vx_new installs vx_history_record as the pipeline's recorder. */
void vx_history_record(Vexlo *ctx, uint64_t location, uint64_t length, DString *new_text,
                       uint64_t kind, range range_before, range selection_after);
vx_history_entry *vx_history_push(Vexlo *ctx, dmp_patch *patches, uint64_t kind, range range_before,
                                  range selection_after);
void vx_history_coalesce(Vexlo *ctx);

/* Undo and redo. A kind mask of 0 means every kind. */
bool vx_can_undo(Vexlo *ctx, uint64_t kind_mask);
bool vx_can_redo(Vexlo *ctx, uint64_t kind_mask);
bool vx_undo(Vexlo *ctx);
bool vx_redo(Vexlo *ctx);
bool vx_undo_step(Vexlo *ctx, uint64_t *location, uint64_t *old_length, uint64_t *new_length,
                  uint64_t kind_mask);
bool vx_redo_step(Vexlo *ctx, uint64_t *location, uint64_t *old_length, uint64_t *new_length,
                  uint64_t kind_mask);
vx_history_entry *vx_undo_candidate(Vexlo *ctx, uint64_t kind_mask);
vx_history_entry *vx_redo_candidate(Vexlo *ctx, uint64_t kind_mask);
/* Applies an entry to the text and everything kept in step with it; false,
 * with nothing changed, when the text does not hold what it deletes. */
bool vx_history_apply_entry(Vexlo *ctx, const vx_history_entry *entry, uint64_t *location,
                            uint64_t *old_length, uint64_t *new_length);

/* The list. */
vx_history_entry *vx_history_entry_new(dmp_patch *patches);
vx_history_entry *vx_history_entry_invert(const vx_history_entry *entry);
void vx_history_list_free(vx_history_entry *entry);
/* Moves a context (NULL: none) off an entry that leaves its list: a current
 * or last entry becomes kept, a root entry NULL. */
void vx_history_forget_entry(Vexlo *ctx, const vx_history_entry *entry, vx_history_entry *kept);
void vx_reset_undo_stack(Vexlo *ctx);
vx_history_entry *vx_undo_stack_pointer(Vexlo *ctx);
void vx_collapse_undo_stack(Vexlo *ctx, vx_history_entry *mark);
vx_history_entry *vx_collapse_history_range(Vexlo *ctx, vx_history_entry *mark,
                                            vx_history_entry *last);

dmp_patch *vx_history_entry_last_patch(const vx_history_entry *entry);
/* The last diff of the entry's last patch. */
dmp_diff *vx_history_entry_last_diff(vx_history_entry *entry);
vx_history_entry *vx_history_last_entry(vx_history_entry *entry);
/* Takes over the patches, appending them to the entry's. */
void vx_history_entry_append_patches(vx_history_entry *entry, dmp_patch *patches);
/* Joins the patches that continue each other. The pairs from apart_from on
 * (NULL: none) were found apart and have not changed since: the pass stops
 * there. Returns the last patch that grew, NULL when none did. */
dmp_patch *vx_history_entry_merge_patches(vx_history_entry *entry, const dmp_patch *apart_from);

dmp_diff *vx_diff_inverted(const dmp_diff *diff);
dmp_diff *vx_diff_list_inverted(const dmp_diff *list);
dmp_patch *vx_patch_inverted(const dmp_patch *patch);
dmp_patch *vx_patch_list_inverted(const dmp_patch *list);
/* The span moved by a later patch that starts at or before it. */
range vx_patch_shift_range(const dmp_patch *patch, range span);
range vx_patch_list_shift_range(const dmp_patch *list, range span);
/* True when the later patch changes bytes of the span; otherwise the span
 * is moved past it as needed. */
bool vx_patch_overlapped_later(const dmp_patch *later, range *span);
bool vx_history_entry_overlapped(const vx_history_entry *entry);

/* Applies a patch (or every patch of an entry) to a text; false, with the
 * text unchanged, when the bytes it deletes or keeps are not there. The
 * entry form reports the changed span: from location, old_length bytes
 * became new_length bytes. */
bool vx_patch_apply_text(const dmp_patch *patch, DString *text);
bool vx_history_entry_apply_text(const vx_history_entry *entry, DString *text, uint64_t *location,
                                 uint64_t *old_length, uint64_t *new_length);

/* Debugging. Texts are newly allocated; the caller frees them. */
char *vx_history_describe(Vexlo *ctx);
void vx_history_print(Vexlo *ctx);
char *vx_history_entry_to_critic(const vx_history_entry *entry);
char *vx_patch_to_critic(const dmp_patch *patch);

#ifdef __cplusplus
}
#endif

#endif
