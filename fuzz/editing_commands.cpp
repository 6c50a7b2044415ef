// Runs one selection or line command over arbitrary text with the one or
// two selections the input picks, then checks that every selection still
// fits the text and that one undo step per selection gives back the text as
// it was; also asks the highlight cache about an edit and checks that the
// answer fits the display copy.
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/vx_emphasis.h"
#include "editing/vx_highlight.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "editing/vx_text.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::boundary;

using fuzz_support::text_of;

void (*const kCommands[])(Vexlo *) = {
    vx_add_emphasis,
    vx_add_strong,
    vx_shift_left,
    vx_shift_right,
    vx_shift_up,
    vx_shift_down,
    vx_increase_selection,
    vx_decrease_selection,
    vx_select_next_paragraph,
    vx_select_previous_paragraph,
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof *kCommands;
constexpr size_t kEditingCommands = 6; // the first six change the text

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    const size_t command = data[0] % kCommandCount;
    const uint64_t options = SMART_MULTI_SELECTION | SMART_RECORD_HISTORY |
                             (data[1] & 1 ? SMART_CVL_EMPH_UNDER : 0) |
                             (data[1] & 2 ? SMART_CVL_STRONG_UNDER : 0);
    // The editor's text holds no NUL bytes.
    std::string text(reinterpret_cast<const char *>(data + 6), size - 6);
    for (char &c : text)
        if (c == '\0') c = ' ';

    // Two selections in order, at character boundaries.
    std::vector<range> selections;
    uint64_t from = 0;
    for (int i = 0; i < 2; i++) {
        uint64_t start = boundary(text, from + (text.size() - from) * data[2 + 2 * i] / 256);
        uint64_t end = boundary(text, start + (text.size() - start) * data[3 + 2 * i] / 1024);
        selections.push_back({start, end - start});
        from = end;
    }

    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    const size_t selection_count = data[1] & 4 ? 2 : 1;
    vx_set_selected_ranges(ctx, selections.data(), selection_count);
    kCommands[command](ctx);
    uint64_t length = vx_byte_length(ctx);
    range *after = nullptr;
    uint64_t count = 0;
    vx_copy_selected_ranges(ctx, &after, &count);
    // Every selection, also one that a neighbour's edit reached into.
    for (uint64_t i = 0; i < count; i++)
        if (after[i].location > length || after[i].length > length - after[i].location) abort();
    free(after);
    if (command < kEditingCommands) {
        // One undo step per selection.
        for (size_t i = 0; i < selection_count; i++)
            vx_undo(ctx);
        if (text_of(ctx) != text || vx_can_undo(ctx, 0)) abort();
    }

    // The highlight cache over the display copy, then one edit.
    vx_reparse(ctx, true);
    const uint64_t display_length = vx_char_length(ctx);
    const uint64_t at = display_length * data[4] / 256;
    const uint64_t removed = (display_length - at) * data[5] / 2048;
    range bytes;
    vx_byte_range_from_char_range(ctx, at, removed, &bytes);
    range units; // what the host reports: the edit's own UTF-16 range
    vx_char_range_from_byte_range(ctx, &units, bytes.location, bytes.length);
    vx_replace(ctx, bytes.location, bytes.length, "x", 1);
    range again = vx_highlight_range_for_edit(ctx, units.location, units.length, 1);
    if (again.length != VX_NONE && again.location + again.length > vx_char_length(ctx)) abort();
    vx_free(ctx, 1);
    return 0;
}
