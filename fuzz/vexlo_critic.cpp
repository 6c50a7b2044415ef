// Types, deletes, replaces, pastes, comments, highlights, reviews and
// undoes at random with change tracking on. After each step the text holds
// no NUL and the selection lies in it; a review changes only the change under
// the selection, as the engine resolves it, and a highlight whose markers read
// as one changes neither resolution. While only tracked typing, deleting and
// undoing happened over a text without CriticMarkup, rejecting every change
// gives back the original text, and accepting every change gives the text as
// typed.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "markup/critic.h"

#include "fuzz/critic_review_check.hpp"
#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::check;
using fuzz_support::in_text;
using fuzz_support::text_of;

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

// A text that tracked typing made from plain letters, read as the accepted
// text: which bytes stay, and where the comments are (typing in a comment
// goes in plain and is never accepted into the text).
struct Layout {
    std::vector<bool> kept;
    std::vector<range> comments;

    uint64_t kept_before(uint64_t at) const
    {
        uint64_t n = 0;
        for (uint64_t i = 0; i < at; i++)
            n += kept[i];
        return n;
    }
};

const char *const kDelimiters[] = {"{++", "++}", "{--", "--}", "{~~", "~>",
                                   "~~}", "{==", "==}", "{>>", "<<}"};

bool delimiter_at(const std::string &text, size_t at)
{
    for (const char *d : kDelimiters)
        if (text.compare(at, strlen(d), d) == 0) return true;
    return false;
}

// Where marker stands after from, with no other marker before it: tracked
// typing never nests changes.
size_t next_marker(const std::string &text, size_t from, const char *marker)
{
    const size_t at = text.find(marker, from);
    if (at == std::string::npos) abort();
    for (size_t i = from; i < at; i++)
        if (delimiter_at(text, i)) abort();
    return at;
}

Layout layout_of(const std::string &text)
{
    Layout layout{std::vector<bool>(text.size(), true), {}};
    auto drop = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            layout.kept[i] = false;
    };
    for (size_t i = 0; i < text.size();) {
        if (!delimiter_at(text, i)) {
            i++;
            continue;
        }
        const std::string opener = text.substr(i, 3);
        size_t end;
        if (opener == "{++") {
            end = next_marker(text, i + 3, "++}") + 3;
            drop(i, i + 3);
            drop(end - 3, end);
        } else if (opener == "{--") {
            end = next_marker(text, i + 3, "--}") + 3;
            drop(i, end);
        } else if (opener == "{~~") {
            const size_t arrow = next_marker(text, i + 3, "~>");
            end = next_marker(text, arrow + 2, "~~}") + 3;
            drop(i, arrow + 2);
            drop(end - 3, end);
        } else if (opener == "{>>") {
            end = next_marker(text, i + 3, "<<}") + 3;
            drop(i, end);
            layout.comments.push_back({i, end - i});
        } else {
            abort(); // a marker outside any change
        }
        i = end;
    }
    return layout;
}

// Where the text's CriticMarkup markers stand, as the markup engine reads them.
std::vector<range> markers_of(const std::string &text)
{
    token *root = cvl_critic_tokenize(text.c_str(), 0, text.size());
    std::vector<range> markers;
    for (const token *t = root ? root->child : nullptr; t; t = t->next)
        if (t->type != CRITIC_TEXT) markers.push_back({t->start, t->len});
    token_destroy(root);
    return markers;
}

// Whether highlighting the selection made "{==" and "==}" around it and no
// marker between them. The wrap can join the selected text into another
// delimiter, as typed braces do: a selected "{" before "==}" reads as "{==".
bool highlight_whole(const std::string &after, range selection)
{
    const uint64_t closer = selection.location + 3 + selection.length;
    bool opener_found = false, closer_found = false;
    for (range m : markers_of(after)) {
        if (m.location == selection.location && m.length == 3)
            opener_found = true;
        else if (m.location == closer && m.length == 3)
            closer_found = true;
        else if (m.location > selection.location && m.location < closer)
            return false;
    }
    return opener_found && closer_found;
}

// The accepted text after replacing (location, length) of the text by typed,
// when the edit went in.
std::string typed_after(const std::string &text, const std::string &accepted, range edit,
                        const std::string &typed)
{
    const Layout layout = layout_of(text);
    for (range c : layout.comments)
        if (c.location < edit.location + edit.length && edit.location < vx_range_end(c))
            return accepted;
    const uint64_t from = layout.kept_before(edit.location);
    const uint64_t to = layout.kept_before(edit.location + edit.length);
    return accepted.substr(0, from) + typed + accepted.substr(to);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // One byte: stamps, the undo mode and how much typing one undo takes back.
    const uint8_t setup = data.ConsumeIntegral<uint8_t>();
    const bool stamped = setup & 1;
    const uint64_t undo_mode = setup & 2 ? SMART_HISTORY_UNDO : 0;
    const int16_t coalesce_levels[] = {0, 1, 2, 3, 255};
    std::string original = letters(data, 48);
    Vexlo *ctx = vx_new(original.data(), original.size(),
                        SMART_TRACK_CHANGES | SMART_RECORD_HISTORY | SMART_MULTI_SELECTION |
                            undo_mode);
    vx_set_critic_stamp_format(ctx, stamped ? "S %snippet:x%" : nullptr);
    vx_set_undo_coalesce_level(ctx, coalesce_levels[(setup >> 2) % std::size(coalesce_levels)]);

    bool only_tracked = true;
    std::string accepted = original;
    // Every text met while only tracked steps ran, with its accepted text:
    // undo and redo go back to one of them.
    std::map<std::string, std::string> accepted_of = {{original, original}};
    range selection = {original.size(), 0};
    for (size_t i = 0; i < kMaxSteps && data.remaining_bytes() > 0; i++) {
        range result = {VX_NONE, VX_NONE};
        const std::string before = text_of(ctx);
        std::optional<range> edit;
        std::string typed;
        switch (data.ConsumeIntegralInRange(0, 11)) {
        case 0: { // a caret move or a selection
            uint64_t length = vx_byte_length(ctx);
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
            uint64_t end = location + data.ConsumeIntegralInRange<uint64_t>(0, length - location);
            // Often right next to a change, where deletions join it.
            if (data.ConsumeBool()) end = std::min<uint64_t>(before.find('{', end), length);
            if (data.ConsumeBool()) {
                const size_t brace = before.rfind('}', location);
                if (brace != std::string::npos && brace < location) location = brace + 1;
            }
            selection = {location, end - location};
            continue;
        }
        case 1: // Backspace
            if (selection.length > 0)
                edit = selection;
            else if (selection.location > 0)
                edit = range{selection.location - 1, 1};
            if (edit) result = vx_delete_range(ctx, edit->location, edit->length);
            break;
        case 2: // a paste
            typed = letters(data, 12);
            edit = selection;
            result =
                vx_replace(ctx, selection.location, selection.length, typed.data(), typed.size());
            break;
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
            if (data.ConsumeBool()) {
                vx_critic_comment(ctx);
            } else {
                // A highlight keeps its text and its stamp comment vanishes,
                // whether the changes are accepted or rejected. The edit gate
                // guards the delimiters of nested changes as of outer ones:
                // a selection that cuts into a change is skipped.
                vx_critic_highlight(ctx);
                const std::string after = text_of(ctx);
                if (after == before || highlight_whole(after, selection))
                    for (bool accept : {true, false})
                        if (critic_review_check::resolved(after, accept) !=
                            critic_review_check::resolved(before, accept))
                            abort();
            }
            result = vx_last_selected_range(ctx);
            only_tracked = false;
            break;
        case 7:
            critic_review_check::review(ctx, selection.location, selection.length,
                                        data.ConsumeBool());
            result = vx_last_selected_range(ctx);
            only_tracked = false;
            break;
        case 8:
            result = data.ConsumeBool()
                         ? vx_critic_select_next(ctx, selection.location, selection.length)
                         : vx_critic_select_previous(ctx, selection.location);
            break;
        default:
            typed = letters(data, 1);
            if (typed.empty()) typed = "a";
            edit = selection;
            result =
                vx_replace(ctx, selection.location, selection.length, typed.data(), typed.size());
            break;
        }
        check(ctx, result);
        if (!vx_range_equal(result, range{VX_NONE, VX_NONE})) selection = result;
        selection = in_text(ctx, selection);
        if (!only_tracked) continue;

        const std::string after = text_of(ctx);
        if (edit && after != before) {
            accepted = typed_after(before, accepted, *edit, typed);
        } else if (!edit) {
            auto known = accepted_of.find(after);
            if (known == accepted_of.end()) abort();
            accepted = known->second;
        }
        accepted_of.emplace(after, accepted);
        if (critic_review_check::resolved(after, false) != original) abort();
        if (critic_review_check::resolved(after, true) != accepted) abort();
    }
    if (only_tracked) {
        // Reviewing the whole text resolves every change at once.
        const std::string text = text_of(ctx);
        for (bool accept : {true, false}) {
            Vexlo *whole = vx_new(text.data(), text.size(), SMART_MULTI_SELECTION);
            critic_review_check::review(whole, 0, text.size(), accept);
            if (text_of(whole) != (accept ? accepted : original)) abort();
            vx_free(whole, 1);
        }
    }
    DString *html = vx_export_range_html(ctx, 0, VX_NONE);
    if (html) d_string_free(html, true);
    vx_free(ctx, 1);
    return 0;
}
