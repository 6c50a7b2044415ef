// A whole parse and HTML export of a text, whole or without the line ends
// that end the output.
#pragma once

#include <string>
#include <vector>

#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/export.h"

namespace fuzz_support
{

// after(engine) runs once the export is done, before the engine is freed,
// to read what the export left in it. The output is returned whole.
template <class After>
std::string render_html_whole(const std::string &text, unsigned long extensions, After after)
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
    return html;
}

template <class After>
std::string render_html(const std::string &text, unsigned long extensions, After after)
{
    std::string html = render_html_whole(text, extensions, after);
    while (!html.empty() && html.back() == '\n')
        html.pop_back();
    return html;
}

inline std::string render_html(const std::string &text, unsigned long extensions)
{
    return render_html(text, extensions, [](cvl_engine *) {});
}

// The body's blocks, split at empty lines, up to the first note list, whose
// place goes to lists when asked.
inline std::vector<std::string> body_blocks(const std::string &html, size_t *lists = nullptr)
{
    const size_t end_of_body = html.find("<div class=\"");
    if (lists) *lists = end_of_body;
    std::string body = html.substr(0, end_of_body);
    std::vector<std::string> blocks;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find("\n\n", at);
        if (end == std::string::npos) end = body.size();
        std::string b = body.substr(at, end - at);
        while (!b.empty() && b.back() == '\n')
            b.pop_back();
        if (!b.empty()) blocks.push_back(b);
        at = end + 2;
    }
    return blocks;
}

} // namespace fuzz_support
