// vx_replace: every change of a context's text passes through here, in a
// fixed order of steps, so that typing handlers, change tracking, display
// copy, undo history and counts all see the same edit.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "editing/dmp.h"
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_count.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_replace.h"
#include "editing/vx_typing.hpp"

namespace
{
using vexlo::acted;
using vexlo::no_range;

void print_debug(const Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                 uint64_t text_length)
{
    fprintf(stderr, "libVexlo Debug (%p)\n", static_cast<const void *>(ctx));
    fprintf(stderr, "%s\n", "vx_replace");
    fprintf(stderr, "vx length: %lu\n", static_cast<unsigned long>(vx_byte_length(ctx)));
    fprintf(stderr, "range: %lu(%lu)\n", static_cast<unsigned long>(location),
            static_cast<unsigned long>(length));
    if (text_length != VX_NONE)
        fprintf(stderr, "new text length: %lu\n", static_cast<unsigned long>(text_length));
    // A counted text need not end in a NUL: print only its bytes.
    size_t shown = text_length == VX_NONE ? strlen(text) : static_cast<size_t>(text_length);
    fprintf(stderr, "=======\n%.*s\n=======\n", static_cast<int>(shown), text);
}

// The byte that typing handlers later read as "what was typed last". A CR
// LF is one Return, noted as its LF.
unsigned char typed_byte(const char *text, uint64_t text_length)
{
    const std::string_view typed(text, text_length == VX_NONE ? strlen(text) : text_length);
    if (typed == "\r\n") return '\n';
    return typed.size() == 1 ? static_cast<unsigned char>(typed[0]) : 0;
}

// The typing handlers in their fixed order, each tried only while no
// earlier one has acted and only when its option is on; those before first
// are left out.
range run_typing_handlers(Vexlo *ctx, range *edit, DString *new_text, size_t first = 0)
{
    const vx_pipeline &steps = ctx->pipeline;
    uint64_t options = ctx->options;
    struct {
        bool enabled;
        vx_typing_handler handler;
    } const handlers[] = {
        {(options & SMART_EXPANSION) != 0, steps.expansion},
        {(options & (SMART_PAIRS | SMART_PERIOD)) != 0, steps.pairs},
        {(options & SMART_TAB_MARK) != 0, steps.tab_to_mark},
        {(options & SMART_PERIOD) != 0, steps.table_tab},
        {(options & SMART_ENTER) != 0, steps.smart_return},
    };
    range result = no_range;
    for (size_t i = first; i < std::size(handlers) && !acted(result); i++)
        if (handlers[i].enabled && handlers[i].handler)
            result = handlers[i].handler(ctx, edit, new_text);
    return result;
}

// The caret once change tracking wrote the edit. A typing handler's caret
// inside text that went in as a tracked insertion keeps its place in that
// text (between a pair, not after its closer): it moves back from the
// tracked caret, which stands after the inserted text, by as far as it
// stood before that text's end. Otherwise the tracked change's caret wins.
range tracked_caret(range caret, range tracked, range edit, range written, uint64_t inserted)
{
    const uint64_t end = edit.location + inserted;
    const bool insertion = edit.length == 0 && vx_range_equal(edit, written);
    if (!acted(caret) || !insertion || tracked.location < end || caret.location < edit.location ||
        vx_range_end(caret) > end)
        return tracked;
    return range{tracked.location - (end - caret.location), caret.length};
}

// A handler's rewrite cut to the bytes it changes: the bytes that the
// replaced text and the new text share at either end, whole characters
// only, stay out of it. A header tidied up to the caret then adds only its
// closing marks, which a tracked change records beside the changes already
// on the line.
void trim_to_change(const DString *text, range *edit, DString *new_text)
{
    const char *old = text->text + edit->location;
    size_t prefix = 0, suffix = 0;
    dmp_common_affixes_counted(old, new_text->text, edit->length, new_text->length, &prefix,
                               &suffix);
    while (prefix > 0 && (vx_is_continuation_at(text, edit->location + prefix) ||
                          vx_is_continuation_at(new_text, prefix)))
        prefix--;
    while (suffix > 0 && vx_is_continuation_byte(old[edit->length - suffix]))
        suffix--;
    d_string_erase(new_text, new_text->length - suffix, suffix);
    d_string_erase(new_text, 0, prefix);
    *edit = range{edit->location + prefix, edit->length - prefix - suffix};
}

// What every call ends with, accepted or refused.
range finish(Vexlo *ctx, unsigned char typed, range result)
{
    ctx->last_typed_byte = typed;
    ctx->last_selection = result;
    if (ctx->selection_after->count > 0)
        ctx->selection_after->ranges[0] = result;
    else
        vx_range_array_append(ctx->selection_after, result.location, result.length);
    // Completion harvests the text's words lazily; any edit makes them stale,
    // also one made while internal completion is off.
    ctx->internal_valid = 0;
    return result;
}
} // namespace

range vx_replace(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                 uint64_t text_length)
{
    if (!ctx || !text || !ctx->text_holder) return no_range;
    if (ctx->options & SMART_DEBUG) print_debug(ctx, location, length, text, text_length);

    uint64_t byte_length = ctx->text_holder->text->length;
    if (location > byte_length) return no_range;
    // A length of -1 means to the end; one running past the end is cut
    // there too, so that no later step reads beyond the text.
    if (length > byte_length - location) length = byte_length - location;
    range edit = {location, length};
    const range requested = edit;
    uint64_t new_length = text_length == VX_NONE ? strlen(text) : text_length;

    // Edit gate (CriticMarkup editing): with change tracking on, text that a
    // tracked change has struck out or highlighted may not be edited.
    if ((ctx->options & SMART_TRACK_CHANGES) && ctx->pipeline.edit_gate &&
        (length != 0 || new_length != 0) &&
        !ctx->pipeline.edit_gate(ctx, location, length, text, new_length)) {
        vx_clear_last_ranges(ctx);
        return finish(ctx, 0, no_range);
    }

    // The host turns the pairs off for a paste: a closer left pending is
    // then no longer the one the pair put beside the caret.
    if (!(ctx->options & (SMART_PAIRS | SMART_PERIOD))) ctx->pair_pending = 0;

    unsigned char typed = typed_byte(text, text_length);
    DString *new_text = d_string_new(nullptr);
    if (!new_text) return no_range;
    d_string_append_bytes(new_text, text, new_length);

    // Typing handlers may rewrite the edit and the new text and choose the
    // selection to leave.
    range result = run_typing_handlers(ctx, &edit, new_text);

    if (ctx->options & SMART_TRACK_CHANGES) {
        const bool rewritten = edit.location != requested.location ||
                               edit.length != requested.length || new_text->length != new_length ||
                               memcmp(new_text->text, text, new_length) != 0;
        if (rewritten) trim_to_change(ctx->text_holder->text, &edit, new_text);
        // A handler can still change text the gate guards (a header whose
        // title case changes letters in struck-out text, a tab moved into
        // it), which no tracked change could record: the edit then goes in
        // as given.
        if (rewritten && ctx->pipeline.edit_gate &&
            !ctx->pipeline.edit_gate(ctx, edit.location, edit.length, new_text->text,
                                     new_text->length)) {
            edit = requested;
            d_string_erase(new_text, 0, new_text->length);
            d_string_append_bytes(new_text, text, new_length);
            result = no_range;
        }
        // Tracked change (CriticMarkup editing): the edit, as the handlers
        // left it, is written as a tracked change whose selection wins, save
        // a handler's caret inside a tracked insertion; an edit that goes in
        // untracked keeps the handler's selection.
        if (ctx->pipeline.track_change && (edit.length != 0 || new_text->length != 0)) {
            const range untracked = edit;
            const uint64_t inserted = new_text->length;
            const range tracked = ctx->pipeline.track_change(ctx, &edit, new_text);
            if (acted(tracked)) result = tracked_caret(result, tracked, untracked, edit, inserted);
        }
    }

    // Display copy, undo record and counts describe the text before the
    // edit, so they run before it is applied.
    if (ctx->options & SMART_DISPLAY_COPY)
        vx_display_text_replace(ctx, edit.location, edit.length, new_text);
    if ((ctx->options & SMART_RECORD_HISTORY) && ctx->pipeline.record_history)
        ctx->pipeline.record_history(ctx, edit.location, edit.length, new_text, 1, requested,
                                     result);
    if (ctx->options & SMART_COUNT) vx_update_counts(ctx, edit, new_text);

    vx_text_apply_edit(ctx, edit.location, edit.length, new_text->text, new_text->length);

    if (!acted(result)) result = range{location + new_text->length, 0};

    // CriticMarkup editing: the span tree follows the new text.
    if ((ctx->options & SMART_TRACK_CHANGES) && ctx->pipeline.rebuild_critic_tree)
        ctx->pipeline.rebuild_critic_tree(ctx);

    ctx->last_edit_before = edit;
    ctx->last_edit_after = range{edit.location, new_text->length};
    ctx->dirty = 1;
    d_string_free(new_text, true);
    return finish(ctx, typed, result);
}

range vexlo::type_after_expansion(Vexlo *ctx, range *edit, DString *new_text, char typed)
{
    DString *key_text = d_string_new(nullptr);
    if (!key_text) {
        d_string_append_char(new_text, typed);
        return range{edit->location + new_text->length, 0};
    }
    d_string_append_char(key_text, typed);

    // The handlers after the expansion's (all but the first) read the text
    // as the expansion leaves it, with the key typed at the caret after it.
    const DString *text = ctx->text_holder->text;
    const range expanded = {edit->location, new_text->length};
    const std::string replaced(text->text + edit->location, edit->length);
    vx_text_apply_edit(ctx, edit->location, edit->length, new_text->text, new_text->length);
    const uint64_t caret = vx_range_end(expanded);
    range key = {caret, 0};
    range result = run_typing_handlers(ctx, &key, key_text, 1);
    if (!acted(result)) result = range{caret + key_text->length, 0};

    // One edit, so that one undo takes back the expansion and the key: from
    // the first byte either changes to the last, in the text before both.
    const uint64_t start = std::min(expanded.location, key.location);
    const uint64_t end = std::max(caret, vx_range_end(key));
    vexlo::empty_text(new_text);
    d_string_append_bytes(new_text, text->text + start, key.location - start);
    d_string_append_bytes(new_text, key_text->text, key_text->length);
    d_string_append_bytes(new_text, text->text + vx_range_end(key), end - vx_range_end(key));
    vx_text_apply_edit(ctx, expanded.location, expanded.length, replaced.data(), replaced.size());
    *edit = range{start, end - expanded.length + replaced.size() - start};
    d_string_free(key_text, true);
    return result;
}
