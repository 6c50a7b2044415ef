// Editing every selection, and moving later selections past the edit of an
// earlier one.
#include <algorithm>
#include <initializer_list>

#include <utf8proc.h>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_selection_shift.hpp"

namespace
{
// How many bytes at the start of now keep what was holds there: its first
// character whole when now holds it in the same or another case of the same
// byte length (a header title-cased up to the caret), else one byte where
// that byte stayed, none where it changed.
size_t kept_bytes(std::string_view was, std::string_view now)
{
    utf8proc_int32_t was_code = 0, now_code = 0;
    const auto at = [](std::string_view s, utf8proc_int32_t *code) {
        return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(s.data()),
                                static_cast<utf8proc_ssize_t>(s.size()), code);
    };
    const utf8proc_ssize_t length = at(was, &was_code);
    if (length > 0 && at(now, &now_code) == length &&
        utf8proc_tolower(was_code) == utf8proc_tolower(now_code))
        return static_cast<size_t>(length);
    return was[0] == now[0] ? 1 : 0;
}

uint64_t shift_position(uint64_t position, uint64_t old_end, int64_t delta, uint64_t limit)
{
    if (position < old_end) position = old_end;
    if (delta < 0) {
        uint64_t shrink = static_cast<uint64_t>(-(delta + 1)) + 1;
        position = position < shrink ? 0 : position - shrink;
    } else {
        uint64_t growth = static_cast<uint64_t>(delta);
        position = growth > VX_NONE - position ? VX_NONE : position + growth;
    }
    return position > limit ? limit : position;
}
} // namespace

namespace vexlo
{

void edit_each_selection(Vexlo *ctx,
                         const std::function<void(uint64_t location, uint64_t length)> &edit)
{
    if (!ctx) return;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return;
    }
    vx_range_array_normalize(ctx->selections, vx_byte_length(ctx));
    uint64_t count = ctx->selections->count;
    if (count == 0) return;
    unchanged_prefix unchanged(ctx);
    edit_span span;
    for (uint64_t i = count; i-- > 0;) {
        range selection = vx_range_array_at(ctx->selections, i);
        uint64_t before = vx_byte_length(ctx);
        // A later selection's edit may have reached back over this one (an
        // emphasis widened over markers before it): what it held from where
        // that edit began is gone, and its old offsets there may now fall
        // inside another character. It is cut to the text that stayed.
        selection = unchanged.cut(selection);
        {
            const track_floor_scope floor(
                ctx, i > 0 ? vx_range_end(unchanged.cut(ctx->selections->ranges[i - 1])) : 0);
            swap_typing_run(ctx, i);
            edit(selection.location, selection.length);
            swap_typing_run(ctx, i);
        }
        if (is_none(ctx->last_edit_before)) {
            // Nothing changed, but the selection stays cut: its old offsets
            // may now lie past the text's end or past a later selection.
            forget_selection_edit(ctx, i);
            ctx->selections->ranges[i] = selection;
            continue;
        }
        unchanged.edited(ctx);
        span.edited(ctx);
        vx_store_selection_result(ctx, i);
        vx_shift_later_selections(ctx, static_cast<int64_t>(vx_byte_length(ctx) - before), i,
                                  count);
    }
    span.store(ctx);
}

track_floor_scope::track_floor_scope(Vexlo *ctx, uint64_t floor)
    : ctx_(ctx), saved_(ctx->track_floor)
{
    ctx->track_floor = std::max(saved_, floor);
}

track_floor_scope::~track_floor_scope()
{
    ctx_->track_floor = saved_;
}

unchanged_prefix::unchanged_prefix(const Vexlo *ctx) : end_(vx_byte_length(ctx)) {}

range unchanged_prefix::cut(range selection) const
{
    const uint64_t start = std::min(selection.location, end_);
    return range{start, std::min(selection.length, end_ - start)};
}

void unchanged_prefix::edited(const Vexlo *ctx)
{
    end_ = std::min(end_, ctx->last_edit_before.location);
}

void unchanged_prefix::edited(const Vexlo *ctx, std::string_view before)
{
    const DString *text = vx_text(ctx);
    const range edit = ctx->last_edit_before;
    // Up to end_ the replaced bytes are still those of before, but for
    // letters an edit wrote back in another case.
    const uint64_t end = std::min({end_, vx_range_end(edit), vx_range_end(ctx->last_edit_after)});
    const std::string_view now(text->text, end);
    uint64_t same = edit.location;
    while (same < end) {
        const size_t kept = kept_bytes(before.substr(same, end - same), now.substr(same));
        if (kept == 0) break;
        same += kept;
    }
    // Bytes kept from a character that changed are not kept.
    end_ = std::min(end_, std::max(edit.location, vx_character_start(text, same)));
}

void edit_span::edited(const Vexlo *ctx)
{
    const range edit = ctx->last_edit_before, result = ctx->last_edit_after;
    if (is_none(edit)) return;
    if (!any_) {
        any_ = true;
        before_ = edit;
        after_ = result;
        return;
    }
    // The span so far, after_, lies in the text this edit changed; outside it
    // that text is the text before the command, moved by the span's growth.
    const uint64_t span_end = vx_range_end(after_), edit_end = vx_range_end(edit);
    const uint64_t start = std::min(before_.location, edit.location);
    uint64_t before_end = vx_range_end(before_), after_end = vx_range_end(result);
    if (edit_end > span_end) before_end += edit_end - span_end;
    if (span_end > edit_end) after_end += span_end - edit_end;
    before_ = range{start, before_end - start};
    after_ = range{start, after_end - start};
}

void edit_span::store(Vexlo *ctx) const
{
    ctx->last_edit_before = any_ ? before_ : no_range;
    ctx->last_edit_after = any_ ? after_ : no_range;
}

void forget_selection_edit(Vexlo *ctx, uint64_t index)
{
    for (vx_range_array *entries : {ctx->selection_after, ctx->edit_before, ctx->edit_after})
        if (index < entries->count) entries->ranges[index] = no_range;
}

range shift_past_edit(range r, range edit, int64_t delta, uint64_t text_length)
{
    if (is_none(r)) return r;
    uint64_t old_end = 0;
    if (!is_none(edit))
        old_end = edit.length > VX_NONE - edit.location ? VX_NONE : vx_range_end(edit);
    uint64_t end = r.length > VX_NONE - r.location ? VX_NONE : vx_range_end(r);
    // A range before the edit, or one touching its start, lies in text it
    // left alone: its own edit took it back there (Tab wrapped to an
    // earlier mark). An edit that replaced nothing with nothing moves none.
    if (!is_none(edit) && r.location < edit.location && end <= edit.location) return r;
    if (!is_none(edit) && edit.length == 0 && delta == 0) return r;
    uint64_t start = shift_position(r.location, old_end, delta, text_length);
    end = shift_position(end, old_end, delta, text_length);
    return range{start, end - start};
}

} // namespace vexlo
