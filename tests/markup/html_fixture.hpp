// Renders a note through the engine's parse and the export entry, and
// checks the output ranges that the HTML writer records on the tree.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "markup/engine.h"
#include "markup/export.h"

namespace corvelle_test
{

struct rendered {
    std::string html;
    bool written = false;
};

// Parses text with the extensions and exports it in the format. When check
// is given, it runs on the engine after the export (the tree still stands).
template <typename Check>
rendered render_with(const std::string &text, unsigned long extensions, short format, Check check,
                     short language = 0)
{
    rendered result;
    cvl_engine *engine = cvl_engine_from_text(text.c_str(), extensions);
    cvl_engine_set_language(engine, language);
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    result.written = cvl_export_tree(out, engine, format);
    result.html.assign(out->text, out->length);
    check(engine);
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    return result;
}

inline std::string render(const std::string &text, unsigned long extensions = 0,
                          short format = OUT_HTML, short language = 0)
{
    return render_with(
               text, extensions, format, [](cvl_engine *) {}, language)
        .html;
}

// A note, the extension bits it is rendered with, and its whole page.
struct rendered_case {
    const char *note;
    unsigned long extensions;
    const char *html;
};

template <size_t N> void expect_rendered(const rendered_case (&cases)[N])
{
    for (const rendered_case &c : cases)
        EXPECT_EQ(render(c.note, c.extensions), c.html) << c.note;
}

// Every written token's output range lies inside its parent's.
inline void expect_ranges_nested(token *parent, size_t output_length, int depth = 0)
{
    if (depth > 200) return;
    for (token *t = parent->child; t; t = t->next) {
        if (t->emit_len == 0) continue;
        EXPECT_LE(t->emit_start + t->emit_len, output_length);
        if (parent->emit_len != 0) {
            EXPECT_GE(t->emit_start, parent->emit_start) << "token type " << t->type;
            EXPECT_LE(t->emit_start + t->emit_len, parent->emit_start + parent->emit_len)
                << "token type " << t->type;
        }
        expect_ranges_nested(t, output_length, depth + 1);
    }
}

} // namespace corvelle_test
