// Setting a metadata value in the source text itself: the key's value is
// replaced in place, or a line is added to the block, or a new block is made.
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/api.h"
#include "markup/labels.h"
#include "markup/meta.h"
#include "markup/scanners.h"
#include "markup/temporary_engine.hpp"

namespace
{

size_t entry_start(stack *entries, size_t i)
{
    return static_cast<cvl_meta *>(entries->items[i])->start;
}

// The index of the first of the first count entries with the key, or count
// when none has it.
size_t find_entry(stack *entries, size_t count, const char *key)
{
    size_t i = 0;
    for (; key && i < count; i++) {
        auto *meta = static_cast<cvl_meta *>(entries->items[i]);
        if (meta->key && strcmp(meta->key, key) == 0) break;
    }
    return i;
}

void replace_value(DString *source, size_t entry_start, size_t entry_end, const char *value)
{
    size_t from = entry_start;
    while (from < entry_end && source->text[from] != ':')
        from++;
    if (from < entry_end) from++;
    while (from < entry_end && (source->text[from] == ' ' || source->text[from] == '\t'))
        from++;
    d_string_erase(source, from, entry_end - from);
    d_string_insert(source, from, "\n");
    if (value) d_string_insert(source, from, value);
}

bool is_line_break(char c)
{
    return c == '\n' || c == '\r';
}

// Where the entries of a block of length end stop: before the "-" rule that
// may close the block, which must stay after the last entry, or before the
// blanks that end a text (a line of them after a new entry would cut it off
// the block). "..." closes nothing: it continues the value before it.
size_t entries_end(const DString *source, size_t end)
{
    const char *text = source->text;
    size_t line_start = end;
    if (line_start > 0 && text[line_start - 1] == '\n') line_start--;
    if (line_start > 0 && text[line_start - 1] == '\r') line_start--;
    while (line_start > 0 && !is_line_break(text[line_start - 1]))
        line_start--;
    if (line_start == 0) return end; // the block's first line opens it
    const char *line = text + line_start;
    // As the line classifier reads a rule: its dashes after up to three
    // spaces. A no-break space before them is text, continuing the value.
    const size_t indent = strspn(line, " ");
    bool dash_rule = indent <= 3 && line[indent] == '-' && cvl_scan_rule(line) != 0;
    bool blanks = line_start + strspn(line, " \t") == end;
    return dash_rule || blanks ? line_start : end;
}

} // namespace

extern "C" {

void cvl_engine_set_metadata_value(cvl_engine *engine, const char *key, const char *value)
{
    if (!engine || !engine->source || !key) return;
    DString *source = engine->source;
    size_t end = 0;
    bool has_block = cvl_engine_has_metadata(engine, &end);
    if (has_block) end = entries_end(source, end);
    // Only the entries of this block: key lines right after a block closed
    // by a rule make a block of their own, which is no place for the key.
    stack *entries = engine->metadata_stack;
    size_t in_block = 0;
    while (in_block < entries->count && entry_start(entries, in_block) < end)
        in_block++;
    char *label = cvl_label_from_text(key);
    size_t index = find_entry(entries, in_block, label);
    free(label);

    if (index < in_block) {
        size_t next = index + 1 < in_block ? entry_start(entries, index + 1) : end;
        replace_value(source, entry_start(entries, index), next, value);
    } else {
        if (*key == '\0' || cvl_scan_meta_key(key) != strlen(key)) return;
        std::string line;
        // A block that ends the text without a line end still gets its new
        // line on a line of its own.
        if (has_block && end > 0 && source->text[end - 1] != '\n') line += '\n';
        line += key;
        line += ":\t";
        if (value) line += value;
        line += has_block ? "\n" : "\n\n";
        d_string_insert(source, has_block ? end : 0, line.c_str());
    }
    // A first line that is a key with nothing after it reads as plain text
    // and turns the whole block into text; a "---" line before it opens the
    // block all the same.
    if (cvl_scan_meta_key_line(source->text) != 0) d_string_insert(source, 0, "---\n");
    // The entries' offsets describe the text before the edit.
    cvl_engine_retire_metadata(engine);
}

void cvl_dstring_set_metadata_value(DString *text, const char *key, const char *value)
{
    temporary_engine temp(text, 0);
    cvl_engine_set_metadata_value(temp.get(), key, value);
}

char *cvl_text_set_metadata_value(const char *text, const char *key, const char *value)
{
    if (!text) return nullptr;
    DString *copy = d_string_new(text);
    if (!copy) return nullptr;
    cvl_dstring_set_metadata_value(copy, key, value);
    return d_string_free(copy, false);
}

} // extern "C"
