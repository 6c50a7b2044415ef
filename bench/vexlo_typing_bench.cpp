// Typing into a note, one character at a time, through vx_replace with the
// counts and the display copy kept: the editor's cost per keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/vx_count.h"
#include "editing/vx_replace.h"

namespace
{

// A note of about size bytes: paragraphs of prose with list items, a few
// accented letters and an emoji, so that every count rule and every UTF-8
// length takes part.
std::string make_note(size_t size)
{
    static const char paragraph[] =
        "The caf\xC3\xA9 on the corner opens at seven; its owner's dog -- a grey "
        "whippet -- sleeps by the door.\n- first item\n- second item \xF0\x9F\x98\x80\n\n";
    std::string note;
    while (note.size() < size)
        note += paragraph;
    return note;
}

// The caret starts in the middle of the note, so every keystroke moves half
// of the text and of the display copy. After a run of typing the note is
// made afresh (untimed) so that it does not grow without bound.
void BM_VexloTyping(benchmark::State &state)
{
    const std::string note = make_note(static_cast<size_t>(state.range(0)));
    const uint64_t options = SMART_COUNT | SMART_DISPLAY_COPY;
    const int run = 1000;
    Vexlo *ctx = vx_new(note.data(), note.size(), options);
    uint64_t caret = note.size() / 2;
    int typed = 0;
    for (auto _ : state) {
        range selection = vx_replace(ctx, caret, 0, "e", 1);
        caret = selection.location;
        if (++typed == run) {
            state.PauseTiming();
            vx_free(ctx, 1);
            ctx = vx_new(note.data(), note.size(), options);
            caret = note.size() / 2;
            typed = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(vx_char_count(ctx));
    vx_free(ctx, 1);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("per keystroke");
}
BENCHMARK(BM_VexloTyping)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
