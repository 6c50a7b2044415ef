// Whole files into strings. Only regular files are read: a marker or a
// caller naming /dev/zero, a FIFO or a folder must not grow a string without
// end or block for ever.
#include <cstdio>
#include <cstring>

#include "markup/files.h"
#include "markup/regular_file.hpp"

namespace
{

constexpr size_t block_size = 4096;

void append_stream(DString *text, FILE *in)
{
    char block[block_size];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in)) > 0)
        d_string_append_bytes(text, block, got);
}

void strip_prefix(DString *text, const char *mark, size_t len)
{
    if (text->length >= len && memcmp(text->text, mark, len) == 0) d_string_erase(text, 0, len);
}

} // namespace

DString *cvl_file_read(const char *path)
{
    if (!path) return nullptr;
    FILE *file = corvelle::open_regular(path);
    if (!file) return nullptr;
    DString *text = d_string_new(nullptr);
    if (text) {
        append_stream(text, file);
        strip_prefix(text, "\xEF\xBB\xBF", 3);
        strip_prefix(text, "\xFE\xFF", 2);
        strip_prefix(text, "\xFF\xFE", 2);
    }
    fclose(file);
    return text;
}

DString *cvl_stdin_read(void)
{
    DString *text = d_string_new(nullptr);
    if (text) append_stream(text, stdin);
    fclose(stdin);
    return text;
}
