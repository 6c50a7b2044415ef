// Byte <-> UTF-16 conversions of the context's text, counted from the
// holder's cache instead of from the start: the host converts near the caret
// on every keystroke, so each conversion costs only the bytes between the
// cached point and the end of the request.
#include <cstdio>

#include "editing/vx_context.h"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"
#include "editing/vx_utf16.h"
#include "editing/vx_utf16_bytes.hpp"

namespace
{
using vexlo::no_range;

// Where counting starts: the cached point when it lies at or before the
// request, else the start of the text (and the cache is dropped).
struct Start {
    uint64_t byte;
    uint64_t chars;
};

Start start_for(vx_text_holder *holder, bool request_before_cache)
{
    if (request_before_cache) {
        holder->cached_bytes = no_range;
        holder->cached_chars = no_range;
        return Start{0, 0};
    }
    return Start{holder->cached_bytes.location, holder->cached_chars.location};
}

// The cache keeps its point while requests land on or after it and overlap
// the stretch it covers; otherwise it moves to the latest request.
bool cache_keeps(range cached, range request)
{
    if (cached.location == 0 || request.location < cached.location) return false;
    if (request.length == 0) return vx_range_holds_location(request.location, cached);
    return vx_range_intersects(request, cached);
}
} // namespace

void vx_char_range_from_byte_range(Vexlo *ctx, range *out, uint64_t byte_location,
                                   uint64_t byte_length)
{
    if (!ctx || !out || !ctx->text_holder) return;
    vx_text_holder *holder = ctx->text_holder;
    const DString *text = holder->text;
    if (byte_location > text->length) {
        *out = no_range;
        return;
    }
    if (byte_length > text->length - byte_location) byte_length = text->length - byte_location;

    const range old_bytes = holder->cached_bytes, old_chars = holder->cached_chars;
    Start start = start_for(holder, old_bytes.location > byte_location);
    if (ctx->debug_level >= 2)
        fprintf(stderr, "Calculate character range for bytes (%lu:%lu) -- (%lu:%lu requested)\n",
                static_cast<unsigned long>(start.byte), static_cast<unsigned long>(byte_length),
                static_cast<unsigned long>(byte_location), static_cast<unsigned long>(byte_length));

    range result;
    // A request before a dropped point that is nearer to it than to the
    // start counts back from it: a backspace, or the edits of many
    // selections from the last to the first, would otherwise count the
    // whole text before them each time. Units add up byte by byte, so the
    // result is the same.
    if (old_bytes.location <= text->length && old_bytes.location > byte_location &&
        old_bytes.location - byte_location < byte_location) {
        result.location = old_chars.location - vx_utf16_length(text->text + byte_location,
                                                               old_bytes.location - byte_location);
        result.length = vx_utf16_length(text->text + byte_location, byte_length);
    } else {
        vx_byte_range_to_utf16(text->text + start.byte, &result, byte_location - start.byte,
                               byte_length);
        result.location += start.chars;
    }

    if (!cache_keeps(holder->cached_chars, result)) {
        holder->cached_chars = result;
        holder->cached_bytes = range{byte_location, byte_length};
    }
    *out = result;
}

void vx_byte_range_from_char_range(Vexlo *ctx, uint64_t char_location, uint64_t char_length,
                                   range *out)
{
    if (!ctx || !out || !ctx->text_holder) return;
    if (char_location == VX_NONE) {
        *out = no_range;
        return;
    }
    if ((ctx->options & SMART_DISPLAY_COPY) && ctx->display_text) {
        uint64_t display_length = ctx->display_text->length;
        if (char_location > display_length) {
            *out = no_range;
            return;
        }
        if (char_length > display_length - char_location)
            char_length = display_length - char_location;
    }
    vx_text_holder *holder = ctx->text_holder;
    const char *text = holder->text->text;
    const uint64_t text_length = holder->text->length;

    Start start = start_for(holder, holder->cached_chars.location > char_location);
    if (ctx->debug_level >= 2)
        fprintf(stderr, "Calculate byte range for characters (%lu:%lu) -- (%lu:%lu requested)\n",
                static_cast<unsigned long>(start.chars), static_cast<unsigned long>(char_length),
                static_cast<unsigned long>(char_location), static_cast<unsigned long>(char_length));

    range result = vexlo::utf16_range_to_bytes(text + start.byte, text_length - start.byte,
                                               char_location - start.chars, char_length);
    result.location += start.byte;

    // A request to the end (possible only without the display copy) says
    // nothing about where the caret is: the cache stays.
    if (char_length != VX_NONE &&
        !cache_keeps(holder->cached_chars, {char_location, char_length})) {
        // The cached pair must describe the same point in both units. The
        // request can fall on the second half of a surrogate pair, whose byte
        // is the character's lead byte one unit earlier, so the UTF-16 side
        // is counted from the bytes found rather than copied from the request.
        holder->cached_bytes = result;
        holder->cached_chars =
            range{start.chars + vx_utf16_length(text + start.byte, result.location - start.byte),
                  vx_utf16_length(text + result.location, result.length)};
    }
    *out = result;
}
