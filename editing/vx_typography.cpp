// Typographic characters and their numeric HTML entities back to ASCII.
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"

namespace
{
// Each pair holds the bytes to find and the ASCII text that replaces them.
struct Replacement {
    const char *from;
    const char *to;
};

// Each UTF-8 sequence maps to an apostrophe, a double quote, "--", "---" or "...".
constexpr Replacement typography[] = {
    {"\xE2\x80\x9A", "'"},   {"\xE2\x80\x98", "'"},  {"\xE2\x80\xB9", "'"},
    {"\xE2\x80\xBA", "'"},   {"\xE2\x80\x99", "'"},  {"\xC2\xAB", "\""},
    {"\xC2\xBB", "\""},      {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},
    {"\xE2\x80\x9E", "\""},  {"\xE2\x80\x93", "--"}, {"\xE2\x80\x94", "---"},
    {"\xE2\x80\xA6", "..."},
};

// The same characters written as numeric HTML entities map to the same ASCII texts.
constexpr Replacement entities[] = {
    {"&#8216;", "'"},  {"&#8217;", "'"},   {"&#8220;", "\""},  {"&#8221;", "\""},
    {"&#8211;", "--"}, {"&#8212;", "---"}, {"&#8230;", "..."},
};

// Applies the table to the len bytes of text from location and returns
// their length after it.
template <size_t N>
int64_t replace_each(DString *text, uint64_t location, int64_t len, const Replacement (&table)[N])
{
    // Each call's result is added to len, which the code treats as the change in length. The next
    // replacement then scans the range as it now stands.
    for (const Replacement &r : table)
        len += d_string_replace_in_range(text, location, static_cast<size_t>(len), r.from, r.to);
    return len;
}

template <size_t N>
void replace_in_range(cvl_engine *engine, uint64_t location, uint64_t length,
                      const Replacement (&table)[N], uint64_t *new_length)
{
    // The input length is written first, so an early return still leaves the caller a valid
    // length.
    if (new_length) *new_length = length;
    // A location past the end of the source changes nothing.
    if (!engine || !engine->source || location > engine->source->length) return;
    const int64_t current =
        replace_each(engine->source, location, static_cast<int64_t>(length), table);
    if (new_length) *new_length = static_cast<uint64_t>(current);
}
} // namespace

std::string vx_typography_as_ascii(std::string text)
{
    // The text is copied into a DString because the replace helpers work on one.
    DString *copy = d_string_new("");
    d_string_append_bytes(copy, text.data(), text.size());
    const int64_t length = replace_each(copy, 0, static_cast<int64_t>(copy->length), entities);
    // The typography pass covers the length that the entity pass left, so it spans all of the
    // converted text.
    replace_each(copy, 0, length, typography);
    text.assign(copy->text, copy->length);
    d_string_free(copy, true);
    return text;
}

void vx_clean_smart_typography(cvl_engine *engine, uint64_t location, uint64_t length,
                               uint64_t *new_length)
{
    // Only typographic characters are replaced here. Entity texts are left alone.
    replace_in_range(engine, location, length, typography, new_length);
}

void vx_clean_html_entities(cvl_engine *engine, uint64_t location, uint64_t length,
                            uint64_t *new_length)
{
    // Only entity texts are replaced here. Literal UTF-8 characters are left alone.
    replace_in_range(engine, location, length, entities, new_length);
}
