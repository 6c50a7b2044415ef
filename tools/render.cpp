// jotwell-render: renders a note (a file, or standard input for "-") to a
// complete HTML page on standard output through the engine's programming
// interface, prepared as the editor prepares a note for its preview: the
// "cvlheader" and "cvlfooter" texts, then transclusion relative to the
// note's folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/api.h"
#include "markup/files.h"
#include "markup/transclude.h"

namespace
{

constexpr unsigned long render_extensions =
    EXT_COMPLETE | EXT_NOTES | EXT_SMART | EXT_CRITIC | EXT_TRANSCLUDE;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: jotwell-render FILE   (\"-\" reads standard input)\n");
        return 64;
    }
    const char *path = argv[1];
    bool from_stdin = strcmp(path, "-") == 0;
    errno = 0;
    DString *note = from_stdin ? cvl_stdin_read() : cvl_file_read(path);
    if (!note) {
        fprintf(stderr, "jotwell-render: %s: %s\n", path,
                errno ? strerror(errno) : "not a readable file");
        return 1;
    }

    cvl_insert_header_file(note);
    cvl_append_footer_file(note);
    char *folder = nullptr;
    if (!from_stdin) {
        char *absolute = cvl_path_absolute(path);
        cvl_path_split(absolute ? absolute : path, &folder, nullptr);
        cvl_transclude(note, folder, absolute ? absolute : path, OUT_HTML, nullptr, nullptr);
        free(absolute);
    }

    DString *html = cvl_dstring_convert_to_data(note, render_extensions, OUT_HTML, 0, folder);
    free(folder);
    d_string_free(note, true);
    if (!html) return 1;
    const bool written = fwrite(html->text, 1, html->length, stdout) == html->length;
    d_string_free(html, true);
    if (!written || fflush(stdout) != 0) {
        perror("jotwell-render: standard output");
        return 1;
    }
    return 0;
}
