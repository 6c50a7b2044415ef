// The clean-up command shell: clamp the range, widen it to whole lines, run
// the kind on a private copy of the text and write the changed stretch back
// with one vx_replace.
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_command_range.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_count.h"
#include "editing/vx_dialect.hpp"

namespace
{
char toggle_bullet(uint64_t options)
{
    if (options & SMART_CVL_PLUS_BULLET) return '+';
    if (options & SMART_CVL_MINUS_BULLET) return '-';
    return '*';
}

// Where a position of the cleaned copy stands in the text once the copy's
// stretch went in at written. Under change tracking the stretch went in
// after the old text, inside the markup, which also moves what follows.
uint64_t placed(uint64_t position, range stretch, uint64_t written, uint64_t growth)
{
    if (position < stretch.location) return position;
    const uint64_t offset = position - stretch.location;
    return offset <= stretch.length ? written + offset : position + growth;
}

// A position of the text, moved off the LF of a CR LF to the pair's start.
uint64_t outside_line_end(const DString *text, uint64_t position)
{
    const bool inside = position > 0 && position < text->length &&
                        text->text[position - 1] == '\r' && text->text[position] == '\n';
    return inside ? position - 1 : position;
}

// The kept selection, over the copy as the workers left it, in the text once
// the copy's stretch went in at written. The list and paragraph workers move
// it; after a shorter typography it may reach past the copy, so it is cut
// there, or into a character or a CR LF, so it is widened to whole
// characters and its ends kept off the LF.
range placed_selection(const DString *text, const DString *copy, range selection, range stretch,
                       uint64_t written)
{
    if (selection.location > copy->length) selection.location = copy->length;
    if (selection.length > copy->length - selection.location)
        selection.length = copy->length - selection.location;
    const uint64_t growth = text->length - copy->length;
    const uint64_t start = outside_line_end(
        text, vx_character_start(text, placed(selection.location, stretch, written, growth)));
    const uint64_t end =
        outside_line_end(text, vx_character_end(text, placed(selection.location + selection.length,
                                                             stretch, written, growth)));
    return vx_range_make(start, end - start);
}
} // namespace

void vx_cleanup_apply(Vexlo *ctx, DString *copy, range *range_in_out, range *result,
                      range *selection, int kind)
{
    if (!result) return;
    *result = vx_range_make(VX_NONE, VX_NONE);
    if (!ctx || !copy || !range_in_out) return;
    cvl_engine *engine = vx_dialect_engine(ctx, copy);
    if (!engine) return;

    const uint64_t location = range_in_out->location, length = range_in_out->length;
    if (kind == VX_CLEAN_SMART_TYPOGRAPHY || kind == VX_CLEAN_HTML_ENTITIES) {
        uint64_t new_length = length;
        if (kind == VX_CLEAN_SMART_TYPOGRAPHY)
            vx_clean_smart_typography(engine, location, length, &new_length);
        else
            vx_clean_html_entities(engine, location, length, &new_length);
        *result = vx_range_make(location, new_length);
    } else {
        int64_t start = -1;
        uint64_t old_length = 0, new_length = 0;
        switch (kind) {
        case VX_CLEAN_LISTS:
            vx_clean_lists(engine, location, length, &start, &old_length, &new_length, selection);
            break;
        case VX_CLEAN_PARAGRAPHS:
            vexlo::clean_paragraphs(engine, location, length, &start, &old_length, &new_length,
                                    selection);
            break;
        case VX_CLEAN_METADATA:
            vx_clean_metadata(engine, location, length, &start, &old_length, &new_length);
            break;
        case VX_CLEAN_TABLES:
            vx_clean_tables(engine, location, length, &start, &old_length, &new_length);
            break;
        case VX_CLEAN_ALL:
            vx_clean_all(engine, location, length, &start, &old_length, &new_length, selection);
            break;
        case VX_CLEAN_TOGGLE_LIST_TYPE:
            vx_clean_toggle_list_type(engine, location, length, &start, &old_length, &new_length,
                                      selection, toggle_bullet(ctx->options));
            break;
        case VX_CLEAN_LIST_SPACES:
        case VX_CLEAN_LIST_TABS:
            vx_clean_marker_spacing(engine, location, length, &start, &old_length, &new_length,
                                    selection, kind == VX_CLEAN_LIST_SPACES ? " " : "\t");
            break;
        default:
            break;
        }
        if (start >= 0) {
            *range_in_out = vx_range_make(static_cast<uint64_t>(start), old_length);
            *result = vx_range_make(static_cast<uint64_t>(start), new_length);
        }
    }
    cvl_engine_destroy(engine, false);
}

void vx_cleanup_command(Vexlo *ctx, uint64_t location, uint64_t length, int kind)
{
    if (!ctx) return;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return;
    }
    range clamped = vx_range_make(location, length);
    if (!vexlo::take_command_range(ctx, &clamped)) return;
    range selection = clamped;
    range lines = vx_line_range(vx_text(ctx)->text, clamped.location, clamped.length);

    DString *copy = vx_copy_of_text(ctx);
    range result;
    vx_cleanup_apply(ctx, copy, &lines, &result, &selection, kind);
    if (result.location == VX_NONE || result.location > copy->length ||
        result.length > copy->length - result.location) {
        ctx->last_edit_before = vx_range_make(VX_NONE, VX_NONE);
        ctx->last_edit_after = vx_range_make(VX_NONE, VX_NONE);
    } else {
        const uint64_t written = vx_command_write(ctx, lines.location, lines.length,
                                                  copy->text + result.location, result.length);
        if (written != VX_NONE)
            ctx->last_selection = placed_selection(vx_text(ctx), copy, selection, result, written);
    }
    d_string_free(copy, true);
}

void vx_cleanup_lists(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_LISTS);
}

void vx_cleanup_paragraphs(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_PARAGRAPHS);
}

void vx_cleanup_smart_typography(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_SMART_TYPOGRAPHY);
}

void vx_cleanup_metadata(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_METADATA);
}

void vx_cleanup_tables(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_TABLES);
}

void vx_cleanup_full(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_ALL);
}

void vx_toggle_list_type(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_TOGGLE_LIST_TYPE);
}

void vx_list_indent_to_spaces(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_LIST_SPACES);
}

void vx_list_indent_to_tabs(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_LIST_TABS);
}

void vx_cleanup_html_entities(Vexlo *ctx, uint64_t location, uint64_t length)
{
    vx_cleanup_command(ctx, location, length, VX_CLEAN_HTML_ENTITIES);
}

void vx_renumber_lists_in_string(const Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    cvl_engine *engine = vx_dialect_engine(ctx, text);
    if (!engine) return;
    vx_clean_lists(engine, 0, text->length, nullptr, nullptr, nullptr, nullptr);
    cvl_engine_destroy(engine, false);
}
