// One keystroke in a large note as the editor handles it: the replace, the
// range of blocks to highlight again, and the parse of that range of the
// display copy, whose blocks go back into the context.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/vx_highlight.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "markup/engine.h"

namespace
{

// A note of about size bytes: headers, paragraphs with spans, lists and
// quotes, as notes are written.
std::string make_note(size_t size)
{
    static const char section[] =
        "## A heading\n\n"
        "Some *prose* in a paragraph with **strong** words, a [link](http://example.com) "
        "and `code`, long enough to wrap over a line or two in the editor.\n\n"
        "- first item\n- second item with *emphasis*\n\n"
        "> a quoted line\n\n";
    std::string note;
    while (note.size() < size)
        note += section;
    return note;
}

// The host's part after the replace: ask for the range, drop the old chain,
// parse the range and hand its blocks back. Returns true when the whole
// text had to be parsed.
bool highlight_again(Vexlo *ctx, cvl_engine *engine, uint64_t location, uint64_t old_length,
                     uint64_t new_length)
{
    range again = vx_highlight_range_for_edit(ctx, location, old_length, new_length);
    token_chain_destroy(vx_take_highlight_tree(ctx));
    bool whole = again.length == VX_NONE;
    size_t length = whole ? static_cast<size_t>(-1) : again.length;
    token *root = cvl_engine_parse_range(engine, again.location, length);
    token *blocks = root ? root->child : nullptr;
    if (root) {
        root->child = nullptr;
        token_destroy(root);
    }
    vx_set_highlight_tree(ctx, blocks, again.location);
    return whole;
}

// The caret sits in a paragraph in the middle of the note; keystrokes type a
// letter and delete it in turn, so the note keeps its size.
void BM_HighlightKeystroke(benchmark::State &state)
{
    const std::string note = make_note(static_cast<size_t>(state.range(0)));
    Vexlo *ctx = vx_new(note.data(), note.size(), SMART_COUNT | SMART_RECORD_HISTORY);
    vx_reparse(ctx, true); // the first highlight covers the whole text
    cvl_engine *engine = cvl_engine_from_dstring(vx_display_text(ctx), 0);
    const uint64_t caret = note.find("paragraph with", note.size() / 2) + 5;

    bool typing = true;
    int64_t whole_parses = 0;
    for (auto _ : state) {
        range bytes;
        vx_byte_range_from_char_range(ctx, caret, typing ? 0 : 1, &bytes);
        vx_replace(ctx, bytes.location, bytes.length, typing ? "x" : "", typing ? 1 : 0);
        whole_parses += highlight_again(ctx, engine, caret, typing ? 0 : 1, typing ? 1 : 0);
        typing = !typing;
    }
    state.counters["whole_parses"] = static_cast<double>(whole_parses);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("per keystroke");
    cvl_engine_destroy(engine, false);
    vx_free(ctx, 1);
}
BENCHMARK(BM_HighlightKeystroke)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
