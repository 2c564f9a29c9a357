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

// Creates the folder (mode 0700) unless it exists; then it must be a real folder (not a link)
// that belongs to `uid`.
std::error_code ensureOwnFolder(const std::string& path, uid_t uid) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return lastError();
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) return errorOf(EPERM);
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

// The trash of the mount whose root is `topdir`, per the freedesktop.org rules.
std::error_code topdirTrash(const std::string& topdir, uid_t uid, std::string& trash) {
    std::string base = topdir == "/" ? std::string() : topdir;
    std::string shared = base + "/.Trash";
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        std::string own = shared + "/" + std::to_string(uid);
        if (!ensureOwnFolder(own, uid)) {
            trash = own;
            return {};
        }
    }
    trash = base + "/.Trash-" + std::to_string(uid);
    return ensureOwnFolder(trash, uid);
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

Trash Trash::forCurrentUser() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base =
        dataHome && dataHome[0] == '/' ? std::string(dataHome) : homeFolder() + "/.local/share";
    return Trash(base + "/Trash", ::getuid());
}

std::error_code Trash::moveToTrash(const std::string& path, Placement* placement) const {
    auto [parent, name] = splitLastComponent(path);
    if (name.empty() || name == "." || name == "..") return errorOf(EINVAL);
    UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd) return lastError();
    struct stat item {};
    if (::fstatat(parentFd.get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return lastError();

    // The entry lives on the mount of its folder; only a trash on that same mount can take
    // it by a rename.
    uint64_t itemMount = 0;
    if (!mountOf(parentFd.get(), "", AT_EMPTY_PATH, itemMount)) return lastError();

    std::string trash;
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
        trash = homeTrash_;
        infoPath = path;
    } else {
        std::string topdir;
        MountTable mounts = MountTable::read();
        for (const MountEntry& entry : mounts.entries())
            if (static_cast<uint64_t>(entry.mountID) == itemMount) topdir = entry.mountPoint;
        if (topdir.empty()) return errorOf(EXDEV);
        if (auto error = topdirTrash(topdir, uid_, trash)) return error;
        // Paths in a mount's own trash are relative to its top.
        std::string resolved = resolvedPath(parent);
        std::string prefix = topdir == "/" ? "/" : topdir + "/";
        std::string full = (resolved == "/" ? "" : resolved) + "/" + name;
        infoPath = full.starts_with(prefix) ? full.substr(prefix.size()) : full;
    }

    std::string filesFolder = trash + "/files", infoFolder = trash + "/info";
    if (::mkdir(filesFolder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    if (::mkdir(infoFolder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    UniqueFd files(::open(filesFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd info(::open(infoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files || !info) return lastError();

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
        infoFile.reset();
        // RENAME_NOREPLACE: a leftover in files/ under that name is never overwritten.
        if (::renameat2(parentFd.get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) ==
            0) {
            if (placement) *placement = {trash, candidate};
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
