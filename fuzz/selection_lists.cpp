// The selection list and the last-edit bookkeeping of a context against a
// plain model, over random texts of letters, line ends, multi-byte
// characters and CriticMarkup delimiters, with no typing handler on and with
// change tracking's gate on or off: setting one or several selections
// (also lists that overlap or run past the text, and the list held, which
// keeps its per-selection entries), resetting the lists,
// single replaces and the insert, delete, prepend and append entries
// (lengths of -1 or past the end, locations past the end, counted and
// NUL-ended texts), the same text into every selection, Delete
// and Backspace in every selection, clamping, clearing, and the store, shift
// and merge steps called on their own. After each step the text, the
// selection list, the three per-selection lists, the last selection, both
// last edit ranges, the last typed byte and the dirty flag are the model's;
// while every edit is asked for on character boundaries (Delete and
// Backspace from any selection), the text stays whole UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editing/vx_context.h"
#include "editing/vx_critic.h"
#include "editing/vx_replace.h"

#include "fuzz/vexlo_support.hpp"
#include "fuzz/whole_characters.hpp"

namespace
{
using fuzz_support::text_of;
using fuzz_support::whole_characters;

constexpr uint64_t none = VX_NONE;
constexpr range no_range = {none, none};

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool is_none(range r)
{
    return r.location == none && r.length == none;
}

bool same(range a, range b)
{
    return a.location == b.location && a.length == b.length;
}

bool continuation(const std::string &text, uint64_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Start of the character in which byte at falls.
uint64_t char_start(const std::string &text, uint64_t at)
{
    while (at > 0 && continuation(text, at))
        at--;
    return at;
}

// End of the character in which byte at - 1 falls (at itself on a boundary).
uint64_t char_end(const std::string &text, uint64_t at)
{
    while (continuation(text, at))
        at++;
    return at;
}

struct Model {
    std::string text;
    std::vector<range> selections;
    // Per selection index; entry 0 also takes the result of every replace.
    std::vector<range> edit_before, edit_after, selection_after;
    range last_selection = no_range, last_before = no_range, last_after = no_range;
    unsigned char typed = 0;
    bool dirty = false;
    // With change tracking on (its rewriting of edits left out), the gate
    // may refuse an edit; it is asked over a context of its own.
    bool tracking = false;

    bool refused(uint64_t location, uint64_t length, const std::string &with) const
    {
        if (!tracking || (length == 0 && with.empty())) return false;
        Vexlo *gate = vx_new(text.data(), text.size(), SMART_TRACK_CHANGES);
        bool allowed = vx_critic_edit_allowed(gate, location, length, with.data(), with.size());
        vx_free(gate, 1);
        return !allowed;
    }

    static range at(const std::vector<range> &list, uint64_t index)
    {
        return index < list.size() ? list[index] : no_range;
    }

    // A list is accepted whole or emptied: the first range must fit, and
    // with several, in location order, each must fit and end by the next.
    // Ranges at one location keep the order the library's sort gives them.
    void normalize()
    {
        if (selections.empty()) return;
        auto fits = [this](range r) {
            return r.location <= text.size() && r.length <= text.size() - r.location;
        };
        if (!fits(selections[0])) {
            selections.clear();
            return;
        }
        if (selections.size() == 1) return;
        vx_range_array *sorted = vx_range_array_new(0);
        for (range r : selections)
            vx_range_array_append(sorted, r.location, r.length);
        vx_range_array_sort(sorted);
        selections.assign(sorted->ranges, sorted->ranges + sorted->count);
        vx_range_array_free(sorted);
        for (size_t i = 0; i < selections.size(); i++)
            if (!fits(selections[i]) ||
                (i + 1 < selections.size() &&
                 selections[i].location + selections[i].length > selections[i + 1].location)) {
                selections.clear();
                return;
            }
    }

    void set_list(const std::vector<range> &list)
    {
        for (auto *per : {&edit_before, &edit_after, &selection_after}) {
            per->resize(1);
            per->resize(list.size() + 1, no_range);
        }
        selections = list;
        normalize();
    }

    // The list the context holds, set again, keeps each selection's entries,
    // and so does one of the characters before its carets (a host's
    // Backspace); it is checked again, as the text may have changed since.
    void set_ranges(const std::vector<range> &list)
    {
        const auto ends_at_caret = [](const range &r, const range &caret) {
            return caret.length == 0 && r.length > 0 && vx_range_end(r) == caret.location;
        };
        if (std::equal(list.begin(), list.end(), selections.begin(), selections.end(), same) ||
            std::equal(list.begin(), list.end(), selections.begin(), selections.end(),
                       ends_at_caret)) {
            selections = list;
            normalize();
        } else {
            set_list(list);
        }
    }

    range replace(uint64_t location, uint64_t length, const std::string &with)
    {
        if (location > text.size()) return no_range;
        length = std::min<uint64_t>(length, text.size() - location);
        if (refused(location, length, with)) {
            last_before = last_after = last_selection = selection_after[0] = no_range;
            typed = 0;
            return no_range;
        }
        typed = fuzz_support::typed_byte(with);
        text.replace(location, length, with);
        range result = {location + with.size(), 0};
        last_before = {location, length};
        last_after = {location, with.size()};
        dirty = true;
        last_selection = result;
        selection_after[0] = result;
        return result;
    }

    void store(uint64_t index)
    {
        if (index < selections.size()) selections[index] = last_selection;
        if (index < selection_after.size()) selection_after[index] = last_selection;
        if (index < edit_before.size()) edit_before[index] = last_before;
        if (index < edit_after.size()) edit_after[index] = last_after;
    }

    // A place behind an edit moves by the edit's growth; a place the edit
    // covered goes to the edit's new end; nothing leaves the text.
    static uint64_t moved(uint64_t place, uint64_t old_end, int64_t delta, uint64_t limit)
    {
        __int128 p = std::max(place, old_end);
        p += delta;
        if (p < 0) p = 0;
        if (p > limit) p = limit;
        return static_cast<uint64_t>(p);
    }

    range shifted(range r, range edit, int64_t delta) const
    {
        if (is_none(r)) return r;
        // A range before the edit or touching its start stays, and an edit
        // that replaced nothing with nothing moves none.
        if (!is_none(edit) && r.location < edit.location && r.location + r.length <= edit.location)
            return r;
        if (!is_none(edit) && edit.length == 0 && delta == 0) return r;
        uint64_t old_end = is_none(edit) ? 0 : edit.location + edit.length;
        uint64_t start = moved(r.location, old_end, delta, text.size());
        uint64_t end = moved(r.location + r.length, old_end, delta, text.size());
        return {start, end - start};
    }

    void shift(int64_t delta, uint64_t index, uint64_t count)
    {
        range edit = at(edit_before, index);
        for (uint64_t j = index + 1; j < count; j++)
            for (auto *list : {&selections, &edit_after, &selection_after})
                if (j < list->size()) (*list)[j] = shifted((*list)[j], edit, delta);
    }

    // From the first edit that happened to the last one.
    range merge(uint64_t count)
    {
        if (count == 0) return last_after;
        auto span = [count](const std::vector<range> &list) {
            uint64_t first = 0, last = count;
            while (first < count && is_none(at(list, first)))
                first++;
            if (first == count) return no_range;
            while (is_none(at(list, last - 1)))
                last--;
            range from = at(list, first), to = at(list, last - 1);
            return range{from.location, to.location + to.length - from.location};
        };
        last_before = span(edit_before);
        last_after = span(edit_after);
        return last_after;
    }

    // The last edit ranges of a walk over the selections span every edit
    // that happened, in whatever order they lie in the text: from the
    // earliest place one began to the shortest tail of the text one left
    // alone.
    struct Span {
        uint64_t size_before;
        uint64_t start = VX_NONE, kept_tail = VX_NONE;

        void edited(const Model &m)
        {
            start = std::min(start, m.last_before.location);
            kept_tail = std::min(kept_tail, m.text.size() - vx_range_end(m.last_after));
        }

        void store(Model &m) const
        {
            m.last_before = m.last_after = no_range;
            if (start == VX_NONE) return;
            m.last_before = {start, size_before - kept_tail - start};
            m.last_after = {start, m.text.size() - kept_tail - start};
        }
    };

    range replace_selections(const std::string &with)
    {
        normalize();
        if (selections.empty())
            return replace(last_selection.location, last_selection.length, with);
        uint64_t count = selections.size();
        Span span{text.size()};
        for (uint64_t i = count; i-- > 0;) {
            uint64_t before = text.size();
            range selection = selections[i];
            range result = replace(selection.location, selection.length, with);
            store(i);
            // A refused edit leaves its selection where it was.
            if (is_none(result))
                selections[i] = selection;
            else
                span.edited(*this);
            shift(static_cast<int64_t>(text.size()) - static_cast<int64_t>(before), i, count);
        }
        span.store(*this);
        return last_after;
    }

    // Nothing happened at index: no edit and no selection left.
    void forget(uint64_t index)
    {
        for (auto *per : {&selection_after, &edit_before, &edit_after})
            if (index < per->size()) (*per)[index] = no_range;
    }

    // Each selection, from the last, deletes what it holds, or the character
    // beside a caret; whatever it takes covers whole characters of the text
    // as it then is, and a selection that an edit after it reached is cut to
    // end where that edit began; one the cut left nothing to delete (a range
    // cut to nothing, a caret moved to the edge) becomes a caret there, its
    // entries recording that nothing happened. A caret with nothing to
    // delete towards ends the walk; each deletion's results are stored at
    // its index, and the later selections' entries move past it.
    void delete_selections(bool backward)
    {
        normalize();
        uint64_t unchanged = text.size();
        Span span{text.size()};
        for (uint64_t i = selections.size(); i-- > 0;) {
            range s = selections[i];
            uint64_t start = std::min<uint64_t>(s.location, unchanged);
            uint64_t end = std::min<uint64_t>(s.location + s.length, unchanged);
            const bool edge = backward ? start == 0 : start == text.size();
            if (s.length == 0 && edge && start == s.location) break;
            if (start == end && (s.length > 0 || edge)) {
                selections[i] = {start, 0};
                forget(i);
                continue;
            }
            const range cut{start, end - start};
            if (s.length == 0) {
                if (backward)
                    start--;
                else
                    end++;
            }
            start = char_start(text, start);
            end = char_end(text, end);
            uint64_t before = text.size();
            range result = replace(start, end - start, "");
            store(i);
            if (is_none(result)) { // refused: the selection stays, cut
                selections[i] = cut;
                continue;
            }
            unchanged = std::min(unchanged, start);
            span.edited(*this);
            shift(static_cast<int64_t>(text.size()) - static_cast<int64_t>(before), i,
                  selections.size());
        }
        span.store(*this);
    }
};

void check_list(const vx_range_array *array, const std::vector<range> &model)
{
    check(array->count == model.size());
    for (size_t i = 0; i < model.size(); i++)
        check(same(array->ranges[i], model[i]));
}

void compare(const Vexlo *ctx, const Model &m, bool whole)
{
    check(text_of(ctx) == m.text);
    check_list(ctx->selections, m.selections);
    std::vector<range> copied = fuzz_support::selections_of(ctx);
    check(copied.size() == m.selections.size() &&
          std::equal(copied.begin(), copied.end(), m.selections.begin(), same));
    check_list(ctx->edit_before, m.edit_before);
    check_list(ctx->edit_after, m.edit_after);
    check_list(ctx->selection_after, m.selection_after);
    check(same(vx_last_selected_range(ctx), m.last_selection));
    check(same(vx_last_edit_range_before(ctx), m.last_before));
    check(same(vx_last_edit_range_after(ctx), m.last_after));
    check(ctx->last_typed_byte == m.typed);
    check(vx_is_dirty(ctx) == m.dirty);
    if (whole) check(whole_characters(m.text));
}

// Whether a list lies in the text on character boundaries.
bool on_boundaries(const std::string &text, const std::vector<range> &list)
{
    for (range r : list)
        if (r.location > text.size() || r.length > text.size() - r.location ||
            continuation(text, r.location) || continuation(text, r.location + r.length))
            return false;
    return true;
}

const char *const pieces[] = {
    "a",  "b",   "c",   " ",   "\n",  "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
    "xy", "{--", "--}", "{==", "==}", "{++",      "++}",          "{~~",
    "~>", "~~}", "{>>", "<<}"};

std::string some_text(FuzzedDataProvider &data, size_t most)
{
    std::string text;
    size_t n = data.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < n; i++)
        text += pieces[data.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
    return text;
}

// Character boundaries of the text, its end included.
std::vector<uint64_t> boundaries(const std::string &text)
{
    std::vector<uint64_t> out;
    for (uint64_t i = 0; i <= text.size(); i++)
        if (!continuation(text, i)) out.push_back(i);
    return out;
}

// A range between two boundaries, or now and then one anywhere, also past
// the end.
range some_range(FuzzedDataProvider &data, const std::string &text)
{
    std::vector<uint64_t> b = boundaries(text);
    if (data.ConsumeIntegralInRange<int>(0, 15) == 0) {
        return {data.ConsumeIntegralInRange<uint64_t>(0, text.size() + 3),
                data.ConsumeIntegralInRange<uint64_t>(0, 4)};
    }
    size_t from = data.ConsumeIntegralInRange<size_t>(0, b.size() - 1);
    size_t to = std::min(b.size() - 1, from + data.ConsumeIntegralInRange<size_t>(0, 3));
    return {b[from], b[to] - b[from]};
}

// A list of selections in place order, each from the previous one's end, so
// that touching ranges and carets at one place are frequent.
std::vector<range> some_list(FuzzedDataProvider &data, const std::string &text)
{
    std::vector<uint64_t> b = boundaries(text);
    std::vector<range> list;
    size_t n = data.ConsumeIntegralInRange<size_t>(1, 4);
    size_t at = data.ConsumeIntegralInRange<size_t>(0, b.size() - 1);
    for (size_t i = 0; i < n; i++) {
        size_t to = std::min(b.size() - 1, at + data.ConsumeIntegralInRange<size_t>(0, 2));
        list.push_back({b[at], b[to] - b[at]});
        at = std::min(b.size() - 1, to + data.ConsumeIntegralInRange<size_t>(0, 2));
    }
    if (data.ConsumeBool()) std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // Options that change nothing the model follows (no typing handler), and
    // change tracking, whose gate the model asks.
    const uint64_t quiet[] = {SMART_RECORD_HISTORY, SMART_COUNT, SMART_MULTI_SELECTION,
                              SMART_INTERNAL_COMPLETE, SMART_TRACK_CHANGES};
    uint64_t options = 0;
    uint8_t flags = data.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < std::size(quiet); i++)
        if (flags & (1u << i)) options |= quiet[i];

    Model m;
    m.text = some_text(data, 12);
    Vexlo *ctx = vx_new(m.text.c_str(), data.ConsumeBool() ? none : m.text.size(), options);
    // Edits the gate allows go in as they are.
    ctx->pipeline.track_change = nullptr;
    m.tracking = options & SMART_TRACK_CHANGES;
    m.edit_before = m.edit_after = m.selection_after = {no_range, no_range};
    m.selections = {{0, 0}};
    // The text stays whole UTF-8 while every edit is asked for on character
    // boundaries; Delete and Backspace keep it so from any selection.
    bool whole = true;
    compare(ctx, m, whole);

    for (int step = 0; step < 24 && data.remaining_bytes() > 0; step++) {
        switch (data.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: {
            // Now and then the list the context holds, as the host writes
            // back the ranges it read.
            std::vector<range> list = data.ConsumeIntegralInRange<int>(0, 3) == 0
                                          ? m.selections
                                          : some_list(data, m.text);
            if (data.ConsumeIntegralInRange<int>(0, 7) == 0) {
                range r = some_range(data, m.text);
                list.insert(list.begin() + data.ConsumeIntegralInRange<size_t>(0, list.size()), r);
            }
            if (data.ConsumeIntegralInRange<int>(0, 15) == 0) {
                vx_set_selected_ranges(ctx, nullptr, list.size()); // changes nothing
                break;
            }
            vx_set_selected_ranges(ctx, list.data(), list.size());
            m.set_ranges(list);
            break;
        }
        case 1: {
            range r = some_range(data, m.text);
            // One range leaves the growth anchors alone.
            std::vector<range> anchors(ctx->selection_anchors->ranges,
                                       ctx->selection_anchors->ranges +
                                           ctx->selection_anchors->count);
            vx_set_selected_range(ctx, r.location, r.length);
            check_list(ctx->selection_anchors, anchors);
            m.set_list({r});
            if (m.selections.empty()) m.last_selection = no_range;
            break;
        }
        case 2:
            vx_reset_selection_lists(ctx);
            m.selections.clear();
            for (auto *per : {&m.edit_before, &m.edit_after, &m.selection_after})
                per->resize(1);
            break;
        case 3: {
            // One edit through the pipeline or one of its convenience entries.
            range r = some_range(data, m.text);
            if (data.ConsumeIntegralInRange<int>(0, 5) == 0) r.length = none;
            std::string with = some_text(data, 3);
            bool counted = data.ConsumeBool();
            uint64_t with_length = counted ? with.size() : none;
            range got = no_range;
            switch (data.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                got = vx_replace(ctx, r.location, r.length, with.c_str(), with_length);
                break;
            case 1:
                r.length = 0;
                got = vx_insert_text(ctx, r.location, with.c_str(), with_length);
                break;
            case 2:
                with.clear();
                got = vx_delete_range(ctx, r.location, r.length);
                break;
            case 3:
                r = {0, 0};
                got = vx_prepend_text(ctx, with.c_str(), with_length);
                break;
            default:
                r = {m.text.size(), 0};
                got = vx_append_text(ctx, with.c_str(), with_length);
                break;
            }
            if (r.location <= m.text.size() &&
                !on_boundaries(m.text, {{r.location, std::min<uint64_t>(
                                                         r.length, m.text.size() - r.location)}}))
                whole = false;
            check(same(got, m.replace(r.location, r.length, with)));
            break;
        }
        case 4:
        case 5: {
            std::string with = some_text(data, 3);
            bool counted = data.ConsumeBool();
            Model probe = m;
            probe.normalize();
            if (probe.selections.empty()
                    ? !is_none(m.last_selection) && !on_boundaries(m.text, {m.last_selection})
                    : !on_boundaries(m.text, probe.selections))
                whole = false;
            range got = vx_replace_selections(ctx, with.c_str(), counted ? with.size() : none);
            check(same(got, m.replace_selections(with)));
            break;
        }
        case 6:
        case 7: {
            bool backward = data.ConsumeBool();
            if (backward)
                vx_delete_backward(ctx);
            else
                vx_delete_forward(ctx);
            m.delete_selections(backward);
            break;
        }
        case 8: {
            range r = {data.ConsumeIntegralInRange<uint64_t>(0, m.text.size() + 2),
                       data.ConsumeBool() ? none : data.ConsumeIntegralInRange<uint64_t>(0, 20)};
            range got = r;
            bool ok = vx_clamp_range(ctx, &got);
            check(ok == (r.location <= m.text.size()));
            if (ok)
                check(same(got,
                           {r.location, std::min<uint64_t>(r.length, m.text.size() - r.location)}));
            break;
        }
        case 9:
            check(is_none(vx_clear_last_ranges(ctx)));
            m.last_selection = m.last_before = m.last_after = no_range;
            break;
        case 10: {
            // The walking steps on their own, as a command drives them.
            uint64_t count = m.selections.size();
            uint64_t index = data.ConsumeIntegralInRange<uint64_t>(0, count + 1);
            switch (data.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                vx_store_selection_result(ctx, index);
                m.store(index);
                break;
            case 1: {
                int64_t delta = data.ConsumeIntegralInRange<int64_t>(-4, 4);
                uint64_t upto = data.ConsumeIntegralInRange<uint64_t>(0, count + 1);
                vx_shift_later_selections(ctx, delta, index, upto);
                m.shift(delta, index, upto);
                break;
            }
            default: {
                uint64_t upto = data.ConsumeIntegralInRange<uint64_t>(0, count + 1);
                check(same(vx_merge_last_edit_ranges(ctx, upto), m.merge(upto)));
                break;
            }
            }
            break;
        }
        default:
            vx_set_clean(ctx);
            m.dirty = false;
            break;
        }
        compare(ctx, m, whole);
    }
    vx_free(ctx, 1);
    return 0;
}
