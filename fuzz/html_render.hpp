// A whole parse and HTML export of a text, without the line ends that end
// the output.
#pragma once

#include <string>

#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/export.h"

namespace fuzz_support
{

// after(engine) runs once the export is done, before the engine is freed,
// to read what the export left in it.
template <class After>
std::string render_html(const std::string &text, unsigned long extensions, After after)
{
    DString *source = d_string_new(text.c_str());
    cvl_engine *engine = cvl_engine_from_dstring(source, extensions);
    if (!engine) {
        d_string_free(source, true);
        return {};
    }
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    cvl_export_tree(out, engine, OUT_HTML);
    after(engine);
    std::string html(out->text, out->length);
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    while (!html.empty() && html.back() == '\n')
        html.pop_back();
    return html;
}

inline std::string render_html(const std::string &text, unsigned long extensions)
{
    return render_html(text, extensions, [](cvl_engine *) {});
}

} // namespace fuzz_support
