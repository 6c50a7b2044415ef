// Checks and helpers shared by the fuzz targets that drive a Vexlo context.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing/vx_context.h"
#include "editing/vx_text.h"

namespace fuzz_support
{

// Reports a failed check with the target's name, the check's line and the
// text under check (bytes outside printable ASCII escaped), then any detail,
// and stops the run.
[[noreturn]] inline void fail_check(const char *target, int line, const std::string &text,
                                    const std::string &detail = {})
{
    std::fprintf(stderr, "%s: check at line %d failed on \"", target, line);
    for (char c : text)
        std::fprintf(stderr, c >= ' ' && c < 0x7F && c != '"' && c != '\\' ? "%c" : "\\x%02X",
                     static_cast<unsigned char>(c));
    std::fprintf(stderr, "\"\n%s%s", detail.c_str(), detail.empty() ? "" : "\n");
    __builtin_trap();
}

// The text's length is its NUL's place, and a selection, unless (-1,-1),
// lies inside the text.
inline void check(const Vexlo *ctx, range selection)
{
    const DString *text = vx_text(ctx);
    if (strlen(text->text) != text->length) abort();
    if (vx_range_equal(selection, range{VX_NONE, VX_NONE})) return;
    if (selection.location > text->length || selection.length > text->length - selection.location)
        abort();
}

// The selection cut to the text; past its end, a caret at the end.
inline range in_text(const Vexlo *ctx, range selection)
{
    uint64_t length = vx_byte_length(ctx);
    if (selection.location > length) return range{length, 0};
    if (selection.length > length - selection.location)
        selection.length = length - selection.location;
    return selection;
}

// The byte an edit's new text leaves as the last typed one: its only byte,
// LF for a CR LF Return, else 0.
inline unsigned char typed_byte(const std::string &typed)
{
    if (typed == "\r\n") return '\n';
    return typed.size() == 1 ? static_cast<unsigned char>(typed[0]) : 0;
}

// The first character boundary at or after at.
inline uint64_t boundary(const std::string &text, uint64_t at)
{
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        at++;
    return at;
}

inline std::string text_of(const Vexlo *ctx)
{
    const DString *t = vx_text(ctx);
    return std::string(t->text, t->length);
}

inline std::vector<range> selections_of(const Vexlo *ctx)
{
    range *ranges = nullptr;
    uint64_t count = 0;
    vx_copy_selected_ranges(ctx, &ranges, &count);
    std::vector<range> out(ranges, ranges + count);
    free(ranges);
    return out;
}

} // namespace fuzz_support
