// Raising and lowering ATX header levels, kept between 1 and 6, with the
// closing run of "#" kept as long as the opening one.
#include <string>
#include <vector>

#include "editing/vx_atx_title.hpp"
#include "editing/vx_command_replace.hpp"
#include "editing/vx_convert.h"
#include "editing/vx_count.h"
#include "editing/vx_dialect.hpp"
#include "editing/vx_scan.h"
#include "editing/vx_text_lines.hpp"
#include "markup/token_types.h"

namespace
{
bool is_space_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

// The blocks of the text, in order, that the engine reads as code or HTML:
// a "#" line there is a shell comment or markup, not a header.
std::vector<range> literal_blocks(const Vexlo *ctx, DString *text)
{
    std::vector<range> blocks;
    vx_walk_blocks(ctx, text, [&](token *t) {
        if (t->type == TOKEN_BLOCK_CODE_FENCED || t->type == TOKEN_BLOCK_CODE_INDENTED ||
            t->type == TOKEN_BLOCK_HTML) {
            blocks.push_back(vx_range_make(t->start, t->len));
            return false;
        }
        // Quotes and list items may hold such blocks.
        return t->type >= TOKEN_BLOCK_BLOCKQUOTE && t->type <= TOKEN_BLOCK_TOC;
    });
    return blocks;
}

// Changes the level of every ATX line of the text by one (up or down),
// except the lines inside the literal blocks, which are placed in a text
// where this one starts at start. Each header line is changed on a copy of
// its own and the text is built anew, so that many headers cost no more
// than one pass over the text.
void change_levels(DString *text, bool increase, const std::vector<range> &literal, uint64_t start)
{
    DString *header = d_string_new("");
    if (!header) return; // out of memory: the text stays as it is
    std::string changed;
    changed.reserve(text->length);
    auto block = literal.begin();
    vx_for_each_line(std::string_view(text->text, text->length), [&](const vx_text_line &line) {
        const size_t length = line.content.size() + line.end.size();
        const uint64_t at = start + line.start;
        while (block != literal.end() && block->location + block->length <= at)
            ++block;
        const bool in_literal = block != literal.end() && block->location < at + length;
        if (in_literal || vx_scan_atx_line(text->text + line.start) == 0) {
            changed.append(text->text + line.start, length);
            return;
        }
        d_string_erase(header, 0, header->length);
        d_string_append_bytes(header, text->text + line.start, length);
        const size_t level = vx_scan_atx_level(header->text);
        if (increase && level <= 5)
            d_string_insert_char(header, 0, '#');
        else if (!increase && level > 1)
            d_string_erase(header, 0, 1);
        vx_sync_closing_hashes(header, 0);
        changed.append(header->text, header->length);
    });
    d_string_free(header, true);
    vx_set_string(text, changed);
}

void change_level_command(Vexlo *ctx, uint64_t location, uint64_t length, bool increase)
{
    // The whole text is parsed: a selection may start inside a code block.
    const range rewritten =
        vx_rewrite_lines(ctx, location, length, [ctx, increase](DString *lines, uint64_t start) {
            change_levels(lines, increase, literal_blocks(ctx, vx_text(ctx)), start);
        });
    if (rewritten.location != VX_NONE) ctx->last_selection = rewritten;
}
} // namespace

void vx_sync_closing_hashes(DString *text, uint64_t line_start)
{
    if (!text || line_start > text->length) return;
    const char *line = text->text + line_start;
    if (vx_scan_atx_line(line) == 0) return;
    size_t i = 0;
    while (line[i] == ' ')
        i++;
    size_t opening = 0;
    while (line[i + opening] == '#')
        opening++;
    const size_t after_opening = i + opening;

    size_t end = after_opening;
    while (line[end] != '\0' && line[end] != '\n' && line[end] != '\r')
        end++;
    size_t last = end;
    while (last > after_opening && is_space_or_tab(line[last - 1]))
        last--;
    const size_t title = last - after_opening;
    const size_t kept = vexlo::atx_title_without_closing_run(line + after_opening, title);
    if (kept == title || kept == 0) return; // no run, or no title before one
    const size_t run_start = after_opening + kept;

    d_string_erase(text, line_start + run_start, last - run_start);
    d_string_insert(text, line_start + run_start, std::string(opening, '#').c_str());
}

void vx_increase_atx_in_string(const Vexlo *ctx, DString *text)
{
    if (ctx && text) change_levels(text, true, literal_blocks(ctx, text), 0);
}

void vx_decrease_atx_in_string(const Vexlo *ctx, DString *text)
{
    if (ctx && text) change_levels(text, false, literal_blocks(ctx, text), 0);
}

void vx_increase_atx_level(Vexlo *ctx, uint64_t location, uint64_t length)
{
    change_level_command(ctx, location, length, true);
}

void vx_decrease_atx_level(Vexlo *ctx, uint64_t location, uint64_t length)
{
    change_level_command(ctx, location, length, false);
}
