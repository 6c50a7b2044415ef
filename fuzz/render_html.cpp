// Renders arbitrary text to HTML through the export entry. The first byte
// picks extension bits, the second the format (HTML or one of the packaged
// HTML pages) and the language. Every output range the writer records must
// lie inside the output. When the text holds no "<" and no "&", every tag
// comes from the writer, and the tags must open and close in nested order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/export.h"

namespace
{

const unsigned long extension_choices[] = {
    0,
    EXT_COMPATIBILITY,
    EXT_NOTES,
    EXT_SMART | EXT_COMPLETE,
    EXT_NOTES | EXT_CRITIC,
    EXT_NOTES | EXT_CRITIC | EXT_CRITIC_ACCEPT,
    EXT_NOTES | EXT_CRITIC | EXT_CRITIC_REJECT | EXT_RANDOM_FOOT,
    EXT_SMART | EXT_NOTES | EXT_NO_LABELS | EXT_RANDOM_LABELS,
    EXT_NOTES | EXT_CRITIC | EXT_CRITIC_ACCEPT | EXT_CRITIC_REJECT,
};

const short format_choices[] = {OUT_HTML, OUT_EPUB, OUT_TEXTBUNDLE, OUT_TEXTPACK};

void check_ranges(const token *t, size_t length, size_t depth)
{
    for (; t; t = t->next) {
        if (t->emit_start > length || t->emit_len > length - t->emit_start) __builtin_trap();
        if (depth < 2000) check_ranges(t->child, length, depth + 1);
    }
}

bool is_void(const std::string &name)
{
    static const char *const names[] = {"area", "base",  "br",   "col",  "embed",  "hr",
                                        "img",  "input", "link", "meta", "source", "wbr"};
    for (const char *n : names)
        if (name == n) return true;
    return false;
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Every "<" of the output starts a tag the writer wrote; "<!" (the doctype)
// opens nothing.
bool tags_nest(const char *text, size_t length)
{
    std::vector<std::string> open;
    for (size_t i = 0; i < length; i++) {
        if (text[i] != '<') continue;
        size_t j = i + 1;
        if (j < length && text[j] == '!') continue;
        bool closing = j < length && text[j] == '/';
        if (closing) j++;
        size_t name_start = j;
        while (j < length && is_name_char(text[j]))
            j++;
        std::string name(text + name_start, j - name_start);
        if (name.empty()) return false;
        if (closing) {
            if (open.empty() || open.back() != name) return false;
            open.pop_back();
        } else if (!is_void(name)) {
            open.push_back(name);
        }
    }
    return open.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    unsigned long extensions = extension_choices[data[0] % std::size(extension_choices)];
    short format = format_choices[data[1] % std::size(format_choices)];
    short language = static_cast<short>((data[1] / 4) % 8);
    DString *source = d_string_new(nullptr);
    d_string_append_bytes(source, reinterpret_cast<const char *>(data + 2), size - 2);
    cvl_engine *engine = cvl_engine_from_dstring(source, extensions);
    if (!engine) {
        d_string_free(source, true);
        return 0;
    }
    cvl_engine_set_language(engine, language);
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    cvl_export_tree(out, engine, format);
    check_ranges(engine->root, out->length, 0);
    const char *text = reinterpret_cast<const char *>(data + 2);
    if (!memchr(text, '<', size - 2) && !memchr(text, '&', size - 2) &&
        !tags_nest(out->text, out->length))
        __builtin_trap();
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    return 0;
}
