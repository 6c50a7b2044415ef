// The one way files read whole are opened, shared by the engine and the
// note index.
#include "markup/regular_file.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{

// Kernel files under /proc and /sys pass for regular files, but some are
// endless to read (/proc/self/pagemap gives 8 bytes for every page of the
// address space).
bool kernel_file(int fd)
{
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
}

} // namespace

// Opens without blocking (a FIFO would wait for a writer), then keeps the
// descriptor only when it names a regular file.
FILE *corvelle::open_regular(const char *path)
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
