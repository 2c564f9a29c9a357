#include "ScanCore/DirectoryListing.h"

#include "Platform/MountTable.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace quill {

MountPointIndex::MountPointIndex(const MountTable& table) {
    for (const MountEntry& entry : table.entries()) {
        const std::string& point = entry.mountPoint;
        if (point == "/") continue;
        mountPoints_.insert(point);
        size_t slash = point.rfind('/');
        parents_.insert(slash == 0 ? std::string("/") : point.substr(0, slash));
    }
}

namespace {

NodeKind kindFromMode(uint16_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return NodeKind::file;
    case S_IFDIR:
        return NodeKind::directory;
    case S_IFLNK:
        return NodeKind::symlink;
    default:
        return NodeKind::other;
    }
}

NodeKind kindFromDirentType(unsigned char type) {
    switch (type) {
    case DT_REG:
        return NodeKind::file;
    case DT_DIR:
        return NodeKind::directory;
    case DT_LNK:
        return NodeKind::symlink;
    case DT_UNKNOWN:
        return NodeKind::directory; // only asked for mount points, which are folders
    default:
        return NodeKind::other;
    }
}

void appendName(DirectoryListing& out, RawEntry& entry, const char* name, size_t length) {
    entry.nameStart = static_cast<int64_t>(out.names.size());
    entry.nameLength = static_cast<int64_t>(length);
    out.names.insert(out.names.end(), reinterpret_cast<const uint8_t*>(name),
                     reinterpret_cast<const uint8_t*>(name) + length);
}

// Opens a folder without following a final symbolic link. Paths longer than PATH_MAX (deep
// trees) are opened piece by piece with openat, so depth has no limit.
int openDirectory(const std::string& path) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    constexpr size_t limit = PATH_MAX - 1;
    if (path.size() <= limit) return ::open(path.c_str(), flags);
    UniqueFd current;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.size();
        if (end - start > limit) {
            end = path.rfind('/', start + limit);
            if (end == std::string::npos || end <= start) {
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece(path, start, end - start);
        int fd = current ? ::openat(current.get(), piece.c_str(), flags) : ::open(piece.c_str(), flags);
        if (fd < 0) return -1;
        current.reset(fd);
        start = end;
        while (start < path.size() && path[start] == '/')
            ++start;
    }
    return current.release();
}

constexpr unsigned statxMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;

} // namespace

void listDirectory(const std::string& path, std::span<uint8_t> buffer, const ListingContext& context,
                   DirectoryListing& out, int parentFd, UniqueFd* keep) {
    out.clear();
    UniqueFd dir(parentFd >= 0 ? ::openat(parentFd, path.c_str() + path.rfind('/') + 1,
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                               : openDirectory(path));
    if (!dir) {
        out.error = errno;
        return;
    }
    struct Handover {
        UniqueFd& dir;
        UniqueFd* keep;
        ~Handover() {
            if (keep) *keep = std::move(dir);
        }
    } handover{dir, keep};
    const bool checkMounts = context.mounts && !context.crossMountPoints && !context.mounts->empty() &&
                             context.mounts->holdsMountPoints(path);
    std::string childPath;
    for (;;) {
        ssize_t count = ::getdents64(dir.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            return;
        }
        if (count == 0) return;
        for (ssize_t offset = 0; offset < count;) {
            auto* record = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += record->d_reclen;
            const char* name = record->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            size_t length = std::strlen(name);

            RawEntry entry;
            if (checkMounts) {
                childPath.assign(path);
                if (childPath != "/") childPath.push_back('/');
                childPath.append(name, length);
                if (context.mounts->isMountPoint(childPath)) {
                    // Recorded, never statted: the file system behind it may not answer.
                    entry.kind = kindFromDirentType(record->d_type);
                    entry.isMountPoint = entry.kind == NodeKind::directory;
                    appendName(out, entry, name, length);
                    out.entries.push_back(entry);
                    continue;
                }
            }

            struct statx info;
            int rc;
            do {
                rc = ::statx(dir.get(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxMask, &info);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                int error = errno;
                if (error == ENOENT) continue; // vanished since the listing
                if (error == EACCES) {
                    // No search permission on the folder: nothing inside can be read.
                    out.error = EACCES;
                    return;
                }
                entry.kind = kindFromDirentType(record->d_type);
                if (record->d_type == DT_UNKNOWN) entry.kind = NodeKind::other;
                entry.error = error;
                entry.fileID = record->d_ino;
                appendName(out, entry, name, length);
                out.entries.push_back(entry);
                continue;
            }
            entry.kind = kindFromMode(info.stx_mode);
            entry.allocatedSize = static_cast<uint64_t>(info.stx_blocks) * 512;
            entry.logicalSize = entry.kind == NodeKind::file ? info.stx_size : 0;
            entry.modificationTime = info.stx_mtime.tv_sec;
            entry.device = makedev(info.stx_dev_major, info.stx_dev_minor);
            entry.fileID = info.stx_ino;
            entry.linkCount = info.stx_nlink;
            if ((info.stx_attributes_mask & STATX_ATTR_COMPRESSED) &&
                (info.stx_attributes & STATX_ATTR_COMPRESSED))
                entry.bsdFlags |= bsdflags::compressed;
            if (entry.kind == NodeKind::directory && (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                (info.stx_attributes & STATX_ATTR_MOUNT_ROOT))
                entry.isMountPoint = true;
            appendName(out, entry, name, length);
            out.entries.push_back(entry);
        }
    }
}

} // namespace quill
