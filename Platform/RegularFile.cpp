#include "Platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace quill {

UniqueFd openRegularFile(int folder, const char* name, int flags, mode_t mode) {
    UniqueFd fd(::openat(folder, name, flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
    if (!fd) return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return UniqueFd();
    if (!S_ISREG(info.st_mode)) {
        fd.reset();
        errno = EINVAL;
    }
    return fd;
}

bool isRegularFileOrMissing(const char* path) {
    // Opening a FIFO for reading with O_NONBLOCK returns at once, writer or not.
    UniqueFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == ENOENT;
    struct stat info {};
    return ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace quill
