// Block workers of the clean-up commands: each parses the copy, finds the
// blocks under the range and rewrites them in the copy, reporting the stretch
// it rewrote as (block start, old length, new length).
#include <algorithm>
#include <string>
#include <string_view>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_copy_edits.hpp"
#include "editing/vx_text_lines.hpp"
#include "markup/api.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{
bool overlaps(const token *t, uint64_t location, uint64_t length)
{
    if (length == 0) return t->start <= location && location < t->start + t->len;
    return t->start < location + length && location < t->start + t->len;
}

void report(int64_t *block_start, uint64_t *old_length, uint64_t *new_length, int64_t start,
            uint64_t old_len, uint64_t new_len)
{
    if (block_start) *block_start = start;
    if (old_length) *old_length = old_len;
    if (new_length) *new_length = new_len;
}

// Rewrites a block of the copy through a text transform, leaving out its
// first `lead` and last `tail` bytes.
template <typename Transform>
void rewrite_block(vexlo::copy_edits &edits, const token *block, int64_t *shift,
                   Transform transform, uint64_t lead = 0, uint64_t tail = 0)
{
    const uint64_t start = vx_shifted(block, *shift) + lead;
    const uint64_t length = block->len - lead - tail;
    if (start + length > edits.length()) return;
    DString *text = d_string_new("");
    d_string_append_bytes(text, edits.text_at(start), length);
    transform(text);
    // A new length goes in as a splice does, which keeps the bytes up to the
    // first NUL among them.
    edits.replace(start, length, std::string_view(text->text, text->length),
                  text->length == length);
    *shift += static_cast<int64_t>(text->length) - static_cast<int64_t>(length);
    d_string_free(text, true);
}

// A paragraph may hold more than its lines: the indentation of a line never
// retyped (the last item of a nested list), which places the line, the
// markers of the containers it lies in, and the blank lines after it (those
// a definition without a term takes), which part it from the next block. A
// reflow keeps them; these are their lengths. The markers are the bytes none
// of the paragraph's tokens covers.
struct Margins {
    uint64_t lead = 0, tail = 0;
};

Margins paragraph_margins(vexlo::copy_edits &edits, const token *block, int64_t shift,
                          const corvelle::uncovered_bytes &markers)
{
    Margins m;
    const uint64_t start = vx_shifted(block, shift);
    if (start + block->len > edits.length()) return m;
    const std::string_view text(edits.text_at(start), block->len);
    const auto is_margin = [&](size_t i, std::string_view blanks) {
        return blanks.find(text[i]) != std::string_view::npos || markers.holds(block->start + i);
    };
    size_t last = text.size();
    while (last > 0 && is_margin(last - 1, " \t\r\n"))
        last--;
    if (last == 0) return m;
    while (m.lead < last && is_margin(m.lead, " \t"))
        m.lead++;
    // The last line's own line end is reflowed with it; the blank lines
    // after it are left out.
    size_t after = text.find_first_of("\r\n", last);
    if (after == std::string_view::npos)
        after = text.size();
    else
        after += text.compare(after, 2, "\r\n") == 0 ? 2 : 1;
    m.tail = text.size() - after;
    return m;
}

// The quote markers at the start of the paragraph's later lines, with the
// indentation of the containers around them, go where the line joins the
// one before: the lines join into the first, whose markers stay. A line
// after a hard break stays a line of its own and keeps them; indentation
// alone is reflowed as any blank. from is the original offset of the text's
// first byte.
void drop_joined_quote_markers(DString *text, const corvelle::uncovered_bytes &markers,
                               uint64_t from)
{
    const std::string_view in(text->text, text->length);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        out += in[i];
        if (in[i] != '\n') continue;
        const std::string_view line = in.substr(0, i > 0 && in[i - 1] == '\r' ? i - 1 : i);
        if (line.ends_with("  ") || line.ends_with('\\')) continue;
        size_t end = i + 1;
        while (end < in.size() && markers.holds(from + end))
            end++;
        if (in.substr(i + 1, end - i - 1).find('>') != std::string_view::npos) i = end - 1;
    }
    vx_set_string(text, out);
}

// The text's first paragraph, its lines joined, could read as a metadata
// block ("Meeting notes" over "Attendees: Ann" joins into a key line) and
// leave the page. Then its first line keeps its line end: the new lead
// reaches past it.
uint64_t lead_keeping_the_page(const cvl_engine *engine, vexlo::copy_edits &edits,
                               const token *block, int64_t shift, Margins m)
{
    if (vx_shifted(block, shift) != 0 ||
        (engine->extensions & (EXT_COMPATIBILITY | EXT_SKIP_METADATA)))
        return m.lead;
    const std::string_view text(edits.text_at(0), block->len);
    DString *joined = d_string_new("");
    d_string_append_bytes(joined, text.data() + m.lead, text.size() - m.lead - m.tail);
    vx_reflow_text(joined);
    const bool metadata = cvl_text_has_metadata(joined->text, nullptr);
    d_string_free(joined, true);
    if (!metadata) return m.lead;
    const size_t line_end = text.find_first_of("\r\n", m.lead);
    if (line_end == std::string_view::npos) return m.lead;
    return line_end + (text.compare(line_end, 2, "\r\n") == 0 ? 2 : 1);
}

// Runs a chain walker over the blocks under the range.
template <typename Walk>
void clean_blocks(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                  uint64_t *old_length, uint64_t *new_length, Walk walk)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    if (start >= 0) {
        int64_t shift = 0;
        walk(first, &shift);
        report(block_start, old_length, new_length, start, block_length,
               static_cast<uint64_t>(static_cast<int64_t>(block_length) + shift));
    }
    token_chain_destroy(root);
}

// The stretch changed by several steps, in positions of the current copy.
struct Stretch {
    bool found = false;
    uint64_t start = 0, end = 0;
    int64_t growth = 0;

    void add(int64_t step_start, uint64_t old_len, uint64_t new_len)
    {
        if (step_start < 0) return;
        const auto s = static_cast<uint64_t>(step_start);
        if (!found) {
            start = s;
            end = s + old_len;
            found = true;
        } else {
            start = std::min(start, s);
            end = std::max(end, s + old_len);
        }
        const int64_t change = static_cast<int64_t>(new_len) - static_cast<int64_t>(old_len);
        end = static_cast<uint64_t>(static_cast<int64_t>(end) + change);
        growth += change;
    }

    void report_to(int64_t *block_start, uint64_t *old_length, uint64_t *new_length) const
    {
        if (!found) return;
        report(block_start, old_length, new_length, static_cast<int64_t>(start),
               static_cast<uint64_t>(static_cast<int64_t>(end - start) - growth), end - start);
    }
};

// Edits the markers of the innermost list under the range, then parses the
// copy again and renumbers the lists of the range.
template <typename Edit>
void edit_innermost_list(cvl_engine *engine, uint64_t location, uint64_t length,
                         int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                         range *selection, Edit edit)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    token *list = vx_innermost_list(first, location, length);
    int64_t shift = 0;
    if (list) edit(list, &shift);
    token_chain_destroy(root);
    if (!list) return;

    Stretch stretch;
    stretch.add(start, block_length,
                static_cast<uint64_t>(static_cast<int64_t>(block_length) + shift));
    uint64_t old_len = 0, new_len = 0;
    vx_clean_lists(engine, stretch.start, stretch.end - stretch.start, &start, &old_len, &new_len,
                   selection);
    stretch.add(start, old_len, new_len);
    stretch.report_to(block_start, old_length, new_length);
}
} // namespace

void vx_clean_block_range(cvl_engine *engine, uint64_t location, uint64_t length, token **root,
                          token **first, token **last, int64_t *block_start, uint64_t *block_length)
{
    if (root) *root = nullptr;
    if (first) *first = nullptr;
    if (last) *last = nullptr;
    if (block_start) *block_start = -1;
    if (block_length) *block_length = 0;
    if (!engine || !root || !first || !last) return;
    *root = cvl_engine_parse_range(engine, 0, static_cast<size_t>(-1));
    if (!*root) return;
    for (token *b = (*root)->child; b; b = b->next) {
        if (!overlaps(b, location, length)) continue;
        if (!*first) *first = b;
        *last = b;
    }
    if (!*first) return;
    token_chain_destroy((*last)->next);
    (*last)->next = nullptr;
    (*root)->child->tail = *last;
    if (block_start) *block_start = static_cast<int64_t>((*first)->start);
    if (block_length) *block_length = (*last)->start + (*last)->len - (*first)->start;
}

void vx_reflow_paragraphs(cvl_engine *engine, token *chain, int64_t *shift)
{
    if (!engine || !engine->source || !shift) return;
    vexlo::copy_edits edits(engine->source);
    corvelle::walk_tokens(chain, [&](token *t) {
        if (t->type != TOKEN_BLOCK_PARA) return true;
        const corvelle::uncovered_bytes markers(t);
        Margins m = paragraph_margins(edits, t, *shift, markers);
        m.lead = lead_keeping_the_page(engine, edits, t, *shift, m);
        rewrite_block(
            edits, t, shift,
            [&](DString *text) {
                drop_joined_quote_markers(text, markers, t->start + m.lead);
                vx_reflow_text(text);
            },
            m.lead, m.tail);
        return false;
    });
}

void vx_align_tables(cvl_engine *engine, token *chain, int64_t *shift)
{
    if (!engine || !engine->source || !shift) return;
    vexlo::copy_edits edits(engine->source);
    for (token *t = chain; t; t = t->next) {
        if (t->type == TOKEN_BLOCK_TABLE) rewrite_block(edits, t, shift, vx_align_table_text);
    }
}

void vx_clean_lists(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                    uint64_t *old_length, uint64_t *new_length, range *selection)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) {
                     vx_renumber_list_markers(engine, first, 0, shift, selection);
                 });
}

void vx_clean_paragraphs(cvl_engine *engine, uint64_t location, uint64_t length,
                         int64_t *block_start, uint64_t *old_length, uint64_t *new_length)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) { vx_reflow_paragraphs(engine, first, shift); });
}

void vx_clean_tables(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                     uint64_t *old_length, uint64_t *new_length)
{
    clean_blocks(engine, location, length, block_start, old_length, new_length,
                 [&](token *first, int64_t *shift) { vx_align_tables(engine, first, shift); });
}

void vx_clean_metadata(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                       uint64_t *old_length, uint64_t *new_length)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    token *root = nullptr, *first = nullptr, *last = nullptr;
    int64_t start = -1;
    uint64_t block_length = 0;
    vx_clean_block_range(engine, location, length, &root, &first, &last, &start, &block_length);
    if (first && first->type == TOKEN_BLOCK_META) {
        int64_t change = 0;
        vx_align_metadata(engine, first, &change);
        report(block_start, old_length, new_length, static_cast<int64_t>(first->start), first->len,
               static_cast<uint64_t>(static_cast<int64_t>(first->len) + change));
    }
    token_chain_destroy(root);
}

void vx_clean_all(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                  uint64_t *old_length, uint64_t *new_length, range *selection)
{
    report(block_start, old_length, new_length, -1, 0, 0);
    Stretch stretch;
    int64_t start = -1;
    uint64_t old_len = 0, new_len = 0;
    vx_clean_lists(engine, location, length, &start, &old_len, &new_len, selection);
    stretch.add(start, old_len, new_len);
    if (!stretch.found) return;

    auto current_length = [&] { return stretch.end - stretch.start; };
    vx_clean_paragraphs(engine, stretch.start, current_length(), &start, &old_len, &new_len);
    stretch.add(start, old_len, new_len);
    vx_clean_metadata(engine, stretch.start, current_length(), &start, &old_len, &new_len);
    stretch.add(start, old_len, new_len);
    vx_clean_tables(engine, stretch.start, current_length(), &start, &old_len, &new_len);
    stretch.add(start, old_len, new_len);

    const uint64_t before_entities = current_length();
    vx_clean_html_entities(engine, stretch.start, before_entities, &new_len);
    stretch.add(static_cast<int64_t>(stretch.start), before_entities, new_len);
    const uint64_t before_typography = current_length();
    vx_clean_smart_typography(engine, stretch.start, before_typography, &new_len);
    stretch.add(static_cast<int64_t>(stretch.start), before_typography, new_len);

    stretch.report_to(block_start, old_length, new_length);
}

void vx_clean_toggle_list_type(cvl_engine *engine, uint64_t location, uint64_t length,
                               int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                               range *selection, char bullet)
{
    edit_innermost_list(engine, location, length, block_start, old_length, new_length, selection,
                        [&](token *list, int64_t *shift) {
                            vx_swap_list_markers(list, engine->source, bullet, shift, selection);
                        });
}

void vx_clean_marker_spacing(cvl_engine *engine, uint64_t location, uint64_t length,
                             int64_t *block_start, uint64_t *old_length, uint64_t *new_length,
                             range *selection, const char *spacing)
{
    edit_innermost_list(engine, location, length, block_start, old_length, new_length, selection,
                        [&](token *list, int64_t *shift) {
                            vx_set_marker_spacing(list, engine->source, spacing, shift, selection);
                        });
}
