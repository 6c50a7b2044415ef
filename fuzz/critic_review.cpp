// Review of CriticMarkup changes in the editing library against the markup
// engine, over texts built from markers, escapes and a few letters:
// - both find the same markers and pair them alike;
// - accepting or rejecting under a range replaces the change under it (the
//   innermost change holding the range, or the run of changes it overlaps)
//   by the engine's resolution of that change, leaves the text outside it
//   alone, and is one undo step, whatever typing options are on;
// - when every marker of the text belongs to a change, reviewing the whole
//   text gives what the engine gives for the whole text;
// - the next and previous change are found as the rule says, wrapping;
// - a range, widened to whole characters, exports as the engine exports
//   its text on its own, without a metadata block unless it starts the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "editing/vx_highlight.h"
#include "markup/api.h"
#include "markup/extensions.h"
#include "markup/output_formats.h"

#include "fuzz/critic_review_check.hpp"

namespace
{
using critic_review_check::check;
using critic_review_check::Node;
using fuzz_support::text_of;

const char *const kPieces[] = {
    "{++", "++}", "{--", "--}", "{~~", "~>", "~~}", "{==", "==}", "{>>", "<<}",
    "\\",  "\\{", "{",   "}",   "+",   "-",  "~",   ">",   "<",   "=",   "a",
    "b",   " ",   "\n",  "(",   "\"",  "*",  "\t",  "- ",  "\xc3\xa9",
};

std::string text_from(FuzzedDataProvider &data)
{
    std::string text;
    const size_t count = data.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < count && data.remaining_bytes() > 0; i++)
        text += kPieces[data.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    return text;
}

// Typing handlers and the bookkeeping options: none may change what a
// review writes.
constexpr uint64_t kOptionBits[] = {
    SMART_COUNT,        SMART_PAIRS,          SMART_PERIOD,        SMART_ENTER | SMART_ENTER_LIST,
    SMART_TAB_MARK,     SMART_RECORD_HISTORY, SMART_TRACK_CHANGES, SMART_DISPLAY_COPY,
    SMART_ENTER_INDENT, SMART_ENTER_BLOCKQUOTE,
};

// Dialects without randomness or files.
constexpr unsigned long kExtensions[] = {
    0,          EXT_SMART | EXT_NOTES | EXT_CRITIC, EXT_COMPATIBILITY,
    EXT_CRITIC, EXT_CRITIC | EXT_CRITIC_ACCEPT,     EXT_NOTES | EXT_COMPLETE,
};

// With nothing outside the changes but text, the whole review is the
// engine's whole resolution.
void check_whole(const std::string &text, const std::vector<Node> &tree, uint64_t options,
                 bool accept)
{
    if (!(options & SMART_MULTI_SELECTION) || tree.empty()) return;
    for (const Node &n : tree)
        if (n.children.empty()) return;
    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    critic_review_check::review(ctx, 0, text.size(), accept);
    check(text_of(ctx) == critic_review_check::resolved(text, accept));
    vx_free(ctx, 1);
}

const Node *first_overlapping(const std::vector<Node> &level, uint64_t location, uint64_t length)
{
    for (const Node &n : level)
        if (critic_review_check::overlaps(n, location, length)) return &n;
    return nullptr;
}

const Node *last_overlapping(const std::vector<Node> &level, uint64_t location, uint64_t length)
{
    const Node *found = nullptr;
    for (const Node &n : level)
        if (critic_review_check::overlaps(n, location, length)) found = &n;
    return found;
}

// Next and previous change, wrapping around the text: from the end of the
// range, and from its location.
void check_steps(Vexlo *ctx, const std::vector<Node> &level, uint64_t location, uint64_t length)
{
    if (!(ctx->options & SMART_MULTI_SELECTION)) return;
    const std::string text = text_of(ctx);
    const uint64_t size = text.size();
    auto answer = [](const Node *n) {
        return n ? range{n->start, n->len} : critic_review_check::no_range;
    };
    auto strictly_inside = [](const Node *n, uint64_t at) {
        return n && n->start < at && at < n->end();
    };

    uint64_t from = location > size || length > size - location ? size : location + length;
    const Node *next = first_overlapping(level, from, size - from);
    if (strictly_inside(next, from)) next = next == &level.back() ? nullptr : next + 1;
    if (!next) next = first_overlapping(level, 0, from);
    const range expected_next = answer(next);
    check(vx_range_equal(vx_critic_select_next(ctx, location, length), expected_next));
    check(vx_range_equal(vx_last_selected_range(ctx), expected_next));

    from = location > size ? size : location;
    const Node *previous = last_overlapping(level, 0, from);
    if (strictly_inside(previous, from))
        previous = previous == &level.front() ? nullptr : previous - 1;
    if (!previous) previous = last_overlapping(level, from, size - from);
    const range expected_previous = answer(previous);
    check(vx_range_equal(vx_critic_select_previous(ctx, location), expected_previous));
    check(vx_range_equal(vx_last_selected_range(ctx), expected_previous));
    check(text_of(ctx) == text);
}

std::string taken(DString *s)
{
    std::string out = s ? std::string(s->text, s->length) : std::string();
    if (s) d_string_free(s, true);
    return out;
}

void check_export(Vexlo *ctx, uint64_t location, uint64_t length)
{
    const std::string text = text_of(ctx);
    const range last[] = {vx_last_selected_range(ctx), vx_last_edit_range_before(ctx),
                          vx_last_edit_range_after(ctx)};
    DString *html = vx_export_range_html(ctx, location, length);
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        check(html == nullptr);
        check(vx_range_equal(vx_last_selected_range(ctx), critic_review_check::no_range));
        check(vx_range_equal(vx_last_edit_range_before(ctx), critic_review_check::no_range));
        check(vx_range_equal(vx_last_edit_range_after(ctx), critic_review_check::no_range));
        return;
    }
    range r = {location, length};
    if (!vx_clamp_range(ctx, &r)) {
        // Nothing to export, and the last ranges stay as they were.
        check(html == nullptr);
        check(vx_range_equal(vx_last_selected_range(ctx), last[0]));
        check(vx_range_equal(vx_last_edit_range_before(ctx), last[1]));
        check(vx_range_equal(vx_last_edit_range_after(ctx), last[2]));
        return;
    }
    check(html != nullptr);
    // The range widens to whole characters.
    uint64_t start = r.location;
    while (start > 0 && fuzz_support::boundary(text, start) != start)
        start--;
    const uint64_t end = fuzz_support::boundary(text, r.location + r.length);
    const std::string part = text.substr(start, end - start);
    // Only a range from the text's start can hold its metadata block.
    unsigned long extensions = static_cast<unsigned long>(ctx->cvl_extensions);
    if (start > 0) extensions |= EXT_SKIP_METADATA;
    const std::string expected = taken(
        cvl_text_convert_to_data(part.c_str(), extensions, OUT_HTML, ctx->cvl_language, nullptr));
    check(taken(html) == expected);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // Now and then without multiple selections, when review and export do
    // nothing but clear the last ranges.
    uint64_t options = data.ConsumeIntegralInRange(0, 7) ? SMART_MULTI_SELECTION : 0;
    for (uint64_t bit : kOptionBits)
        if (data.ConsumeBool()) options |= bit;
    const bool accept = data.ConsumeBool();
    const bool export_too = data.ConsumeBool();
    const unsigned long extensions =
        kExtensions[data.ConsumeIntegralInRange<size_t>(0, std::size(kExtensions) - 1)];
    const auto language = static_cast<int16_t>(data.ConsumeIntegralInRange(0, 6));
    const auto location = data.ConsumeIntegral<uint8_t>();
    uint64_t length = data.ConsumeIntegral<uint8_t>();
    if (length == 255) length = VX_NONE;
    const std::string text = text_from(data);

    const std::vector<Node> tree = critic_review_check::engine_tree(text);
    check(tree == critic_review_check::editor_tree(text));
    check_whole(text, tree, options, accept);

    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    vx_set_cvl_extensions(ctx, extensions);
    vx_set_cvl_language(ctx, language);
    check_steps(ctx, tree, location, length);
    critic_review_check::review(ctx, location, length, accept);
    if (export_too) check_export(ctx, location, length);
    vx_free(ctx, 1);
    return 0;
}
