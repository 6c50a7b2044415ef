// Export of a range of the text: the range is parsed and written by the
// markup engine as a document of its own, so references, notes and
// metadata outside it are not seen. A range that starts inside the text
// has no metadata block of its own, as in the engine's range parse: its
// first line ("Attendees: Ann, Bob") is body text the user selected.
#include "editing/vx_char_bounds.hpp"
#include "editing/vx_critic_review.h"
#include "editing/vx_text.h"
#include "markup/api.h"
#include "markup/engine.h"

DString *vx_export_range(Vexlo *ctx, uint64_t location, uint64_t length, short format)
{
    if (!ctx || !ctx->text_holder) return nullptr;
    if (!(ctx->options & SMART_MULTI_SELECTION)) {
        vx_clear_last_ranges(ctx);
        return nullptr;
    }
    range r = {location, length};
    if (!vx_clamp_range(ctx, &r)) return nullptr;
    // The copy holds whole characters, never part of one's UTF-8 bytes.
    const DString *text = vx_text(ctx);
    const uint64_t start = vx_character_start(text, r.location);
    const uint64_t end = vx_character_end(text, vx_range_end(r));

    DString *copy = d_string_new(nullptr);
    if (!copy) return nullptr;
    d_string_append_bytes(copy, text->text + start, end - start);
    unsigned long extensions = static_cast<unsigned long>(ctx->cvl_extensions);
    if (start > 0) extensions |= EXT_SKIP_METADATA;
    cvl_engine *engine = cvl_engine_from_dstring(copy, extensions);
    if (!engine) {
        d_string_free(copy, true);
        return nullptr;
    }
    cvl_engine_set_language(engine, ctx->cvl_language);

    // The engine's export: the source itself for OUT_CVL, a package for the
    // packaged formats, else the written text and one line feed; NULL when
    // the format cannot be written in this build (said on standard error).
    DString *out = cvl_engine_export_data(engine, format, nullptr);
    cvl_engine_destroy(engine, true);
    return out;
}

DString *vx_export_range_html(Vexlo *ctx, uint64_t location, uint64_t length)
{
    return vx_export_range(ctx, location, length, OUT_HTML);
}

DString *vx_export_range_latex(Vexlo *ctx, uint64_t location, uint64_t length)
{
    return vx_export_range(ctx, location, length, OUT_LATEX);
}
