// The highlight cache against a plain model of its rules. Random Markdown
// (headers of both kinds, emphasis, code spans and fences, indented code,
// links, lists, quotes, CriticMarkup, metadata, HTML and comment blocks,
// backslash lines, characters of two UTF-16 units) is edited through the
// replace pipeline while the cache is kept as the host keeps it: the chain of
// the range it re-parsed last, at that range's offset, or the whole chain
// from the library's own parse, or no chain. Every answer for an edit, every
// pair of touched blocks and every fence test must equal what a model
// computes from a snapshot of the chain (types, ranges, the line ends that
// close a list) and the lines of the display copy, and the search cursor must
// move only to the first block of an answer. highlight_splice checks instead
// that re-parsing an answer gives the blocks of a whole parse.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "editing/vx_highlight.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/token.h"
#include "markup/token_types.h"

namespace
{
using namespace std::string_view_literals;

constexpr size_t kMaxLength = 600;
constexpr int kMaxSteps = 10;

// A NUL among them: the engine reads one inside the text as a character.
const std::string_view kPieces[] = {"a",
                                    "word ",
                                    " ",
                                    "    ",
                                    "\n",
                                    "\n\n",
                                    "\r",
                                    "\r\n",
                                    "# ",
                                    "## ",
                                    "===",
                                    "---",
                                    "*",
                                    "**",
                                    "_",
                                    "`",
                                    "```",
                                    "~~~",
                                    "- ",
                                    "* ",
                                    "1. ",
                                    "2) ",
                                    "> ",
                                    "[",
                                    "](u)",
                                    "<",
                                    ">",
                                    "{++",
                                    "++}",
                                    "{--",
                                    "--}",
                                    "{~~",
                                    "~>",
                                    "~~}",
                                    "{==",
                                    "==}",
                                    "{>>",
                                    "<<}",
                                    "Title: ",
                                    "[^1]",
                                    "\t",
                                    "\xC3\xA9",
                                    "\xF0\x9F\x98\x80",
                                    "\\",
                                    "<!--",
                                    "-->",
                                    "</div>",
                                    "\0"sv};

const unsigned long kExtensions[] = {0,
                                     EXT_CRITIC,
                                     EXT_NOTES | EXT_CRITIC,
                                     EXT_SKIP_METADATA,
                                     EXT_COMPATIBILITY,
                                     EXT_SMART | EXT_NOTES};

std::string random_text(FuzzedDataProvider &data, size_t pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces && data.remaining_bytes() > 0; i++)
        text += data.PickValueInArray(kPieces);
    return text;
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// ---- the model ---------------------------------------------------------

struct Block {
    uint16_t type;
    uint64_t start, end;
    // For a list whose last item ends in a run of blank lines: that run's
    // children, as (is a line end, start of its line, length). A line starts
    // after the line end before it, or where the run does.
    struct Piece {
        bool line_end;
        uint64_t line, length;
    };
    std::vector<Piece> closing;
    // A setext header: the block ends before its underline (a block quote
    // that ends in one keeps the underline's line).
    bool setext_end = false;
};

struct Model {
    std::vector<Block> blocks;
    const token *head = nullptr; // the library's chain, to name blocks by index
    bool valid = false;
    uint64_t offset = 0;
    int cursor = -1; // -1: none
};

constexpr int kNone = -1;

bool is_list(uint16_t type)
{
    return type >= TOKEN_BLOCK_LIST_BULLETED && type <= TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

std::vector<Block> snapshot(const token *head)
{
    std::vector<Block> blocks;
    for (const token *t = head; t; t = t->next) {
        Block b{t->type, t->start, t->start + t->len, {}};
        b.setext_end = t->type == TOKEN_BLOCK_SETEXT_1 || t->type == TOKEN_BLOCK_SETEXT_2;
        if (is_list(t->type)) {
            const token *item = t->child;
            while (item && item->next)
                item = item->next;
            const token *last = item ? item->child : nullptr;
            while (last && last->next)
                last = last->next;
            if (last && last->type == TOKEN_BLOCK_BLANK_LINES) {
                uint64_t line = last->start;
                for (const token *c = last->child; c; c = c->next) {
                    const bool line_end =
                        c->type >= TOKEN_MARK_LINE_BREAK && c->type <= TOKEN_MARK_LINE_END;
                    b.closing.push_back({line_end, line, c->len});
                    if (line_end) line = c->start + c->len;
                }
            }
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

int index_of(const Model &m, const token *t)
{
    if (!t) return kNone;
    int i = 0;
    for (const token *b = m.head; b; b = b->next, i++)
        if (b == t) return i;
    return -2; // not in the chain at all
}

// The first block an edit at location touches.
int model_first(const Model &m, uint64_t location)
{
    const int n = static_cast<int>(m.blocks.size());
    int i = m.cursor;
    if (i != kNone) {
        if (location < m.blocks[i].start) {
            while (i >= 0 && m.blocks[i].start > location)
                i--;
            return i < 0 ? kNone : i;
        }
        if (m.blocks[i].end >= location) return i;
    } else {
        if (!m.valid) return kNone;
        i = 0;
    }
    for (; i < n; i++)
        if (m.blocks[i].end >= location) return i;
    return kNone;
}

std::pair<int, int> model_touched(const Model &m, uint64_t location, uint64_t length)
{
    const int n = static_cast<int>(m.blocks.size());
    const int first = model_first(m, location);
    if (first == kNone) return {kNone, kNone};
    const uint64_t end = location + length;
    const Block &f = m.blocks[first];
    if (end < f.end || (end == f.end && first + 1 == n)) return {first, first};
    if (end == f.end) return {first, first + 1};
    for (int i = first + 1; i < n; i++)
        if (m.blocks[i].end >= end) return {first, i + 1 < n ? i + 1 : i};
    return {first, kNone};
}

bool model_fence(const std::string &display, uint64_t location, uint64_t length)
{
    if (length <= 2 || location >= display.size()) return false;
    // The three may start anywhere in the range and reach two bytes past it.
    const bool to_end = length >= display.size() - location;
    const uint64_t starts_end = to_end ? display.size() : location + length;
    const uint64_t reach = to_end ? display.size() : location + length + 2;
    for (uint64_t p = location; p < starts_end; p++)
        if (p + 3 <= display.size() && p + 3 <= reach && display.compare(p, 3, "```") == 0)
            return true;
    return false;
}

const range kWhole = {0, VX_NONE};

// Whether the rest of the line from p holds only spaces and tabs.
bool blank_from(const std::string &display, size_t p)
{
    while (p < display.size() && (display[p] == ' ' || display[p] == '\t'))
        p++;
    return p >= display.size() || display[p] == '\n' || display[p] == '\r';
}

// Whether a blank line lies at position at or is the line before it (CR LF
// ends one line), or at is the start or lies at or past the end of the text.
bool set_apart(const std::string &display, uint64_t at)
{
    if (at == 0 || at >= display.size() || blank_from(display, at)) return true;
    size_t p = at - 1;
    if (p > 0 && display[p] == '\n' && display[p - 1] == '\r') p--;
    while (p > 0 && display[p - 1] != '\n' && display[p - 1] != '\r')
        p--;
    return blank_from(display, p);
}

// The position after the line end of the line holding at.
int64_t after_line(const std::string &display, int64_t at)
{
    const auto size = static_cast<int64_t>(display.size());
    while (at < size && display[static_cast<size_t>(at)] != '\n' &&
           display[static_cast<size_t>(at)] != '\r')
        at++;
    if (at < size && display[static_cast<size_t>(at)] == '\r') at++;
    if (at < size && display[static_cast<size_t>(at)] == '\n') at++;
    return at;
}

// Whether at lies inside a line: past its start (a CR LF is one line end)
// and before the end of the text.
bool inside_line(const std::string &display, uint64_t at)
{
    if (at == 0 || at >= display.size()) return false;
    const char before = display[at - 1];
    if (before == '\r') return display[at] == '\n';
    return before != '\n';
}

// Whether a line starting in the range is "<!--" after up to three spaces,
// then spaces alone: it opens a comment block.
bool has_comment_opener(const std::string &display, uint64_t location, uint64_t length)
{
    const uint64_t end = std::min<uint64_t>(display.size(), location + length);
    // The line may start up to three spaces before the range.
    for (uint64_t p = location < 3 ? 0 : location - 3; p < end; p++) {
        if (p > 0 && display[p - 1] != '\n' && display[p - 1] != '\r') continue;
        size_t q = p;
        while (q < display.size() && q - p < 3 && display[q] == ' ')
            q++;
        if (q < location || q >= end || display.compare(q, 4, "<!--") != 0) continue;
        q += 4;
        while (q < display.size() && display[q] == ' ')
            q++;
        if (q == display.size() || display[q] == '\n' || display[q] == '\r') return true;
    }
    return false;
}

// The start of the first line from p on that is not blank, or the end.
uint64_t filled_line(const std::string &display, uint64_t p)
{
    while (p < display.size() && blank_from(display, p))
        p = static_cast<uint64_t>(after_line(display, static_cast<int64_t>(p)));
    return p;
}

// Whether the first line from p on that is not blank opens with four
// columns of spaces and tabs, a tab ending the columns it starts in.
bool indented_line(const std::string &display, uint64_t p)
{
    p = filled_line(display, p);
    for (int column = 0; column < 4; column++, p++) {
        if (p >= display.size()) return false;
        if (display[p] == '\t') return true;
        if (display[p] != ' ') return false;
    }
    return true;
}

// Lists of one kind join across blank lines: 1 bulleted, 2 enumerated, 0
// for other blocks.
int list_kind(uint16_t type)
{
    if (!is_list(type)) return 0;
    return type <= TOKEN_BLOCK_LIST_BULLETED_LOOSE ? 1 : 2;
}

// The kind of list item the line at p opens: up to three spaces, then one of
// "*+-" and a space or tab, or digits and "." before a space, tab, NUL or the
// end.
int item_kind(const std::string &display, uint64_t p)
{
    for (int spaces = 0; spaces < 3 && p < display.size() && display[p] == ' '; spaces++)
        p++;
    if (p + 1 < display.size() &&
        std::string_view("*+-").find(display[p]) != std::string_view::npos &&
        (display[p + 1] == ' ' || display[p + 1] == '\t'))
        return 1;
    uint64_t q = p;
    while (q < display.size() && display[q] >= '0' && display[q] <= '9')
        q++;
    if (q == p || q >= display.size() || display[q] != '.') return 0;
    q++;
    return q == display.size() || display[q] == ' ' || display[q] == '\t' || display[q] == '\0' ? 2
                                                                                                : 0;
}

// Whether a line starting from start up to end opens an item of the kind.
bool holds_item(const std::string &display, uint64_t start, uint64_t end, int kind)
{
    for (uint64_t p = start; p < std::min<uint64_t>(end, display.size());
         p = static_cast<uint64_t>(after_line(display, static_cast<int64_t>(p))))
        if (item_kind(display, p) == kind) return true;
    return false;
}

// Whether a blank line closing a list lies wholly after edit_end: a line end
// whose line starts after it and that does not close the line of the piece
// before it.
bool blank_line_after(const Block &list, uint64_t edit_end)
{
    for (size_t i = 0; i < list.closing.size(); i++) {
        const Block::Piece &p = list.closing[i];
        if (p.line_end && p.line > edit_end && (i == 0 || list.closing[i - 1].line_end))
            return true;
    }
    return false;
}

// The answer for an edit, and the cursor after it.
range model_answer(Model &m, const std::string &display, uint64_t location, uint64_t old_length,
                   uint64_t new_length)
{
    if (!m.valid || location < m.offset) return kWhole;
    // Plain variables, not a structured binding: the walk below captures last.
    int first, last;
    std::tie(first, last) = model_touched(m, location, old_length);
    if (first == kNone || last == kNone) return kWhole;
    const auto &b = m.blocks;
    const int n = static_cast<int>(b.size());
    // An edit in fenced code may take its backquotes away.
    for (int i = first; i <= last; i++)
        if (b[i].type == TOKEN_BLOCK_CODE_FENCED) return kWhole;
    auto type = [&](int i) { return i >= 0 && i < n ? b[i].type : uint16_t{0}; };
    const int64_t growth = static_cast<int64_t>(new_length) - static_cast<int64_t>(old_length);
    const auto size = static_cast<int64_t>(display.size());
    // An edit in a gap no block covers (a setext underline) belongs to the
    // block before the gap.
    if (location < b[first].start) {
        if (first == 0) return kWhole;
        first--;
    }
    // The chain holds no block after its last: reaching that block's end
    // needs one, unless the block ends the text.
    if (last == n - 1 && location + old_length >= b[last].end &&
        static_cast<int64_t>(b[last].end) + growth != size)
        return kWhole;
    if (new_length == 0 && location == b[first].start && old_length + 1 >= b[last].end - location) {
        first--;
        last++;
        if (first < 0 || last >= n) return kWhole;
    }
    // Blank lines need the block above them.
    if (b[first].type == TOKEN_BLOCK_BLANK_LINES) {
        if (first > 0)
            first--;
        else if (b[first].start > 0)
            return kWhole;
    }
    if (b[last].type == TOKEN_BLOCK_BLANK_LINES) {
        if (last + 1 < n)
            last++;
        else if (static_cast<int64_t>(b[last].end) + growth != size)
            return kWhole;
    }
    // Blocks with no blank line between them come in as a run, and so does
    // indented code after the last of them; a list's closing blank lines set
    // it apart while one of them lies wholly after the edit, and so does a
    // blank lines block above. A run that reaches past the chain answers
    // everything.
    while (b[first].type != TOKEN_BLOCK_BLANK_LINES && !set_apart(display, b[first].start)) {
        if (first == 0) return kWhole;
        if (b[first - 1].type == TOKEN_BLOCK_BLANK_LINES) break;
        first--;
    }
    // Indented code, cached or made by the edit, runs on from the indented
    // code above it over the blank lines between. Code the chain starts with
    // was parsed whole; a line made code there may join code the chain
    // lacks.
    const bool cached_code = b[first].type == TOKEN_BLOCK_CODE_INDENTED;
    if (cached_code || indented_line(display, b[first].start)) {
        const int gap = type(first - 1) == TOKEN_BLOCK_BLANK_LINES ? first - 1 : first;
        if (gap == 0 && !cached_code && b[gap].start > 0) return kWhole;
        if (type(gap - 1) == TOKEN_BLOCK_CODE_INDENTED) first = gap - 1;
    }
    // A first line that is not blank made an item joins the list of its kind
    // above the blank lines before it; a list of that kind the chain starts
    // with was parsed whole, another block there may join a list the chain
    // lacks.
    const int kind_above = item_kind(display, filled_line(display, b[first].start));
    if (kind_above != 0 && list_kind(b[first].type) != kind_above) {
        const int gap = type(first - 1) == TOKEN_BLOCK_BLANK_LINES ? first - 1 : first;
        if (gap == 0 && b[gap].start > 0) return kWhole;
        if (gap > 0 && list_kind(b[gap - 1].type) == kind_above) first = gap - 1;
    }
    auto touching_below = [&] {
        for (;;) {
            if (type(last + 1) == TOKEN_BLOCK_CODE_INDENTED) {
                last += 1;
            } else if (type(last + 1) == TOKEN_BLOCK_BLANK_LINES &&
                       type(last + 2) == TOKEN_BLOCK_CODE_INDENTED) {
                last += 2;
            } else if (last + 1 == n) {
                int64_t after = static_cast<int64_t>(b[last].end) + growth;
                if (b[last].setext_end) after = after_line(display, after);
                return set_apart(display, static_cast<uint64_t>(after));
            } else if (type(last + 1) == TOKEN_BLOCK_BLANK_LINES ||
                       blank_line_after(b[last], location + old_length) ||
                       set_apart(display, static_cast<uint64_t>(
                                              static_cast<int64_t>(b[last + 1].start) + growth))) {
                return true;
            } else {
                last++;
            }
        }
    };
    if (!touching_below()) return kWhole;
    // The list after the blank lines below joins the run when a line of the
    // run opens an item of its kind; past the chain, the line after them
    // tells the kind.
    const auto run_end = static_cast<uint64_t>(static_cast<int64_t>(b[last].end) + growth);
    const int below = type(last + 1) == TOKEN_BLOCK_BLANK_LINES ? last + 2 : last + 1;
    const int kind_below =
        below < n ? list_kind(b[below].type) : item_kind(display, filled_line(display, run_end));
    if (kind_below != 0 && holds_item(display, b[first].start, run_end, kind_below)) {
        if (below >= n) return kWhole;
        last = below;
        if (!touching_below()) return kWhole;
    }
    // The line ends of the blank lines closing a list, wholly after the
    // edit; the line end right after any other piece closes that piece's
    // own line and stays.
    int64_t trailing = 0;
    bool after_other = false;
    for (const Block::Piece &p : b[last].closing) {
        if (!p.line_end) {
            trailing = 0;
            after_other = true;
        } else if (after_other) {
            after_other = false;
        } else if (p.line > location + old_length) {
            trailing += static_cast<int64_t>(p.length);
        }
    }
    const auto start = static_cast<int64_t>(b[first].start);
    int64_t end = static_cast<int64_t>(b[last].end) + growth - trailing;
    if (end < start) return kWhole;
    // A setext header is parsed with its underline line.
    if (b[last].setext_end) end = after_line(display, end);
    // A final block that stops inside the text's last line: the rest of the
    // text comes in.
    if (last == n - 1 && inside_line(display, static_cast<uint64_t>(end))) end = size;
    const range answer = {static_cast<uint64_t>(start), static_cast<uint64_t>(end - start)};
    if (model_fence(display, answer.location, answer.length) ||
        has_comment_opener(display, answer.location, answer.length))
        return kWhole;
    m.cursor = first;
    return answer;
}

std::string display_of(Vexlo *ctx)
{
    const DString *d = vx_display_text(ctx);
    return std::string(d->text, d->length);
}

// The blocks of a parse of (start, length) of the display copy; the caller
// owns the chain.
token *parse_blocks(Vexlo *ctx, unsigned long extensions, uint64_t start, uint64_t length)
{
    cvl_engine *engine = cvl_engine_from_dstring(vx_display_text(ctx), extensions);
    token *root = cvl_engine_parse_range(engine, start, length);
    cvl_engine_destroy(engine, false);
    if (!root) return nullptr;
    token *chain = root->child;
    root->child = nullptr;
    token_destroy(root);
    return chain;
}

bool same_blocks(const std::vector<Block> &a, const std::vector<Block> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].type != b[i].type || a[i].start != b[i].start || a[i].end != b[i].end)
            return false;
    return true;
}

// The context's cache must be what the model holds.
void check_state(const Vexlo *ctx, const Model &m)
{
    check(ctx->highlight_valid == (m.valid ? 1 : 0));
    check(ctx->highlight_tree == m.head);
    check(ctx->highlight_offset == m.offset);
    check(index_of(m, ctx->highlight_cursor) == m.cursor);
}

void adopt(Vexlo *ctx, Model &m, token *chain, uint64_t offset)
{
    vx_set_highlight_tree(ctx, chain, offset);
    m.head = chain;
    m.blocks = snapshot(chain);
    m.valid = true;
    m.offset = offset;
    m.cursor = chain ? 0 : kNone;
}

// The library parses the whole display copy itself; the model takes that
// chain over, which must hold the blocks of a direct parse.
void adopt_library_parse(Vexlo *ctx, Model &m, unsigned long extensions)
{
    vx_reparse(ctx, true);
    token *whole = parse_blocks(ctx, extensions, 0, vx_display_text(ctx)->length);
    const std::vector<Block> expected = snapshot(whole);
    token_chain_destroy(whole);
    m.head = ctx->highlight_tree;
    m.blocks = snapshot(m.head);
    m.valid = true;
    m.cursor = m.head ? 0 : kNone;
    m.offset = 0;
    check(same_blocks(m.blocks, expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const unsigned long extensions = data.PickValueInArray(kExtensions);
    std::string initial = random_text(data, data.ConsumeIntegralInRange<size_t>(0, 48));
    Vexlo *ctx = vx_new(initial.data(), initial.size(), 0);
    vx_set_cvl_extensions(ctx, extensions);
    Model m;
    check_state(ctx, m);
    check(vx_highlight_range_for_edit(ctx, 0, 0, 0).length == VX_NONE);

    // The library's own parse of the display copy is the whole parse.
    adopt_library_parse(ctx, m, extensions);
    check_state(ctx, m);

    for (int step = 0; step < kMaxSteps && data.remaining_bytes() > 0; step++) {
        const std::string before = display_of(ctx);
        switch (data.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: { // touched blocks, from a cursor moved anywhere
            if (!m.blocks.empty() && data.ConsumeBool()) {
                int to = data.ConsumeIntegralInRange<int>(0, static_cast<int>(m.blocks.size()) - 1);
                const token *t = m.head;
                for (int i = 0; i < to; i++)
                    t = t->next;
                ctx->highlight_cursor = const_cast<token *>(t);
                m.cursor = to;
            }
            const uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, before.size() + 2);
            const uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, before.size() + 2);
            token *first = nullptr, *last = nullptr;
            vx_highlight_blocks_for_range(ctx, location, length, &first, &last);
            const auto [mf, ml] = model_touched(m, location, length);
            check(index_of(m, first) == mf);
            check(index_of(m, last) == (mf == kNone ? kNone : ml));
            break;
        }
        case 1: { // the fence test over any range
            const uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, before.size() + 2);
            const uint64_t length =
                data.ConsumeBool() ? VX_NONE
                                   : data.ConsumeIntegralInRange<uint64_t>(0, before.size() + 2);
            check(vx_display_range_has_fence(ctx, location, length) ==
                  model_fence(before, location, length));
            break;
        }
        default: { // an edit, then the host's re-highlight
            const uint64_t units = vx_char_length(ctx);
            const uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, units);
            const uint64_t old_length = data.ConsumeIntegralInRange<uint64_t>(0, units - location);
            std::string inserted = random_text(data, data.ConsumeIntegralInRange<size_t>(0, 4));
            if (vx_byte_length(ctx) + inserted.size() > kMaxLength) inserted.clear();
            const uint64_t new_length = vx_utf16_length(inserted.data(), inserted.size());
            range edited;
            vx_byte_range_from_char_range(ctx, location, old_length, &edited);
            vx_replace(ctx, edited.location, edited.length, inserted.data(), inserted.size());
            check_state(ctx, m); // the replace pipeline leaves the cache alone

            const std::string after = display_of(ctx);
            const range expected = model_answer(m, after, location, old_length, new_length);
            const range answer = vx_highlight_range_for_edit(ctx, location, old_length, new_length);
            check(answer.location == expected.location && answer.length == expected.length);
            check_state(ctx, m);

            // The host takes the chain, re-parses the answer and hands the
            // new blocks back; or it leaves the cache empty, or lets the
            // library parse the whole display copy.
            token *taken = vx_take_highlight_tree(ctx);
            check(taken == m.head);
            token_chain_destroy(taken);
            m.head = nullptr;
            m.blocks.clear();
            m.valid = false;
            m.cursor = kNone;
            check_state(ctx, m);
            switch (data.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                break;
            case 1:
                adopt_library_parse(ctx, m, extensions);
                break;
            default:
                if (answer.length == VX_NONE)
                    adopt(ctx, m, parse_blocks(ctx, extensions, 0, after.size()), 0);
                else
                    adopt(ctx, m, parse_blocks(ctx, extensions, answer.location, answer.length),
                          answer.location);
            }
            check_state(ctx, m);
        }
        }
        check_state(ctx, m);
    }
    vx_free(ctx, 1);
    return 0;
}
