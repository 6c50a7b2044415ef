// Renders arbitrary text to HTML through the export entry. The first byte
// picks extension bits, the second the format (HTML or one of the packaged
// HTML pages) and the language. Every output range the writer records must
// lie inside the output; a token that wrote bytes in place lies inside its
// parent's range (note texts may instead come after the body), siblings that
// wrote bytes come in document order, and a text token's range holds its
// source bytes. When the text holds no "<" and no "&", every tag comes from
// the writer, and the tags must open and close in nested order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/export.h"
#include "markup/token_types.h"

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

// Children that may be written after the body: the note texts under a
// processed definition and those of inline notes go to the note lists.
bool children_in_notes(const token *t)
{
    return t->type == TOKEN_BLOCK_BLANK_LINES ||
           (t->type >= TOKEN_SPAN_BRACKET_ABBREVIATION && t->type <= TOKEN_SPAN_BRACKET_CITATION);
}

// Children written elsewhere: header texts are written again (keeping the
// last range) in a table of contents; a table writes the text of the caption
// paragraph after it, which is then passed over and writes nothing.
bool children_elsewhere(const token *t, bool has_toc)
{
    if (t->emit_len == 0) return true;
    return has_toc && ((t->type >= TOKEN_BLOCK_H1 && t->type <= TOKEN_BLOCK_H6) ||
                       t->type == TOKEN_BLOCK_SETEXT_1 || t->type == TOKEN_BLOCK_SETEXT_2);
}

// A text token writes its source bytes; an ATX header may trim trailing
// spaces and tabs from the last one. Bytes that code and math escape, and
// NUL, which is dropped, are left out, as are texts inside links, whose first
// text token the writer widens over the label.
void check_text(const token *t, const char *source, const DString *out)
{
    const char *text = source + t->start;
    for (size_t i = 0; i < t->len; i++)
        if (strchr("<>&\"'", text[i])) return;
    if (t->emit_len > t->len || memcmp(out->text + t->emit_start, text, t->emit_len) != 0)
        __builtin_trap();
    for (size_t i = t->emit_len; i < t->len; i++)
        if (text[i] != ' ' && text[i] != '\t') __builtin_trap();
}

// Tokens that wrote nothing (skipped ones among them) keep no meaningful
// range, so only those with bytes are compared.
void check_ranges(const token *parent, const char *source, const DString *out, size_t body_end,
                  bool has_toc, bool in_link, size_t depth)
{
    size_t length = out->length;
    bool in_notes = children_in_notes(parent);
    bool inside = !in_notes && !children_elsewhere(parent, has_toc);
    size_t parent_end = parent->emit_start + parent->emit_len;
    size_t previous_end = 0;
    for (const token *t = parent->child; t; t = t->next) {
        if (t->emit_start > length || t->emit_len > length - t->emit_start) __builtin_trap();
        if (t->emit_len) {
            size_t end = t->emit_start + t->emit_len;
            bool within = t->emit_start >= parent->emit_start && end <= parent_end;
            if (inside && !within) __builtin_trap();
            if (in_notes && !within && t->emit_start < body_end) __builtin_trap();
            if (t->emit_start < previous_end) __builtin_trap();
            previous_end = end;
            if (t->type == TOKEN_TEXT && !in_link) check_text(t, source, out);
        }
        bool link = in_link || t->type == TOKEN_SPAN_BRACKET || t->type == TOKEN_SPAN_BRACKET_IMAGE;
        if (depth < 2000) check_ranges(t, source, out, body_end, has_toc, link, depth + 1);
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
    const char toc_open[] = "<div class=\"TOC\">";
    bool has_toc = memmem(out->text, out->length, toc_open, sizeof toc_open - 1) != nullptr;
    const token *root = engine->root;
    if (root) {
        if (root->emit_start > out->length || root->emit_len > out->length - root->emit_start)
            __builtin_trap();
        size_t body_end = root->emit_start + root->emit_len;
        check_ranges(root, engine->source->text, out, body_end, has_toc, false, 0);
    }
    const char *text = reinterpret_cast<const char *>(data + 2);
    if (!memchr(text, '<', size - 2) && !memchr(text, '&', size - 2) &&
        !tags_nest(out->text, out->length))
        __builtin_trap();
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    return 0;
}
