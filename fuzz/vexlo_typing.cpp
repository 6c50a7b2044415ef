// Types random keys, pastes, caret moves and selections into a context with
// random typing options and a set of expansions that use every placeholder,
// and checks after each key that no NUL got into the text and that the
// selection the pipeline leaves lies in the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_expansion.h"
#include "editing/vx_pairs.h"
#include "editing/vx_replace.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::check;
using fuzz_support::in_text;

constexpr size_t kMaxKeys = 256;

const uint64_t kTypingOptions[] = {
    SMART_PAIRS,
    SMART_PERIOD,
    SMART_ENTER,
    SMART_ENTER_LIST,
    SMART_ENTER_LIST_2X,
    SMART_ENTER_LIST_SAME,
    SMART_ENTER_BLOCKQUOTE,
    SMART_ENTER_INDENT,
    SMART_ENTER_HEADER,
    SMART_ENTER_HEADER_TC,
    SMART_ENTER_HEADER_HASH,
    SMART_ENTER_TABLE,
    SMART_TAB_MARK,
    SMART_EXPANSION,
    REQUIRE_DELIMITER,
    PRESERVE_DELIMITER,
    SMART_ENTER_LINEBREAK,
    SMART_COUNT,
};

// Keys that the handlers look at, and a few that they do not.
// clang-format off
const char *const kKeys[] = {
    "\n", "\r\n", "\t", " ", "(", ")", "\"", "'", ".", "[", "]", "{", "<", "s", "#", "-",
    "*", "1", "|", ">", "%", "\\", "a", "t", "e", "h", "c", "b", "x", "\u00e9", "\u0250",
};
// clang-format on

const char kExpansions[] = R"json({"expansions": [
    {"key": "teh", "expansion": "the"},
    {"key": "ab", "expansion": "short %Y-%m-%d %%"},
    {"key": "cab", "expansion": "long %| and %|"},
    {"key": "x", "expansion": "[%replaced]"},
    {"key": "[", "expansion": "(%replaced%clipboard)"},
    {"key": "he", "expansion": "%snippet:loop% \\%Y"},
    {"key": "loop", "expansion": "a%snippet:loop%%snippet:loop%"},
    {"key": "e\u0301", "expansion": "%snippet:teh%"}
]})json";

bool fake_clipboard(char **out_text, size_t *out_length)
{
    *out_text = strdup("clip %snippet:loop% %|");
    if (!*out_text) return false;
    *out_length = strlen(*out_text);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    uint64_t options = 0;
    for (uint64_t option : kTypingOptions)
        if (data.ConsumeBool()) options |= option;
    std::string initial = data.ConsumeRandomLengthString(64);
    for (char &c : initial)
        if (c == '\0') c = '\n';

    Vexlo *ctx = vx_new(initial.data(), initial.size(), options);
    vx_load_expansions_string(ctx, kExpansions);
    if (data.ConsumeBool()) vx_set_clipboard_callback(ctx, fake_clipboard);
    if (data.ConsumeBool()) vx_assign_smart_pairs(ctx, "[]**()\"\"");

    range selection = {initial.size(), 0};
    for (size_t i = 0; i < kMaxKeys && data.remaining_bytes() > 0; i++) {
        range result = {VX_NONE, VX_NONE};
        switch (data.ConsumeIntegralInRange(0, 9)) {
        case 0: { // Backspace
            if (selection.length > 0)
                result = vx_delete_range(ctx, selection.location, selection.length);
            else if (selection.location > 0)
                result = vx_delete_range(ctx, selection.location - 1, 1);
            break;
        }
        case 1: { // a caret move or a selection
            uint64_t length = vx_byte_length(ctx);
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
            selection = {location, data.ConsumeIntegralInRange<uint64_t>(0, length - location)};
            continue;
        }
        case 2: { // a paste, with the typing handlers off as the editor does it
            std::string text = data.ConsumeRandomLengthString(16);
            for (char &c : text)
                if (c == '\0') c = ' ';
            const uint64_t typing = SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_TAB_MARK;
            uint64_t saved = vx_get_options(ctx) & typing;
            vx_disable_options(ctx, typing);
            result =
                vx_replace(ctx, selection.location, selection.length, text.data(), text.size());
            vx_enable_options(ctx, saved);
            break;
        }
        default: {
            const char *key = data.PickValueInArray(kKeys);
            result = vx_replace(ctx, selection.location, selection.length, key, strlen(key));
            break;
        }
        }
        check(ctx, result);
        if (!vx_range_equal(result, range{VX_NONE, VX_NONE})) selection = result;
        selection = in_text(ctx, selection);
    }
    vx_free(ctx, 1);
    return 0;
}
