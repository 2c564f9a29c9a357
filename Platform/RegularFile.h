#pragma once

#include "Platform/UniqueFd.h"

#include <sys/types.h>

namespace quill {

// Opens a file that the program reads or writes by a fixed name (a log, a cache, a settings
// file) so that the open cannot wait: O_NONBLOCK, O_NOFOLLOW and O_NOCTTY are added, and
// what opens must be a regular file. A FIFO, a device or a socket at that name is closed
// again at once with errno EINVAL, as if nothing usable were there; a FIFO without a
// writer or reader gives ENXIO without waiting. `folder` is a descriptor or AT_FDCWD.
UniqueFd openRegularFile(int folder, const char* name, int flags, mode_t mode = 0600);

// Whether a regular file, or nothing, is at `path` (links followed), told by a non-blocking
// open and fstat: a FIFO, a device, a socket, a folder or a file that cannot be opened gives
// false.
bool isRegularFileOrMissing(const char* path);

} // namespace quill
