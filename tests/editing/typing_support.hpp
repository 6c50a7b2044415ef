// Typing into a context as the editor does, with texts that mark the
// selection: "‸" is a caret, "«...»" a selected range.
#ifndef JW_TESTS_EDITING_TYPING_SUPPORT_HPP
#define JW_TESTS_EDITING_TYPING_SUPPORT_HPP

#include <string>
#include <vector>

#include "editing/vx_replace.h"
#include "vx_test_support.hpp"

namespace typing
{
const std::string caret_mark = "\u2038";
const std::string open_mark = "\u00ab";
const std::string close_mark = "\u00bb";
// A key that stands for Backspace.
const std::string backspace = "\b";

struct Marked {
    std::string text;
    range selection;
};

inline Marked parse(std::string marked)
{
    size_t caret = marked.find(caret_mark);
    if (caret != std::string::npos) {
        marked.erase(caret, caret_mark.size());
        return {marked, range{caret, 0}};
    }
    size_t open = marked.find(open_mark);
    marked.erase(open, open_mark.size());
    size_t close = marked.find(close_mark);
    marked.erase(close, close_mark.size());
    return {marked, range{open, close - open}};
}

inline std::string render(const Vexlo *ctx, range selection)
{
    std::string text = text_of(ctx);
    if (selection == no_range || selection.location + selection.length > text.size())
        return text + " [no selection]";
    if (selection.length == 0) return text.insert(selection.location, caret_mark);
    text.insert(selection.location + selection.length, close_mark);
    return text.insert(selection.location, open_mark);
}

// One key at the selection: Backspace deletes the selection or the byte
// before the caret, anything else replaces the selection.
inline range press(Vexlo *ctx, range selection, const std::string &key)
{
    if (key != backspace)
        return vx_replace(ctx, selection.location, selection.length, key.data(), key.size());
    if (selection.length > 0) return vx_delete_range(ctx, selection.location, selection.length);
    return vx_delete_range(ctx, selection.location - 1, 1);
}

// A paste, for which the editor switches the typing handlers off.
inline range paste(Vexlo *ctx, range selection, const std::string &text)
{
    const uint64_t typing = SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_TAB_MARK;
    uint64_t saved = vx_get_options(ctx) & typing;
    vx_disable_options(ctx, typing);
    range result = vx_replace(ctx, selection.location, selection.length, text.data(), text.size());
    vx_enable_options(ctx, saved);
    return result;
}

// Keys typed one after the other, each at the selection the last one left;
// the result is the text with that selection marked.
inline std::string type_keys(Vexlo *ctx, range selection, const std::vector<std::string> &keys)
{
    for (const std::string &key : keys)
        selection = press(ctx, selection, key);
    return render(ctx, selection);
}

inline std::string type_keys(const std::string &marked, uint64_t options,
                             const std::vector<std::string> &keys)
{
    Marked start = parse(marked);
    Context ctx = make_context(start.text, options);
    return type_keys(ctx.get(), start.selection, keys);
}
} // namespace typing

#endif
