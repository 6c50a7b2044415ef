// Metadata queries and edits over arbitrary text, with keys and values drawn
// from what a metadata line accepts (or, when the first byte says so, raw
// bytes, only to run the code). Checked: reading the text's head finds the
// entries a whole parse finds; a value set reads back cleaned; the list of
// keys changes only by the new key; other keys keep their values; the text
// after the block stays; a blank value on the first line gets a "---" line
// before it and the body's page stays; setting again changes nothing; an
// engine reused across queries and edits agrees with fresh ones. Texts sit
// in buffers of their exact size, so that the sanitizer sees any read past
// their end.
//
// Input: a flags byte (bits 0-1 extension bits, bit 2 raw keys and
// values); two (key, value) pairs, each part a length byte and its bytes;
// the rest is the text.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "markup/api.h"
#include "markup/engine.h"
#include "markup/labels.h"
#include "markup/meta.h"

namespace
{

using text_or_null = std::optional<std::string>;

[[noreturn]] void breach(const char *what)
{
    std::fprintf(stderr, "breach: %s\n", what);
    __builtin_trap();
}

void expect(bool holds, const char *what)
{
    if (!holds) breach(what);
}

text_or_null take(char *owned)
{
    if (!owned) return std::nullopt;
    std::string copy(owned);
    free(owned);
    return copy;
}

text_or_null borrowed(const char *text)
{
    return text ? text_or_null(text) : std::nullopt;
}

std::string label(const std::string &text)
{
    return *take(cvl_label_from_text(text.c_str()));
}

std::string cleaned(const std::string &text)
{
    return *take(cvl_text_clean(text.c_str(), false));
}

// A string whose buffer ends right after its NUL.
DString *exact_copy(const std::string &text)
{
    auto *s = static_cast<DString *>(malloc(sizeof(DString)));
    s->text = static_cast<char *>(malloc(text.size() + 1));
    memcpy(s->text, text.c_str(), text.size() + 1);
    s->capacity = text.size() + 1;
    s->length = text.size();
    return s;
}

struct engine_over {
    engine_over(const std::string &text, unsigned long extensions)
        : engine(cvl_engine_from_dstring(exact_copy(text), extensions))
    {
    }
    ~engine_over() { cvl_engine_destroy(engine, true); }
    engine_over(const engine_over &) = delete;
    engine_over &operator=(const engine_over &) = delete;
    std::string text() const { return engine->source->text; }
    cvl_engine *engine;
};

struct entry {
    std::string key, value;
    size_t start;
    bool operator==(const entry &) const = default;
};

std::vector<entry> entries_of(const cvl_engine *engine)
{
    std::vector<entry> out;
    for (size_t i = 0; i < engine->metadata_stack->count; i++) {
        auto *m = static_cast<const cvl_meta *>(engine->metadata_stack->items[i]);
        out.push_back({m->key, m->value ? m->value : "", m->start});
    }
    return out;
}

std::vector<std::string> lines_of(const text_or_null &keys)
{
    std::vector<std::string> out;
    if (!keys) return out;
    size_t from = 0;
    for (size_t lf; (lf = keys->find('\n', from)) != std::string::npos; from = lf + 1)
        out.push_back(keys->substr(from, lf - from));
    expect(from == keys->size(), "key list not ended by a line feed");
    return out;
}

const unsigned long extension_choices[] = {0, EXT_NOTES, EXT_SMART | EXT_NOTES | EXT_CRITIC,
                                           EXT_COMPATIBILITY};

const char key_start[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char *const key_parts[] = {"a", "B", "z",  "T", "1", "9",
                                 "_", " ", "\t", ".", "-", "\xC2\xA0"};
const char value_bytes[] = "aZ0 \t:|\\*_#-[]<>/@`{}~^$.!&'\"=+%()";
const char *const value_characters[] = {"\xC2\xA0", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};

struct reader {
    const uint8_t *data;
    size_t size;
    std::string bytes(size_t limit)
    {
        size_t n = size ? *data % limit : 0;
        if (size) data++, size--;
        if (n > size) n = size;
        std::string out(reinterpret_cast<const char *>(data), n);
        data += n;
        size -= n;
        return out.substr(0, out.find('\0'));
    }
};

std::string as_key(const std::string &raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); i++) {
        auto b = static_cast<unsigned char>(raw[i]);
        if (i == 0)
            out += key_start[b % (sizeof key_start - 1)];
        else
            out += key_parts[b % std::size(key_parts)];
    }
    return out;
}

std::string as_value(const std::string &raw)
{
    std::string out;
    for (unsigned char b : raw) {
        size_t pick = b % (sizeof value_bytes - 1 + std::size(value_characters));
        if (pick < sizeof value_bytes - 1)
            out += value_bytes[pick];
        else
            out += value_characters[pick - (sizeof value_bytes - 1)];
    }
    return out;
}

// Digits and a point before a blank start a numbered list item, no
// metadata line.
bool numbered(const std::string &key)
{
    size_t digits = key.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string::npos && key[digits] == '.' &&
           digits + 1 < key.size() && strchr(" \t\xC2", key[digits + 1]);
}

// A first line whose value is only blanks is a plain line, not metadata.
bool visible(const std::string &value)
{
    std::string rest = value;
    for (size_t p; (p = rest.find("\xC2\xA0")) != std::string::npos;)
        rest.erase(p, 2);
    return rest.find_first_not_of(" \t") != std::string::npos;
}

// A key as a metadata line reads it: a letter or digit, then letters,
// digits, "_", ".", "-" and blanks.
bool metadata_key(const std::string &key)
{
    if (key.empty() || !isalnum(static_cast<unsigned char>(key[0]))) return false;
    for (size_t i = 1; i < key.size(); i++) {
        if (key.compare(i, 2, "\xC2\xA0") == 0)
            i++;
        else if (!isalnum(static_cast<unsigned char>(key[i])) && !strchr("_ \t.-", key[i]))
            return false;
    }
    return true;
}

// Whether the first line of the text is a key with nothing after its colon.
bool bare_key_line(const std::string &text)
{
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    size_t colon = line.find(':');
    return colon != std::string::npos && metadata_key(line.substr(0, colon)) &&
           !visible(line.substr(colon + 1));
}

bool starts_blank(const std::string &value)
{
    return !value.empty() && (value[0] == ' ' || value[0] == '\t');
}

// A block that ends the text with a backslash: the line end that a new
// line needs makes that backslash an escaped line end (a lone one even an
// empty line), so no edit that adds a line keeps the block's values.
bool ends_in_backslash(const std::string &text, size_t block_end)
{
    return block_end == text.size() && !text.empty() && text.back() == '\\';
}

std::string set_in_text(const std::string &text, const std::string &key, const std::string &value)
{
    return *take(cvl_text_set_metadata_value(text.c_str(), key.c_str(), value.c_str()));
}

std::string page_of(const std::string &text)
{
    return *take(cvl_text_convert(text.c_str(), EXT_SNIPPET, OUT_HTML, 0));
}

// The head read agrees with a whole parse, and the value query with the
// key list.
void check_queries(const std::string &text, unsigned long extensions, const std::string &key)
{
    engine_over head(text, extensions);
    size_t end = SIZE_MAX;
    bool has = cvl_engine_has_metadata(head.engine, &end);
    expect(end <= text.size(), "block end beyond the text");
    std::vector<entry> found = entries_of(head.engine);
    std::vector<std::string> keys = lines_of(take(cvl_engine_metadata_keys(head.engine)));
    expect(!has || !keys.empty(), "a block without keys");

    engine_over whole(text, extensions);
    cvl_engine_parse_all(whole.engine);
    const token *first = whole.engine->root ? whole.engine->root->child : nullptr;
    bool whole_has = first && first->type == TOKEN_BLOCK_META;
    expect(has == whole_has, "head read and whole parse disagree on the block");
    if (has) expect(end == first->start + first->len, "block end differs from the whole parse");
    // Only the opening block holds metadata: a whole parse finds no entries
    // further down.
    expect(found == entries_of(whole.engine), "head read and whole parse found other entries");

    for (size_t i = 1; i < found.size(); i++)
        expect(found[i - 1].start < found[i].start, "entries out of document order");
    for (const std::string &k : keys) {
        expect(label(k) == k, "listed key not in label form");
        expect(cvl_engine_metadata_value(head.engine, k.c_str()) != nullptr,
               "listed key has no value");
    }
    text_or_null value = borrowed(cvl_engine_metadata_value(head.engine, key.c_str()));
    std::string wanted = label(key);
    const entry *first_match = nullptr;
    for (const entry &e : found)
        if (!first_match && e.key == wanted) first_match = &e;
    expect(value.has_value() == (first_match != nullptr), "value found for an unlisted key");
    expect(!value || *value == first_match->value, "value is not the first entry's");
    expect(value == borrowed(cvl_engine_metadata_value(whole.engine, key.c_str())),
           "value differs after a whole parse");
}

struct metadata_view {
    bool has;
    size_t end;
    std::vector<std::string> keys;
    std::vector<entry> entries;
};

metadata_view view_of(const std::string &text)
{
    engine_over e(text, 0);
    metadata_view v{};
    v.has = cvl_engine_has_metadata(e.engine, &v.end);
    v.entries = entries_of(e.engine);
    v.keys = lines_of(take(cvl_engine_metadata_keys(e.engine)));
    return v;
}

text_or_null value_in(const std::string &text, const std::string &key)
{
    return take(cvl_text_metadata_value(text.c_str(), key.c_str()));
}

// Keys of the block other than the one set keep their places and values;
// a new key is listed once more.
void check_other_keys(const std::string &text, const std::string &edited, const std::string &k,
                      bool replaced, const metadata_view &before, const metadata_view &after)
{
    std::vector<std::string> keys = after.keys;
    if (!replaced) {
        auto added = std::find(keys.begin(), keys.end(), k);
        expect(added != keys.end(), "new key not listed");
        keys.erase(added);
    }
    expect(keys == before.keys, "other keys changed");
    for (const std::string &other : before.keys)
        if (other != k)
            expect(value_in(edited, other) == value_in(text, other), "another key's value changed");
}

void check_edit(const std::string &text, const std::string &key, const std::string &value,
                const std::string &next_value, bool checked)
{
    std::string edited = set_in_text(text, key, value);
    DString *mine = exact_copy(text);
    cvl_dstring_set_metadata_value(mine, key.c_str(), value.c_str());
    expect(*take(d_string_free(mine, false)) == edited, "string and text forms differ");
    expect(*take(cvl_text_set_metadata_value(text.c_str(), key.c_str(), nullptr)) ==
               set_in_text(text, key, ""),
           "no value differs from an empty one");

    metadata_view before = view_of(text);
    std::string k = label(key);
    const entry *target = nullptr;
    for (const entry &e : before.entries)
        if (!target && e.start < before.end && e.key == k) target = &e;
    // A key no metadata line can hold is replaced, never added.
    if (!target && !metadata_key(key.substr(0, key.find('\0')))) {
        expect(edited == text, "a key no line can hold was added");
        return;
    }
    // A new block whose line would read as plain text opens with a rule.
    std::string line = key + ":\t" + value + "\n";
    if (bare_key_line(line)) line = "---\n" + line;
    if (!before.has) expect(edited == line + "\n" + text, "new block not put at the top");
    if (!checked) return;

    bool first_line = !before.has || (target && target->start == 0);
    bool opened = first_line && !visible(value);
    if (before.has && !target && ends_in_backslash(text, before.end)) return;

    metadata_view after = view_of(edited);
    expect(after.has, "the edit left no block");
    std::string tail = before.has ? text.substr(before.end) : "\n" + text;
    expect(edited.substr(after.end) == tail, "text after the block changed");

    expect(value_in(edited, key) == cleaned(value), "value set does not read back");
    if (before.has) check_other_keys(text, edited, k, target != nullptr, before, after);

    // The rule shows nothing: the body reads as it does under any other
    // value that means nothing as a setting (a variable would show it).
    if (opened && text.find("[%") == std::string::npos)
        expect(page_of(edited) == page_of(set_in_text(text, key, "x")), "the body's page changed");

    if (starts_blank(value)) return;
    expect(set_in_text(edited, key, value) == edited, "setting again changed the text");
    // The rule stays when a visible value follows.
    std::string once = set_in_text(text, key, next_value);
    if (opened && visible(next_value)) once = "---\n" + once;
    expect(set_in_text(edited, key, next_value) == once, "setting twice differs from setting once");
}

// One engine through queries, a parse and edits agrees with fresh ones.
void check_reuse(const std::string &text, unsigned long extensions, const std::string &key,
                 const std::string &value, const std::string &key2, const std::string &value2)
{
    engine_over reused(text, extensions);
    cvl_engine_metadata_value(reused.engine, key.c_str());
    cvl_engine_parse_all(reused.engine);
    cvl_engine_set_metadata_value(reused.engine, key.c_str(), value.c_str());
    engine_over fresh(text, extensions);
    cvl_engine_set_metadata_value(fresh.engine, key.c_str(), value.c_str());
    expect(reused.text() == fresh.text(), "reused engine edits differently");

    std::string step = reused.text();
    cvl_engine_set_metadata_value(reused.engine, key2.c_str(), value2.c_str());
    engine_over fresh2(step, extensions);
    cvl_engine_set_metadata_value(fresh2.engine, key2.c_str(), value2.c_str());
    expect(reused.text() == fresh2.text(), "second edit of a reused engine differs");

    engine_over fresh3(reused.text(), extensions);
    expect(borrowed(cvl_engine_metadata_value(reused.engine, key.c_str())) ==
               borrowed(cvl_engine_metadata_value(fresh3.engine, key.c_str())),
           "reused engine reads another value");
    expect(take(cvl_engine_metadata_keys(reused.engine)) ==
               take(cvl_engine_metadata_keys(fresh3.engine)),
           "reused engine lists other keys");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    unsigned long extensions = extension_choices[data[0] & 3];
    bool raw = data[0] & 4;
    reader in{data + 1, size - 1};
    std::string key = in.bytes(16), value = in.bytes(24);
    std::string key2 = in.bytes(16), value2 = in.bytes(24);
    if (!raw) {
        key = as_key(key), value = as_value(value);
        key2 = as_key(key2), value2 = as_value(value2);
    }
    std::string text(reinterpret_cast<const char *>(in.data), in.size);
    text = text.substr(0, text.find('\0'));

    check_queries(text, extensions, key);
    check_edit(text, key, value, value2, !raw && !key.empty() && !numbered(key));
    check_reuse(text, extensions, key, value, key2, value2);
    return 0;
}
