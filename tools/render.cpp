// jotwell-render: reads a note (a file, or standard input for "-") and
// renders it to a complete HTML document on standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/export.h"

namespace
{

// Reads the whole stream into a new string; NULL on a read error.
DString *read_all(FILE *in)
{
    DString *text = d_string_new(nullptr);
    if (!text) return nullptr;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0)
        d_string_append_bytes(text, chunk, got);
    if (ferror(in)) {
        d_string_free(text, true);
        return nullptr;
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: jotwell-render FILE   (\"-\" reads standard input)\n");
        return 64;
    }
    const char *path = argv[1];
    bool from_stdin = strcmp(path, "-") == 0;
    FILE *in = from_stdin ? stdin : fopen(path, "rb");
    if (!in) {
        fprintf(stderr, "jotwell-render: %s: %s\n", path, strerror(errno));
        return 1;
    }
    DString *note = read_all(in);
    if (!from_stdin) fclose(in);
    if (!note) {
        fprintf(stderr, "jotwell-render: %s: could not read the note\n", path);
        return 1;
    }
    cvl_engine *engine = cvl_engine_from_dstring(note, EXT_COMPLETE | EXT_NOTES | EXT_SMART);
    DString *html = d_string_new(nullptr);
    if (!engine || !html) {
        fprintf(stderr, "jotwell-render: out of memory\n");
        return 1;
    }
    cvl_engine_parse_all(engine);
    bool written = cvl_export_tree(html, engine, OUT_HTML);
    if (written)
        fwrite(html->text, 1, html->length, stdout);
    d_string_free(html, true);
    cvl_engine_destroy(engine, true);
    return written ? 0 : 1;
}
