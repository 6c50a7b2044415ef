// Inputs that could make the editing library or the note index slower than
// linear in their size. Every family runs at two sizes, one twice the other:
// a time that grows by much more than 2x when the size doubles points at
// work that is quadratic somewhere.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "editing/case_conversion.h"
#include "editing/completion.h"
#include "editing/tst.h"
#include "editing/vx_cleanup.h"
#include "editing/vx_convert.h"
#include "editing/vx_critic.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_emphasis.h"
#include "editing/vx_expansion.h"
#include "editing/vx_highlight.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "markup/core/stack.h"
#include "noteindex/bloom.h"
#include "noteindex/index_store.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

namespace
{

// The options of a host with every typing aid on.
constexpr uint64_t editor_options = SMART_COUNT | SMART_PAIRS | SMART_ENTER | SMART_ENTER_LIST |
                                    SMART_ENTER_BLOCKQUOTE | SMART_ENTER_INDENT |
                                    SMART_RECORD_HISTORY | SMART_DISPLAY_COPY |
                                    SMART_MULTI_SELECTION | SMART_EXPANSION;

std::string repeat(const std::string &piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++)
        text += piece;
    return text;
}

std::string words_line(size_t bytes)
{
    std::string text;
    for (size_t i = 0; text.size() < bytes; i++)
        text += (i % 7 == 0) ? "Caf\xC3\xA9 " : "word" + std::to_string(i % 1000) + " ";
    return text;
}

std::string many_lines(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; i++)
        text += "line " + std::to_string(i) + " of the note\n";
    return text;
}

size_t arg(const benchmark::State &state)
{
    return static_cast<size_t>(state.range(0));
}

// Runs the operation on a fresh context each iteration; only the operation
// is timed.
template <typename Setup, typename Operation>
void on_fresh_context(benchmark::State &state, const std::string &text, uint64_t options,
                      Setup setup, Operation operation)
{
    for (auto _ : state) {
        state.PauseTiming();
        Vexlo *ctx = vx_new(text.data(), text.size(), options);
        setup(ctx);
        state.ResumeTiming();
        operation(ctx);
        state.PauseTiming();
        vx_free(ctx, 1);
        state.ResumeTiming();
    }
}

void no_setup(Vexlo *) {}

// --- Typing, deleting and pasting through the replace pipeline ---

void type_text(Vexlo *ctx, uint64_t caret, int keys)
{
    for (int i = 0; i < keys; i++)
        caret = vx_replace(ctx, caret, 0, i % 5 == 4 ? " " : "e", 1).location;
}

void BM_PathoTypeSingleLine(benchmark::State &state)
{
    const std::string text = words_line(arg(state));
    on_fresh_context(state, text, editor_options, no_setup,
                     [&](Vexlo *ctx) { type_text(ctx, text.size() / 2, 100); });
}
BENCHMARK(BM_PathoTypeSingleLine)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

void BM_PathoTypeManyLines(benchmark::State &state)
{
    const std::string text = many_lines(arg(state));
    on_fresh_context(state, text, editor_options, no_setup,
                     [&](Vexlo *ctx) { type_text(ctx, text.size() / 2, 100); });
}
BENCHMARK(BM_PathoTypeManyLines)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PathoDeleteSingleLine(benchmark::State &state)
{
    const std::string text = words_line(arg(state));
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) { vx_set_selected_range(ctx, text.size() / 2, 0); },
        [&](Vexlo *ctx) {
            for (int i = 0; i < 100; i++)
                vx_delete_backward(ctx);
        });
}
BENCHMARK(BM_PathoDeleteSingleLine)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

void BM_PathoDeleteManyLines(benchmark::State &state)
{
    const std::string text = many_lines(arg(state));
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) { vx_set_selected_range(ctx, text.size() / 2, 0); },
        [&](Vexlo *ctx) {
            for (int i = 0; i < 100; i++)
                vx_delete_backward(ctx);
        });
}
BENCHMARK(BM_PathoDeleteManyLines)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A paste as large as the text it goes into. Its time is mostly fresh
// memory being mapped, and jumps with the allocator's state rather than
// with the size.
void BM_PathoPasteManyLines(benchmark::State &state)
{
    const std::string text = many_lines(arg(state));
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        vx_replace(ctx, text.size() / 2, 0, text.data(), text.size());
    });
}
BENCHMARK(BM_PathoPasteManyLines)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathoPasteSingleLine(benchmark::State &state)
{
    const std::string text = words_line(arg(state));
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        vx_replace(ctx, text.size() / 2, 0, text.data(), text.size());
    });
}
BENCHMARK(BM_PathoPasteSingleLine)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Return typed at the end of a long list, ten times.
void BM_PathoSmartReturnLongList(benchmark::State &state)
{
    const std::string text = repeat("* an item of the list\n", arg(state)) + "* last";
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        uint64_t caret = text.size();
        for (int i = 0; i < 10; i++) {
            caret = vx_replace(ctx, caret, 0, "\n", 1).location;
            caret = vx_replace(ctx, caret, 0, "x", 1).location;
        }
    });
}
BENCHMARK(BM_PathoSmartReturnLongList)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A caret on every line of the text, offset bytes into it, and one command
// run over all of them.
void on_caret_per_line(benchmark::State &state, const std::string &text, uint64_t offset,
                       void (*command)(Vexlo *))
{
    std::vector<range> carets;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        carets.push_back(vx_range_make(at + offset, 0));
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) { vx_set_selected_ranges(ctx, carets.data(), carets.size()); }, command);
}

// The same over many short lines.
void on_caret_per_line(benchmark::State &state, uint64_t offset, void (*command)(Vexlo *))
{
    on_caret_per_line(state, many_lines(arg(state)), offset, command);
}

// One caret on every line, one key typed into all of them. Each edit moves
// every later selection: quadratic in the carets by design.
void BM_PathoTypeManySelections(benchmark::State &state)
{
    on_caret_per_line(state, 0, [](Vexlo *ctx) { vx_replace_selections(ctx, "x", 1); });
}
BENCHMARK(BM_PathoTypeManySelections)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PathoDeleteManySelections(benchmark::State &state)
{
    on_caret_per_line(state, 2, vx_delete_backward);
}
BENCHMARK(BM_PathoDeleteManySelections)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// --- The highlight tree ---

void reparse_and_edit(benchmark::State &state, const std::string &text)
{
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        vx_reparse(ctx, true);
        benchmark::DoNotOptimize(vx_highlight_range_for_edit(ctx, text.size() / 2, 0, 1));
    });
}

// Nesting as deep as the text is long: every marker on one line.
void BM_PathoHighlightNestedQuotes(benchmark::State &state)
{
    reparse_and_edit(state, repeat("> ", arg(state)) + "quoted\n");
}
BENCHMARK(BM_PathoHighlightNestedQuotes)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_PathoHighlightNestedLists(benchmark::State &state)
{
    reparse_and_edit(state, repeat("* ", arg(state)) + "item\n");
}
BENCHMARK(BM_PathoHighlightNestedLists)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// Each line one level deeper: the text grows with the square of the depth.
void BM_PathoHighlightIndentedLists(benchmark::State &state)
{
    std::string text;
    for (size_t depth = 0; depth < arg(state); depth++)
        text += std::string(depth * 4, ' ') + "* item\n";
    reparse_and_edit(state, text);
}
BENCHMARK(BM_PathoHighlightIndentedLists)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PathoHighlightLongList(benchmark::State &state)
{
    reparse_and_edit(state, repeat("* item with *emphasis* and `code`\n", arg(state)));
}
BENCHMARK(BM_PathoHighlightLongList)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PathoHighlightManyBlocks(benchmark::State &state)
{
    reparse_and_edit(state, repeat("A paragraph of text.\n\n", arg(state)));
}
BENCHMARK(BM_PathoHighlightManyBlocks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The block range for one edit in a chain of many blocks, the chain kept.
void BM_PathoHighlightRangeManyBlocks(benchmark::State &state)
{
    const std::string text = repeat("A paragraph of text.\n\n", arg(state));
    Vexlo *ctx = vx_new(text.data(), text.size(), editor_options);
    vx_reparse(ctx, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(vx_highlight_range_for_edit(ctx, text.size() - 5, 0, 0));
    vx_free(ctx, 1);
}
BENCHMARK(BM_PathoHighlightRangeManyBlocks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// --- Undo history ---

// Keys typed one by one without coalescing, then undone and redone.
void BM_PathoUndoRedoLongHistory(benchmark::State &state)
{
    const int keys = static_cast<int>(arg(state));
    const std::string text = many_lines(1000);
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) {
            vx_set_undo_coalesce_level(ctx, 0);
            type_text(ctx, text.size() / 2, keys);
        },
        [&](Vexlo *ctx) {
            while (vx_undo(ctx)) {
            }
            while (vx_redo(ctx)) {
            }
        });
}
BENCHMARK(BM_PathoUndoRedoLongHistory)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PathoRecordLongHistory(benchmark::State &state)
{
    const int keys = static_cast<int>(arg(state));
    const std::string text = many_lines(1000);
    on_fresh_context(
        state, text, editor_options, [](Vexlo *ctx) { vx_set_undo_coalesce_level(ctx, 0); },
        [&](Vexlo *ctx) { type_text(ctx, text.size() / 2, keys); });
}
BENCHMARK(BM_PathoRecordLongHistory)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Words typed at level 1, the whole text then replaced by nothing and
// everything undone: the last entry overlaps every entry before it, so the
// redo gate must not follow each of them to the end of the list.
void BM_PathoCanRedoOverlappedHistory(benchmark::State &state)
{
    Vexlo *ctx = vx_new("", 0, editor_options);
    vx_set_undo_coalesce_level(ctx, 1);
    type_text(ctx, 0, static_cast<int>(arg(state)) * 5);
    vx_replace(ctx, 0, vx_text(ctx)->length, "", 0);
    while (vx_undo(ctx)) {
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vx_can_redo(ctx, VX_HISTORY_EDIT));
    vx_free(ctx, 1);
}
BENCHMARK(BM_PathoCanRedoOverlappedHistory)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// Keys typed and backspaced again at the given level, everything undone,
// then everything redone: every typed entry is overlapped by a backspace.
void BM_PathoRedoTypedAndErased(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(1));
    on_fresh_context(
        state, "", editor_options,
        [&](Vexlo *ctx) {
            vx_set_undo_coalesce_level(ctx, static_cast<int16_t>(state.range(0)));
            type_text(ctx, 0, keys);
            for (int i = keys; i > 0; i--)
                vx_replace(ctx, static_cast<uint64_t>(i - 1), 1, "", 0);
            while (vx_undo(ctx)) {
            }
        },
        [](Vexlo *ctx) {
            while (vx_redo(ctx)) {
            }
        });
}
BENCHMARK(BM_PathoRedoTypedAndErased)
    ->Args({1, 4000})
    ->Args({1, 8000})
    ->Args({0, 1000})
    ->Args({0, 2000})
    ->Unit(benchmark::kMillisecond);

// One run of keys at the highest coalescing level, all merged into one
// entry: each key must join the run without walking what it holds.
void BM_PathoTypeCoalescedRun(benchmark::State &state)
{
    on_fresh_context(
        state, "", editor_options, [](Vexlo *ctx) { vx_set_undo_coalesce_level(ctx, 255); },
        [&](Vexlo *ctx) { type_text(ctx, 0, static_cast<int>(arg(state))); });
}
BENCHMARK(BM_PathoTypeCoalescedRun)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One entry per key, all undone in the setup, then all redone: the redo gate
// and step must not look for the end of the list each time.
void BM_PathoRedoAllLongHistory(benchmark::State &state)
{
    on_fresh_context(
        state, "", editor_options,
        [&](Vexlo *ctx) {
            vx_set_undo_coalesce_level(ctx, 0);
            type_text(ctx, 0, static_cast<int>(arg(state)));
            while (vx_undo(ctx)) {
            }
        },
        [](Vexlo *ctx) {
            while (vx_redo(ctx)) {
            }
        });
}
BENCHMARK(BM_PathoRedoAllLongHistory)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// History mode, one entry per key, all undone: each undo appends an inverse,
// and the undo gate must not follow every later entry to test an overlap.
void BM_PathoHistoryModeUndoAll(benchmark::State &state)
{
    on_fresh_context(
        state, "", editor_options | SMART_HISTORY_UNDO,
        [&](Vexlo *ctx) {
            vx_set_undo_coalesce_level(ctx, 0);
            type_text(ctx, 0, static_cast<int>(arg(state)));
        },
        [](Vexlo *ctx) {
            while (vx_undo(ctx)) {
            }
        });
}
BENCHMARK(BM_PathoHistoryModeUndoAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A host's replace-all, one replace per line front to back, folded into one
// undo step: each fold must cost what it adds, not what was folded before.
void BM_PathoCollapseReplaceAll(benchmark::State &state)
{
    const std::string text = many_lines(arg(state));
    vx_history_entry *mark = nullptr;
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) {
            mark = vx_undo_stack_pointer(ctx);
            for (size_t at = text.find("line"); at != std::string::npos;
                 at = text.find("line", at + 4))
                vx_replace(ctx, at, 4, "LINE", 4);
        },
        [&](Vexlo *ctx) { vx_collapse_undo_stack(ctx, mark); });
}
BENCHMARK(BM_PathoCollapseReplaceAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Words typed at coalescing level 1: the letters of a word merge into one
// entry while the list grows by an entry per word and per space.
void BM_PathoTypeCoalescedWords(benchmark::State &state)
{
    const size_t words = arg(state);
    const std::string text = "note\n";
    on_fresh_context(
        state, text, editor_options, [](Vexlo *ctx) { vx_set_undo_coalesce_level(ctx, 1); },
        [&](Vexlo *ctx) {
            uint64_t caret = text.size();
            for (size_t w = 0; w < words; w++)
                for (const char *key : {"w", "o", "r", "d", " "})
                    caret = vx_replace(ctx, caret, 0, key, 1).location;
        });
}
BENCHMARK(BM_PathoTypeCoalescedWords)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// --- Line moves and selection growth ---

void BM_PathoShiftDownLongText(benchmark::State &state)
{
    const std::string text = many_lines(arg(state));
    on_fresh_context(
        state, text, editor_options, [](Vexlo *ctx) { vx_set_selected_range(ctx, 0, 0); },
        [](Vexlo *ctx) {
            for (int i = 0; i < 20; i++)
                vx_shift_down(ctx);
        });
}
BENCHMARK(BM_PathoShiftDownLongText)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every line selected at once, moved down and indented.
void BM_PathoShiftManySelections(benchmark::State &state)
{
    on_caret_per_line(state, 0, vx_shift_right);
}
BENCHMARK(BM_PathoShiftManySelections)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The selection grows from a caret in the middle to the whole text.
void grow_selection(benchmark::State &state, const std::string &text)
{
    on_fresh_context(
        state, text, editor_options,
        [&](Vexlo *ctx) { vx_set_selected_range(ctx, text.size() / 2, 0); },
        [](Vexlo *ctx) {
            for (int i = 0; i < 6; i++)
                vx_increase_selection(ctx);
        });
}

void BM_PathoGrowSelection(benchmark::State &state)
{
    grow_selection(state, repeat(words_line(400) + "end.\n\n", arg(state)));
}
BENCHMARK(BM_PathoGrowSelection)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A caret on every line of paragraphs of prose, each grown to its word and
// then to its sentence.
void BM_PathoGrowManySelections(benchmark::State &state)
{
    const std::string paragraph = repeat("The quick brown fox jumps over the lazy dog. A second "
                                         "sentence here, and more words follow.\n",
                                         10) +
                                  "\n";
    on_caret_per_line(state, repeat(paragraph, arg(state)), 0, [](Vexlo *ctx) {
        vx_increase_selection(ctx);
        vx_increase_selection(ctx);
    });
}
BENCHMARK(BM_PathoGrowManySelections)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_PathoGrowSelectionSingleLine(benchmark::State &state)
{
    grow_selection(state, words_line(arg(state)));
}
BENCHMARK(BM_PathoGrowSelectionSingleLine)
    ->Arg(1 << 19)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// --- Reflowing a note of many short paragraphs ---

void reflow_paragraphs(benchmark::State &state, const char *paragraph)
{
    const std::string text = repeat(paragraph, arg(state));
    on_fresh_context(state, text, SMART_MULTI_SELECTION, no_setup,
                     [&](Vexlo *ctx) { vx_cleanup_paragraphs(ctx, 0, text.size()); });
}

void BM_PathoReflowManyParagraphs(benchmark::State &state)
{
    reflow_paragraphs(state, "one\ntwo\n\n");
}
BENCHMARK(BM_PathoReflowManyParagraphs)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Collapsing the double space shortens every paragraph.
void BM_PathoReflowResizedParagraphs(benchmark::State &state)
{
    reflow_paragraphs(state, "one  two\nthree\n\n");
}
BENCHMARK(BM_PathoReflowResizedParagraphs)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- List commands over a long list ---

// A list of n items, each marked as marker(i) says, with the command run over
// all of it.
void BM_PathoListCommand(benchmark::State &state, std::string (*marker)(size_t),
                         void (*command)(Vexlo *, uint64_t, uint64_t))
{
    std::string text;
    for (size_t i = 1; i <= arg(state); i++)
        text += marker(i) + " item\n";
    on_fresh_context(state, text, SMART_MULTI_SELECTION, no_setup,
                     [&](Vexlo *ctx) { command(ctx, 0, text.size()); });
}

std::string numbered_in_order(size_t i)
{
    return std::to_string(i) + ".";
}

std::string numbered_one(size_t)
{
    return "1.";
}

std::string bulleted(size_t)
{
    return "*";
}

std::string bulleted_with_tab(size_t)
{
    return "*\t";
}

#define LIST_COMMAND(name, marker, command)                                                        \
    BENCHMARK_CAPTURE(BM_PathoListCommand, name, marker, command)                                  \
        ->Arg(50000)                                                                               \
        ->Arg(100000)                                                                              \
        ->Unit(benchmark::kMillisecond)

// Every marker is written again as it stands.
LIST_COMMAND(ordered_numbers, numbered_in_order, vx_cleanup_lists);
LIST_COMMAND(ordered_bullets, bulleted, vx_cleanup_lists);
// Markers that change length: numbers that gain digits, bullets that become
// numbers, tabs after markers that become spaces.
LIST_COMMAND(renumbered, numbered_one, vx_cleanup_lists);
LIST_COMMAND(toggled, bulleted, vx_toggle_list_type);
LIST_COMMAND(spaced, bulleted_with_tab, vx_list_indent_to_spaces);

// --- Header levels over many headers ---

void header_levels(benchmark::State &state, const char *header,
                   void (*command)(Vexlo *, uint64_t, uint64_t))
{
    const std::string text = repeat(header, arg(state));
    on_fresh_context(state, text, SMART_MULTI_SELECTION, no_setup,
                     [&](Vexlo *ctx) { command(ctx, 0, text.size()); });
}

void BM_PathoRaiseManyHeaders(benchmark::State &state)
{
    header_levels(state, "# H\n", vx_increase_atx_level);
}
BENCHMARK(BM_PathoRaiseManyHeaders)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Each closing run shrinks with its opening one.
void BM_PathoLowerManyClosedHeaders(benchmark::State &state)
{
    header_levels(state, "## x ##\n", vx_decrease_atx_level);
}
BENCHMARK(BM_PathoLowerManyClosedHeaders)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// --- Emphasis over the whole text ---

// Without the history, whose diff of the two texts would hide the command.
void emphasis_over(benchmark::State &state, const std::string &text)
{
    on_fresh_context(
        state, text, SMART_MULTI_SELECTION,
        [&](Vexlo *ctx) { vx_set_selected_range(ctx, 0, text.size()); },
        [](Vexlo *ctx) { vx_add_emphasis(ctx); });
}

// Every nested pair loses its markers.
void BM_PathoEmphasisOverNestedEmphasis(benchmark::State &state)
{
    emphasis_over(state, repeat("*a ", arg(state)) + "x" + repeat(" a*", arg(state)));
}
BENCHMARK(BM_PathoEmphasisOverNestedEmphasis)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Every block gets a pair of its own.
void BM_PathoEmphasisOverManyBlocks(benchmark::State &state)
{
    emphasis_over(state, repeat("A *short* paragraph.\n\n", arg(state)));
}
BENCHMARK(BM_PathoEmphasisOverManyBlocks)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- Case conversion and completion ---

void BM_PathoCaseHugeText(benchmark::State &state, char *(*convert)(const char *, int64_t))
{
    const std::string text = words_line(arg(state));
    for (auto _ : state) {
        char *converted = convert(text.c_str(), static_cast<int64_t>(text.size()));
        benchmark::DoNotOptimize(converted);
        free(converted);
    }
}
BENCHMARK_CAPTURE(BM_PathoCaseHugeText, title, vx_title_case_text)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PathoCaseHugeText, sentence, vx_sentence_case_text)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Unit(benchmark::kMillisecond);

// One run of words joined by underscores and hyphens, as in an identifier or
// URL-safe Base64: every start inside it asks whether a path starts there.
void BM_PathoCaseJoinedWords(benchmark::State &state)
{
    const std::string text = repeat("ab_cd-", arg(state));
    for (auto _ : state) {
        char *converted = vx_title_case_text(text.c_str(), static_cast<int64_t>(text.size()));
        benchmark::DoNotOptimize(converted);
        free(converted);
    }
}
BENCHMARK(BM_PathoCaseJoinedWords)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathoHarvestHugeText(benchmark::State &state)
{
    const std::string text = words_line(arg(state));
    for (auto _ : state) {
        vx_tst_node *tree = nullptr;
        vx_dictionary_harvest(&tree, text.c_str(), nullptr);
        benchmark::DoNotOptimize(tree);
        vx_tst_free_all(tree);
    }
}
BENCHMARK(BM_PathoHarvestHugeText)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Distinct words, so that the dictionary grows with the text. A word's
// insertion walks sibling chains that lengthen until they hold every byte
// seen at that place, so the cost per word grows towards a fixed bound.
void BM_PathoHarvestDistinctWords(benchmark::State &state)
{
    std::string text;
    for (size_t i = 0; i < arg(state); i++) {
        size_t n = i;
        do {
            text += static_cast<char>('a' + n % 26);
            n /= 26;
        } while (n > 0);
        text += ' ';
    }
    for (auto _ : state) {
        vx_tst_node *tree = nullptr;
        vx_dictionary_harvest(&tree, text.c_str(), nullptr);
        benchmark::DoNotOptimize(tree);
        vx_tst_free_all(tree);
    }
}
BENCHMARK(BM_PathoHarvestDistinctWords)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PathoFuzzyCompletionsHugeText(benchmark::State &state)
{
    const std::string text = words_line(arg(state));
    on_fresh_context(state, text, editor_options | SMART_INTERNAL_COMPLETE, no_setup,
                     [](Vexlo *ctx) {
                         char *words = vx_fuzzy_completions(ctx, "wrd", false);
                         benchmark::DoNotOptimize(words);
                         free(words);
                     });
}
BENCHMARK(BM_PathoFuzzyCompletionsHugeText)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Unit(benchmark::kMillisecond);

// A long word typed against a long candidate list, in both ranking modes.
void BM_PathoFuzzyRankLongWord(benchmark::State &state, bool alternative)
{
    const std::string typed(arg(state), 'a');
    const std::string candidates = repeat(std::string(arg(state) * 2, 'a') + "\n", 10);
    for (auto _ : state) {
        char *ranked = vx_fuzzy_rank(typed.c_str(), candidates.c_str(), alternative);
        benchmark::DoNotOptimize(ranked);
        free(ranked);
    }
}
BENCHMARK_CAPTURE(BM_PathoFuzzyRankLongWord, plain, false)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PathoFuzzyRankLongWord, alternative, true)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// --- CriticMarkup review ---

std::string many_changes(size_t count)
{
    return repeat("Some {++added++} and {--gone--} and {~~old~>new~~} text. ", count);
}

// A hundred steps from change to change: each step costs the text's length.
void BM_PathoCriticStepThroughChanges(benchmark::State &state)
{
    const std::string text = many_changes(arg(state));
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        range at = vx_range_make(0, 0);
        for (int i = 0; i < 100; i++)
            at = vx_critic_select_next(ctx, at.location, at.length);
    });
}
BENCHMARK(BM_PathoCriticStepThroughChanges)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// One replacement of the whole text, recorded for undo as a diff of both
// sides: the diff's time grows with the square of the changes until its
// one-second deadline (the same holds for a case command over a long text).
void BM_PathoCriticAcceptAll(benchmark::State &state)
{
    const std::string text = many_changes(arg(state));
    on_fresh_context(state, text, editor_options, no_setup,
                     [&](Vexlo *ctx) { vx_critic_accept(ctx, 0, text.size()); });
}
BENCHMARK(BM_PathoCriticAcceptAll)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Changes accepted one by one from the end.
void BM_PathoCriticAcceptEach(benchmark::State &state)
{
    const std::string text = many_changes(arg(state));
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        for (int i = 0; i < 50; i++)
            vx_critic_accept(ctx, vx_byte_length(ctx) - 10, 0);
    });
}
BENCHMARK(BM_PathoCriticAcceptEach)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Typing with change tracking on in a text with many changes.
void BM_PathoTrackedTyping(benchmark::State &state)
{
    const std::string text = many_changes(arg(state));
    on_fresh_context(state, text, editor_options | SMART_TRACK_CHANGES, no_setup,
                     [&](Vexlo *ctx) { type_text(ctx, 0, 50); });
}
BENCHMARK(BM_PathoTrackedTyping)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Typing with change tracking on at the end of one long addition: a key is
// judged by the addition's text around it, not by all of it.
void BM_PathoTrackedTypingInLongAddition(benchmark::State &state)
{
    const std::string text = "{++" + many_lines(arg(state)) + "++}";
    on_fresh_context(state, text, editor_options | SMART_TRACK_CHANGES, no_setup,
                     [&](Vexlo *ctx) { type_text(ctx, text.size() - 3, 50); });
}
BENCHMARK(BM_PathoTrackedTypingInLongAddition)
    ->Arg(1 << 14)
    ->Arg(1 << 15)
    ->Unit(benchmark::kMillisecond);

// A comment at a caret after a long run of backslashes, each of which would
// escape the next: the comment goes in front of the whole run.
void BM_PathoCommentAfterBackslashes(benchmark::State &state)
{
    const std::string text = "x " + std::string(static_cast<size_t>(arg(state)), '\\');
    on_fresh_context(state, text, editor_options, no_setup, [&](Vexlo *ctx) {
        vx_set_selected_range(ctx, text.size(), 0);
        vx_critic_comment(ctx);
    });
}
BENCHMARK(BM_PathoCommentAfterBackslashes)
    ->Arg(1 << 16)
    ->Arg(1 << 17)
    ->Unit(benchmark::kMillisecond);

// --- Expansions ---

void add_keys(Vexlo *ctx, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const std::string key = ";k" + std::to_string(i);
        vx_add_trigger(ctx, key.c_str(), "expanded text");
    }
}

void BM_PathoExpansionAddKeys(benchmark::State &state)
{
    const std::string text = "note\n";
    on_fresh_context(state, text, editor_options, no_setup,
                     [&](Vexlo *ctx) { add_keys(ctx, arg(state)); });
}
BENCHMARK(BM_PathoExpansionAddKeys)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_PathoExpansionTypingManyKeys(benchmark::State &state)
{
    const std::string text = many_lines(100);
    on_fresh_context(
        state, text, editor_options, [&](Vexlo *ctx) { add_keys(ctx, arg(state)); },
        [&](Vexlo *ctx) {
            uint64_t caret = text.size();
            for (const char *key : {";", "k", "1", "2", " ", ";", "k", "9", " "})
                for (int i = 0; i < 20; i++)
                    caret = vx_replace(ctx, caret, 0, key, 1).location;
        });
}
BENCHMARK(BM_PathoExpansionTypingManyKeys)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// --- The note index ---

const bloom_config index_cfg{9728, 17, 0.0002f, true, true, true, true};

bloom_filter *sample_filter()
{
    static const std::string text = words_line(4000) + " #project #idea";
    return bloom_from_text(text.data(), text.size(), index_cfg);
}

void run_query(benchmark::State &state, const std::string &query)
{
    bloom_filter *filter = sample_filter();
    for (auto _ : state)
        benchmark::DoNotOptimize(nidx_query_match(filter, query.data(), query.size(), index_cfg));
    bloom_free(filter);
}

void BM_PathoQueryManyWords(benchmark::State &state)
{
    run_query(state, repeat("word12 OR cafe AND NOT missing ", arg(state)));
}
BENCHMARK(BM_PathoQueryManyWords)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PathoQueryNestedParentheses(benchmark::State &state)
{
    run_query(state, repeat("(word12 AND ", arg(state)) + "cafe" + std::string(arg(state), ')'));
}
BENCHMARK(BM_PathoQueryNestedParentheses)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PathoQueryUnclosedParentheses(benchmark::State &state)
{
    run_query(state, std::string(arg(state), '(') + "cafe");
}
BENCHMARK(BM_PathoQueryUnclosedParentheses)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PathoQueryLongWord(benchmark::State &state)
{
    run_query(state, std::string(arg(state), 'w'));
}
BENCHMARK(BM_PathoQueryLongWord)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathoQueryLongTag(benchmark::State &state)
{
    run_query(state, "#" + std::string(arg(state), 't'));
}
BENCHMARK(BM_PathoQueryLongTag)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void filter_from(benchmark::State &state, const std::string &text, bloom_config cfg)
{
    for (auto _ : state) {
        bloom_filter *filter = bloom_from_text(text.data(), text.size(), cfg);
        benchmark::DoNotOptimize(filter);
        bloom_free(filter);
    }
}

void BM_PathoNoteManyWords(benchmark::State &state)
{
    filter_from(state, words_line(arg(state)), index_cfg);
}
BENCHMARK(BM_PathoNoteManyWords)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Distinct words, so that the filter must keep growing.
void BM_PathoNoteDistinctWords(benchmark::State &state)
{
    std::string text;
    for (size_t i = 0; i < arg(state); i++)
        text += "w" + std::to_string(i * 7919) + " ";
    filter_from(state, text, index_cfg);
}
BENCHMARK(BM_PathoNoteDistinctWords)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathoNoteLongWord(benchmark::State &state)
{
    filter_from(state, std::string(arg(state), 'w'), index_cfg);
}
BENCHMARK(BM_PathoNoteLongWord)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PathoNoteLongWordWhole(benchmark::State &state)
{
    bloom_config cfg = index_cfg;
    cfg.partial = false;
    filter_from(state, std::string(arg(state), 'w'), cfg);
}
BENCHMARK(BM_PathoNoteLongWordWhole)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PathoNoteLongTag(benchmark::State &state)
{
    filter_from(state, "#" + std::string(arg(state), 't'), index_cfg);
}
BENCHMARK(BM_PathoNoteLongTag)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PathoNoteManyTags(benchmark::State &state)
{
    std::string text;
    for (size_t i = 0; i < arg(state); i++)
        text += "#tag" + std::to_string(i) + " ";
    filter_from(state, text, index_cfg);
}
BENCHMARK(BM_PathoNoteManyTags)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Many notes indexed, then one search over all of them.
void BM_PathoIndexManyNotes(benchmark::State &state)
{
    const std::string text = words_line(2000);
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        nidx_db_create(&db, ":memory:");
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < arg(state); i++) {
            const std::string key = "note" + std::to_string(i) + ".md";
            nidx_index_text(db, text.data(), text.size(), key.c_str(), false, index_cfg);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        stack *keys = nidx_matching_keys(db, "word12 AND cafe", 15, index_cfg);
        benchmark::DoNotOptimize(keys);
        for (size_t i = 0; keys && i < keys->count; i++)
            free(stack_item_at(keys, i));
        stack_free(keys);
        nidx_db_close(db);
    }
}
BENCHMARK(BM_PathoIndexManyNotes)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
