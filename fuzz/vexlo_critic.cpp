// Types, deletes, replaces, pastes, comments, highlights, reviews and
// undoes at random with change tracking on. After each step the text holds
// no NUL and the selection lies in it; while only tracked typing, deleting
// and undoing happened over a text without CriticMarkup, rejecting every
// change gives back the original text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_critic.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "markup/critic.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::check;
using fuzz_support::in_text;

constexpr size_t kMaxSteps = 128;

// Nothing that could form a delimiter: those come from the library only.
const char kLetters[] = "abcxyz \n\xc3\xa9";

std::string letters(FuzzedDataProvider &data, size_t max)
{
    std::string s = data.ConsumeRandomLengthString(max);
    for (char &c : s)
        c = kLetters[static_cast<unsigned char>(c) % (sizeof kLetters - 1)];
    return s;
}

void check_rejected(const Vexlo *ctx, const std::string &original)
{
    DString *copy = d_string_new(nullptr);
    d_string_append_bytes(copy, vx_text(ctx)->text, vx_byte_length(ctx));
    cvl_critic_reject_all(copy);
    if (original != std::string(copy->text, copy->length)) abort();
    d_string_free(copy, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool stamped = data.ConsumeBool();
    std::string original = letters(data, 48);
    Vexlo *ctx = vx_new(original.data(), original.size(),
                        SMART_TRACK_CHANGES | SMART_RECORD_HISTORY | SMART_MULTI_SELECTION);
    vx_set_critic_stamp_format(ctx, stamped ? "S %snippet:x%" : nullptr);

    bool only_tracked = true;
    range selection = {original.size(), 0};
    for (size_t i = 0; i < kMaxSteps && data.remaining_bytes() > 0; i++) {
        range result = {VX_NONE, VX_NONE};
        switch (data.ConsumeIntegralInRange(0, 11)) {
        case 0: { // a caret move or a selection
            uint64_t length = vx_byte_length(ctx);
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
            selection = {location, data.ConsumeIntegralInRange<uint64_t>(0, length - location)};
            continue;
        }
        case 1: // Backspace
            if (selection.length > 0)
                result = vx_delete_range(ctx, selection.location, selection.length);
            else if (selection.location > 0)
                result = vx_delete_range(ctx, selection.location - 1, 1);
            break;
        case 2: { // a paste
            std::string text = letters(data, 12);
            result =
                vx_replace(ctx, selection.location, selection.length, text.data(), text.size());
            break;
        }
        case 3:
            vx_undo(ctx);
            result = vx_last_selected_range(ctx);
            break;
        case 4:
            vx_redo(ctx);
            result = vx_last_selected_range(ctx);
            break;
        case 5:
        case 6:
            vx_set_selected_range(ctx, selection.location, selection.length);
            if (data.ConsumeBool())
                vx_critic_comment(ctx);
            else
                vx_critic_highlight(ctx);
            result = vx_last_selected_range(ctx);
            only_tracked = false;
            break;
        case 7:
            if (data.ConsumeBool())
                vx_critic_accept(ctx, selection.location, selection.length);
            else
                vx_critic_reject(ctx, selection.location, selection.length);
            result = vx_last_selected_range(ctx);
            only_tracked = false;
            break;
        case 8:
            result = data.ConsumeBool()
                         ? vx_critic_select_next(ctx, selection.location, selection.length)
                         : vx_critic_select_previous(ctx, selection.location);
            break;
        default: {
            std::string key = letters(data, 1);
            if (key.empty()) key = "a";
            result = vx_replace(ctx, selection.location, selection.length, key.data(), key.size());
            break;
        }
        }
        check(ctx, result);
        if (!vx_range_equal(result, range{VX_NONE, VX_NONE})) selection = result;
        selection = in_text(ctx, selection);
        if (only_tracked) check_rejected(ctx, original);
    }
    DString *html = vx_export_range_html(ctx, 0, VX_NONE);
    if (html) d_string_free(html, true);
    vx_free(ctx, 1);
    return 0;
}
