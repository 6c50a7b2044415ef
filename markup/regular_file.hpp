// Opening a path for reading only when it names a regular file.
#pragma once

#include <cstdio>

namespace corvelle
{

// A stream over the regular file at path, or nullptr: a device, a FIFO, a
// folder, or a kernel file under /proc or /sys is refused, since reading it
// would block or never end. The descriptor is not inherited by children.
FILE *open_regular(const char *path);

} // namespace corvelle
