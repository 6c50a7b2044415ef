// Tab to mark: Tab selects the next "%|" caret mark, so that what is typed
// next replaces it.
#include <cstring>

#include "editing/vx_pairs.h"
#include "editing/vx_typing.hpp"

namespace
{
// Searches the counted bytes: a NUL in the text ends no search.
const char *find_mark(const char *from, const char *end)
{
    return static_cast<const char *>(memmem(from, static_cast<size_t>(end - from), "%|", 2));
}
} // namespace

range vx_tab_to_mark(Vexlo *ctx, range *edit, DString *new_text)
{
    using vexlo::no_range;
    if (!vexlo::handler_arguments_valid(ctx, edit, new_text)) return no_range;
    if (!vexlo::is_single_byte(new_text, '\t')) return no_range;
    const char *text = vexlo::context_text(ctx);
    const uint64_t length = vexlo::context_length(ctx);
    const char *end = text + length;
    uint64_t after = edit->location + edit->length;
    const char *mark = after < length ? find_mark(text + after, end) : nullptr;
    if (!mark) mark = find_mark(text, end); // wrap around
    if (!mark) return no_range;
    vexlo::empty_text(new_text);
    edit->length = 0;
    return range{static_cast<uint64_t>(mark - text), 2};
}
