#include "editing/case_conversion.h"

#include "editing/ascii_case.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_count.h"
#include "editing/vx_selection_shift.hpp"
#include "editing/vx_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

// Builds the replacement of the selection (location, length) of the text.
using builder = void (*)(const char *text, uint64_t location, uint64_t length,
                         std::string &replacement);

void title_case(const char *text, uint64_t location, uint64_t length, std::string &out)
{
    char *converted = vx_title_case_text(text + location, static_cast<int64_t>(length));
    if (converted) out = converted;
    std::free(converted);
}

void sentence_case(const char *text, uint64_t location, uint64_t length, std::string &out)
{
    char *converted = vx_sentence_case_text(text + location, static_cast<int64_t>(length));
    if (converted) out = converted;
    std::free(converted);
}

void lower_case(const char *text, uint64_t location, uint64_t length, std::string &out)
{
    out.assign(text + location, length);
    std::transform(out.begin(), out.end(), out.begin(), vexlo::ascii_lower);
}

void upper_case(const char *text, uint64_t location, uint64_t length, std::string &out)
{
    out.assign(text + location, length);
    std::transform(out.begin(), out.end(), out.begin(), vexlo::ascii_upper);
}

// Each selection from the last to the first, so that the offsets of those
// still to do stay valid; each replacement is one undo step of its own.
void change_selections(Vexlo *ctx, builder build, bool trims)
{
    if (!ctx) return;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return;
    }
    vx_range_array_normalize(ctx->selections, vx_byte_length(ctx));
    uint64_t count = ctx->selections ? ctx->selections->count : 0;
    if (count == 0) return;

    std::string replacement;
    for (uint64_t g = count; g-- > 0;) {
        // Title and sentence case trim the blanks at the selection's edges;
        // replacing only what lies between them keeps the words apart.
        const range selected = vx_range_array_at(ctx->selections, g);
        range selection = selected;
        if (trims) vx_trim_range(ctx, &selection);
        if (selection.length == 0) {
            vexlo::forget_selection_edit(ctx, g);
            continue;
        }
        // The conversion still reads from the selection's own start, since a
        // leading blank shapes the first token (a path, an opening quote);
        // it drops such blanks itself. The text is taken anew each time: a
        // replacement may move it.
        build(vx_text(ctx)->text, selected.location, vx_range_end(selection) - selected.location,
              replacement);

        uint64_t before = vx_byte_length(ctx);
        const vexlo::track_floor_scope floor(
            ctx, g > 0 ? vx_range_end(vx_range_array_at(ctx->selections, g - 1)) : 0);
        range result = vx_command_replace(ctx, selection.location, selection.length,
                                          replacement.data(), replacement.size());
        uint64_t after = vx_byte_length(ctx);
        replacement.clear();
        // A refused replacement changed nothing: its selection stays.
        if (vexlo::is_none(result)) {
            vexlo::forget_selection_edit(ctx, g);
            continue;
        }

        // Right after the new text; with change tracking, inside the markup
        // that now holds it.
        ctx->last_selection = result;
        vx_store_selection_result(ctx, g);
        vx_shift_later_selections(ctx, static_cast<int64_t>(after - before), g, count);
    }
    vx_merge_last_edit_ranges(ctx, count);
}

} // namespace

extern "C" void vx_title_case(Vexlo *ctx)
{
    change_selections(ctx, title_case, true);
}

extern "C" void vx_sentence_case(Vexlo *ctx)
{
    change_selections(ctx, sentence_case, true);
}

extern "C" void vx_lower_case(Vexlo *ctx)
{
    change_selections(ctx, lower_case, false);
}

extern "C" void vx_upper_case(Vexlo *ctx)
{
    change_selections(ctx, upper_case, false);
}
