// Drives edits, undos and redos from the input and checks after every step
// that the counts and the display copy equal a rebuild, and (in linear mode
// without coalescing) that each undo and redo gives back the exact text.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/vx_count.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"

#include "fuzz/vexlo_support.hpp"
#include "fuzz/whole_characters.hpp"

namespace
{
using fuzz_support::boundary;
using fuzz_support::text_of;
using fuzz_support::whole_characters;

// Valid UTF-8 only: every byte offset the input picks is moved to a
// character boundary, as the editor's edits always are.
const char *const kPieces[] = {"a",    "b",        " ",        "\n",           ".",
                               "\t",   "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "word", "\n\n"};
constexpr size_t kPieceCount = sizeof kPieces / sizeof *kPieces;

// Every edit inserts whole characters at character boundaries, so a step
// that leaves broken UTF-8 applied a patch in the wrong place.
void check_in_step(const Vexlo *ctx)
{
    const std::string text = text_of(ctx);
    if (!whole_characters(text)) abort();
    uint64_t c, w, l, p;
    vx_count_text(text.c_str(), text.size(), &c, &w, &l, &p);
    if (static_cast<uint64_t>(vx_char_count(ctx)) != c ||
        static_cast<uint64_t>(vx_word_count(ctx)) != w ||
        static_cast<uint64_t>(vx_line_count(ctx)) != l ||
        static_cast<uint64_t>(vx_para_count(ctx)) != p)
        abort();
    DString *display = vx_display_text_build(text.c_str());
    const DString *kept = vx_display_text(ctx);
    if (std::string(display->text, display->length) != std::string(kept->text, kept->length))
        abort();
    d_string_free(display, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const int levels[] = {0, 1, 2, 3, 255};
    const bool history_mode = data[0] & 1;
    const int level = levels[(data[0] >> 1) % 5];
    Vexlo *ctx =
        vx_new("", 0, SMART_RECORD_HISTORY | SMART_COUNT | (history_mode ? SMART_HISTORY_UNDO : 0));
    vx_set_undo_coalesce_level(ctx, static_cast<int16_t>(level));
    const bool exact = !history_mode && level == 0;
    std::vector<std::string> states{""};
    size_t at = 0;

    size_t i = 1;
    while (i < size) {
        uint8_t op = data[i++];
        if (op % 4 < 2 && i + 3 <= size) {
            const std::string text = text_of(ctx);
            uint64_t location = boundary(text, text.size() * data[i] / 256);
            const uint64_t span = data[i + 1] % 8;
            size_t n = data[i + 2] % 6;
            i += 3;
            std::string piece;
            for (; n > 0 && i < size; n--, i++)
                piece += kPieces[data[i] % kPieceCount];
            uint64_t length =
                boundary(text, std::min<uint64_t>(text.size(), location + span)) - location;
            if (length == 0 && piece.empty()) continue; // records nothing
            vx_replace(ctx, location, length, piece.data(), piece.size());
            states.resize(at + 1);
            states.push_back(text_of(ctx));
            at++;
        } else if (op % 4 == 2) {
            if (vx_undo(ctx) && at > 0) at--;
        } else {
            if (vx_redo(ctx) && at + 1 < states.size()) at++;
        }
        if (exact && text_of(ctx) != states[at]) abort();
        check_in_step(ctx);
    }
    vx_free(ctx, 1);
    return 0;
}
