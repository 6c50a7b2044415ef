// Setting a metadata value in the source text itself: the key's value is
// replaced in place, or a line is added to the block, or a new block is made.
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/api.h"
#include "markup/labels.h"
#include "markup/meta.h"
#include "markup/temporary_engine.hpp"

namespace
{

// The index of the first entry with the key, or the count when none has it.
size_t find_entry(stack *entries, const char *key)
{
    size_t i = 0;
    for (; key && i < entries->count; i++) {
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

// Where the entries of a block of length end stop: before a closing "---"
// or "..." line, which must stay after the last entry.
size_t entries_end(const DString *source, size_t end)
{
    size_t line_end = end;
    if (line_end > 0 && source->text[line_end - 1] == '\n') line_end--;
    size_t line_start = line_end;
    while (line_start > 0 && source->text[line_start - 1] != '\n')
        line_start--;
    if (line_start == 0) return end;
    std::string line(source->text + line_start, line_end - line_start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    bool rule =
        line == "..." || (line.size() >= 3 && line.find_first_not_of('-') == std::string::npos);
    return rule ? line_start : end;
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
    char *label = cvl_label_from_text(key);
    stack *entries = engine->metadata_stack;
    size_t index = find_entry(entries, label);
    free(label);

    if (index < entries->count) {
        size_t start = static_cast<cvl_meta *>(entries->items[index])->start;
        size_t next = index + 1 < entries->count
                          ? static_cast<cvl_meta *>(entries->items[index + 1])->start
                          : end;
        replace_value(source, start, next, value);
    } else {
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
    // The entries' offsets describe the text before the edit.
    while (entries->count > 0)
        cvl_meta_destroy(static_cast<cvl_meta *>(stack_pop(entries)));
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
