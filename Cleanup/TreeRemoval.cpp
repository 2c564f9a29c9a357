#include "Cleanup/TreeRemoval.h"

#include "Platform/MountTable.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace quill {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code errorOf(int code) {
    return {code, std::generic_category()};
}

struct Entry {
    std::string name;
    unsigned char type;
};

// A folder being walked: its descriptor (closed while it is far above the current folder),
// what it is, its name in the folder above and its listing.
struct Frame {
    UniqueFd fd;
    FileIdentity identity;
    uint64_t blocks = 0;
    std::string name;
    std::vector<Entry> entries;
    size_t next = 0;
};

// However deep the tree, no more folders than this are open at once; the others are
// reopened through ".." on the way back, and checked to be the folders they were.
constexpr size_t maxOpenFolders = 16;

constexpr unsigned statxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned statxMask = STATX_TYPE | STATX_INO | STATX_BLOCKS | STATX_NLINK;

FileIdentity identityOf(const struct statx& info) {
    return {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
}

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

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

// Opens a folder found by statx, checking that it is still that folder; `now` is what it is.
std::error_code openFolder(int parentFd, const std::string& name, const struct statx& seen, UniqueFd& out,
                           struct stat& now) {
    out.reset(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!out) return lastError();
    if (::fstat(out.get(), &now) != 0) return lastError();
    if (identityOf(now) != identityOf(seen)) return errorOf(EBUSY); // swapped under us: leave it
    return {};
}

// Walks the folder `name` of `parentFd` (statted as `root`) depth first, never following a
// link nor leaving its device. `onEnter(folderFd, info)` sees every folder once it is open and
// before anything in it; `onFile(folderFd, entry)` every entry that is not a folder;
// `onLeave(aboveFd, frame)` every folder after everything in it, the deepest first.
template <typename OnEnter, typename OnFile, typename OnLeave>
std::error_code walkTree(int parentFd, const std::string& name, const struct statx& root, OnEnter onEnter,
                         OnFile onFile, OnLeave onLeave) {
    std::vector<char> buffer(64 * 1024);
    std::vector<Frame> stack;
    stack.push_back({UniqueFd(), identityOf(root), root.stx_blocks, name, {}, 0});
    struct stat opened {};
    if (auto error = openFolder(parentFd, name, root, stack.back().fd, opened)) return error;
    if (auto error = onEnter(stack.back().fd.get(), opened)) return error;
    if (auto error = readListing(stack.back().fd.get(), stack.back().entries, buffer)) return error;
    size_t firstOpen = 0; // frames from here to the top hold open descriptors

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            int above = parentFd;
            if (stack.size() > 1) {
                Frame& up = stack[stack.size() - 2];
                if (!up.fd) {
                    up.fd.reset(
                        ::openat(top.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (!up.fd) return lastError();
                    struct stat now {};
                    if (::fstat(up.fd.get(), &now) != 0) return lastError();
                    if (identityOf(now) != up.identity) return errorOf(EBUSY); // moved during the walk
                    firstOpen = stack.size() - 2;
                }
                above = up.fd.get();
            }
            top.fd.reset(); // closed before it goes
            if (auto error = onLeave(above, top)) return error;
            stack.pop_back();
            continue;
        }
        const Entry& entry = top.entries[top.next++];
        if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) {
            if (auto error = onFile(top.fd.get(), entry)) return error;
            continue;
        }
        struct statx child {};
        if (::statx(top.fd.get(), entry.name.c_str(), statxFlags, statxMask, &child) != 0) {
            if (errno == ENOENT) continue;
            return lastError();
        }
        if (!S_ISDIR(child.stx_mode)) {
            if (auto error = onFile(top.fd.get(), entry)) return error;
            continue;
        }
        if (isMountRoot(child) || child.stx_dev_major != root.stx_dev_major ||
            child.stx_dev_minor != root.stx_dev_minor)
            return errorOf(EBUSY);
        Frame frame{UniqueFd(), identityOf(child), child.stx_blocks, entry.name, {}, 0};
        if (auto error = openFolder(top.fd.get(), entry.name, child, frame.fd, opened)) return error;
        if (auto error = onEnter(frame.fd.get(), opened)) return error;
        if (auto error = readListing(frame.fd.get(), frame.entries, buffer)) return error;
        stack.push_back(std::move(frame)); // `top` and `entry` are not used past this point
        if (stack.size() - firstOpen > maxOpenFolders) stack[firstOpen++].fd.reset();
    }
    return {};
}

bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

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

std::error_code openItemFolder(std::string_view path, ItemFolder& out, FolderWalk walk) {
    std::string absolute;
    if (path.empty()) return errorOf(ENOENT);
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return lastError();
        absolute = std::string(cwd) + "/";
    }
    absolute += path;

    std::vector<std::string_view> pieces;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (piece == "." || piece == "..") return errorOf(EINVAL);
        if (!piece.empty()) pieces.push_back(piece);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (pieces.empty()) return errorOf(EINVAL); // "/" has no folder to be taken from
    out.name = std::string(pieces.back());
    pieces.pop_back();
    out.path.clear();
    for (std::string_view piece : pieces)
        (out.path += '/') += piece;
    if (out.path.empty()) out.path.push_back('/');

    constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (walk == FolderWalk::kernel) {
        open_how how{};
        how.flags = folderFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, AT_FDCWD, out.path.c_str(), &how, sizeof how);
        if (fd >= 0) {
            out.fd.reset(static_cast<int>(fd));
            return {};
        }
        // Past PATH_MAX the kernel takes no whole path; component by component has no limit.
        if (errno != ENOSYS && errno != ENAMETOOLONG) return lastError();
    }
    out.fd.reset(::open("/", folderFlags));
    if (!out.fd) return lastError();
    for (std::string_view piece : pieces) {
        std::string name(piece);
        UniqueFd next(::openat(out.fd.get(), name.c_str(), folderFlags | O_NOFOLLOW));
        if (!next) {
            // O_PATH opens a link itself, so a link is told by O_DIRECTORY: say so as openat2 does.
            struct stat info {};
            if (errno == ENOTDIR && ::fstatat(out.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode))
                return errorOf(ELOOP);
            return lastError();
        }
        out.fd = std::move(next);
    }
    return {};
}

bool holdsMountPoint(const MountTable& mounts, std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    for (const MountEntry& entry : mounts.entries()) {
        std::string_view point = entry.mountPoint;
        if (point.size() > path.size() && point.starts_with(path) &&
            (path == "/" || point[path.size()] == '/'))
            return true;
    }
    return false;
}

std::error_code removeItem(const ItemFolder& item, std::optional<FileIdentity> expected,
                           RemovalTally* tally) {
    const std::string& name = item.name;
    if (!validName(name)) return errorOf(EINVAL);
    RemovalTally ignored;
    RemovalTally& counted = tally ? *tally : ignored;

    struct statx info {};
    if (::statx(item.fd.get(), name.c_str(), statxFlags, statxMask, &info) != 0) return lastError();
    if (expected && identityOf(info) != *expected) return errorOf(EBUSY);
    if (!S_ISDIR(info.stx_mode)) {
        if (::unlinkat(item.fd.get(), name.c_str(), 0) != 0) return lastError();
        counted.removedEntries = 1;
        counted.freedBytes = info.stx_nlink <= 1 ? info.stx_blocks * 512 : 0;
        return {};
    }
    if (isMountRoot(info)) return errorOf(EBUSY);
    // Mounts inside are told from the table, never by statting them: a dead one would hang.
    if (holdsMountPoint(MountTable::read(), item.itemPath())) return errorOf(EBUSY);

    // A folder its owner made read-only (as Go does with its module cache) gets the owner's
    // write bit back, so its entries can go; other users' folders stay as they are.
    const uid_t user = ::geteuid();
    auto makeWritable = [user](int folder, const struct stat& seen) -> std::error_code {
        if (seen.st_uid != user || (seen.st_mode & S_IWUSR)) return {};
        if (::fchmod(folder, (seen.st_mode & 07777) | S_IWUSR) != 0) return lastError();
        return {};
    };
    // Only the last name of a file frees its blocks.
    auto unlinkFile = [&counted](int folder, const Entry& entry) -> std::error_code {
        struct statx file {};
        bool known = ::statx(folder, entry.name.c_str(), statxFlags, STATX_BLOCKS | STATX_NLINK, &file) == 0;
        if (::unlinkat(folder, entry.name.c_str(), 0) != 0)
            return errno == ENOENT ? std::error_code() : lastError();
        ++counted.removedEntries;
        if (known && file.stx_nlink <= 1) counted.freedBytes += file.stx_blocks * 512;
        return {};
    };
    auto removeFolder = [&counted](int above, const Frame& frame) -> std::error_code {
        if (::unlinkat(above, frame.name.c_str(), AT_REMOVEDIR) != 0) return lastError();
        ++counted.removedEntries;
        counted.freedBytes += frame.blocks * 512;
        return {};
    };
    return walkTree(item.fd.get(), name, info, makeWritable, unlinkFile, removeFolder);
}

std::error_code removeTree(const std::string& path, RemovalTally* tally) {
    ItemFolder item;
    if (auto error = openItemFolder(path, item)) return error;
    return removeItem(item, std::nullopt, tally);
}

std::error_code treeSizeAt(int parentFd, std::string_view itemName, uint64_t& bytes) {
    std::string name(itemName);
    if (!validName(name)) return errorOf(EINVAL);
    struct statx info {};
    if (::statx(parentFd, name.c_str(), statxFlags, statxMask, &info) != 0) return lastError();
    if (!S_ISDIR(info.stx_mode)) {
        bytes = info.stx_blocks * 512;
        return {};
    }
    uint64_t blocks = 0;
    std::unordered_set<uint64_t> linked; // inodes of files with more than one name, counted once
    auto countFile = [&](int folder, const Entry& entry) -> std::error_code {
        struct statx file {};
        if (::statx(folder, entry.name.c_str(), statxFlags, STATX_BLOCKS | STATX_NLINK | STATX_INO, &file) !=
            0)
            return errno == ENOENT ? std::error_code() : lastError();
        if (file.stx_nlink > 1 && !linked.insert(file.stx_ino).second) return {};
        blocks += file.stx_blocks;
        return {};
    };
    auto countFolder = [&](int, const Frame& frame) -> std::error_code {
        blocks += frame.blocks;
        return {};
    };
    auto nothing = [](int, const struct stat&) { return std::error_code(); };
    if (auto error = walkTree(parentFd, name, info, nothing, countFile, countFolder)) return error;
    bytes = blocks * 512;
    return {};
}

} // namespace quill
