// Whole files into strings. Only regular files are read: a marker or a
// caller naming /dev/zero, a FIFO or a folder must not grow a string without
// end or block for ever.
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "markup/files.h"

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

// Kernel files under /proc and /sys pass for regular files, but some are
// endless to read (/proc/self/pagemap gives 8 bytes for every page of the
// address space).
bool kernel_file(int fd)
{
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
}

// Opens without blocking (a FIFO would wait for a writer), then keeps the
// descriptor only when it names a regular file.
FILE *open_regular(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || kernel_file(fd)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

} // namespace

DString *cvl_file_read(const char *path)
{
    if (!path) return nullptr;
    FILE *file = open_regular(path);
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
