// The two looks at the lines above the caret that smart Return makes.
#include "editing/vx_count.h"
#include "editing/vx_scan.h"
#include "editing/vx_smart_return.h"
#include "editing/vx_typing.hpp"

namespace
{
// Start of the line that holds the byte before `start` (> 0), which is the
// line above when `start` starts a line. A CR LF pair ends one line, not two.
uint64_t line_above(const char *text, uint64_t start)
{
    uint64_t end = start - 1;
    if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') end--;
    return vx_line_start(text, end);
}
} // namespace

bool vx_previous_line_blank(const char *text, uint64_t position)
{
    if (!text) return false;
    return position == 0 || vx_scan_blank_line(text + line_above(text, position)) != 0;
}

bool vx_previous_line_not_list(const Vexlo *ctx, uint64_t position)
{
    if (!ctx || !ctx->text_holder || position > vexlo::context_length(ctx)) return false;
    const char *text = vexlo::context_text(ctx);
    for (uint64_t start = vx_line_start(text, position); start > 0;) {
        start = line_above(text, start);
        if (!vx_scan_blank_line(text + start)) return !vx_scan_list_line(text + start);
    }
    return true;
}
