#include "App/Model/FilePreview.h"

#include "Platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

FilePreview FilePreview::read(const std::string& path) {
    FilePreview preview;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return preview;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return preview;
    preview.isRegularFile = true;
    preview.size = static_cast<uint64_t>(info.st_size);
    preview.head.resize(maximumBytes);
    size_t filled = 0;
    while (filled < maximumBytes) {
        ssize_t got = ::read(fd.get(), preview.head.data() + filled, maximumBytes - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    preview.head.resize(filled);
    preview.truncated = preview.size > filled;
    return preview;
}

} // namespace quill
