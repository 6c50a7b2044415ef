// Growing and shrinking selections by word, sentence, line and paragraph,
// and moving carets by paragraph.
#include "editing/vx_selection_growth.h"

#include <algorithm>
#include <vector>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_count.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_sentence.hpp"
#include "editing/vx_text.h"

namespace
{
using vexlo::is_none;
using vexlo::no_range;

// Edits move neither selections nor anchors: one that an edit left past the
// end of the text would have its boundaries read beyond the text, and one
// left inside a character would cut it.
bool fits_text(const DString *text, range r)
{
    return r.location <= text->length && r.length <= text->length - r.location &&
           !vx_is_continuation_at(text, r.location) &&
           !vx_is_continuation_at(text, vx_range_end(r));
}

// The anchor of selection index: where its growth started, so that
// shrinking can return toward it. It follows the selection when the host
// has put the selection somewhere else.
range updated_anchor(Vexlo *ctx, uint64_t index, range current)
{
    vx_range_array *anchors = ctx->selection_anchors;
    range anchor = vx_range_array_at(anchors, index);
    // An anchor that no longer fits the text is no place to shrink toward.
    if (!is_none(anchor) && !fits_text(ctx->text_holder->text, anchor)) anchor = no_range;
    if (is_none(anchor)) {
        anchor = current;
    } else if (vx_range_intersects(anchor, current)) {
        if (vx_range_inside(current, anchor)) anchor = current;
    } else if (anchor.location != vx_range_end(current) &&
               current.location != vx_range_end(anchor)) {
        anchor = current;
    }
    while (anchors->count <= index)
        if (!vx_range_array_append(anchors, VX_NONE, VX_NONE)) return anchor;
    anchors->ranges[index] = anchor;
    return anchor;
}

const char *text_of(const Vexlo *ctx)
{
    return ctx->text_holder->text->text;
}

bool ready(Vexlo *ctx)
{
    if (!ctx || !ctx->text_holder) return false;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return false;
    }
    vx_range_array_normalize(ctx->selections, vx_byte_length(ctx));
    return ctx->selections->count > 0;
}

struct held_selection {
    range selection;
    range anchor;
};

// Selections that growing or shrinking brought together (one reaching over
// another, or two starting at one place) become one spanning them, so that
// the next command still takes the list. The first keeps its anchor, and
// shrinking steps back toward where its growth started; the others' anchors
// go with them, so that every later selection keeps its own.
void join_met_selections(Vexlo *ctx)
{
    vx_range_array *selections = ctx->selections;
    vx_range_array *anchors = ctx->selection_anchors;
    const uint64_t count = selections->count;
    std::vector<held_selection> list;
    for (uint64_t i = 0; i < count; i++)
        list.push_back({selections->ranges[i], vx_range_array_at(anchors, i)});
    std::stable_sort(list.begin(), list.end(),
                     [](const held_selection &a, const held_selection &b) {
                         return a.selection.location < b.selection.location;
                     });
    uint64_t kept = 0;
    for (const held_selection &next : list) {
        range *joined = kept > 0 ? &list[kept - 1].selection : nullptr;
        if (joined && (next.selection.location < vx_range_end(*joined) ||
                       next.selection.location == joined->location)) {
            uint64_t end = std::max(vx_range_end(*joined), vx_range_end(next.selection));
            joined->length = end - joined->location;
        } else {
            list[kept++] = next;
        }
    }
    if (kept == count) return;
    selections->count = 0;
    // Anchors past the list, kept for a longer list the host may set again,
    // move up with it.
    std::vector<range> past(anchors->ranges + std::min(count, anchors->count),
                            anchors->ranges + anchors->count);
    anchors->count = 0;
    for (uint64_t i = 0; i < kept; i++) {
        vx_range_array_append(selections, list[i].selection.location, list[i].selection.length);
        vx_range_array_append(anchors, list[i].anchor.location, list[i].anchor.length);
    }
    for (range anchor : past)
        vx_range_array_append(anchors, anchor.location, anchor.length);
}

// Each selection, first to last, becomes its step's result; the last
// selection becomes the first. One the step cannot take (set inside a
// character) stays as it is. Growing and shrinking join the selections
// they brought together.
template <typename Step> void step_selections(Vexlo *ctx, Step step, bool joins)
{
    if (!ready(ctx)) return;
    vx_range_array *selections = ctx->selections;
    for (uint64_t i = 0; i < selections->count; i++) {
        const range stepped = step(i);
        if (!is_none(stepped)) selections->ranges[i] = stepped;
    }
    if (joins) join_met_selections(ctx);
    ctx->last_selection = selections->ranges[0];
}

range previous_paragraph(Vexlo *ctx, uint64_t index)
{
    range r = ctx->selections->ranges[index];
    return vx_previous_paragraph_location(text_of(ctx), r.location, r.length);
}

range next_paragraph(Vexlo *ctx, uint64_t index)
{
    range r = ctx->selections->ranges[index];
    return vx_next_paragraph_location(text_of(ctx), r.location, r.length);
}

range grow_step(Vexlo *ctx, uint64_t index, vexlo::sentence_finder &sentences)
{
    if (!ctx || !ctx->text_holder) return no_range;
    range current = vx_range_array_at(ctx->selections, index);
    if (is_none(current) || !fits_text(ctx->text_holder->text, current)) return no_range;
    updated_anchor(ctx, index, current);
    const char *text = text_of(ctx);
    uint64_t length = current.length;

    range word = vx_word_range(text, current.location, current.length);
    if (word.length > length) return word;

    range sentence = sentences.sentence(current.location, current.length);
    range line = vx_line_range(text, current.location, current.length);
    bool has_sentence = !is_none(sentence);
    if (has_sentence && sentence.length < line.length) {
        if (sentence.length > length) return sentence;
        if (line.length > length) return line;
    } else {
        if (line.length > length) return line;
        if (has_sentence && sentence.length > length) return sentence;
    }

    range paragraph = vx_paragraph_range(text, current.location, current.length);
    if (paragraph.length > length) return paragraph;
    return {0, vx_byte_length(ctx)};
}

range shrink_step(Vexlo *ctx, uint64_t index, vexlo::sentence_finder &sentences)
{
    if (!ctx || !ctx->text_holder) return no_range;
    range current = vx_range_array_at(ctx->selections, index);
    if (is_none(current) || !fits_text(ctx->text_holder->text, current)) return no_range;
    range anchor = updated_anchor(ctx, index, current);
    const char *text = text_of(ctx);
    uint64_t length = current.length;

    range paragraph = vx_paragraph_range(text, anchor.location, anchor.length);
    if (paragraph.length < length) return paragraph;

    range line = vx_line_range(text, anchor.location, anchor.length);
    range sentence = sentences.sentence(anchor.location, anchor.length);
    if (is_none(sentence)) {
        if (line.length < length) return line;
    } else {
        range longer = line.length >= sentence.length ? line : sentence;
        range shorter = line.length >= sentence.length ? sentence : line;
        if (longer.length < length) return longer;
        if (shorter.length < length) return shorter;
    }

    range word = vx_word_range(text, anchor.location, anchor.length);
    if (word.length < length) return word;
    return anchor;
}
} // namespace

range vx_selection_grow_step(Vexlo *ctx, uint64_t index)
{
    vexlo::sentence_finder sentences(ctx);
    return grow_step(ctx, index, sentences);
}

range vx_selection_shrink_step(Vexlo *ctx, uint64_t index)
{
    vexlo::sentence_finder sentences(ctx);
    return shrink_step(ctx, index, sentences);
}

// The text stays as it is while a command steps its selections: one parse
// finds the sentences of them all.
void vx_increase_selection(Vexlo *ctx)
{
    vexlo::sentence_finder sentences(ctx);
    step_selections(
        ctx, [&](uint64_t i) { return grow_step(ctx, i, sentences); }, true);
}

void vx_decrease_selection(Vexlo *ctx)
{
    vexlo::sentence_finder sentences(ctx);
    step_selections(
        ctx, [&](uint64_t i) { return shrink_step(ctx, i, sentences); }, true);
}

void vx_select_previous_paragraph(Vexlo *ctx)
{
    step_selections(
        ctx, [ctx](uint64_t i) { return previous_paragraph(ctx, i); }, false);
}

void vx_select_next_paragraph(Vexlo *ctx)
{
    step_selections(
        ctx, [ctx](uint64_t i) { return next_paragraph(ctx, i); }, false);
}
