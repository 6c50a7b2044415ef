// The text holder: the context's UTF-8 text and its conversion cache.
#include <cstdlib>

#include "editing/vx_context.h"
#include "editing/vx_copy_edits.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"

namespace
{
using vexlo::no_range;
}

vx_text_holder *vx_text_holder_wrap(DString *text)
{
    if (!text) return nullptr;
    auto *holder = static_cast<vx_text_holder *>(malloc(sizeof(vx_text_holder)));
    if (!holder) return nullptr;
    holder->text = text;
    holder->cached_bytes = range{0, 0};
    holder->cached_chars = range{0, 0};
    return holder;
}

vx_text_holder *vx_text_holder_new(const char *text, uint64_t length)
{
    DString *string = d_string_new(nullptr);
    if (!string) return nullptr;
    if (text) d_string_append_bytes(string, text, length);
    vx_text_holder *holder = vx_text_holder_wrap(string);
    if (!holder) d_string_free(string, true);
    return holder;
}

void vx_text_holder_free(vx_text_holder *holder, unsigned char free_text)
{
    if (!holder) return;
    d_string_free(holder->text, free_text != 0);
    free(holder);
}

void vx_text_apply_edit(Vexlo *ctx, uint64_t location, uint64_t length, const char *bytes,
                        uint64_t count)
{
    if (!ctx || !ctx->text_holder) return;
    vx_text_holder *holder = ctx->text_holder;
    // The cache counts from its byte location: an edit before it moves
    // every later offset, one at or after it leaves the counted bytes alone.
    if (location < holder->cached_bytes.location) {
        holder->cached_bytes = no_range;
        holder->cached_chars = no_range;
    }
    d_string_erase(holder->text, location, length);
    // The new text is exactly count bytes, a NUL among them included.
    vexlo::insert_verbatim(holder->text, location, bytes, count);
}
