// The expansion typing handler: follows the current run of typing and, when
// a typed character completes a key, replaces the key by its expansion.
#include <cstdlib>
#include <cstring>

#include <utf8proc.h>

#include "editing/tst.h"
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_expansion.h"
#include "editing/vx_script.h"
#include "editing/vx_typing.hpp"
#include "markup/core/char_class.h"

namespace
{
using vexlo::no_range;

bool is_separator(unsigned char byte)
{
    return char_is_whitespace_line_ending_or_punctuation(byte);
}

// Length of the new text's first UTF-8 sequence: its lead byte and the
// continuation bytes after it.
size_t first_character_length(const DString *text)
{
    if (text->length == 0) return 0;
    size_t n = 1;
    while (n < text->length && (static_cast<unsigned char>(text->text[n]) & 0xC0) == 0x80)
        n++;
    return n;
}

// The edit's bytes are what one key press takes: one whole character, or a
// cluster of them read as one ("🇫🇷", "👍🏽", "e" with a combining accent).
// A single byte counts as one whatever it is.
bool covers_one_character(const DString *text, range edit)
{
    if (edit.length == 1) return true;
    if (edit.length == 0 || vx_is_continuation_at(text, edit.location)) return false;
    if (vx_character_end(text, edit.location + 1) == vx_range_end(edit)) return true;
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(text->text);
    const uint64_t end = vx_range_end(edit);
    utf8proc_int32_t state = 0, previous = -1;
    for (uint64_t at = edit.location; at < end;) {
        utf8proc_int32_t code_point;
        const utf8proc_ssize_t n =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(end - at), &code_point);
        if (n <= 0) return false;
        if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, code_point, &state))
            return false;
        previous = code_point;
        at += static_cast<uint64_t>(n);
    }
    return true;
}

void end_run(Vexlo *ctx)
{
    ctx->typing_start = -1;
    vx_free_replaced_text(ctx);
}

// The trigger table tells, from the typed character and the bytes before it
// (three in all), whether a key can end here at all. The character's last
// byte stands at distance 0; a character of several bytes fills the nearer
// distances itself.
bool triggers_allow(const Vexlo *ctx, const char *text, uint64_t caret, const char *typed,
                    size_t typed_length)
{
    const unsigned char *table = ctx->triggers;
    auto byte_at = [&](uint64_t k) {
        return static_cast<unsigned char>(k < typed_length ? typed[typed_length - 1 - k]
                                                           : text[caret - 1 - (k - typed_length)]);
    };
    const uint64_t bytes_before = caret + typed_length - 1;
    if (table[byte_at(0)] & 0x02) return true; // a key of the typed character alone
    if (!(table[byte_at(0)] & 0x01)) return false;
    for (unsigned k = 1; k <= 3; k++) {
        if (bytes_before < k) return true;
        unsigned char byte = table[byte_at(k)];
        if (byte & (1u << (2 * k + 1))) return true; // a key complete at this distance
        if (!(byte & (1u << (2 * k)))) return false;
    }
    return true;
}

// Over the tree of reversed keys: the longest key that ends with the whole
// typed character and whose other bytes end the run. *start is the key's
// offset in the run followed by the character. A key never starts inside
// the character.
const char *key_ending_with(vx_tst_node *tree, const char *typed, size_t typed_length,
                            const char *run, uint64_t run_length, size_t *start)
{
    vx_tst_node *node = tree;
    for (size_t k = typed_length; k-- > 0;) {
        const signed char c = static_cast<signed char>(typed[k]);
        while (node && node->c != c)
            node = c < node->c ? node->lo : node->hi;
        if (!node) return nullptr;
        if (k > 0) node = node->eq;
    }
    if (run_length > 0) {
        void *longer = vx_tst_longest_suffix_at(node->eq, run, run_length - 1, start);
        if (longer) return static_cast<const char *>(longer);
    }
    *start = run_length;
    return static_cast<const char *>(node->payload);
}

// An expansion that is a Lua program ("%script:" and the program).
bool is_script(const char *expansion)
{
    return strncmp(expansion, "%script:", 8) == 0;
}

// Appends what the program gives for the range it replaces; a program that
// gives nothing adds nothing.
void append_script_result(Vexlo *ctx, const char *expansion, range edit, DString *new_text)
{
    char *result = vx_run_script(ctx, expansion + 8, edit.location, edit.length);
    if (result) d_string_append(new_text, result);
    free(result);
}
} // namespace

range vx_check_expansion(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text)) return no_range;
    uint64_t p = edit->location;
    uint64_t n = edit->length;
    bool one_character =
        new_text->length > 0 && first_character_length(new_text) == new_text->length;

    if (n > 0) {
        if (new_text->length == 0 && covers_one_character(ctx->text_holder->text, *edit)) {
            // Backspace right before the caret keeps the run going, also over
            // a character of several bytes; any other such deletion ends it.
            if (ctx->last_selection.location != p + n) end_run(ctx);
            return no_range;
        }
        // Typing over a selection starts a run that remembers the selection,
        // also when a single letter was selected.
        if (new_text->length > 0 && !one_character) {
            end_run(ctx);
            return no_range;
        }
        ctx->typing_start = static_cast<int64_t>(p);
        vx_save_replaced_text(ctx, p, n);
        if (new_text->length == 0) return no_range;
        return vx_expansion_may_match(ctx, edit, new_text);
    }
    if (new_text->length == 0) return no_range;
    if (!one_character) {
        end_run(ctx); // a paste never expands
        return no_range;
    }
    if (p != ctx->last_selection.location) {
        // The first character after a caret move never expands.
        ctx->typing_start = static_cast<int64_t>(p);
        vx_free_replaced_text(ctx);
        return no_range;
    }
    if (ctx->typing_start < 0 || static_cast<uint64_t>(ctx->typing_start) > p)
        ctx->typing_start = static_cast<int64_t>(p);
    if ((ctx->options & REQUIRE_DELIMITER) &&
        !is_separator(static_cast<unsigned char>(new_text->text[0])))
        return no_range;
    return vx_expansion_may_match(ctx, edit, new_text);
}

range vx_expansion_may_match(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text) || new_text->length == 0)
        return no_range;
    // With the delimiter rule the typed byte is the delimiter; without it
    // the typed character is the key's last.
    size_t typed_length = (ctx->options & REQUIRE_DELIMITER) ? 1 : first_character_length(new_text);
    if (!triggers_allow(ctx, vexlo::context_text(ctx), edit->location, new_text->text,
                        typed_length))
        return no_range;
    return vx_expand_at(ctx, edit, new_text);
}

range vx_expand_at(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text) || new_text->length == 0)
        return no_range;
    if (!ctx->expansions || ctx->typing_start < 0) return no_range;
    uint64_t start = static_cast<uint64_t>(ctx->typing_start);
    uint64_t caret = edit->location;
    if (start > caret) return no_range;

    // The run is the text typed since the run began; without the delimiter
    // rule the typed character (all its bytes) ends it, with it the
    // character only ends the key.
    const char *run = vexlo::context_text(ctx) + start;
    uint64_t run_length = caret - start;
    bool delimited = ctx->options & REQUIRE_DELIMITER;
    char typed = new_text->text[0];
    size_t offset = 0;
    const char *expansion = nullptr;
    if (!delimited)
        expansion = key_ending_with(ctx->expansions, new_text->text,
                                    first_character_length(new_text), run, run_length, &offset);
    else if (run_length > 0)
        expansion = static_cast<const char *>(
            vx_tst_longest_suffix_at(ctx->expansions, run, run_length - 1, &offset));
    if (!expansion) return no_range;

    // From the key's first byte to the end of the edit: the key's bytes
    // already typed go, and so does a selection the key was typed over.
    uint64_t key_location = start + offset;
    *edit = range{key_location, caret + edit->length - key_location};

    // A script's result stands for the script. A kept delimiter follows the
    // filled expansion: it is no part of the program, of a placeholder or of
    // a caret mark.
    vexlo::empty_text(new_text);
    if (is_script(expansion))
        append_script_result(ctx, expansion, *edit, new_text);
    else
        d_string_append(new_text, expansion);
    vx_fill_placeholders(ctx, new_text);
    const bool kept = delimited && (ctx->options & PRESERVE_DELIMITER);
    if (const char *mark = strstr(new_text->text, "%|")) {
        // The mark is selected for what comes next; the delimiter just
        // stands after the expansion.
        const range selected = {key_location + static_cast<uint64_t>(mark - new_text->text), 2};
        if (kept) d_string_append_char(new_text, typed);
        return selected;
    }
    // The delimiter is typed after the expansion as it would be after the
    // word itself: it may close a pair, continue a list or open a cell.
    if (kept) return vexlo::type_after_expansion(ctx, edit, new_text, typed);
    return range{key_location + new_text->length, 0};
}

char *vx_save_replaced_text(Vexlo *ctx, uint64_t location, uint64_t length)
{
    if (!ctx || !ctx->text_holder) return nullptr;
    vx_free_replaced_text(ctx);
    uint64_t text_length = vexlo::context_length(ctx);
    if (location > text_length || length > text_length - location) return nullptr;
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy) return nullptr;
    memcpy(copy, vexlo::context_text(ctx) + location, length);
    copy[length] = '\0';
    ctx->replaced_text = copy;
    ctx->replaced_length = length;
    return copy;
}

void vx_free_replaced_text(Vexlo *ctx)
{
    if (!ctx) return;
    free(ctx->replaced_text);
    ctx->replaced_text = nullptr;
    ctx->replaced_length = 0;
}
