/* The editing context: one per text being edited.
 *
 * It owns the UTF-8 text (through its text holder), the option word, the
 * selection list and the bookkeeping of the last edit, and the state of
 * every other module of the library: counts, pair tables, dictionaries,
 * expansions, undo history, dialect settings, CriticMarkup tree, highlight
 * tree, display copy and clipboard hook. The host creates it with vx_new,
 * sends every change through vx_replace (vx_replace.h), reads the selection
 * the library leaves and frees it with vx_free. Positions are byte offsets
 * into the text unless an operation says UTF-16. No threads, no locks: one
 * context is used from one thread at a time.
 *
 * Every operation accepts a NULL context and then does nothing, or returns
 * (-1,-1), NULL, false or 0 as its comment says. */
#ifndef JW_EDITING_VX_CONTEXT_H
#define JW_EDITING_VX_CONTEXT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "editing/vx_options.h"
#include "editing/vx_range.h"
#include "editing/vx_text.h"
#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _Vexlo Vexlo;

/* Records of other modules that the context holds. */
typedef struct token token;
typedef struct vx_tst_node vx_tst_node;
typedef struct vx_history_entry vx_history_entry;

/* A run of typing of one selection: where it began (-1 none) and the text
 * typed over when it began (NULL none) with its length, as it may hold NULs.
 * Selection 0's run is the context's own (typing_start, replaced_text,
 * replaced_length). */
typedef struct vx_typing_run {
    int64_t start;
    char *replaced_text;
    uint64_t replaced_length;
} vx_typing_run;

/* A typing handler of the replace pipeline. It may rewrite the edit range
 * and the new text in place, and returns the selection to leave, or (-1,-1)
 * when it did not act (it may also act by rewriting the text and still
 * return (-1,-1)). The CriticMarkup tracked change has the same form. */
typedef range (*vx_typing_handler)(Vexlo *ctx, range *edit, DString *new_text);

/* Change tracking's edit gate: false refuses an edit of (location, length)
 * by text_length bytes of text. */
typedef bool (*vx_edit_gate)(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                             uint64_t text_length);

/* Records an undo entry for an edit before the text changes: the edit's
 * range, its new text, the entry kind, the range the caller asked to
 * replace and the selection known so far. */
typedef void (*vx_history_recorder)(Vexlo *ctx, uint64_t location, uint64_t length,
                                    DString *new_text, uint64_t kind, range range_before,
                                    range selection_after);

/* A step that works on the whole context (rebuilding the CriticMarkup tree). */
typedef void (*vx_context_step)(Vexlo *ctx);

/* The host's clipboard reader: on true, *out_text holds a malloc'ed
 * NUL-terminated UTF-8 copy that the library frees, *out_length its length. */
typedef bool (*vx_clipboard_callback)(char **out_text, size_t *out_length);

/* The steps of vx_replace that other modules of the library provide, in the
 * order the pipeline runs them. A NULL step does nothing: the edit passes
 * the gate, the handler does not act, nothing is recorded. vx_new fills them
 * from the modules linked into the library (vx_modules.hpp). */
typedef struct vx_pipeline {
    vx_edit_gate edit_gate;              /* CriticMarkup: refuse edits of struck-out text */
    vx_typing_handler expansion;         /* typed keys become their expansion */
    vx_typing_handler pairs;             /* auto-closing brackets and quotes */
    vx_typing_handler tab_to_mark;       /* Tab jumps to the next caret mark */
    vx_typing_handler table_tab;         /* Tab moves to the next table cell */
    vx_typing_handler smart_return;      /* Return continues lists, quotes, tables */
    vx_typing_handler track_change;      /* CriticMarkup: the edit becomes a tracked change */
    vx_history_recorder record_history;  /* undo: record the edit before it happens */
    vx_context_step rebuild_critic_tree; /* CriticMarkup: re-read the changes after the edit */
} vx_pipeline;

struct _Vexlo {
    vx_text_holder *text_holder;   /* the text and its conversion cache */
    uint64_t options;              /* SMART_* bits (vx_options.h) */
    int16_t debug_level;           /* above 1 the conversions print on stderr */
    unsigned char dirty;           /* 1 after every accepted edit until vx_set_clean */
    unsigned char last_typed_byte; /* the byte of the last one-byte edit (LF for a CR LF), else 0 */
    range last_edit_before;        /* bytes the last accepted edit replaced */
    range last_edit_after;         /* bytes its new text occupies */
    range last_selection;          /* selection left by the last edit or command */

    vx_range_array *selections;        /* the selection list */
    vx_range_array *selection_anchors; /* per selection: where growth started */
    vx_range_array *edit_before;       /* per selection: its last edit before */
    vx_range_array *edit_after;        /* per selection: its last edit after */
    vx_range_array *selection_after;   /* per selection: what its edit left; [0] = every replace */
    vx_typing_run *typing_runs;        /* per selection: its run of typing; [0] unused */
    uint64_t typing_run_count;         /* entries typing_runs holds */

    /* Characters (UTF-16 units), words, lines, paragraphs; -1 when counting
     * was off at creation or recount, 0 after vx_set_options turned it off. */
    uint64_t char_count;
    uint64_t word_count;
    uint64_t line_count;
    uint64_t para_count;

    unsigned char pair_closers[256]; /* closer of each opener byte, 0 for none */
    unsigned char pair_openers[256]; /* opener of each closer byte, 0 for none */
    unsigned char pair_pending;      /* the last pairs edit auto-inserted a closer */

    vx_tst_node *external_dictionary; /* completion words loaded by the host */
    vx_tst_node *internal_dictionary; /* words of the text itself */
    vx_tst_node *custom_dictionary;   /* the host's second completion list */
    unsigned char internal_valid;     /* the internal dictionary matches the text */

    vx_tst_node *expansions;     /* expansion keys stored back to front */
    char *replaced_text;         /* text replaced when the typing run began */
    uint64_t replaced_length;    /* its length in bytes: it may hold NULs */
    int64_t typing_start;        /* where the current typing run began, -1 none */
    unsigned char triggers[256]; /* last-bytes filter over all expansion keys */

    vx_history_entry *history_root;    /* the undo list */
    vx_history_entry *history_current; /* the entry undo takes next */
    int coalesce_level;                /* undo coalescing level */
    /* Kept by the history code, so that a step need not walk the list. */
    vx_history_entry *history_last;  /* the list's last entry */
    uint64_t history_unlinked_after; /* entries after the current one without an undo link */

    uint64_t cvl_extensions; /* dialect settings of the library's own parses */
    int16_t cvl_language;

    token *critic_tree;   /* CriticMarkup spans of the text, or NULL */
    char *stamp_template; /* comment stamp of tracked changes, or NULL */
    uint64_t track_floor; /* no tracked change is widened over a byte before it
                           * (the selection before the one edited); else 0 */

    uint64_t highlight_offset; /* display position where the cached chain starts */
    token *highlight_tree;     /* first block of the host's last highlight parse */
    token *highlight_cursor;   /* block where the next search starts */
    unsigned char highlight_valid;

    DString *display_text; /* one byte per UTF-16 unit of the text */

    vx_clipboard_callback clipboard_callback;
    uint64_t clipboard_data; /* stored for the host; nothing reads it */

    vx_pipeline pipeline; /* steps of vx_replace provided by other modules */
};

/* A new context over a copy of text (NULL: empty; length -1: up to the
 * NUL). SMART_DISPLAY_COPY is always switched on. NULL when the record
 * cannot be allocated. */
Vexlo *vx_new(const char *text, uint64_t length, uint64_t options);
/* Frees everything; with free_text 0 the text's byte buffer stays allocated
 * for the host, who took it with vx_text. */
void vx_free(Vexlo *ctx, unsigned char free_text);

bool vx_is_dirty(const Vexlo *ctx);
void vx_set_clean(Vexlo *ctx);

uint64_t vx_get_options(const Vexlo *ctx);
/* Stores the word, keeping the current SMART_RECORD_HISTORY bit. With
 * SMART_COUNT the text is recounted at once; without it the four counts
 * become 0. Turning SMART_TRACK_CHANGES on rebuilds the CriticMarkup tree. */
void vx_set_options(Vexlo *ctx, uint64_t options);
/* True when every bit of the mask is set. */
bool vx_options_enabled(const Vexlo *ctx, uint64_t mask);
/* These three change the word without a recount; turning
 * SMART_TRACK_CHANGES on rebuilds the CriticMarkup tree. */
void vx_enable_options(Vexlo *ctx, uint64_t mask);
void vx_disable_options(Vexlo *ctx, uint64_t mask);
void vx_toggle_options(Vexlo *ctx, uint64_t mask);

/* The selection list becomes the count given ranges, accepted whole or
 * emptied (vx_range_array_normalize); the per-selection lists are reset to
 * (-1,-1). Nothing for a NULL array. The last selection is not changed. */
void vx_set_selected_ranges(Vexlo *ctx, const range *ranges, uint64_t count);
/* The same for one range, leaving the anchors alone; a range that does not
 * fit the text also sets the last selection to (-1,-1). */
void vx_set_selected_range(Vexlo *ctx, uint64_t location, uint64_t length);
range vx_last_selected_range(const Vexlo *ctx);
/* *out_ranges receives a malloc'ed copy of the list (the caller frees it;
 * NULL for an empty list), *out_count its count. Nothing for a NULL
 * out_count. */
void vx_copy_selected_ranges(const Vexlo *ctx, range **out_ranges, uint64_t *out_count);
/* Empties the selection list and cuts the per-selection lists back to their
 * first entry. */
void vx_reset_selection_lists(Vexlo *ctx);

range vx_last_edit_range_before(const Vexlo *ctx);
range vx_last_edit_range_after(const Vexlo *ctx);
/* Last selection and both last edit ranges become (-1,-1), which is returned. */
range vx_clear_last_ranges(Vexlo *ctx);

void vx_set_undo_coalesce_level(Vexlo *ctx, int16_t level);
void vx_set_debug_level(Vexlo *ctx, int16_t level);

/* False when the location is past the text; a length of -1, or one running
 * past the end, is cut to end at the text's end. */
bool vx_clamp_range(const Vexlo *ctx, range *r);

/* For the commands that walk the selection list back to front: store the
 * last edit's results at index, shift the selections after index by the
 * edit's growth, and finally merge the per-selection edit ranges into the
 * two last edit ranges (the merged last edit after is returned). */
void vx_store_selection_result(Vexlo *ctx, uint64_t index);
void vx_shift_later_selections(Vexlo *ctx, int64_t delta, uint64_t index, uint64_t count);
range vx_merge_last_edit_ranges(Vexlo *ctx, uint64_t count);

#ifdef __cplusplus
}
#endif

#endif
