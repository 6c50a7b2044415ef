// Renders arbitrary text to HTML through the export entry. The first byte
// picks extension bits, the second the format (HTML or one of the packaged
// HTML pages) and the language. Every output range the writer records must
// lie inside the output; a token that wrote bytes in place lies inside its
// parent's range (note texts may instead come after the body), siblings that
// wrote bytes come in document order, and a text token's range holds its
// source bytes. When the text holds no raw HTML, everything in the page
// comes through the writer's escaping: every "<" starts a tag with
// well-formed attributes, every "&" a character reference, and the tags
// open and close in nested order; header and table ids are labels, note
// links reach their anchors (a footnote reference the item of its number),
// and each table of contents links its entries to the ids of the headers
// written in the body.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "markup/definitions.h"
#include "markup/engine.h"
#include "markup/export.h"
#include "markup/meta.h"
#include "markup/scanners.h"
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
    EXT_NOTES | EXT_RANDOM_LABELS,
    EXT_SMART | EXT_NO_LABELS,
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

bool is_attribute_char(char c)
{
    return is_name_char(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Raw HTML that the writer copies as written: HTML blocks and comments, tags
// in angle brackets, and (checked by the caller) raw blocks, raw tails and
// the HTML header and footer metadata.
bool holds_raw_html(const token *t, const char *source, size_t depth)
{
    for (; t; t = t->next) {
        if (t->type == TOKEN_BLOCK_HTML || t->type == TOKEN_SPAN_HTML_COMMENT) return true;
        if (t->type == TOKEN_SPAN_ANGLE && cvl_scan_html_tag(source + t->start)) return true;
        if (depth < 2000 && holds_raw_html(t->child, source, depth + 1)) return true;
    }
    return false;
}

bool raw_metadata(const cvl_engine *engine)
{
    const stack *entries = engine->metadata_stack;
    for (size_t i = 0; entries && i < entries->count; i++) {
        const char *key = static_cast<const cvl_meta *>(entries->items[i])->key;
        if (key && (!strcmp(key, "htmlheader") || !strcmp(key, "xhtmlheader") ||
                    !strcmp(key, "htmlfooter")))
            return true;
    }
    return false;
}

// Length of the character reference at text, 0 when "&" starts none: the
// forms the lexer passes as entities and the ones the writer makes.
size_t reference_length(const char *text, size_t length)
{
    size_t i = 1;
    char form = 'n'; // named, decimal or hexadecimal
    if (i < length && text[i] == '#') {
        i++;
        form = 'd';
        if (i < length && (text[i] == 'x' || text[i] == 'X')) form = 'x', i++;
    }
    size_t first = i;
    for (; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(form == 'n' ? isalnum(c) : form == 'd' ? isdigit(c) : isxdigit(c))) break;
    }
    if (i == first || i >= length || text[i] != ';') return 0;
    return i + 1;
}

struct Attribute {
    std::string name, value;
};

struct Tag {
    std::string name;
    bool closing = false;
    std::vector<Attribute> attributes;
    size_t at = 0, end = 0; // where the tag starts and ends in the output

    const std::string *attribute(const char *wanted) const
    {
        for (const Attribute &a : attributes)
            if (a.name == wanted) return &a.value;
        return nullptr;
    }
};

// Splits the output into tags. Every "<" must start a tag made of a name and
// attributes written as name="value", the value free of "<"; every "&", in
// text or values, must start a character reference. The doctype is the one
// declaration, at the very start.
bool read_tags(const char *text, size_t length, std::vector<Tag> &tags)
{
    const char doctype[] = "<!DOCTYPE html>";
    size_t i = 0;
    if (length >= sizeof doctype - 1 && !memcmp(text, doctype, sizeof doctype - 1))
        i = sizeof doctype - 1;
    auto blank = [&](size_t k) { return k < length && strchr(" \t\n", text[k]) && text[k]; };
    while (i < length) {
        if (text[i] == '&') {
            size_t n = reference_length(text + i, length - i);
            if (!n) return false;
            i += n;
            continue;
        }
        if (text[i] != '<') {
            i++;
            continue;
        }
        Tag tag;
        tag.at = i++;
        if (i < length && text[i] == '/') tag.closing = true, i++;
        while (i < length && is_name_char(text[i]))
            tag.name += text[i++];
        if (tag.name.empty()) return false;
        for (;;) {
            bool spaced = blank(i);
            while (blank(i))
                i++;
            if (i < length && text[i] == '>') break;
            if (!tag.closing && i + 1 < length && text[i] == '/' && text[i + 1] == '>') {
                i++;
                break;
            }
            if (tag.closing || !spaced) return false;
            Attribute a;
            while (i < length && is_attribute_char(text[i]))
                a.name += text[i++];
            if (a.name.empty() || i + 1 >= length || text[i] != '=' || text[i + 1] != '"')
                return false;
            i += 2;
            while (i < length && text[i] != '"') {
                if (text[i] == '<') return false;
                if (text[i] == '&') {
                    size_t n = reference_length(text + i, length - i);
                    if (!n) return false;
                    a.value.append(text + i, n);
                    i += n;
                } else {
                    a.value += text[i++];
                }
            }
            if (i >= length) return false;
            i++;
            tag.attributes.push_back(a);
        }
        tag.end = ++i;
        tags.push_back(tag);
    }
    return true;
}

bool tags_nest(const std::vector<Tag> &tags)
{
    std::vector<const std::string *> open;
    for (const Tag &tag : tags) {
        if (tag.closing) {
            if (open.empty() || *open.back() != tag.name) return false;
            open.pop_back();
        } else if (!is_void(tag.name)) {
            open.push_back(&tag.name);
        }
    }
    return open.empty();
}

std::string unescaped(const std::string &value)
{
    static const char *const forms[][2] = {
        {"&quot;", "\""}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
    std::string plain;
    for (size_t i = 0; i < value.size();) {
        bool replaced = false;
        for (const auto &form : forms)
            if (!value.compare(i, strlen(form[0]), form[0])) {
                plain += form[1];
                i += strlen(form[0]);
                replaced = true;
                break;
            }
        if (!replaced) plain += value[i++];
    }
    return plain;
}

// A label keeps ASCII letters, digits, "-", ".", ":" and "_", and the bytes
// of multibyte characters; a byte followed by continuation bytes is kept
// with them.
bool is_label(const std::string &label)
{
    for (size_t i = 0; i < label.size(); i++) {
        unsigned char c = static_cast<unsigned char>(label[i]);
        bool before_continuation =
            i + 1 < label.size() && is_continuation(static_cast<unsigned char>(label[i + 1]));
        if (!(c >= 0x80 || is_attribute_char(static_cast<char>(c)) || before_continuation))
            return false;
    }
    return true;
}

// "fn:", "fnref:", "gn:", "gnref:", "cn:" or "cnref:" and a number: the
// kind's index (footnotes 0, glossary 1, citations 2), or -1.
int note_kind(const std::string &id)
{
    static const char *const prefixes[] = {"fn", "gn", "cn"};
    for (int kind = 0; kind < 3; kind++) {
        size_t n = strlen(prefixes[kind]);
        if (id.compare(0, n, prefixes[kind])) continue;
        if (!id.compare(n, 3, "ref")) n += 3;
        if (id.size() <= n + 1 || id[n] != ':') return -1;
        for (size_t i = n + 1; i < id.size(); i++)
            if (!isdigit(static_cast<unsigned char>(id[i]))) return -1;
        return kind;
    }
    return -1;
}

bool note_class(const std::string &css)
{
    static const char *const classes[] = {"footnote",        "glossary",        "citation",
                                          "reversefootnote", "reverseglossary", "reversecitation"};
    for (const char *c : classes)
        if (css == c) return true;
    return false;
}

// Ids are labels or note anchors, and the note links the writer makes reach
// them: every note reference and back-reference names an id of the page,
// also one written in a note list after the list of its kind. With header
// ids the entries of each table of contents (without them an entry is its
// header's text alone) are gathered in order into tocs.
bool anchors_sound(const std::vector<Tag> &tags, bool labels,
                   std::vector<std::vector<std::string>> &tocs)
{
    std::set<std::string> ids;
    for (const Tag &tag : tags) {
        const std::string *id = tag.attribute("id");
        if (id) {
            std::string plain = unescaped(*id);
            bool heading = tag.name.size() == 2 && tag.name[0] == 'h' && tag.name[1] >= '1' &&
                           tag.name[1] <= '6';
            if ((heading || tag.name == "table") && !is_label(plain)) return false;
            if (tag.name == "li" && note_kind(plain) < 0) return false;
            ids.insert(*id);
        }
    }
    size_t toc_depth = 0;
    for (size_t i = 0; i < tags.size(); i++) {
        const Tag &tag = tags[i];
        const std::string *css = tag.attribute("class");
        if (tag.name == "div") {
            if (tag.closing && toc_depth) {
                toc_depth--;
            } else if (toc_depth || (css && *css == "TOC")) {
                if (!toc_depth) tocs.emplace_back();
                toc_depth++;
            }
        }
        const std::string *href = tag.attribute("href");
        if (tag.name != "a" || !href || href->empty() || (*href)[0] != '#') continue;
        std::string target = href->substr(1);
        bool entry = labels && toc_depth && i > 0 && tags[i - 1].name == "li" &&
                     !tags[i - 1].closing && tags[i - 1].at + 4 == tag.at;
        if (entry) {
            if (!is_label(unescaped(target))) return false;
            tocs.back().push_back(target);
            continue;
        }
        if (note_kind(unescaped(target)) >= 0 && css && note_class(*css) && !ids.count(target))
            return false;
    }
    return true;
}

// A footnote reference links to the item of the number it shows in the
// footnotes list (random anchors are drawn per number), and an item's
// back-reference links to the anchor of that same footnote.
bool footnote_links_agree(const std::vector<Tag> &tags, const char *text)
{
    std::vector<std::string> items; // anchors of the footnotes list, in order
    for (const Tag &tag : tags) {
        const std::string *id = tag.attribute("id");
        if (tag.name == "li" && id && !id->compare(0, 3, "fn:")) items.push_back(*id);
    }
    std::vector<std::string> open_items; // the list items around, footnote anchors or ""
    for (size_t i = 0; i < tags.size(); i++) {
        const Tag &tag = tags[i];
        if (tag.name == "li") {
            const std::string *id = tag.attribute("id");
            if (tag.closing && !open_items.empty())
                open_items.pop_back();
            else if (!tag.closing)
                open_items.push_back(id && !id->compare(0, 3, "fn:") ? *id : "");
        }
        const std::string *css = tag.attribute("class");
        const std::string *href = tag.attribute("href");
        if (tag.name != "a" || !css || !href) continue;
        if (*css == "reversefootnote") {
            std::string owner;
            for (auto it = open_items.rbegin(); it != open_items.rend() && owner.empty(); ++it)
                owner = *it;
            if (owner.empty() || *href != "#fnref:" + owner.substr(3)) return false;
        } else if (*css == "footnote" && i + 2 < tags.size() && tags[i + 1].name == "sup") {
            size_t n = strtoul(text + tags[i + 1].end, nullptr, 10);
            if (n >= 1 && n <= items.size() && *href != "#" + items[n - 1]) return false;
        }
    }
    return true;
}

// A header of the engine's list: its level, whether it was written and
// whether in a note list after the body, and when written the id it carries
// in the page.
struct Header {
    int level;
    bool written, in_notes;
    std::string id;
};

std::vector<Header> page_headers(const cvl_engine *engine, const DString *out, size_t body_end)
{
    std::vector<Header> headers;
    const stack *list = engine->header_stack;
    for (size_t i = 0; list && i < list->count; i++) {
        token *h = static_cast<token *>(list->items[i]);
        Header header{cvl_header_level(h), h->emit_len > 0, h->emit_start >= body_end, {}};
        if (header.written) {
            std::string element(out->text + h->emit_start, h->emit_len);
            size_t from = element.find(" id=\"");
            size_t to = from == std::string::npos ? from : element.find('"', from + 5);
            if (to == std::string::npos) return {};
            header.id = element.substr(from + 5, to - from - 5);
        }
        headers.push_back(header);
    }
    return headers;
}

// A table of contents lists the headers of its level range (single digits)
// written in the body, in order, each linked to the id its header carries,
// and none written in a note list. A header never written has no id to
// agree with and may be listed or not: the table leaves out those of the
// notes it knows, and a note under a name an earlier one took is not among
// them.
bool toc_lists_headers(const std::vector<std::string> &entries, const std::vector<Header> &headers)
{
    for (int low = 0; low <= 9; low++)
        for (int high = low; high <= 9; high++) {
            // reach[n]: the headers so far may account for the first n entries.
            std::vector<bool> reach(entries.size() + 1);
            reach[0] = true;
            for (const Header &h : headers) {
                if (h.level < low || h.level > high || (h.written && h.in_notes)) continue;
                std::vector<bool> next(entries.size() + 1);
                for (size_t n = 0; n <= entries.size(); n++) {
                    if (!reach[n]) continue;
                    if (!h.written) next[n] = true;
                    if (n < entries.size() && (!h.written || entries[n] == h.id))
                        next[n + 1] = true;
                }
                reach.swap(next);
            }
            if (reach[entries.size()]) return true;
        }
    return entries.empty();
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
    size_t body_end = out->length;
    if (root) {
        if (root->emit_start > out->length || root->emit_len > out->length - root->emit_start)
            __builtin_trap();
        body_end = root->emit_start + root->emit_len;
        check_ranges(root, engine->source->text, out, body_end, has_toc, false, 0);
    }
    const char *text = reinterpret_cast<const char *>(data + 2);
    auto holds = [&](const char *part) { return memmem(text, size - 2, part, strlen(part)); };
    // Raw blocks and tails are copied for HTML when their format names html
    // or is "*".
    bool raw_filter = holds("{=") && (holds("html") || holds("{=*}"));
    bool raw = holds_raw_html(root, engine->source->text, 0) || raw_metadata(engine) || raw_filter;
    if (!raw) {
        bool labels = !(extensions & EXT_NO_LABELS);
        std::vector<Tag> tags;
        std::vector<std::vector<std::string>> tocs;
        if (!read_tags(out->text, out->length, tags) || !tags_nest(tags) ||
            !anchors_sound(tags, labels, tocs) || !footnote_links_agree(tags, out->text))
            __builtin_trap();
        if (labels) {
            std::vector<Header> headers = page_headers(engine, out, body_end);
            for (const std::vector<std::string> &entries : tocs)
                if (!toc_lists_headers(entries, headers)) __builtin_trap();
        }
    }
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    return 0;
}
