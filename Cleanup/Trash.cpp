#include "Cleanup/Trash.h"

#include "Cleanup/TreeRemoval.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code errorOf(int code) {
    return {code, std::generic_category()};
}

// Makes the folder `name` of `folder` (mode 0700) unless it exists and opens it without
// following a link; then it must be a real folder that belongs to `uid`. Checked and used
// through the one descriptor, so it cannot be swapped between the check and the use.
std::error_code openOwnFolder(int folder, const char* name, uid_t uid, UniqueFd& out) {
    if (::mkdirat(folder, name, 0700) != 0 && errno != EEXIST) return lastError();
    out.reset(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!out) return errno == ELOOP || errno == ENOTDIR ? errorOf(EPERM) : lastError();
    struct stat info {};
    if (::fstat(out.get(), &info) != 0) return lastError();
    if (info.st_uid != uid) {
        out.reset();
        return errorOf(EPERM);
    }
    return {};
}

std::error_code ensureFolders(const std::string& path) {
    size_t slash = 0;
    while ((slash = path.find('/', slash + 1)) != std::string::npos)
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    return {};
}

bool mountOf(int fd, const char* name, int flags, uint64_t& mountID) {
    struct statx info {};
    if (::statx(fd, name, flags | AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0) return false;
    if (!(info.stx_mask & STATX_MNT_ID)) return false;
    mountID = info.stx_mnt_id;
    return true;
}

std::string localDeletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string readAllAt(int folder, const char* name) {
    std::string text;
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return text;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The trash of the mount whose root is `topdir`, per the freedesktop.org rules, opened.
std::error_code topdirTrash(const std::string& topdir, uid_t uid, UniqueFd& trash, std::string& trashPath) {
    UniqueFd top(::open(topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top) return lastError();
    std::string base = topdir == "/" ? std::string() : topdir;
    const std::string own = std::to_string(uid);
    UniqueFd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (shared && ::fstat(shared.get(), &info) == 0 && (info.st_mode & S_ISVTX) &&
        !openOwnFolder(shared.get(), own.c_str(), uid, trash)) {
        trashPath = base + "/.Trash/" + own;
        return {};
    }
    trashPath = base + "/.Trash-" + own;
    return openOwnFolder(top.get(), (".Trash-" + own).c_str(), uid, trash);
}

// Records the size of a folder just trashed as `name` in the trash's directorysizes cache:
// "size mtime name" per line, the mtime that of its .trashinfo, replaced as a whole.
void recordFolderSize(int trash, int files, const std::string& name, int64_t infoTime) {
    uint64_t bytes = 0;
    if (treeSizeAt(files, name, bytes)) return;
    const std::string escaped = trashInfoPathEscape(name);
    std::string text = readAllAt(trash, "directorysizes"), kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        size_t space = line.rfind(' ');
        if (!line.empty() && (space == std::string_view::npos || line.substr(space + 1) != escaped))
            (kept += line) += '\n';
        start = end + 1;
    }
    kept += std::to_string(bytes) + " " + std::to_string(infoTime) + " " + escaped + "\n";

    const std::string temporary = "directorysizes." + std::to_string(::getpid()) + ".tmp";
    UniqueFd out(
        ::openat(trash, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return;
    bool written = writeAll(out.get(), kept);
    out.reset();
    if (!written || ::renameat(trash, temporary.c_str(), trash, "directorysizes") != 0)
        ::unlinkat(trash, temporary.c_str(), 0);
}

} // namespace

std::string trashInfoPathEscape(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

Trash::Trash(std::string homeTrash, uid_t uid) : homeTrash_(std::move(homeTrash)), uid_(uid) {}

std::string Trash::defaultPath(const std::string& home, const char* xdgDataHome) {
    std::string base =
        xdgDataHome && xdgDataHome[0] == '/' ? std::string(xdgDataHome) : home + "/.local/share";
    return base + "/Trash";
}

Trash Trash::forCurrentUser() {
    return Trash(defaultPath(homeFolder(), std::getenv("XDG_DATA_HOME")), ::getuid());
}

std::error_code Trash::moveToTrash(const std::string& path, Placement* placement) const {
    // The folder is opened without following links: a link in it (set since the scan)
    // would lead the move to another place than the one judged.
    ItemFolder item;
    if (auto error = openItemFolder(path, item)) return error;
    const std::string& name = item.name;
    struct stat object {};
    if (::fstatat(item.fd.get(), name.c_str(), &object, AT_SYMLINK_NOFOLLOW) != 0) return lastError();

    // A mount inside would move along with the folder and be emptied with the Trash.
    MountTable mounts = MountTable::read();
    if (S_ISDIR(object.st_mode) && holdsMountPoint(mounts, item.itemPath())) return errorOf(EBUSY);

    // The entry lives on the mount of its folder; only a trash on that same mount can take
    // it by a rename.
    uint64_t itemMount = 0;
    if (!mountOf(item.fd.get(), "", AT_EMPTY_PATH, itemMount)) return lastError();

    UniqueFd trash;
    std::string trashPath;
    std::string infoPath; // what the Path key records
    // The home trash takes what lies on its own mount (judged by the nearest folder of it
    // that exists, as it may not have been made yet); one that cannot be made is a failure,
    // not a reason to use another trash.
    uint64_t homeMount = 0;
    std::string existing = homeTrash_;
    while (!mountOf(AT_FDCWD, existing.c_str(), 0, homeMount) && existing.size() > 1)
        existing = splitLastComponent(existing).first;
    if (homeMount == itemMount) {
        if (auto error = ensureFolders(homeTrash_)) return error;
        trash.reset(::open(homeTrash_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!trash) return lastError();
        trashPath = homeTrash_;
        infoPath = item.itemPath();
    } else {
        std::string topdir;
        for (const MountEntry& entry : mounts.entries())
            if (static_cast<uint64_t>(entry.mountID) == itemMount) topdir = entry.mountPoint;
        if (topdir.empty()) return errorOf(EXDEV);
        if (auto error = topdirTrash(topdir, uid_, trash, trashPath)) return error;
        // Paths in a mount's own trash are relative to its top.
        std::string prefix = topdir == "/" ? "/" : topdir + "/";
        std::string full = item.itemPath();
        infoPath = full.starts_with(prefix) ? full.substr(prefix.size()) : full;
    }

    UniqueFd files, info;
    for (auto [folder, fd] : {std::pair{"files", &files}, std::pair{"info", &info}}) {
        if (::mkdirat(trash.get(), folder, 0700) != 0 && errno != EEXIST) return lastError();
        fd->reset(::openat(trash.get(), folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!*fd) return lastError();
    }

    const std::string contents = "[Trash Info]\nPath=" + trashInfoPathEscape(infoPath) +
                                 "\nDeletionDate=" + localDeletionDate() + "\n";
    constexpr std::string_view infoSuffix = ".trashinfo";
    for (unsigned attempt = 1; attempt < 100000; ++attempt) {
        std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
        std::string candidate = name;
        size_t room = NAME_MAX - infoSuffix.size() - suffix.size();
        if (candidate.size() > room) candidate.resize(room);
        candidate += suffix;
        std::string infoName = candidate + std::string(infoSuffix);

        UniqueFd infoFile(::openat(info.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            return lastError();
        }
        if (!writeAll(infoFile.get(), contents)) {
            std::error_code error = lastError();
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return error ? error : errorOf(EIO);
        }
        struct stat written {};
        ::fstat(infoFile.get(), &written);
        infoFile.reset();
        // RENAME_NOREPLACE: a leftover in files/ under that name is never overwritten.
        if (::renameat2(item.fd.get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
            if (S_ISDIR(object.st_mode))
                recordFolderSize(trash.get(), files.get(), candidate, written.st_mtime);
            if (placement) *placement = {trashPath, candidate};
            return {};
        }
        std::error_code error = lastError();
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (error.value() == EEXIST) continue;
        return error;
    }
    return errorOf(EEXIST);
}

} // namespace quill
