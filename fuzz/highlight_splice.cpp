// Drives random edits through the replace pipeline and checks the range the
// highlight cache answers: parsing just that range of the display copy and
// splicing its blocks between the blocks kept before and after it must give
// the blocks (types and ranges) of a parse of the whole new display copy.
// The check holds the answer to what it is built for: runs of blocks set
// apart by blank lines; where an edit joins blocks across blank lines in
// ways the answer does not look for, the step is only checked to fit the
// text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editing/vx_highlight.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"
#include "markup/engine.h"
#include "markup/token.h"
#include "markup/token_types.h"

namespace
{
using namespace std::string_view_literals;

constexpr size_t kMaxLength = 512;
constexpr int kMaxEdits = 6;

// One two-byte character, so that display positions differ from bytes, every
// kind of line end, key lines that open or continue a metadata block, and a
// NUL, which the engine reads as a character inside the text.
const std::string_view kPieces[] = {
    "a",   "b", " ",  "  ", "    ",     "\n", "\n\n", "#",   "`",       "- ",   "> ",
    "1. ", "=", "* ", "\t", "\xC3\xA9", "\r", "\r\n", "---", "Title: ", "x: y", "\0"sv};

std::string random_text(FuzzedDataProvider &data, size_t pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces && data.remaining_bytes() > 0; i++)
        text += data.PickValueInArray(kPieces);
    return text;
}

bool is_list(uint16_t type)
{
    return type >= TOKEN_BLOCK_LIST_BULLETED && type <= TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

struct block {
    uint16_t type;
    uint64_t start, length;
    bool operator==(const block &) const = default;
};

// A block's length less the blank lines that end it: they hold nothing to
// style, a line that an edit leaves blank joins them, and the answer leaves
// those of a list out.
uint64_t without_blank_lines(const DString *display, const token *t)
{
    const char *text = display->text;
    uint64_t end = t->start + t->len;
    while (end > t->start) {
        uint64_t line = end - 1; // the start of the block's last line
        while (line > t->start && text[line - 1] != '\n' && text[line - 1] != '\r')
            line--;
        for (uint64_t p = line; p < end; p++)
            if (text[p] != ' ' && text[p] != '\t' && text[p] != '\n' && text[p] != '\r')
                return end - t->start;
        end = line;
    }
    return 0;
}

// The blocks of a parse of (start, length) of the display copy, and what
// tells whether the answer is built for them.
struct parsed {
    std::vector<block> blocks;
    // The blank lines that indented code swallows at the end of the text
    // belong to no block.
    bool reaches_end = true;
    std::vector<block> spans; // every block's whole range
    std::vector<block> items; // every list item, less the blank lines ending it
};

// The parse's block chain is handed to the caller through chain when asked.
parsed parse(DString *display, uint64_t start, uint64_t length, token **chain = nullptr)
{
    cvl_engine *engine = cvl_engine_from_dstring(display, 0);
    token *root = cvl_engine_parse_range(engine, start, length);
    cvl_engine_destroy(engine, false);
    parsed result;
    if (!root) return result;
    // Runs of blank lines hold nothing to style: a line that an edit leaves
    // blank may join the run beside its block, indented code swallows the
    // runs after it, and a parse that ends after a line end adds an empty one.
    for (const token *t = root->child; t; t = t->next) {
        result.spans.push_back({t->type, t->start, t->len});
        if (is_list(t->type))
            for (const token *item = t->child; item; item = item->next)
                result.items.push_back(
                    {item->type, item->start, without_blank_lines(display, item)});
        if (t->type == TOKEN_BLOCK_BLANK_LINES) continue;
        const uint64_t length = without_blank_lines(display, t);
        if (length > 0) result.blocks.push_back({t->type, t->start, length});
    }
    const token *last = root->child;
    while (last && last->next)
        last = last->next;
    if (last && last->start + last->len < display->length) result.reaches_end = false;
    if (chain) {
        *chain = root->child;
        root->child = nullptr;
    }
    token_destroy(root);
    return result;
}

// A block that now reaches over an end of the answer: the edited lines
// joined a block beside them across blank lines (indented lines after a list
// continue its last item), which the answer looks for only in indented code
// before and after it, in list items apart that join one list, after deleted
// blocks and past a list's closing blank lines that the edit reached. A list
// reaching over an end counts only when one of its items reaches over the
// start: items apart that join meet at the ends of a sound answer, and one
// the edit runs on past its closing blank lines ends inside the answer.
bool joined_across(const parsed &whole, uint64_t start, uint64_t end)
{
    auto over = [](const block &b, uint64_t at) { return b.start < at && b.start + b.length > at; };
    for (const block &span : whole.spans)
        if (span.type != TOKEN_BLOCK_CODE_INDENTED && !is_list(span.type) && over(span, start))
            return true;
    for (const block &b : whole.blocks)
        if (!is_list(b.type) && over(b, end)) return true;
    for (const block &item : whole.items)
        if (over(item, start)) return true;
    return false;
}

// The engine's parse of a range that ends in a lone CR reads on into the
// byte after it: such a step would test that, not the answer.
bool ends_in_lone_cr(const DString *display, uint64_t end)
{
    return end > 0 && end < display->length && display->text[end - 1] == '\r' &&
           display->text[end] != '\n';
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // As the host does, or with the whole chain cached before every edit.
    const bool as_host = data.ConsumeBool();
    std::string initial = random_text(data, data.ConsumeIntegralInRange<size_t>(0, 64));
    Vexlo *ctx = vx_new(initial.data(), initial.size(), 0);
    vx_reparse(ctx, true);
    parsed old = parse(vx_display_text(ctx), 0, VX_NONE);

    for (int edit = 0; edit < kMaxEdits && data.remaining_bytes() > 0; edit++) {
        if (!as_host) {
            vx_reparse(ctx, true);
            // The search may start from any block.
            size_t steps = data.ConsumeIntegralInRange<size_t>(0, old.blocks.size());
            token *cursor = ctx->highlight_tree;
            while (steps-- > 0 && cursor && cursor->next)
                cursor = cursor->next;
            ctx->highlight_cursor = cursor;
        }
        const uint64_t units = vx_char_length(ctx);
        const uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, units);
        const uint64_t old_length = data.ConsumeIntegralInRange<uint64_t>(0, units - location);
        std::string inserted = random_text(data, data.ConsumeIntegralInRange<size_t>(0, 4));
        if (vx_byte_length(ctx) + inserted.size() > kMaxLength) inserted.clear();
        const uint64_t new_length = vx_utf16_length(inserted.data(), inserted.size());

        range edited;
        vx_byte_range_from_char_range(ctx, location, old_length, &edited);
        vx_replace(ctx, edited.location, edited.length, inserted.data(), inserted.size());
        const range answer = vx_highlight_range_for_edit(ctx, location, old_length, new_length);
        token_chain_destroy(vx_take_highlight_tree(ctx));

        DString *display = vx_display_text(ctx);
        parsed whole = parse(display, 0, VX_NONE);
        if (answer.length == VX_NONE)
            check(answer.location == 0);
        else
            check(answer.location + answer.length <= display->length);
        token *chain = nullptr;
        if (answer.length == VX_NONE || !old.reaches_end || !whole.reaches_end ||
            ends_in_lone_cr(display, answer.location + answer.length) ||
            joined_across(whole, answer.location, answer.location + answer.length)) {
            parse(display, 0, VX_NONE, &chain);
            vx_set_highlight_tree(ctx, chain, 0);
            old = whole;
            continue;
        }
        const uint64_t answer_end = answer.location + answer.length;
        std::vector<block> spliced;
        for (const block &b : old.blocks)
            if (b.start < answer.location) spliced.push_back(b);
        for (const block &b : parse(display, answer.location, answer.length, &chain).blocks)
            spliced.push_back(b);
        const int64_t growth = static_cast<int64_t>(new_length) - static_cast<int64_t>(old_length);
        for (const block &b : old.blocks) {
            const uint64_t moved = b.start + growth;
            if (b.start >= location + old_length && moved >= answer_end)
                spliced.push_back({b.type, moved, b.length});
        }
        vx_set_highlight_tree(ctx, chain, answer.location);
        check(spliced == whole.blocks);
        old = whole;
    }
    vx_free(ctx, 1);
    return 0;
}
