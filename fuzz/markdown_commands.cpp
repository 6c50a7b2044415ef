// Runs one Markdown command (emphasis, strong, a clean-up, a convert, a
// header level or a paste) over a text built from Markdown fragments, and
// checks what the commands promise: the letters of the text survive, the
// text outside the command's lines (or range) stays, header commands change
// only the "#" runs, one undo gives back the text, the typography, entity,
// list and marker-spacing clean-ups change nothing when run again, and
// emphasis or strong toggled twice at a caret, or over a range without
// markers, gives back the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editing/vx_cleanup.h"
#include "editing/vx_convert.h"
#include "editing/vx_dialect.hpp"
#include "editing/vx_emphasis.h"
#include "editing/vx_history.h"
#include "markup/core/d_string.h"
#include "markup/export.h"
#include "markup/token_types.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::text_of;

// clang-format off
const char *const kFragments[] = {
    "a", "b", "word", "C#", " ", "  ", "\t", "\n", "\n", "\n\n", "\r\n", "*", "**", "_", "__",
    "- ", "+ ", "* ", "1. ", "3. ", "10. ", "    ", "# ", "## ", "###### ", " #", "#", "> ",
    ">", "|", " | ", "\\|", ":", "Title: ", "---\n", "```\n", "\\\n", "  \n", ". ", "-", "7",
    "\u2018", "\u2019", "\u201c", "\u2026", "\u2014", "\u2013", "&#8216;", "&#8212;", "&#",
    "\u00e9", "CVL-MARKER", "[x]", "<b>", "`",
};
// clang-format on
constexpr size_t kFragmentCount = sizeof kFragments / sizeof *kFragments;
constexpr size_t kMaxFragments = 200;

using RangeCommand = void (*)(Vexlo *, uint64_t, uint64_t);

// Clean-ups on blocks rewrite whole top-level blocks; the others keep to the
// lines of their range.
enum Family { kBlocks, kLines, kConvert, kHeader };
struct Command {
    RangeCommand run;
    Family family;
    bool idempotent; // run twice over the whole text, the second run changes nothing
};

const Command kCommands[] = {
    {vx_cleanup_lists, kBlocks, true},
    {vx_cleanup_paragraphs, kBlocks, false},
    {vx_cleanup_smart_typography, kLines, true},
    {vx_cleanup_metadata, kBlocks, false},
    {vx_cleanup_tables, kBlocks, false},
    {vx_cleanup_full, kBlocks, false},
    {vx_toggle_list_type, kBlocks, false},
    {vx_list_indent_to_spaces, kBlocks, true},
    {vx_list_indent_to_tabs, kBlocks, true},
    {vx_cleanup_html_entities, kLines, true},
    {vx_convert_to_plain_text, kConvert, false},
    {vx_convert_to_blockquote, kConvert, false},
    {vx_convert_to_bulleted_list, kConvert, false},
    {vx_convert_to_enumerated_list, kConvert, false},
    {vx_convert_to_fenced_block, kConvert, false},
    {vx_convert_to_atx, kConvert, false},
    {vx_increase_atx_level, kHeader, false},
    {vx_decrease_atx_level, kHeader, false},
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof *kCommands;

void (*const kPastes[])(Vexlo *, uint64_t, uint64_t, const DString *) = {
    vx_paste_as_bulleted_list, vx_paste_as_enumerated_list, vx_paste_as_blockquote,
    vx_paste_as_table,         vx_paste_as_table_rows,
};
constexpr size_t kPasteCount = sizeof kPastes / sizeof *kPastes;

[[noreturn]] void breach(const char *what, const std::string &before, const std::string &after)
{
    fprintf(stderr, "breach: %s\nbefore: [%s]\nafter:  [%s]\n", what, before.c_str(),
            after.c_str());
    __builtin_trap();
}

std::string fragments(FuzzedDataProvider &data, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && data.remaining_bytes() > 0; i++)
        text += kFragments[data.ConsumeIntegralInRange<size_t>(0, kFragmentCount - 1)];
    return text;
}

// The ASCII letters in order; with keep_other, also every byte of a
// non-ASCII character.
std::string letters(const std::string &text, bool keep_other)
{
    std::string out;
    for (unsigned char c : text)
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            out += static_cast<char>(c);
        else if (keep_other && c >= 0x80)
            out += static_cast<char>(c);
    return out;
}

std::string without_markers(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != '*' && c != '_') out += c;
    return out;
}

// Start of the line holding at, and the end of the line (after its line
// end) holding the range's last byte.
uint64_t line_start(const std::string &text, uint64_t at)
{
    while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r')
        at--;
    return at;
}

uint64_t line_end(const std::string &text, uint64_t location, uint64_t length)
{
    uint64_t at = length > 0 ? location + length - 1 : location;
    if (length > 0 && (text[at] == '\n' || text[at] == '\r')) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') at++;
        return at + 1;
    }
    while (at < text.size() && text[at] != '\n' && text[at] != '\r')
        at++;
    if (at < text.size())
        at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    return at;
}

// One undo step gives back the text as it was, and nothing is left to undo.
void check_one_undo(Vexlo *ctx, const std::string &before)
{
    const std::string after = text_of(ctx);
    if (after != before && !vx_can_undo(ctx, 0))
        breach("a change without an undo step", before, after);
    if (vx_can_undo(ctx, 0)) vx_undo(ctx);
    if (text_of(ctx) != before) breach("one undo does not restore the text", before, text_of(ctx));
    if (vx_can_undo(ctx, 0)) breach("more than one undo step", before, after);
}

// The lines without their line ends ("\r" comes only before "\n" here).
std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? end : end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) return lines;
        from = end + 1;
    }
}

// A header line's title: the line without its opening run and without the
// closing run of "#" with the blanks around it.
std::string title(const std::string &line)
{
    size_t from = line.find_first_not_of('#');
    if (from == std::string::npos) return {};
    size_t to = line.size();
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t' || line[to - 1] == '#'))
        to--;
    return line.substr(from, to - from);
}

bool atx_line(const std::string &line)
{
    size_t run = 0;
    while (run < line.size() && line[run] == '#')
        run++;
    return run >= 1 && run <= 6 && run < line.size() && (line[run] == ' ' || line[run] == '\t');
}

// Every ATX line of the changed lines moves one level (kept within 1 to 6)
// and keeps its title, or stays as a whole (a "#" line in code or HTML,
// which cleanup_model checks); every other line stays.
void check_header_lines(const std::string &before, const std::string &after, bool increase)
{
    const std::vector<std::string> old_lines = split_lines(before), new_lines = split_lines(after);
    if (old_lines.size() != new_lines.size())
        breach("header command changed the lines", before, after);
    for (size_t i = 0; i < old_lines.size(); i++) {
        const std::string &o = old_lines[i], &n = new_lines[i];
        if (o == n) continue; // no header, or a "#" line in code or HTML
        if (!atx_line(o)) breach("header command changed a line that is no header", o, n);
        const size_t level = o.find_first_not_of('#');
        const size_t expected =
            increase ? (level < 6 ? level + 1 : 6) : (level > 1 ? level - 1 : 1);
        if (n.find_first_not_of('#') != expected) breach("header level", o, n);
        if (title(o) != title(n)) breach("header title changed", o, n);
    }
}

// Blocks that hold no text the commands mark up, though the parse may pair
// markers inside them.
bool holds_no_text(token_type type)
{
    return type == TOKEN_BLOCK_CODE_FENCED || type == TOKEN_BLOCK_CODE_INDENTED ||
           (type >= TOKEN_BLOCK_DEF_ABBREVIATION && type <= TOKEN_BLOCK_DEF_LINK) ||
           type == TOKEN_BLOCK_HTML || type == TOKEN_BLOCK_META;
}

void collect_spans(const token *t, token_type type, std::vector<range> &spans)
{
    for (; t; t = t->next) {
        if (holds_no_text(t->type)) continue;
        if (t->type == type) spans.push_back({t->start, t->len});
        collect_spans(t->child, type, spans);
    }
}

// How often the tag opens in the HTML.
size_t count_of(const DString *html, const std::string &tag)
{
    const std::string written(html->text, html->length);
    size_t count = 0;
    for (size_t at = written.find(tag); at != std::string::npos; at = written.find(tag, at + 1))
        count++;
    return count;
}

// Whether a parse of text, whose only "*" and "_" bytes are the markers a
// command inserted, holds a span of the kind for every inserted pair, and
// the HTML shows them all: a pair in a link's address or in a label that
// names a link is copied as it stands.
bool pairs_parsed(const Vexlo *ctx, const std::string &text, bool strong)
{
    const uint64_t m = strong ? 2 : 1;
    std::vector<uint64_t> markers;
    for (uint64_t i = 0; i < text.size(); i++)
        if (text[i] == '*' || text[i] == '_') {
            markers.push_back(i);
            i += m - 1;
        }
    if (markers.size() % 2 != 0) return false;
    DString *source = d_string_new(text.c_str());
    cvl_engine *engine = vx_dialect_engine(ctx, source);
    cvl_engine_parse_all(engine);
    std::vector<range> spans;
    collect_spans(cvl_engine_root(engine), strong ? TOKEN_SPAN_STRONG : TOKEN_SPAN_EMPH, spans);
    DString *html = d_string_new(nullptr);
    cvl_export_tree(html, engine, OUT_HTML);
    const bool shown = count_of(html, strong ? "<strong>" : "<em>") >= markers.size() / 2;
    d_string_free(html, true);
    cvl_engine_destroy(engine, false);
    d_string_free(source, true);
    if (!shown) return false;
    for (size_t i = 0; i < markers.size(); i += 2) {
        const range pair{markers[i], markers[i + 1] + m - markers[i]};
        bool found = false;
        for (const range &span : spans)
            found = found || vx_range_equal(span, pair);
        if (!found) return false;
    }
    return true;
}

// Emphasis or strong over the last selection; the text and selection after.
std::pair<std::string, range> toggle(Vexlo *ctx, bool strong)
{
    if (strong)
        vx_add_strong(ctx);
    else
        vx_add_emphasis(ctx);
    return {text_of(ctx), vx_last_selected_range(ctx)};
}

void check_emphasis(const std::string &text, uint64_t options, range selection, bool strong)
{
    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    vx_set_selected_range(ctx, selection.location, selection.length);
    const auto [once, left] = toggle(ctx, strong);
    fuzz_support::check(ctx, left);
    if (letters(once, true) != letters(text, true)) breach("emphasis lost letters", text, once);
    const bool markers = text.find_first_of("*_") != std::string::npos;
    // With no markers in the text the command only adds markers.
    if (!markers && without_markers(once) != text) breach("emphasis changed the text", text, once);
    // At a caret away from markers the command inserts a pair, and the same
    // command at the caret it leaves removes the pair again.
    const bool beside_marker =
        (selection.location > 0 &&
         (text[selection.location - 1] == '*' || text[selection.location - 1] == '_')) ||
        (selection.location < text.size() &&
         (text[selection.location] == '*' || text[selection.location] == '_'));
    // Over a range, the same command on the range it leaves removes the
    // markers again where the parse sees them as emphasis or strong. That
    // range is the text between the first and the last new marker.
    if (!markers && selection.length > 0 && once != text && pairs_parsed(ctx, once, strong)) {
        const uint64_t m = strong ? 2 : 1;
        const uint64_t first = once.find_first_of("*_") + m, last = once.find_last_of("*_") + 1 - m;
        if (!vx_range_equal(left, range{first, last - first}))
            breach("range toggle left another selection", text, once);
        vx_set_selected_range(ctx, left.location, left.length);
        const auto twice = toggle(ctx, strong).first;
        if (twice != text) breach("range toggle twice", text + "|" + once, twice);
    }
    // After an escaping backslash a pair would be text: nothing goes in.
    size_t backslashes = 0;
    while (backslashes < selection.location && text[selection.location - 1 - backslashes] == '\\')
        backslashes++;
    if (selection.length == 0 && !beside_marker && backslashes % 2 == 1) {
        if (once != text) breach("a pair after an escaping backslash", text, once);
    } else if (selection.length == 0 && !beside_marker) {
        vx_set_selected_range(ctx, left.location, left.length);
        const auto [twice, back] = toggle(ctx, strong);
        if (twice != text) breach("caret toggle twice", text, twice);
        if (!vx_range_equal(back, selection))
            breach("caret toggle twice moved the caret", text, twice);
    }
    vx_free(ctx, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const size_t choice = data.ConsumeIntegralInRange<size_t>(0, kCommandCount + kPasteCount + 1);
    uint64_t options = SMART_MULTI_SELECTION | SMART_RECORD_HISTORY;
    const uint8_t bits = data.ConsumeIntegral<uint8_t>();
    if (bits & 1) options |= SMART_CVL_EMPH_UNDER;
    if (bits & 2) options |= SMART_CVL_STRONG_UNDER;
    if (bits & 4) options |= SMART_CVL_MINUS_BULLET;
    if (bits & 8) options |= SMART_CVL_PLUS_BULLET;
    if (bits & 16) options |= SMART_ENTER_HEADER_HASH;
    const uint8_t start_fraction = data.ConsumeIntegral<uint8_t>();
    const uint8_t length_fraction = data.ConsumeIntegral<uint8_t>();
    const std::string pasted = choice >= kCommandCount && choice < kCommandCount + kPasteCount
                                   ? fragments(data, data.ConsumeIntegralInRange<size_t>(0, 16))
                                   : std::string();
    const std::string text = fragments(data, kMaxFragments);

    // A selection at character boundaries.
    const uint64_t location = fuzz_support::boundary(text, text.size() * start_fraction / 256);
    const uint64_t end =
        fuzz_support::boundary(text, location + (text.size() - location) * length_fraction / 256);
    const range selection{location, end - location};

    if (choice >= kCommandCount + kPasteCount) {
        check_emphasis(text, options, selection, choice == kCommandCount + kPasteCount + 1);
        return 0;
    }

    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    if (choice >= kCommandCount) {
        DString *paste = d_string_new(pasted.c_str());
        kPastes[choice - kCommandCount](ctx, selection.location, selection.length, paste);
        d_string_free(paste, true);
        const std::string after = text_of(ctx);
        fuzz_support::check(ctx, vx_last_selected_range(ctx));
        const uint64_t tail = text.size() - selection.location - selection.length;
        if (after.compare(0, selection.location, text, 0, selection.location) != 0 ||
            after.size() < selection.location + tail ||
            after.compare(after.size() - tail, tail, text, text.size() - tail, tail) != 0)
            breach("paste changed the text outside its range", text, after);
        const std::string inserted =
            after.substr(selection.location, after.size() - tail - selection.location);
        if (letters(inserted, true) != letters(pasted, true))
            breach("paste lost letters", pasted, inserted);
        check_one_undo(ctx, text);
        vx_free(ctx, 1);
        return 0;
    }

    const Command &command = kCommands[choice];
    command.run(ctx, selection.location, selection.length);
    const std::string after = text_of(ctx);
    fuzz_support::check(ctx, vx_last_selected_range(ctx));
    const bool typography =
        command.run == vx_cleanup_smart_typography || command.run == vx_cleanup_full;
    if (letters(after, !typography) != letters(text, !typography))
        breach("command lost letters", text, after);

    // The list commands change only markers and the blanks after them, and
    // keep the selection over the same text.
    const bool moves_markers =
        command.run == vx_cleanup_lists || command.run == vx_toggle_list_type ||
        command.run == vx_list_indent_to_spaces || command.run == vx_list_indent_to_tabs;
    if (moves_markers && after != text) {
        const range kept = vx_last_selected_range(ctx);
        if (letters(after.substr(kept.location, kept.length), true) !=
            letters(text.substr(selection.location, selection.length), true))
            breach("list command moved the selection off its text", text, after);
    }

    // Line commands leave the text outside their whole lines alone.
    if (command.family != kBlocks) {
        const uint64_t first = line_start(text, selection.location);
        const uint64_t last = line_end(text, selection.location, selection.length);
        const uint64_t tail = text.size() - last;
        if (after.compare(0, first, text, 0, first) != 0 || after.size() < first + tail ||
            after.compare(after.size() - tail, tail, text, last, tail) != 0)
            breach("command changed the text outside its lines", text, after);
        if (command.family == kHeader)
            check_header_lines(text.substr(first, last - first),
                               after.substr(first, after.size() - tail - first),
                               command.run == vx_increase_atx_level);
    }
    check_one_undo(ctx, text);
    vx_free(ctx, 1);

    if (command.idempotent) {
        Vexlo *again = vx_new(text.data(), text.size(), options);
        command.run(again, 0, text.size());
        const std::string once = text_of(again);
        command.run(again, 0, once.size());
        if (text_of(again) != once)
            breach("second run changed the text", text + "|" + once, text_of(again));
        vx_free(again, 1);
    }
    return 0;
}
