// The four counts of a context: full recounts and the per-edit correction.
#include <string>

#include "editing/vx_count.h"
#include "editing/vx_count_bytes.hpp"
#include "markup/core/char_class.h"

namespace
{
constexpr uint64_t margin = 5;

// Bytes that make a paragraph have content: everything but blanks and line
// ends (NUL included).
bool is_content(char byte)
{
    return !char_is_whitespace_or_line_ending(static_cast<unsigned char>(byte));
}

void set_counts(Vexlo *ctx, uint64_t value)
{
    ctx->char_count = value;
    ctx->word_count = value;
    ctx->line_count = value;
    ctx->para_count = value;
}

struct Counts {
    uint64_t characters, words, lines, paragraphs;
};

Counts count(const std::string &window)
{
    Counts c;
    vexlo::count_bytes(window.data(), window.size(), &c.characters, &c.words, &c.lines,
                       &c.paragraphs);
    return c;
}
} // namespace

void vx_recount(Vexlo *ctx)
{
    if (!ctx || !ctx->text_holder) return;
    if (!(ctx->options & SMART_COUNT)) {
        set_counts(ctx, VX_NONE);
        return;
    }
    const DString *text = ctx->text_holder->text;
    vexlo::count_bytes(text->text, text->length, &ctx->char_count, &ctx->word_count,
                       &ctx->line_count, &ctx->para_count);
}

// The edit is counted in a window around it, once as it is and once as it
// will be, and the difference is applied. Every count rule looks at most
// two bytes ahead and one behind, so a margin of 5 bytes of unchanged text on
// each side makes the two windows differ only by the edit -- except for the
// paragraph rule, whose "the paragraph has content" state reaches back over
// any run of blanks and line ends. So each margin also reaches over blanks
// and line ends to the nearest content byte (or the end of the text): after
// a content byte the state is the same in the window as in the whole text,
// so the window's paragraph count changes exactly as the text's does.
void vx_update_counts(Vexlo *ctx, range replaced, const DString *new_text)
{
    if (!ctx || !ctx->text_holder || !new_text) return;
    const DString *text = ctx->text_holder->text;
    uint64_t location = replaced.location;
    if (location > text->length) return;
    uint64_t length = replaced.length;
    if (length > text->length - location) length = text->length - location;
    uint64_t after = location + length;

    uint64_t start = location - (location < margin ? location : margin);
    while (start > 0 && !is_content(text->text[start]))
        start--;
    uint64_t end = after + (text->length - after < margin ? text->length - after : margin);
    while (end < text->length && !is_content(text->text[end - 1]))
        end++;

    std::string window(text->text + start, end - start);
    Counts before = count(window);
    window.replace(location - start, length, new_text->text, new_text->length);
    Counts now = count(window);

    ctx->char_count += now.characters - before.characters;
    ctx->word_count += now.words - before.words;
    ctx->line_count += now.lines - before.lines;
    ctx->para_count += now.paragraphs - before.paragraphs;
}

int64_t vx_char_count(const Vexlo *ctx)
{
    return ctx ? static_cast<int64_t>(ctx->char_count) : -1;
}

int64_t vx_word_count(const Vexlo *ctx)
{
    return ctx ? static_cast<int64_t>(ctx->word_count) : -1;
}

int64_t vx_line_count(const Vexlo *ctx)
{
    return ctx ? static_cast<int64_t>(ctx->line_count) : -1;
}

int64_t vx_para_count(const Vexlo *ctx)
{
    return ctx ? static_cast<int64_t>(ctx->para_count) : -1;
}
