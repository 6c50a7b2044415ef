// Tracked changes: plain typing, deleting and replacing outside every
// change are rewritten as an addition, a deletion or a substitution.
#include <cstring>

#include "editing/vx_critic.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"

using vexlo_critic::end_of;
using vexlo_critic::overlaps;

namespace
{
using vexlo::no_range;

bool any_child_overlaps(const token *root, uint64_t location, uint64_t length)
{
    if (!root) return false;
    for (const token *c = root->child; c; c = c->next)
        if (overlaps(c, location, length)) return true;
    return false;
}

// Type of the root child that holds the byte at offset, or 0.
int span_type_at(const token *root, uint64_t offset)
{
    if (!root) return 0;
    for (const token *c = root->child; c && c->start <= offset; c = c->next)
        if (offset < end_of(c)) return c->child ? c->type : 0;
    return 0;
}

// The tree says where changes were at the last rebuild; edits made while
// tracking was off may have moved them. A deletion joins a change only where
// its delimiter really stands, so no other bytes are taken for it.
bool delimiter_at(const DString *text, uint64_t offset, const char *delimiter)
{
    return offset + 3 <= text->length && memcmp(text->text + offset, delimiter, 3) == 0;
}

range track_replacement(Vexlo *ctx, range edit, DString *new_text)
{
    const DString *text = vx_text(ctx);
    uint64_t inserted = new_text->length;
    d_string_prepend(new_text, "~>");
    d_string_insert_bytes(new_text, 0, text->text + edit.location, edit.length);
    d_string_prepend(new_text, "{~~");
    d_string_append(new_text, "~~}");
    // The stamp comment of an empty text: "{>>" stamp "<<}", or "{>><<}".
    DString *stamp = d_string_new(nullptr);
    if (stamp) {
        vx_critic_wrap(ctx, stamp, VX_CRITIC_COMMENT);
        d_string_append_bytes(new_text, stamp->text, stamp->length);
        d_string_free(stamp, true);
    }
    // Just before "~~}", where further typing extends the new text.
    return range{edit.location + edit.length + inserted + 5, 0};
}

range track_insertion(Vexlo *ctx, range edit, DString *new_text)
{
    uint64_t inserted = new_text->length;
    vx_critic_wrap(ctx, new_text, VX_CRITIC_ADDITION);
    // Just before "++}": the rest of a run of typing lands inside the
    // addition and goes in untracked.
    return range{edit.location + inserted + 3, 0};
}

range track_deletion(Vexlo *ctx, range *edit, DString *new_text)
{
    const DString *text = vx_text(ctx);
    const token *root = ctx->critic_tree;
    d_string_append_bytes(new_text, text->text + edit->location, edit->length);
    const uint64_t end = edit->location + edit->length;

    // Deleted bytes join a substitution or deletion that starts just after
    // them, or a deletion that ends just before them.
    int after = end < text->length ? span_type_at(root, end) : 0;
    const char *opener = after == VX_CRITIC_SUBSTITUTION ? "{~~" : "{--";
    if ((after == VX_CRITIC_SUBSTITUTION || after == VX_CRITIC_DELETION) &&
        delimiter_at(text, end, opener)) {
        d_string_prepend(new_text, opener);
        edit->length += 3;
        return range{edit->location, 0};
    }
    if (edit->location >= 3 && span_type_at(root, edit->location - 1) == VX_CRITIC_DELETION &&
        delimiter_at(text, edit->location - 3, "--}")) {
        d_string_append(new_text, "--}");
        edit->location -= 3;
        edit->length += 3;
        return range{end, 0};
    }
    vx_critic_wrap(ctx, new_text, VX_CRITIC_DELETION);
    return range{edit->location, 0};
}
} // namespace

range vx_critic_track_edit(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!ctx || !edit || !new_text || !ctx->text_holder) return no_range;
    if (edit->location > vx_byte_length(ctx) || edit->length > vx_byte_length(ctx) - edit->location)
        return no_range;
    if (vx_critic_edit_state(ctx, edit->location, edit->length, new_text->text, new_text->length) !=
        -1)
        return no_range;
    // A stray delimiter under the edit: it goes in untracked.
    if (any_child_overlaps(ctx->critic_tree, edit->location, edit->length)) return no_range;
    // The same bytes again (a command that found nothing to do) are no
    // change, and a substitution of them would break the line's markup.
    const DString *text = vx_text(ctx);
    if (edit->length > 0 && edit->length == new_text->length &&
        memcmp(text->text + edit->location, new_text->text, new_text->length) == 0)
        return no_range;

    if (edit->length > 0 && new_text->length > 0) return track_replacement(ctx, *edit, new_text);
    if (edit->length == 0 && new_text->length > 0) return track_insertion(ctx, *edit, new_text);
    if (edit->length > 0) return track_deletion(ctx, edit, new_text);
    return no_range;
}
