// Sentences: found inside the innermost block that holds a range, from a
// parse of the text with the context's dialect settings.
#include "editing/vx_sentence.hpp"
#include "editing/vx_atx_title.hpp"
#include "editing/vx_highlight.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_selection_growth.h"
#include "markup/core/char_class.h"
#include "markup/token.h"
#include "markup/token_types.h"

namespace
{
using vexlo::no_range;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_blank_or_line_end(char c)
{
    return char_is_whitespace_or_line_ending(static_cast<unsigned char>(c));
}

bool is_header(const token *t)
{
    return t->type >= TOKEN_BLOCK_H1 && t->type <= TOKEN_BLOCK_H6;
}

// Tokens that hold no block of text of their own: plain text, and the line
// ends, in which a caret at the end of a line would otherwise be held.
bool is_searched_past(const token *t)
{
    return t->type == TOKEN_TEXT ||
           (t->type >= TOKEN_MARK_LINE_BREAK && t->type <= TOKEN_MARK_LINE_END);
}

// A header's text without its "#" marks, closing run, blanks and line end
// (and the indentation that may stand before the marks).
range header_text(const token *header, const char *text)
{
    uint64_t start = header->start;
    uint64_t end = header->start + header->len;
    while (start < end && is_blank(text[start]))
        start++;
    while (start < end && text[start] == '#')
        start++;
    while (start < end && is_blank(text[start]))
        start++;
    while (end > start && is_blank_or_line_end(text[end - 1]))
        end--;
    end = start + vexlo::atx_title_without_closing_run(text + start, end - start);
    while (end > start && is_blank(text[end - 1]))
        end--;
    return {start, end - start};
}

// The host's highlight cache, put aside while the library parses the text.
struct saved_highlight {
    uint64_t offset;
    token *tree;
    token *cursor;
    unsigned char valid;
};

bool splits_inverted_mark(const char *text, uint64_t at)
{
    return at > 0 && text[at - 1] == '\xC2' && (text[at] == '\xA1' || text[at] == '\xBF');
}

// The blocks of a parse of the text with the context's dialect settings; the
// host's highlight cache is put aside meanwhile and left as it was.
token *parsed_blocks(Vexlo *ctx)
{
    saved_highlight saved = {ctx->highlight_offset, ctx->highlight_tree, ctx->highlight_cursor,
                             ctx->highlight_valid};
    ctx->highlight_tree = nullptr;
    vx_reparse(ctx, false);
    token *blocks = vx_take_highlight_tree(ctx);
    ctx->highlight_offset = saved.offset;
    ctx->highlight_tree = saved.tree;
    ctx->highlight_cursor = saved.cursor;
    ctx->highlight_valid = saved.valid;
    return blocks;
}

// The sentence around (location, length) within the text of block.
range sentence_in_block(const char *text, range block, uint64_t location, uint64_t length)
{
    uint64_t block_end = block.location + block.length;
    uint64_t start = location;
    while (start > block.location && !vx_is_sentence_end(text + start - 1))
        start--;
    uint64_t end = location + length;
    while (end < block_end && !vx_is_sentence_end(text + end))
        end++;
    while (end < block_end && vx_is_sentence_end(text + end))
        end++;
    while (start < end && is_blank_or_line_end(text[start]))
        start++;
    // A boundary after an inverted mark's first byte is meant after the whole
    // mark; a range that split it would let an edit cut the character.
    if (splits_inverted_mark(text, start)) start++;
    if (splits_inverted_mark(text, end)) end++;
    return {start, end - start};
}
} // namespace

int vx_is_sentence_end(const char *p)
{
    if (!p) return 0;
    switch (p[0]) {
    case '!':
    case ';':
    case '?':
        return 1;
    case '.': {
        auto next = static_cast<unsigned char>(p[1]);
        return char_is_whitespace_line_ending_or_punctuation(next) ? 1 : 0;
    }
    case '\xC2': // inverted "!" and "?"
        return p[1] == '\xA1' || p[1] == '\xBF' ? 1 : 0;
    default:
        return 0;
    }
}

range vx_block_text_range(token *chain, uint64_t location, uint64_t length, const char *text)
{
    if (!text) return no_range;
    range wanted = {location, length};
    // The innermost token that holds the range answers: one found ends the
    // search among its siblings, and the search goes on in its children.
    range found = no_range;
    token *t = chain;
    while (t) {
        if (is_searched_past(t) || !vx_range_inside(wanted, range{t->start, t->len})) {
            t = t->next;
            continue;
        }
        if (is_header(t)) {
            range header = header_text(t, text);
            return header.location != VX_NONE ? header : found;
        }
        found = range{t->start, t->len};
        t = t->child;
    }
    return found;
}

vexlo::sentence_finder::~sentence_finder()
{
    token_chain_destroy(blocks_);
}

// Blocks that end at or before a location hold no range from there on, so
// a search for a later location passes them by where the last one did.
token *vexlo::sentence_finder::first_block_for(uint64_t location)
{
    if (location < from_location_) from_ = blocks_;
    from_location_ = location;
    while (from_ && from_->start + from_->len <= location)
        from_ = from_->next;
    return from_;
}

range vexlo::sentence_finder::sentence(uint64_t location, uint64_t length)
{
    if (!ctx_ || !ctx_->text_holder) return no_range;
    const DString *source = ctx_->text_holder->text;
    if (location > source->length || length > source->length - location) return no_range;
    if (!parsed_) {
        blocks_ = parsed_blocks(ctx_);
        from_ = blocks_;
        parsed_ = true;
    }
    range block = vx_block_text_range(first_block_for(location), location, length, source->text);
    if (block.location == VX_NONE) return no_range;
    return sentence_in_block(source->text, block, location, length);
}

range vx_sentence_range(Vexlo *ctx, uint64_t location, uint64_t length)
{
    return vexlo::sentence_finder(ctx).sentence(location, length);
}
