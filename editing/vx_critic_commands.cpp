// The comment and highlight commands: every selection, back to front, is
// wrapped through one command replace, so each selection's change is one undo step.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_critic.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_text.h"
#include "markup/token.h"

namespace
{
using vexlo::acted;
using vexlo_critic::cuts_a_change;
using vexlo_critic::pairs_outside;
using vexlo_critic::reads_across;

// Where the text's delimiters lie, paired or not, in order.
std::vector<range> delimiters_of(const DString *text)
{
    std::vector<range> found;
    vx_critic_scanner state = {text->text, text->text};
    while (vx_critic_next_token(&state, text->text + text->length) != 0)
        found.push_back(range{static_cast<uint64_t>(state.token_start - text->text),
                              static_cast<uint64_t>(state.position - state.token_start)});
    return found;
}

// Whether position at lies strictly inside one of the delimiters, which
// markup written there would split into text and a live delimiter.
bool splits_delimiter(const std::vector<range> &delimiters, uint64_t at)
{
    auto after = std::upper_bound(delimiters.begin(), delimiters.end(), at,
                                  [](uint64_t p, const range &d) { return p < d.location; });
    if (after == delimiters.begin()) return false;
    const range &d = *std::prev(after);
    return d.location < at && at < vx_range_end(d);
}

// Puts into s the markup of the range's text.
void wrap_range(Vexlo *ctx, DString *s, range r, int kind)
{
    d_string_erase(s, 0, s->length);
    d_string_append_bytes(s, vx_text(ctx)->text + r.location, r.length);
    vx_critic_wrap(ctx, s, kind);
}

// Whether the bytes taken hold part of a delimiter of spans, which markup
// around them would split.
bool takes_delimiter(const token *spans, range taken)
{
    for (const token *t = spans ? spans->child : nullptr; t; t = t->next)
        if (vexlo_critic::overlaps(t, taken.location, taken.length)) return true;
    return false;
}

// The range whose markup, left in s, reads back in the text: a caret moved
// back before a backslash that would escape the opener; a selection widened
// over such a backslash, or a character at a time over the text after it
// while its end would run into what the markup puts after it (a stamped
// comment's " - ", which a backslash only escapes harmlessly, excepted).
// None when that reaches the text's end, a delimiter or the bytes before
// floor (those of the selection before, still to be wrapped). A run of
// backslashes is passed at once, each escaping the next; the span tree may
// be stale or missing, so the text is read afresh, once.
std::optional<range> readable_range(Vexlo *ctx, DString *s, range r, uint64_t floor, int kind)
{
    const DString *text = vx_text(ctx);
    // The markup of a one-letter text: its opener, then what follows a text.
    d_string_erase(s, 0, s->length);
    d_string_append(s, "x");
    vx_critic_wrap(ctx, s, kind);
    const std::string markup(s->text, s->length);
    const std::string_view after = std::string_view(markup).substr(4); // opener, "x"
    token *spans = vx_critic_tokenize(text->text, text->length);
    std::optional<range> readable;
    for (;;) {
        range taken;
        if (reads_across(text->text, r.location, markup.data(), markup.size())) {
            uint64_t start = r.location;
            while (start > 0 && text->text[start - 1] == '\\')
                start--;
            if (start == r.location) start = vx_character_start(text, r.location - 1);
            if (start < floor) break;
            taken = {start, r.location - start};
            r = {start, r.length == 0 ? 0 : vx_range_end(r) - start};
        } else if (after[0] != ' ' &&
                   reads_across(text->text + r.location, r.length, after.data(), after.size())) {
            if (vx_range_end(r) == text->length) break;
            taken = {vx_range_end(r),
                     vx_character_end(text, vx_range_end(r) + 1) - vx_range_end(r)};
            r.length += taken.length;
        } else {
            readable = r;
            break;
        }
        if (takes_delimiter(spans, taken)) break;
    }
    token_destroy(spans);
    if (readable) wrap_range(ctx, s, *readable, kind);
    return readable;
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
    // Read before any wrap; the selections are wrapped from the last, so the
    // text before each one is still as read. The span tree is not kept up
    // while tracking is off; with tracking on it is rebuilt after each wrap.
    const std::vector<range> delimiters = delimiters_of(vx_text(ctx));
    vx_critic_rebuild_tree(ctx);

    for (uint64_t i = count; i-- > 0;) {
        const range selection = selections->ranges[i];
        const vexlo::track_floor_scope floor(ctx,
                                             i > 0 ? vx_range_end(selections->ranges[i - 1]) : 0);
        const std::optional<range> wrapped =
            readable_range(ctx, s, selection, ctx->track_floor, kind);
        // A delimiter of the wrap's own kind that the selection does not
        // hold whole would pair with the wrap's and move text in or out of
        // it; markup inside a delimiter, paired or not, would split it, and
        // markup around part of a change's markers would tear the change.
        if (!wrapped || splits_delimiter(delimiters, wrapped->location) ||
            splits_delimiter(delimiters, vx_range_end(*wrapped)) ||
            cuts_a_change(ctx->critic_tree, wrapped->location, wrapped->length) ||
            pairs_outside(vx_text(ctx)->text + wrapped->location, wrapped->length,
                          vexlo_critic::kind_bit(kind), kind)) {
            vexlo::forget_selection_edit(ctx, i);
            continue;
        }
        if (kind == VX_CRITIC_HIGHLIGHT) {
            // Struck-out or already highlighted text is not highlighted again.
            if (vx_critic_edit_state(ctx, wrapped->location, wrapped->length,
                                     vx_text(ctx)->text + wrapped->location,
                                     wrapped->length) == 0) {
                vexlo::forget_selection_edit(ctx, i);
                continue;
            }
            ctx->options &= ~static_cast<uint64_t>(SMART_TRACK_CHANGES);
        } else if (selection.length == 0) {
            ctx->options &= ~static_cast<uint64_t>(SMART_TRACK_CHANGES);
        }

        const uint64_t length_before = vx_byte_length(ctx);
        range result =
            vx_command_replace(ctx, wrapped->location, wrapped->length, s->text, s->length);
        if (kind == VX_CRITIC_COMMENT)
            ctx->last_selection = caret_after_comment(ctx, result, s, *wrapped);
        vx_store_selection_result(ctx, i);
        // Change tracking may refuse the edit: the selection stays, as in the
        // other commands over every selection.
        if (!acted(result)) selections->ranges[i] = selection;
        vx_shift_later_selections(ctx, static_cast<int64_t>(vx_byte_length(ctx) - length_before), i,
                                  count);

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
