// Smart pairs: auto-closing brackets and quotes.
#include <cstring>

#include "editing/combining_marks.hpp"
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_pairs.h"
#include "editing/vx_typing.hpp"
#include "editing/word_scanners.h"
#include "markup/core/char_class.h"

namespace
{
using vexlo::no_range;

void clear_tables(Vexlo *ctx)
{
    memset(ctx->pair_closers, 0, sizeof ctx->pair_closers);
    memset(ctx->pair_openers, 0, sizeof ctx->pair_openers);
}

void add_pair(Vexlo *ctx, unsigned char opener, unsigned char closer)
{
    ctx->pair_closers[opener] = closer;
    ctx->pair_openers[closer] = opener;
}

// The period closes itself and opens nothing: typing "." steps over one.
void add_period(Vexlo *ctx)
{
    if (ctx->options & SMART_PERIOD) ctx->pair_openers[static_cast<unsigned char>('.')] = '.';
}

unsigned char byte_at(const char *text, uint64_t position)
{
    return static_cast<unsigned char>(text[position]);
}

// The pending flag only says that some pair was inserted; it counts only
// while an opener and its closer really stand on both sides of the caret
// (a paste with the pairs switched off may have come in between).
bool pair_around(const Vexlo *ctx, const char *text, uint64_t caret)
{
    if (!ctx->pair_pending || caret == 0) return false;
    unsigned char closer = ctx->pair_closers[byte_at(text, caret - 1)];
    return closer != 0 && byte_at(text, caret) == closer;
}

// The character that ends at position is a letter, of any script: names
// such as "José" take a possessive too, also when the accent is a combining
// mark after the letter or the name ends in a vowel sign.
bool letter_ends_at(const DString *text, uint64_t position)
{
    uint64_t start = vx_character_start(text, position - 1);
    while (start > 0 && vexlo::combining_marks(text->text + start) > 0) {
        position = start;
        start = vx_character_start(text, start - 1);
    }
    return vx_scan_word_unicode(text->text + start) >= position - start;
}

// The caret is where the pair's edit left it. Else a pair the user typed,
// come upon by a click, would lose its closer. With several carets a list
// the host sets anew leaves the later carets no last selection: for them
// the flag, set for all alike, decides.
bool caret_left_by_pair(const Vexlo *ctx, uint64_t caret)
{
    return caret == ctx->last_selection.location || vexlo::is_none(ctx->last_selection);
}

// Typing a space or tab, or the "s" of a possessive, right after an
// auto-inserted pair replaces the closer.
bool replaces_closer(const DString *text, uint64_t p, unsigned char c)
{
    if (c == ' ' || c == '\t') return true;
    return (c == 's' || c == 'S') && p > 1 && text->text[p - 1] == '\'' &&
           letter_ends_at(text, p - 1);
}

range settle(Vexlo *ctx, range result, bool pending)
{
    ctx->pair_pending = pending;
    return result;
}
} // namespace

int vx_smart_pairs_defaults(Vexlo *ctx)
{
    if (!ctx) return 0;
    clear_tables(ctx);
    if (ctx->options & SMART_PAIRS) {
        add_pair(ctx, '"', '"');
        add_pair(ctx, '\'', '\'');
        add_pair(ctx, '(', ')');
        add_pair(ctx, '<', '>');
        add_pair(ctx, '{', '}');
    }
    add_period(ctx);
    ctx->pair_pending = 0;
    return 0;
}

void vx_assign_smart_pairs(Vexlo *ctx, const char *pairs)
{
    if (!ctx || !pairs) return;
    clear_tables(ctx);
    if (ctx->options & SMART_PAIRS) {
        for (size_t i = 0; pairs[i] && pairs[i + 1]; i += 2)
            add_pair(ctx, static_cast<unsigned char>(pairs[i]),
                     static_cast<unsigned char>(pairs[i + 1]));
    }
    add_period(ctx);
}

range vx_smart_pairs_handle(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text)) return no_range;
    const char *text = vexlo::context_text(ctx);
    uint64_t p = edit->location;
    uint64_t n = edit->length;

    // Backspace right after an auto-inserted pair deletes the closer too.
    if (n == 1 && new_text->length == 0 && p + 1 == ctx->last_selection.location &&
        pair_around(ctx, text, p + 1)) {
        *edit = range{p, 2};
        return range{p, 0};
    }
    if (new_text->length != 1 || !(ctx->options & SMART_PAIRS)) return settle(ctx, no_range, false);
    unsigned char c = static_cast<unsigned char>(new_text->text[0]);

    if (n == 0) {
        if (ctx->pair_openers[c]) {
            if (byte_at(text, p) == c) {
                // Step over the closer already there.
                vexlo::empty_text(new_text);
                *edit = range{p + 1, 0};
                return settle(ctx, range{p + 1, 0}, false);
            }
            if (p > 0 && byte_at(text, p - 1) == c) return settle(ctx, no_range, false);
        }
        if (caret_left_by_pair(ctx, p) && pair_around(ctx, text, p) &&
            replaces_closer(ctx->text_holder->text, p, c)) {
            *edit = range{p, 1};
            return settle(ctx, no_range, false);
        }
    }

    unsigned char closer = ctx->pair_closers[c];
    // A selected caret mark is there to be typed over, not wrapped: the pair
    // replaces it as it would go in at a caret.
    const bool caret_mark = n == 2 && text[p] == '%' && text[p + 1] == '|';
    if (closer && n > 0 && !caret_mark) {
        // Wrap the selection.
        d_string_append_bytes(new_text, text + p, n);
        d_string_append_char(new_text, static_cast<char>(closer));
        return settle(ctx, range{p + new_text->length, 0}, false);
    }
    if (closer && char_is_whitespace_line_ending_or_punctuation(byte_at(text, p + n))) {
        d_string_append_char(new_text, static_cast<char>(closer));
        return settle(ctx, range{p + 1, 0}, true);
    }
    return settle(ctx, no_range, false);
}

void vx_smart_pairs_release(Vexlo *ctx)
{
    (void)ctx;
}
