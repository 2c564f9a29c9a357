#include "Cleanup/TreeRemoval.h"

#include "Platform/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace quill {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

struct Entry {
    std::string name;
    unsigned char type;
};

// A folder being emptied: its descriptor, its listing, and its name in the folder above.
struct Frame {
    UniqueFd fd;
    std::string name;
    std::vector<Entry> entries;
    size_t next = 0;
};

std::error_code readListing(int fd, std::vector<Entry>& entries, std::vector<char>& buffer) {
    for (;;) {
        ssize_t count = ::getdents64(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (count == 0) return {};
        for (ssize_t offset = 0; offset < count;) {
            auto* d = reinterpret_cast<dirent64*>(buffer.data() + offset);
            offset += d->d_reclen;
            std::string_view name(d->d_name);
            if (name == "." || name == "..") continue;
            entries.push_back({std::string(name), d->d_type});
        }
    }
}

bool isMountRoot(const struct statx& info) {
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Opens a folder found by statx, checking that it is still that folder.
std::error_code openFolder(int parentFd, const std::string& name, const struct statx& seen, UniqueFd& out) {
    out.reset(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!out) return lastError();
    struct stat now {};
    if (::fstat(out.get(), &now) != 0) return lastError();
    if (now.st_ino != seen.stx_ino || major(now.st_dev) != seen.stx_dev_major ||
        minor(now.st_dev) != seen.stx_dev_minor)
        return {EBUSY, std::generic_category()}; // swapped under us: leave it
    return {};
}

constexpr unsigned statxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned statxMask = STATX_TYPE | STATX_INO;

} // namespace

std::pair<std::string, std::string> splitLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", std::string(path)};
    std::string_view name = path.substr(slash + 1);
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return {parent.empty() ? std::string("/") : std::string(parent), std::string(name)};
}

std::error_code removeTreeAt(int parentFd, std::string_view itemName) {
    std::string name(itemName);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {EINVAL, std::generic_category()};

    struct statx info {};
    if (::statx(parentFd, name.c_str(), statxFlags, statxMask, &info) != 0) return lastError();
    if (!S_ISDIR(info.stx_mode)) {
        if (::unlinkat(parentFd, name.c_str(), 0) != 0) return lastError();
        return {};
    }
    if (isMountRoot(info)) return {EBUSY, std::generic_category()};
    const uint32_t devMajor = info.stx_dev_major, devMinor = info.stx_dev_minor;

    std::vector<char> buffer(64 * 1024);
    std::vector<Frame> stack;
    stack.push_back({UniqueFd(), name, {}, 0});
    if (auto error = openFolder(parentFd, name, info, stack.back().fd)) return error;
    if (auto error = readListing(stack.back().fd.get(), stack.back().entries, buffer)) return error;

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            int above = stack.size() > 1 ? stack[stack.size() - 2].fd.get() : parentFd;
            std::string folder = std::move(top.name);
            stack.pop_back(); // closes the folder before it goes
            if (::unlinkat(above, folder.c_str(), AT_REMOVEDIR) != 0) return lastError();
            continue;
        }
        const Entry& entry = top.entries[top.next++];
        if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) {
            if (::unlinkat(top.fd.get(), entry.name.c_str(), 0) != 0 && errno != ENOENT) return lastError();
            continue;
        }
        struct statx child {};
        if (::statx(top.fd.get(), entry.name.c_str(), statxFlags, statxMask, &child) != 0) {
            if (errno == ENOENT) continue;
            return lastError();
        }
        if (!S_ISDIR(child.stx_mode)) {
            if (::unlinkat(top.fd.get(), entry.name.c_str(), 0) != 0 && errno != ENOENT) return lastError();
            continue;
        }
        if (isMountRoot(child) || child.stx_dev_major != devMajor || child.stx_dev_minor != devMinor)
            return {EBUSY, std::generic_category()};
        Frame frame{UniqueFd(), entry.name, {}, 0};
        if (auto error = openFolder(top.fd.get(), entry.name, child, frame.fd)) return error;
        if (auto error = readListing(frame.fd.get(), frame.entries, buffer)) return error;
        stack.push_back(std::move(frame)); // `top` and `entry` are not used past this point
    }
    return {};
}

std::error_code removeTree(const std::string& path) {
    auto [parent, name] = splitLastComponent(path);
    UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return lastError();
    return removeTreeAt(folder.get(), name);
}

} // namespace quill
