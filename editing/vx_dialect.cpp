// Dialect settings of the library's own parses (commands, sentence
// selection, the library's highlight parse).
#include "editing/vx_dialect.hpp"
#include "editing/vx_highlight.h"

namespace
{
// These make a parse replace the engine's source by converted text. The
// library parses the context's own text, which only vx_replace may change.
constexpr uint64_t source_converters = EXT_OPML_SOURCE | EXT_ITMZ_SOURCE;
} // namespace

void vx_set_cvl_extensions(Vexlo *ctx, uint64_t extensions)
{
    if (ctx) ctx->cvl_extensions = extensions;
}

void vx_set_cvl_language(Vexlo *ctx, int16_t language)
{
    if (ctx) ctx->cvl_language = language;
}

cvl_engine *vx_dialect_engine(const Vexlo *ctx, DString *source)
{
    if (!ctx || !source) return nullptr;
    cvl_engine *engine = cvl_engine_from_dstring(
        source, static_cast<unsigned long>(ctx->cvl_extensions & ~source_converters));
    if (engine) cvl_engine_set_language(engine, ctx->cvl_language);
    return engine;
}
