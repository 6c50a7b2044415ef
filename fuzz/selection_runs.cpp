// Every command that walks the selection list, run once over a list of
// selections that do not touch, against the same command run over each
// selection alone, from the last to the first, in a second context over the
// same text: replacing, Delete and Backspace, emphasis and strong, the four
// case commands, comment and highlight (change tracking on or off), indent,
// outdent and line moves (selections whose lines would be edited together
// are left out), and growth, shrinking and the paragraph moves (each single
// run in a fresh context, since their anchors are per index). The texts mix
// letters, Markdown and CriticMarkup marks, line ends and characters of two,
// three and four bytes; the selections are picked in UTF-16 units, as the
// host gives them, also inside surrogate pairs.
// A selection that the edit of a later one reached is cut to end where that
// edit began, in both runs; where Delete or Backspace cut a selection to
// nothing to delete, it becomes a caret there. Both runs must leave the same
// text, display copy and counts (the display copy also that of a fresh
// context), and every selection on character boundaries. Each selection's
// entry in the list and in the per-selection lists is its single run's
// result moved by the growth of the runs before it in the text (its edit
// before is not moved); the last edit ranges span the first to the last
// edit that happened; the last selection is the one the run of the first
// selection left; growth and shrinking join the results that reach over
// each other, each joined selection keeping the anchor of the first. Where
// an edit of an earlier selection reached into a later one's result, the
// rules leave its place open and it is not compared. Collapsing the
// history from before the command makes one undo give back the text and one
// redo the result. Replacing cuts where an edit first changed the text: a
// typing handler may put back bytes as they were, or letters only recased
// (Return in a header, which may be on, title-cases it). A change tracked
// for one selection, widened to read back, takes in nothing of the selection
// before it, nor what that one deletes: each single run is given that floor.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "editing/case_conversion.h"
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_count.h"
#include "editing/vx_critic.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "editing/vx_utf16.h"

#include "fuzz/vexlo_support.hpp"
#include "fuzz/whole_characters.hpp"

namespace
{
using fuzz_support::text_of;

constexpr range no_range = {VX_NONE, VX_NONE};

const std::string *checked_text = nullptr;
std::string checked_case; // the command and the selections, for the report

void check(bool ok, int line = __builtin_LINE())
{
    if (!ok)
        fuzz_support::fail_check("selection_runs", line, checked_text ? *checked_text : "",
                                 checked_case);
}

bool none(range r)
{
    return vx_range_equal(r, no_range);
}

bool same(range a, range b)
{
    return vx_range_equal(a, b);
}

// clang-format off
const char *const kPieces[] = {
    "a", "b", "word", "The", "NASA", "iPhone", "of", " ", " ", "  ", "\t", "\n", "\n", "\n\n",
    "\r\n", ".", ". ", "!", "?", ":", "'", "*", "**", "_", "__", "# ", "## ", "- ", "1. ", "> ",
    "    ", "|", "{++", "++}", "{--", "--}", "{~~", "~>", "~~}", "{==", "==}", "{>>", "<<}",
    "\\", "\xC3\xA9", "\xC3\x89", "\xE2\x80\x94", "\xE2\x80\x99", "\xE6\x97\xA5",
    "\xF0\x9F\x98\x80", "\xF0\x9D\x90\x80",
};
// clang-format on
constexpr size_t kPieceCount = sizeof kPieces / sizeof *kPieces;

std::string pieces(FuzzedDataProvider &data, size_t most)
{
    std::string out;
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, most); n > 0; n--)
        out += kPieces[data.ConsumeIntegralInRange<size_t>(0, kPieceCount - 1)];
    return out;
}

// What replacing every selection puts in; set before the command runs.
std::string replacement;

void replace_selections(Vexlo *ctx)
{
    vx_replace_selections(ctx, replacement.data(), replacement.size());
}

enum class Kind {
    edit,   // results stored per selection, later selections moved
    remove, // Delete and Backspace: as edit; a walk may end before the first
    lines,  // as edit, with selections on shared or (for moves) touching lines joined
    moves,
    growth, // the list only; no edit
};

struct Command {
    void (*run)(Vexlo *);
    Kind kind;
};

const Command kCommands[] = {
    {replace_selections, Kind::edit},
    {vx_delete_backward, Kind::remove},
    {vx_delete_forward, Kind::remove},
    {vx_add_emphasis, Kind::edit},
    {vx_add_strong, Kind::edit},
    {vx_title_case, Kind::edit},
    {vx_sentence_case, Kind::edit},
    {vx_lower_case, Kind::edit},
    {vx_upper_case, Kind::edit},
    {vx_critic_comment, Kind::edit},
    {vx_critic_highlight, Kind::edit},
    {vx_shift_left, Kind::lines},
    {vx_shift_right, Kind::lines},
    {vx_shift_up, Kind::moves},
    {vx_shift_down, Kind::moves},
    {vx_increase_selection, Kind::growth},
    {vx_decrease_selection, Kind::growth},
    {vx_select_previous_paragraph, Kind::growth},
    {vx_select_next_paragraph, Kind::growth},
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof *kCommands;

struct Setup {
    std::string text;
    uint64_t options;
    const char *stamp;
    int16_t coalesce;
};

Vexlo *context_for(const Setup &setup)
{
    Vexlo *ctx = vx_new(setup.text.data(), setup.text.size(), setup.options);
    vx_set_critic_stamp_format(ctx, setup.stamp); // no clock: both runs stamp alike
    vx_set_undo_coalesce_level(ctx, setup.coalesce);
    return ctx;
}

range entry(const vx_range_array *array, uint64_t index)
{
    return vx_range_array_at(array, index);
}

std::string display_of(const Vexlo *ctx)
{
    return std::string(ctx->display_text->text, ctx->display_text->length);
}

// The text, display copy and counts of two contexts agree.
void check_same_state(const Vexlo *a, const Vexlo *b)
{
    check(text_of(a) == text_of(b));
    check(display_of(a) == display_of(b));
    check(a->char_count == b->char_count && a->word_count == b->word_count &&
          a->line_count == b->line_count && a->para_count == b->para_count);
    Vexlo *fresh = vx_new(vx_text(a)->text, vx_byte_length(a), 0);
    check(display_of(a) == display_of(fresh));
    vx_free(fresh, 1);
}

// What running the command over one selection alone gave.
struct Single {
    range selection = no_range; // the list's only entry afterwards
    range selection_after = no_range;
    range edit_before = no_range;
    range edit_after = no_range;
    range last_selection = no_range;
    range anchor = no_range;
    int64_t growth = 0;
};

Single single_result(const Vexlo *ctx, uint64_t length_before)
{
    Single s;
    s.selection = entry(ctx->selections, 0);
    s.selection_after = entry(ctx->selection_after, 0);
    s.edit_before = vx_last_edit_range_before(ctx);
    s.edit_after = vx_last_edit_range_after(ctx);
    s.last_selection = vx_last_selected_range(ctx);
    s.anchor = entry(ctx->selection_anchors, 0);
    s.growth = static_cast<int64_t>(vx_byte_length(ctx)) - static_cast<int64_t>(length_before);
    return s;
}

// A range moved by the growth of an edit before it; nullopt when the edit
// reached into it, where the rules leave its place open.
std::optional<range> moved(std::optional<range> r, range edit, int64_t growth)
{
    if (!r || none(*r)) return r;
    if (!none(edit) && r->location < vx_range_end(edit)) return std::nullopt;
    return range{static_cast<uint64_t>(static_cast<int64_t>(r->location) + growth), r->length};
}

// The byte length of the character at at, before end, when after holds it in
// another case of the same byte length as in before; 0 otherwise.
uint64_t recased_length(const std::string &before, const std::string &after, uint64_t at,
                        uint64_t end)
{
    const auto read = [at, end](const std::string &text, utf8proc_int32_t *cp) {
        return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + at),
                                static_cast<utf8proc_ssize_t>(end - at), cp);
    };
    utf8proc_int32_t was = -1, now = -1;
    const utf8proc_ssize_t length = read(before, &was);
    if (length <= 0 || read(after, &now) != length || was == now ||
        utf8proc_tolower(was) != utf8proc_tolower(now))
        return 0;
    return static_cast<uint64_t>(length);
}

// Where a replacement first changed the text: the first byte of its edit
// that differs from the text before it, at the start of its character. The
// edit may put back bytes as they were, or letters in another case of the
// same byte length (a header title-cased), which count as unchanged.
uint64_t first_change(const std::string &before, const std::string &after, range edit, range result)
{
    const uint64_t end = std::min(vx_range_end(edit), vx_range_end(result));
    uint64_t at = edit.location;
    for (;;) {
        while (at < end && before[at] == after[at])
            at++;
        while (at > edit.location && at < after.size() &&
               (static_cast<unsigned char>(after[at]) & 0xC0) == 0x80)
            at--;
        const uint64_t recased = at < end ? recased_length(before, after, at, end) : 0;
        if (recased == 0) return at;
        at += recased;
    }
}

struct joined_list {
    std::vector<range> selections, anchors;
};

// The single runs' selections in place order, where one reaching over the
// one before or starting where it starts joins it: the joined selection
// spans both and keeps the anchor of the first. Where none joins, the list
// keeps its order.
joined_list joined(const std::vector<std::optional<Single>> &results)
{
    std::vector<size_t> order(results.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    const joined_list as_run = [&] {
        joined_list list;
        for (size_t i : order) {
            list.selections.push_back(results[i]->selection);
            list.anchors.push_back(results[i]->anchor);
        }
        return list;
    }();
    std::stable_sort(order.begin(), order.end(), [&results](size_t a, size_t b) {
        return results[a]->selection.location < results[b]->selection.location;
    });
    joined_list out;
    for (size_t i : order) {
        const range r = results[i]->selection;
        range *last = out.selections.empty() ? nullptr : &out.selections.back();
        if (last && (r.location < vx_range_end(*last) || r.location == last->location)) {
            last->length = std::max(vx_range_end(*last), vx_range_end(r)) - last->location;
            continue;
        }
        out.selections.push_back(r);
        out.anchors.push_back(results[i]->anchor);
    }
    return out.selections.size() < results.size() ? out : as_run;
}

// Selections picked in UTF-16 units and converted as the host converts them;
// sorted, each at least one byte after the one before.
std::vector<range> selections_for(FuzzedDataProvider &data, const std::string &text)
{
    const uint64_t units = vx_utf16_length(text.c_str(), text.size());
    std::vector<range> out;
    uint64_t free_from = 0; // first byte a selection may start at
    for (size_t n = data.ConsumeIntegralInRange<size_t>(1, 4); n > 0; n--) {
        uint64_t a = data.ConsumeIntegralInRange<uint64_t>(0, units);
        uint64_t b = data.ConsumeBool() ? a : data.ConsumeIntegralInRange<uint64_t>(0, units);
        if (a > b) std::swap(a, b);
        range r = no_range;
        vx_utf16_range_to_bytes(text.c_str(), a, b - a, &r);
        if (r.location < free_from || r.location > text.size()) continue;
        out.push_back(r);
        free_from = vx_range_end(r) + 1;
    }
    return out;
}

// Where the selection before one that is edited ends, cut as it stands, or
// for a deletion where what it deletes ends: Delete takes the character
// after a caret. No tracked change or comment is widened over a byte before.
uint64_t track_floor(const Vexlo *ctx, const Command &command, range previous, uint64_t unchanged)
{
    const uint64_t start = std::min(previous.location, unchanged);
    uint64_t end = start + std::min(previous.length, unchanged - start);
    if (command.kind == Kind::edit) return end;
    if (command.run != vx_delete_backward && command.run != vx_delete_forward) return 0;
    if (previous.length == 0 && command.run == vx_delete_forward && end < vx_byte_length(ctx))
        end++;
    return vx_character_end(vx_text(ctx), end);
}

// Leaves out the selections whose lines the command would edit together
// with those of the selection before them. A selection that starts between
// a CR and its LF starts on the CR's line.
std::vector<range> apart_lines(const std::string &text, std::vector<range> list, bool moves)
{
    std::vector<range> out;
    uint64_t lines_end = 0;
    for (range r : list) {
        const bool in_pair = r.location > 0 && r.location < text.size() &&
                             text[r.location - 1] == '\r' && text[r.location] == '\n';
        range lines = in_pair ? vx_line_range(text.c_str(), r.location - 1, r.length + 1)
                              : vx_line_range(text.c_str(), r.location, r.length);
        if (!out.empty() && (lines.location < lines_end || (moves && lines.location == lines_end)))
            continue;
        out.push_back(r);
        lines_end = vx_range_end(lines);
    }
    return out;
}

void run_case(const Setup &setup, const Command &command, std::vector<range> list,
              const std::vector<size_t> &given_order)
{
    const std::string &original = setup.text;
    if (command.kind == Kind::lines || command.kind == Kind::moves)
        list = apart_lines(original, list, command.kind == Kind::moves);
    const size_t n = list.size();
    if (n == 0) return;
    char options[32];
    std::snprintf(options, sizeof options, "options %#llx, ",
                  static_cast<unsigned long long>(setup.options));
    checked_case =
        options + std::string("command ") + std::to_string(&command - kCommands) + ", selections";
    for (range r : list)
        checked_case += " (" + std::to_string(r.location) + "," + std::to_string(r.length) + ")";

    // The command over the whole list, given in some order.
    Vexlo *multi = context_for(setup);
    std::vector<range> given;
    for (size_t i : given_order)
        if (i < n) given.push_back(list[i]);
    vx_set_selected_ranges(multi, given.data(), given.size());
    check(multi->selections->count == n);
    vx_history_entry *mark = vx_undo_stack_pointer(multi);
    command.run(multi);

    // The command over each selection alone, from the last to the first.
    Vexlo *singles = context_for(setup);
    std::vector<std::optional<Single>> results(n);
    uint64_t unchanged = original.size(); // the text before this stays as it was
    // The span of all edits: the earliest place one began, and the shortest
    // tail of the text that one left alone.
    uint64_t span_start = VX_NONE, kept_tail = VX_NONE;
    for (size_t i = n; i-- > 0;) {
        range r = list[i];
        // A later selection's edit may have reached back over this one: it
        // is cut to end where that edit began, or first changed the text.
        r.location = std::min(r.location, unchanged);
        r.length = std::min(r.length, unchanged - r.location);
        if (command.kind == Kind::remove) {
            // A caret at the edge it deletes towards ends the walk.
            bool edge = r.length == 0 &&
                        (command.run == vx_delete_backward ? r.location == 0
                                                           : r.location == vx_byte_length(singles));
            if (edge && same(r, list[i])) break;
            // A range cut to nothing, or a caret moved to the edge, has
            // nothing left to delete.
            if (r.length == 0 && (list[i].length > 0 || edge)) {
                results[i] = Single{};
                results[i]->selection = r;
                continue;
            }
        }
        Vexlo *ctx = singles;
        if (command.kind == Kind::growth) ctx = context_for(setup);
        const uint64_t before = vx_byte_length(ctx);
        const std::string prior = text_of(ctx);
        vx_set_selected_ranges(ctx, &r, 1);
        if (i > 0) ctx->track_floor = track_floor(ctx, command, list[i - 1], unchanged);
        command.run(ctx);
        ctx->track_floor = 0;
        results[i] = single_result(ctx, before);
        if (!none(results[i]->edit_before)) {
            const range edit = results[i]->edit_before;
            unchanged = std::min(
                unchanged, command.run == replace_selections
                               ? first_change(prior, text_of(ctx), edit, results[i]->edit_after)
                               : edit.location);
            span_start = std::min(span_start, results[i]->edit_before.location);
            kept_tail =
                std::min(kept_tail, vx_byte_length(ctx) - vx_range_end(results[i]->edit_after));
        }
        if (ctx != singles) vx_free(ctx, 1);
    }

    check_same_state(multi, singles);
    // The text stays whole characters, and so do the selections given on
    // character boundaries, which the host maps back to UTF-16 units; not
    // where change tracking wraps an edit in markup that the carets do not
    // count. The line commands' selections follow their lines into that
    // markup.
    const std::string edited = text_of(multi);
    check(fuzz_support::whole_characters(edited));
    auto on_boundary = [&edited](uint64_t at) {
        return at <= edited.size() && fuzz_support::boundary(edited, at) == at;
    };
    const bool line_command = command.kind == Kind::lines || command.kind == Kind::moves;
    const bool counts_markers = (setup.options & SMART_TRACK_CHANGES) && !line_command;
    for (size_t i = 0; i < multi->selections->count && !counts_markers; i++) {
        const range r = entry(multi->selections, i);
        check(on_boundary(r.location) && on_boundary(vx_range_end(r)));
    }

    // Where each selection's results end up once the runs before it moved them.
    std::vector<std::optional<range>> selection(n), selection_after(n), edit_after(n);
    std::vector<range> edit_before(n, no_range);
    for (size_t i = 0; i < n; i++) {
        if (!results[i]) continue;
        selection[i] = results[i]->selection;
        selection_after[i] = results[i]->selection_after;
        edit_after[i] = results[i]->edit_after;
        edit_before[i] = results[i]->edit_before;
        for (size_t j = i; j-- > 0;) {
            if (!results[j]) continue;
            const range edit = results[j]->edit_before;
            selection[i] = moved(selection[i], edit, results[j]->growth);
            selection_after[i] = moved(selection_after[i], edit, results[j]->growth);
            edit_after[i] = moved(edit_after[i], edit, results[j]->growth);
        }
    }

    if (command.run == vx_increase_selection || command.run == vx_decrease_selection) {
        // Growth and shrinking bring the anchor of each index up to date,
        // and join the selections they brought together.
        const joined_list expected = joined(results);
        check(multi->selections->count == expected.selections.size());
        for (size_t k = 0; k < expected.selections.size(); k++) {
            check(same(entry(multi->selections, k), expected.selections[k]));
            check(same(entry(multi->selection_anchors, k), expected.anchors[k]));
        }
    } else {
        for (size_t i = 0; i < n; i++)
            if (selection[i]) check(same(entry(multi->selections, i), *selection[i]));
    }

    if (command.kind == Kind::growth) {
        // The paragraph moves leave the anchors alone.
        check(same(vx_last_selected_range(multi), entry(multi->selections, 0)));
    } else {
        if (command.kind == Kind::remove)
            check(same(vx_last_selected_range(multi), vx_last_selected_range(singles)));
        for (size_t i = 0; i < n; i++) {
            if (selection_after[i])
                check(same(entry(multi->selection_after, i), *selection_after[i]));
            if (edit_after[i]) check(same(entry(multi->edit_after, i), *edit_after[i]));
            check(same(entry(multi->edit_before, i), edit_before[i]));
        }
        // The last edit ranges span the edits that happened.
        if (span_start == VX_NONE) {
            check(none(vx_last_edit_range_before(multi)) && none(vx_last_edit_range_after(multi)));
        } else {
            check(same(vx_last_edit_range_before(multi),
                       range{span_start, original.size() - kept_tail - span_start}));
            check(same(vx_last_edit_range_after(multi),
                       range{span_start, vx_byte_length(multi) - kept_tail - span_start}));
        }
        if (command.kind != Kind::remove && results[0])
            check(same(vx_last_selected_range(multi), results[0]->last_selection));
    }

    // The host makes the command one undo step by collapsing what it recorded.
    const std::string result = text_of(multi);
    if ((setup.options & SMART_RECORD_HISTORY) && result != original) {
        vx_collapse_undo_stack(multi, mark);
        check(vx_undo(multi));
        check(text_of(multi) == original);
        Vexlo *fresh = context_for(setup);
        check(display_of(multi) == display_of(fresh));
        vx_free(fresh, 1);
        check(vx_redo(multi));
        check(text_of(multi) == result);
    }
    vx_free(singles, 1);
    vx_free(multi, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Setup setup;
    const uint8_t flags = data.ConsumeIntegral<uint8_t>();
    setup.options = SMART_MULTI_SELECTION | SMART_COUNT | SMART_RECORD_HISTORY;
    if (flags & 1) setup.options |= SMART_TRACK_CHANGES;
    if (flags & 2) setup.options |= SMART_CVL_EMPH_UNDER;
    if (flags & 4) setup.options |= SMART_CVL_STRONG_UNDER;
    if (flags & 8) setup.options |= SMART_HISTORY_UNDO;
    if (flags & 64) setup.options |= SMART_ENTER | SMART_ENTER_HEADER | SMART_ENTER_HEADER_TC;
    setup.stamp = flags & 16 ? "" : "me";
    setup.coalesce = flags & 32 ? 255 : 0;
    const Command &command = kCommands[data.ConsumeIntegralInRange<size_t>(0, kCommandCount - 1)];
    replacement = pieces(data, 3);
    setup.text = pieces(data, 24);
    checked_text = &setup.text;

    std::vector<range> list = selections_for(data, setup.text);
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    for (size_t i = order.size(); i > 1; i--)
        std::swap(order[i - 1], order[data.ConsumeIntegralInRange<size_t>(0, i - 1)]);
    run_case(setup, command, list, order);
    return 0;
}
