// Types keys, Backspace, pastes, Tab, caret moves, case commands, undo and
// redo into a context with random expansion keys (added one by one, also
// between keystrokes, or read from an expansion file) and with the delimiter
// settings switched at random, and checks every step against a plain model
// of the expansion handler: the trigger table, which key expands and where
// (never after a caret move, in a paste, over what a command wrote, or
// without its delimiter when one is required; before the pairs handler, a
// kept delimiter then typed after the expansion in the same step), what the
// placeholders and scripts become, the selection left (the first caret
// mark), that the text outside the key is untouched, that Tab selects the
// next mark, and that one undo gives back the text and the selection from
// before a step and redo makes the step again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/case_conversion.h"
#include "editing/vx_expansion.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::boundary;
using fuzz_support::check;
using fuzz_support::text_of;

constexpr size_t kMaxSteps = 128;
constexpr size_t kMaxKeys = 6;
// Expansions of "%replaced" over a selection can double the text each step.
constexpr size_t kMaxText = 4096;
// More snippets than this in one expansion and the library's bound on
// self-including snippets may apply; the model then stops checking that step.
constexpr int kMaxModelSnippets = 7;

// Letters that form no date placeholder after a "%".
const char *const kLetters[] = {"f", "i", "k", " ", ".", "\t", "\u00e9", "%", "|", "(", ")", "\""};
// Pieces of expansion texts; "*" stands for a snippet name made of letters.
const char *const kPieces[] = {
    "Q",  "o", "\u00e9", "%|",        "%%",         "%Y",        "\\%Y", "%n",          "%t",
    "%q", "%", "\\",     "%replaced", "%clipboard", "%snippet:", "*",    "%snippet:*%",
};
const char *const kScripts[] = {
    "%script:return 1, 2",
    "%script:return nil",
    "%script:return vx_retrieve_text(_VX_REPLACE_OFFSET, _VX_REPLACE_LEN) .. '%|'",
    "%script:return vx_length()",
};
const char kDateLetters[] = "%ABCDFGHIMRSTUVWXYZabcdeghjmnprtuwxyz";
const char kClipboard[] = "c%|\\%%Y";

bool fake_clipboard(char **out_text, size_t *out_length)
{
    *out_text = strdup(kClipboard);
    if (!*out_text) return false;
    *out_length = strlen(*out_text);
    return true;
}

bool is_separator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r' ||
           (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool one_character(const std::string &s)
{
    return !s.empty() && boundary(s, 1) == s.size();
}

bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string now(char letter)
{
    const char format[3] = {'%', letter, '\0'};
    time_t t = time(nullptr);
    struct tm parts;
    localtime_r(&t, &parts);
    char out[64];
    return std::string(out, strftime(out, sizeof out, format, &parts));
}

struct Key {
    std::string key;
    std::string expansion;
};

// A recorded step: the text around it, the range the caller asked to replace
// and the selection a handler left (none without one; unknown when the pairs
// handler may have acted).
struct Step {
    std::string before;
    std::string after;
    range requested;
    std::optional<range> selection_after;
};

// The expansion and Tab-to-mark handlers and the rest of the pipeline as the
// Parts state them, with the Return handler off. The pairs handler, when on,
// is not modelled: a step it may have acted in takes the library's outcome.
struct Model {
    std::string text;
    bool delimited = false;
    bool preserve = false;
    bool tab_mark = false;
    bool clipboard = false;
    bool pairs = false;
    std::vector<Key> keys;
    // The quick filter over the last bytes of the keys, as each key was
    // added under the delimiter setting of its moment.
    unsigned char triggers[256] = {};
    int64_t typing_start = -1;
    std::optional<std::string> replaced;
    range last_selection = {VX_NONE, VX_NONE};
    // Linear undo history at coalescing level 0: one entry per step.
    std::vector<Step> done;
    std::vector<Step> undone;
    // Set when a step leaves what the model can tell.
    bool lost = false;
    // The delimiter an expansion kept, to be typed after it.
    std::optional<char> kept;

    const Key *longest_suffix(const std::string &s) const
    {
        const Key *best = nullptr;
        for (const Key &k : keys)
            if (ends_with(s, k.key) && (!best || k.key.size() > best->key.size())) best = &k;
        return best;
    }

    // Marks the trigger table, also for a key already present, and adds a
    // key not yet present; false for one already there.
    bool add(const Key &k)
    {
        size_t d = delimited ? 1 : 0;
        if (d)
            for (unsigned b = 0; b < 256; b++)
                if (is_separator(static_cast<unsigned char>(b))) triggers[b] |= 1;
        size_t len = k.key.size();
        for (size_t j = 0; j < len && j + d < 4; j++) {
            unsigned bit = 2 * static_cast<unsigned>(j + d) + (j == len - 1 ? 1 : 0);
            triggers[static_cast<unsigned char>(k.key[len - 1 - j])] |=
                static_cast<unsigned char>(1u << bit);
        }
        const Key *present = longest_suffix(k.key);
        if (present && present->key == k.key) return false;
        keys.push_back(k);
        return true;
    }

    // The trigger-table test before the caret at p: the typed character's
    // last byte at distance 0 (the delimiter's, with the delimiter rule),
    // then the bytes before it.
    bool triggers_pass(uint64_t p, const std::string &typed) const
    {
        std::string tail = text.substr(0, p) + (delimited ? typed.substr(0, 1) : typed);
        auto t = [&](size_t k) {
            return triggers[static_cast<unsigned char>(tail[tail.size() - 1 - k])];
        };
        if (t(0) & 2) return true;
        if (!(t(0) & 1)) return false;
        for (size_t k = 1; k <= 3; k++) {
            if (tail.size() <= k) return true;
            if (t(k) & (1u << (2 * k + 1))) return true;
            if (!(t(k) & (1u << (2 * k)))) return false;
        }
        return true;
    }

    void end_run()
    {
        typing_start = -1;
        replaced.reset();
    }

    std::optional<std::string> fill(std::string s) const
    {
        int snippets = 0;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '%') {
                i += 2;
            } else if (s[i] != '%') {
                i++;
            } else if (s.compare(i, 9, "%snippet:") == 0) {
                size_t close = s.find('%', i + 9);
                if (close == std::string::npos) break;
                if (++snippets > kMaxModelSnippets) return std::nullopt;
                const Key *k = longest_suffix(s.substr(i + 9, close - (i + 9)));
                s.replace(i, close + 1 - i, k ? k->expansion : "");
            } else if (s.compare(i, 10, "%clipboard") == 0) {
                if (clipboard) {
                    s.replace(i, 10, kClipboard);
                    i += strlen(kClipboard);
                } else {
                    i++;
                }
            } else if (s.compare(i, 9, "%replaced") == 0) {
                // The selected text goes in literally (the bound this library
                // chose for a selection that itself holds "%replaced").
                std::string r = replaced.value_or("");
                s.replace(i, 9, r);
                i += r.size();
            } else if (i + 1 < s.size() && s[i + 1] != '\0' && strchr(kDateLetters, s[i + 1])) {
                // Only the conversions that cannot change between the
                // model's reading of the clock and the library's.
                if (!strchr("%Ynt", s[i + 1])) return std::nullopt;
                std::string date = now(s[i + 1]);
                s.replace(i, 2, date);
                i += date.size();
            } else {
                i++;
            }
        }
        return s;
    }

    std::optional<std::string> script(const std::string &program, range edit) const
    {
        if (program == kScripts[0]) return "2";
        if (program == kScripts[1]) return "";
        if (program == kScripts[2]) return text.substr(edit.location, edit.length) + "%|";
        if (program == kScripts[3]) return std::to_string(text.size()) + ".0";
        return std::nullopt;
    }

    // The longest key ending the run at the caret, as the handler replaces it.
    std::optional<range> expand(range *edit, std::string *typed)
    {
        uint64_t p = edit->location;
        uint64_t s = static_cast<uint64_t>(typing_start);
        char c = (*typed)[0];
        // Without the delimiter rule the typed character, all its bytes,
        // ends the run.
        std::string run = text.substr(s, p - s);
        if (!delimited) run += *typed;
        if (run.empty()) return std::nullopt;
        const Key *k = longest_suffix(run);
        if (!k) return std::nullopt;
        uint64_t at = s + (run.size() - k->key.size());
        // Typed over a selection, the one-byte key replaces it too.
        *edit = range{at, p + edit->length - at};
        std::string expansion = k->expansion;
        if (expansion.compare(0, 8, "%script:") == 0) {
            std::optional<std::string> result = script(expansion, *edit);
            if (!result) {
                lost = true;
                return std::nullopt;
            }
            expansion = *result;
        }
        std::optional<std::string> filled = fill(expansion);
        if (!filled) {
            lost = true;
            return std::nullopt;
        }
        // The kept delimiter comes after the placeholders and the mark: with
        // a mark it stands after the expansion, otherwise it is typed after
        // it, through the handlers after the expansion's.
        size_t mark = filled->find("%|");
        *typed = *filled;
        if (mark != std::string::npos) {
            if (delimited && preserve) *typed += c;
            return range{at + mark, 2};
        }
        if (delimited && preserve) kept = c;
        return range{at + typed->size(), 0};
    }

    std::optional<range> check_expansion(range *edit, std::string *typed)
    {
        uint64_t p = edit->location;
        uint64_t n = edit->length;
        // A deletion of one byte, or of one whole character of several:
        // Backspace right before the caret keeps the run, any other ends it.
        if (n > 0 && typed->empty() && (n == 1 || one_character(text.substr(p, n)))) {
            if (last_selection.location != p + n) end_run();
            return std::nullopt;
        }
        // One character typed over a selection of any length, a single
        // byte too.
        if (n > 0) {
            if (!typed->empty() && !one_character(*typed)) {
                end_run();
                return std::nullopt;
            }
            typing_start = static_cast<int64_t>(p);
            replaced = text.substr(p, n);
            if (typed->empty() || !triggers_pass(p, *typed)) return std::nullopt;
            return expand(edit, typed);
        }
        if (typed->empty()) return std::nullopt;
        if (!one_character(*typed)) {
            end_run();
            return std::nullopt;
        }
        if (p != last_selection.location) {
            typing_start = static_cast<int64_t>(p);
            replaced.reset();
            return std::nullopt;
        }
        if (typing_start < 0 || static_cast<uint64_t>(typing_start) > p)
            typing_start = static_cast<int64_t>(p);
        if (delimited && !is_separator(static_cast<unsigned char>((*typed)[0])))
            return std::nullopt;
        if (!triggers_pass(p, *typed)) return std::nullopt;
        return expand(edit, typed);
    }

    std::optional<range> tab_to_mark(range *edit, std::string *typed) const
    {
        if (*typed != "\t") return std::nullopt;
        uint64_t after = edit->location + edit->length;
        size_t mark = after < text.size() ? text.find("%|", after) : std::string::npos;
        if (mark == std::string::npos) mark = text.find("%|");
        if (mark == std::string::npos) return std::nullopt;
        typed->clear();
        edit->length = 0;
        return range{mark, 2};
    }

    void record(Step step)
    {
        done.push_back(std::move(step));
        undone.clear();
    }

    // vx_replace over the selection with the typed text; none when the pairs
    // handler may have acted.
    std::optional<range> replace(range selection, std::string typed, bool handlers)
    {
        const std::string before = text;
        range edit = selection;
        uint64_t typed_at = selection.location;
        kept.reset();
        std::optional<range> result = check_expansion(&edit, &typed);
        if (kept) {
            // The kept delimiter, typed at the caret the expansion leaves:
            // both go in as one step.
            if (handlers && pairs) return std::nullopt;
            text.replace(edit.location, edit.length, typed);
            typed_at = edit.location + typed.size();
            edit = range{typed_at, 0};
            typed = std::string(1, *kept);
            result.reset();
        }
        if (!result && handlers && pairs) return std::nullopt;
        if (!result && handlers && tab_mark) result = tab_to_mark(&edit, &typed);
        std::optional<range> selection_after = result;
        if (!result) result = range{typed_at + typed.size(), 0};
        if (kept) selection_after = result;
        text.replace(edit.location, edit.length, typed);
        if (kept || edit.length > 0 || !typed.empty())
            record(
                Step{before, text, selection, selection_after.value_or(range{VX_NONE, VX_NONE})});
        last_selection = *result;
        return result;
    }

    // A command's edit goes in as the command built it, past every typing
    // handler, and ends the run: what it wrote was never typed.
    range command(range selection, const std::string &built)
    {
        const std::string before = text;
        text.replace(selection.location, selection.length, built);
        record(Step{before, text, selection, range{VX_NONE, VX_NONE}});
        end_run();
        last_selection = range{selection.location + built.size(), 0};
        return last_selection;
    }

    // A step the model could not tell: the library's text and selection
    // stand, and whether it was recorded is the library's word.
    void take(const std::string &library_text, range library_result, range selection, bool recorded)
    {
        if (recorded) record(Step{text, library_text, selection, std::nullopt});
        text = library_text;
        last_selection = library_result;
    }
};

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Model model;
    model.delimited = data.ConsumeBool();
    model.preserve = data.ConsumeBool();
    model.tab_mark = data.ConsumeBool();
    model.clipboard = data.ConsumeBool();
    model.pairs = data.ConsumeBool();
    uint64_t options = SMART_EXPANSION | SMART_RECORD_HISTORY | SMART_MULTI_SELECTION;
    if (model.delimited) options |= REQUIRE_DELIMITER;
    if (model.preserve) options |= PRESERVE_DELIMITER;
    if (model.tab_mark) options |= SMART_TAB_MARK;
    if (model.pairs) options |= SMART_PAIRS;

    for (int i = data.ConsumeIntegralInRange(0, 8); i > 0; i--)
        model.text += data.PickValueInArray(kLetters);
    Vexlo *ctx = vx_new(model.text.data(), model.text.size(), options);
    if (model.clipboard) vx_set_clipboard_callback(ctx, fake_clipboard);

    auto random_key = [&data] {
        Key k;
        for (int j = data.ConsumeIntegralInRange(1, 4); j > 0; j--)
            k.key += data.PickValueInArray(kLetters);
        if (data.ConsumeIntegralInRange(0, 7) == 0) {
            k.expansion = data.PickValueInArray(kScripts);
            return k;
        }
        for (int j = data.ConsumeIntegralInRange(0, 4); j > 0; j--) {
            std::string piece = data.PickValueInArray(kPieces);
            size_t star = piece.find('*');
            if (star != std::string::npos) {
                std::string name;
                for (int m = data.ConsumeIntegralInRange(0, 3); m > 0; m--)
                    name += data.PickValueInArray(kLetters);
                piece.replace(star, 1, name);
            }
            k.expansion += piece;
        }
        return k;
    };
    // A key given twice keeps its first expansion.
    auto add_key = [&](const Key &k) {
        if (vx_add_trigger(ctx, k.key.c_str(), k.expansion.c_str()) != model.add(k))
            __builtin_trap();
    };

    // The keys come one by one or in one expansion file.
    size_t key_count = data.ConsumeIntegralInRange<size_t>(1, kMaxKeys);
    if (data.ConsumeBool()) {
        std::string file = data.ConsumeBool() ? "\xEF\xBB\xBF" : "";
        file += R"({"expansions": [{"key": "", "expansion": "empty"}, 7)";
        for (size_t i = 0; i < key_count; i++) {
            Key k = random_key();
            file += ", {\"expansion\": " + json_string(k.expansion) +
                    ", \"other\": [1], \"key\": " + json_string(k.key) + "}";
            model.add(k);
        }
        vx_load_expansions_string(ctx, (file + "]}").c_str());
    } else {
        for (size_t i = 0; i < key_count; i++)
            add_key(random_key());
    }

    range selection = {model.text.size(), 0};
    for (size_t step = 0;
         step < kMaxSteps && data.remaining_bytes() > 0 && model.text.size() < kMaxText; step++) {
        std::optional<range> expected;
        range result = {VX_NONE, VX_NONE};
        range requested = selection;
        const vx_history_entry *current = vx_undo_stack_pointer(ctx);
        switch (data.ConsumeIntegralInRange(0, 11)) {
        case 0: { // Backspace, over one byte or, as the editor's, one character
            if (requested.length == 0) {
                if (requested.location == 0) continue;
                uint64_t start = requested.location - 1;
                if (data.ConsumeBool())
                    while (start > 0 && boundary(model.text, start) != start)
                        start--;
                requested = range{start, requested.location - start};
            }
            expected = model.replace(requested, "", true);
            result = vx_delete_range(ctx, requested.location, requested.length);
            break;
        }
        case 1: { // a caret move or a selection, on character boundaries
            uint64_t length = model.text.size();
            uint64_t a = boundary(model.text, data.ConsumeIntegralInRange<uint64_t>(0, length));
            uint64_t b = boundary(model.text, data.ConsumeIntegralInRange<uint64_t>(a, length));
            selection = range{a, b - a};
            continue;
        }
        case 2: { // a paste, with the typing handlers off as the editor does it
            std::string text;
            for (int j = data.ConsumeIntegralInRange(0, 4); j > 0; j--)
                text += data.PickValueInArray(kLetters);
            const uint64_t typing = SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_TAB_MARK;
            uint64_t saved = vx_get_options(ctx) & typing;
            vx_disable_options(ctx, typing);
            expected = model.replace(selection, text, false);
            result =
                vx_replace(ctx, selection.location, selection.length, text.data(), text.size());
            vx_enable_options(ctx, saved);
            break;
        }
        case 5: { // upper or lower case of the selection, ASCII letters only
            if (selection.length == 0) continue;
            const bool upper = data.ConsumeBool();
            const char first = upper ? 'a' : 'A';
            std::string built = model.text.substr(selection.location, selection.length);
            for (char &c : built)
                if (c >= first && c <= first + 25) c ^= 0x20;
            expected = model.command(selection, built);
            vx_set_selected_range(ctx, selection.location, selection.length);
            (upper ? vx_upper_case : vx_lower_case)(ctx);
            result = vx_last_selected_range(ctx);
            break;
        }
        case 4: { // settings change and keys come between keystrokes
            switch (data.ConsumeIntegralInRange(0, 2)) {
            case 0:
                vx_toggle_options(ctx, REQUIRE_DELIMITER);
                model.delimited = !model.delimited;
                break;
            case 1:
                vx_toggle_options(ctx, PRESERVE_DELIMITER);
                model.preserve = !model.preserve;
                break;
            default:
                if (model.keys.size() < 2 * kMaxKeys) add_key(random_key());
                break;
            }
            continue;
        }
        case 3: { // undo takes back exactly the last step, redo makes it again
            bool undo = data.ConsumeBool();
            std::vector<Step> &from = undo ? model.done : model.undone;
            if ((undo ? vx_undo(ctx) : vx_redo(ctx)) != !from.empty()) __builtin_trap();
            if (from.empty()) continue;
            Step last = from.back();
            from.pop_back();
            model.text = undo ? last.before : last.after;
            if (undo)
                model.last_selection = last.requested;
            else if (last.selection_after)
                model.last_selection = *last.selection_after;
            else
                model.last_selection = vx_last_selected_range(ctx);
            (undo ? model.undone : model.done).push_back(last);
            result = vx_last_selected_range(ctx);
            expected = model.last_selection;
            break;
        }
        default: {
            std::string key = data.PickValueInArray(kLetters);
            expected = model.replace(selection, key, true);
            result = vx_replace(ctx, selection.location, selection.length, key.data(), key.size());
            break;
        }
        }
        check(ctx, result);
        if (model.lost) break;
        if (!expected) {
            model.take(text_of(ctx), result, requested, vx_undo_stack_pointer(ctx) != current);
            expected = result;
        }
        if (text_of(ctx) != model.text) __builtin_trap();
        if (!vx_range_equal(result, *expected)) __builtin_trap();
        if (!vx_range_equal(vx_last_selected_range(ctx), model.last_selection)) __builtin_trap();
        // After undo and redo the host shows a caret where the selection was.
        selection = fuzz_support::in_text(ctx, result);
    }
    vx_free(ctx, 1);
    return 0;
}
