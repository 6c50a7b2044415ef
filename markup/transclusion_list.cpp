// The manifest of a text: the files its transclusion would try to include,
// learnt by transcluding a copy that is then thrown away.
#include "markup/api.h"
#include "markup/transclude.h"

extern "C" {

stack *cvl_dstring_transclusion_list(DString *text, const char *search_path,
                                     const char *source_path)
{
    if (!text) return nullptr;
    stack *manifest = stack_new(0);
    // Copied by length: the text may hold a NUL byte, markers after it too.
    DString *copy = d_string_new(nullptr);
    if (copy) d_string_append_bytes(copy, text->text, text->length);
    if (!manifest || !copy) {
        stack_free(manifest);
        d_string_free(copy, true);
        return nullptr;
    }
    cvl_transclude(copy, search_path, source_path, OUT_HTML, nullptr, manifest);
    d_string_free(copy, true);
    return manifest;
}

stack *cvl_engine_transclusion_list(cvl_engine *engine, const char *search_path,
                                    const char *source_path)
{
    if (!engine) return nullptr;
    return cvl_dstring_transclusion_list(engine->source, search_path, source_path);
}

stack *cvl_text_transclusion_list(const char *text, const char *search_path,
                                  const char *source_path)
{
    if (!text) return nullptr;
    DString *copy = d_string_new(text);
    stack *manifest = cvl_dstring_transclusion_list(copy, search_path, source_path);
    d_string_free(copy, true);
    return manifest;
}

} // extern "C"
