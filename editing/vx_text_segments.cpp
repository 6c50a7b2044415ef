// The parts of a range that hold a block's own text: where emphasis markers
// may go without crossing a block boundary or wrapping a block marker.
#include <algorithm>

#include "editing/vx_atx_title.hpp"
#include "editing/vx_emphasis.h"
#include "editing/vx_escape.hpp"
#include "editing/vx_indentation.hpp"
#include "markup/token_types.h"
#include "markup/uncovered_bytes.hpp"

namespace
{
enum class block_kind { container, text, heading, other };

block_kind kind_of(const token *t)
{
    switch (t->type) {
    case TOKEN_ROOT:
    case TOKEN_BLOCK_BLOCKQUOTE:
    case TOKEN_BLOCK_DEFLIST:
    case TOKEN_BLOCK_LIST_BULLETED:
    case TOKEN_BLOCK_LIST_BULLETED_LOOSE:
    case TOKEN_BLOCK_LIST_ENUMERATED:
    case TOKEN_BLOCK_LIST_ENUMERATED_LOOSE:
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
    case TOKEN_BLOCK_TABLE:
    case TOKEN_BLOCK_TABLE_HEAD:
    case TOKEN_BLOCK_TABLE_BODY:
    case TOKEN_BLOCK_TABLE_ROW:
        return block_kind::container;
    case TOKEN_LINE_LIST_BULLETED:
    case TOKEN_LINE_LIST_ENUMERATED:
    case TOKEN_BLOCK_DEFINITION:
    case TOKEN_BLOCK_PARA:
    case TOKEN_BLOCK_TERM:
    case TOKEN_BLOCK_TABLE_CELL:
    // A setext heading's range ends before its underline, so its text is
    // all content; without a segment the markers would wrap the underline.
    case TOKEN_BLOCK_SETEXT_1:
    case TOKEN_BLOCK_SETEXT_2:
        return block_kind::text;
    default:
        return t->type >= TOKEN_BLOCK_H1 && t->type <= TOKEN_BLOCK_H6 ? block_kind::heading
                                                                      : block_kind::other;
    }
}

bool is_leading_marker(const token *t)
{
    return t->type == TOKEN_MARK_BLOCKQUOTE || t->type == TOKEN_MARK_LIST_BULLET ||
           t->type == TOKEN_MARK_LIST_ENUMERATOR;
}

// The content of a text-bearing block or heading: after its leading marker,
// which indentation may precede.
range content_of(const token *block, block_kind kind, const char *text)
{
    uint64_t end = block->start + block->len;
    const token *first = block->child;
    uint64_t start = block->start;
    if (first) {
        // A heading that opens a list item or quote has that item's marker
        // before its own "#" marker.
        const token *marker = first;
        while (marker->next && (vx_is_indentation(marker, text + marker->start) ||
                                (kind == block_kind::heading && is_leading_marker(marker))))
            marker = marker->next;
        if (kind == block_kind::heading || is_leading_marker(marker))
            start = marker->start + marker->len;
        else if (block->type == TOKEN_BLOCK_DEFINITION && first->child)
            start = first->child->start; // the parse leaves the ":" no token of its own
        else
            start = first->start;
    }
    return start <= end ? range{start, end - start} : range{end, 0};
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_blank_or_line_end(char c)
{
    return is_blank(c) || c == '\0' || c == '\n' || c == '\r';
}

// Drops the blanks at the part's ends, the line ends at its end, and the
// bytes no token covers: inside a span that runs over a quoted line's end,
// the next line's quote marker lies between the span's tokens, where a
// marker next to it would turn it into text.
void trim(const char *text, const corvelle::uncovered_bytes &gaps, range &r)
{
    while (r.length > 0 && (is_blank(text[r.location]) || gaps.holds(r.location))) {
        r.location++;
        r.length--;
    }
    while (r.length > 0 && (is_blank_or_line_end(text[r.location + r.length - 1]) ||
                            gaps.holds(r.location + r.length - 1)))
        r.length--;
}

// Bytes of a block that none of its children covers hold none of its text:
// the quote markers that begin its later lines inside a block quote. The
// part's ends move onto the children, so that no marker ends up inside;
// blank lines the block ends with hold such markers too ("> : b\n>\n").
void keep_to_children(const token *block, range &part)
{
    if (!block->child) return;
    const uint64_t from = part.location, to = part.location + part.length;
    uint64_t start = to, end = from;
    for (const token *c = block->child; c; c = c->next) {
        const uint64_t c_end = c->start + c->len;
        if (c_end <= from || c->start >= to || c->type == TOKEN_BLOCK_BLANK_LINES) continue;
        start = std::min(start, std::max<uint64_t>(c->start, from));
        end = std::max(end, std::min(c_end, to));
    }
    part = start < end ? range{start, end - start} : range{from, 0};
}

void push_segment(stack *segments, token *block, const char *text, range command)
{
    block_kind kind = kind_of(block);
    range content = content_of(block, kind, text);
    range part;
    vx_range_intersection(content.location, content.length, command.location, command.length,
                          &part.location, &part.length);
    if (part.location == VX_NONE) return;
    keep_to_children(block, part);
    const corvelle::uncovered_bytes gaps(block);
    trim(text, gaps, part);
    if (kind == block_kind::heading) {
        // A closing run of "#" stays outside the markers.
        part.length = vexlo::atx_title_without_closing_run(text + part.location, part.length);
        trim(text, gaps, part);
    }
    // A backslash escapes the marker written after it: one that would escape
    // the closing marker stays after it, and one that would escape the
    // opening marker goes after it when the range holds it.
    if (part.length > 0 && vexlo::escapes_next(text, part.location + part.length)) part.length--;
    if (part.length > 0 && part.location > command.location &&
        vexlo::escapes_next(text, part.location)) {
        part.location--;
        part.length++;
    }
    // Only blanks of this block lie in the range: no empty pair goes in.
    if (part.length == 0) return;
    token *segment = token_create(block->type, part.location, part.length);
    if (!segment) return;
    segment->child = block;
    if (!stack_push(segments, segment)) {
        segment->child = nullptr;
        token_destroy(segment);
    }
}
} // namespace

void vx_range_intersection(uint64_t location_a, uint64_t length_a, uint64_t location_b,
                           uint64_t length_b, uint64_t *out_location, uint64_t *out_length)
{
    if (!out_location || !out_length) return;
    uint64_t start = location_a > location_b ? location_a : location_b;
    uint64_t end_a = location_a + length_a;
    uint64_t end_b = location_b + length_b;
    uint64_t end = end_a < end_b ? end_a : end_b;
    if (start < end) {
        *out_location = start;
        *out_length = end - start;
    } else {
        *out_location = VX_NONE;
        *out_length = 0;
    }
}

void vx_collect_text_segments(token *chain, stack *segments, const char *text, uint64_t location,
                              uint64_t length)
{
    if (!segments || !text) return;
    uint64_t end = location + length;
    for (token *t = chain; t; t = t->next) {
        if (!(t->start < end && t->start + t->len > location)) continue;
        switch (kind_of(t)) {
        case block_kind::container:
            vx_collect_text_segments(t->child, segments, text, location, length);
            break;
        case block_kind::text:
        case block_kind::heading:
            push_segment(segments, t, text, range{location, length});
            break;
        case block_kind::other:
            break;
        }
    }
}

stack *vx_text_segments_for_range(cvl_engine *engine, uint64_t location, uint64_t length)
{
    if (!engine || !engine->source) return nullptr;
    stack *segments = stack_new(0);
    if (!segments) return nullptr;
    cvl_engine_parse_all(engine);
    vx_collect_text_segments(engine->root, segments, engine->source->text, location, length);
    return segments;
}

void vx_text_segments_free(stack *segments)
{
    if (!segments) return;
    for (size_t i = 0; i < segments->count; i++) {
        auto *segment = static_cast<token *>(segments->items[i]);
        segment->child = nullptr; // the block belongs to the parse tree
        token_destroy(segment);
    }
    stack_free(segments);
}
