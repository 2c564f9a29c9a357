#include "Cleanup/Trash.h"

#include "Cleanup/TreeRemoval.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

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
    std::error_code error = openOwnFolder(top.get(), (".Trash-" + own).c_str(), uid, trash);
    // Made by someone else (or a link to elsewhere): no rights of ours would make it ours.
    if (error == std::errc::operation_not_permitted) return TrashError::foreignTrashFolder;
    return error;
}

// Appends through a buffer, so a large cache is copied in big writes.
class BufferedWriter {
  public:
    explicit BufferedWriter(int fd) : fd_(fd) {}
    void append(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= chunk) flush();
    }
    bool flush() {
        ok_ = ok_ && writeAll(fd_, buffer_);
        buffer_.clear();
        return ok_;
    }

  private:
    static constexpr size_t chunk = 1 << 16;
    int fd_;
    std::string buffer_;
    bool ok_ = true;
};

const std::string_view temporaryPrefix = "directorysizes.";
const std::string_view temporarySuffix = ".tmp";

// directorysizes.<pid>.tmp of a writer of ours that is gone (killed while it wrote). Under the
// lock no writer of ours is busy, so one of this process is left over too.
void removeStaleTemporaries(int trash) {
    UniqueFd listing(::openat(trash, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) return;
    char buffer[8192];
    std::vector<std::string> stale;
    for (;;) {
        long count = ::syscall(SYS_getdents64, listing.get(), buffer, sizeof buffer);
        if (count <= 0) break;
        for (long offset = 0; offset < count;) {
            auto* entry = reinterpret_cast<dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            std::string_view name(entry->d_name);
            if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) continue;
            std::string_view digits = name.substr(
                temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
            if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) stale.emplace_back(name);
        }
    }
    for (const std::string& name : stale)
        ::unlinkat(trash, name.c_str(), 0);
}

// Rewrites the trash's directorysizes ("size mtime name" per line) with `folders` in place of
// any older lines of the same names: streamed into a temporary file, then renamed over it.
void writeDirectorySizes(int trash, const std::vector<TrashSizes::Folder>& folders) {
    while (::flock(trash, LOCK_EX) != 0)
        if (errno != EINTR) return;
    removeStaleTemporaries(trash);

    std::unordered_set<std::string_view> replaced;
    for (const auto& folder : folders)
        replaced.insert(folder.escapedName);
    const std::string temporary =
        std::string(temporaryPrefix) + std::to_string(::getpid()) + std::string(temporarySuffix);
    UniqueFd out = openRegularFile(trash, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (out) {
        BufferedWriter writer(out.get());
        // Anything but a regular file there (a FIFO would hold the read) counts as no cache.
        if (UniqueFd in = openRegularFile(trash, "directorysizes", O_RDONLY)) {
            std::string pending;
            char chunk[1 << 16];
            auto keep = [&](std::string_view line) {
                size_t space = line.rfind(' ');
                if (line.empty() ||
                    (space != std::string_view::npos && replaced.contains(line.substr(space + 1))))
                    return;
                writer.append(line);
                writer.append("\n");
            };
            for (;;) {
                ssize_t n = ::read(in.get(), chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                pending.append(chunk, static_cast<size_t>(n));
                size_t start = 0, end;
                while ((end = pending.find('\n', start)) != std::string::npos) {
                    keep(std::string_view(pending).substr(start, end - start));
                    start = end + 1;
                }
                pending.erase(0, start);
            }
            keep(pending);
        }
        for (const auto& folder : folders)
            writer.append(std::to_string(folder.bytes) + " " + std::to_string(folder.infoTime) + " " +
                          folder.escapedName + "\n");
        bool written = writer.flush();
        out.reset();
        if (!written || ::renameat(trash, temporary.c_str(), trash, "directorysizes") != 0)
            ::unlinkat(trash, temporary.c_str(), 0);
    }
    ::flock(trash, LOCK_UN);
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

void TrashSizes::add(int trashFolder, const std::string& trashPath, std::string escapedName, uint64_t bytes,
                     int64_t infoTime) {
    std::lock_guard guard(lock_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& pending) { return pending.trashPath == trashPath; });
    if (it == pending_.end()) {
        // Its own descriptor: the lock taken on it later is not shared with another open.
        UniqueFd own(::openat(trashFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!own) return;
        pending_.push_back({trashPath, std::move(own), {}});
        it = std::prev(pending_.end());
    }
    it->folders.push_back({std::move(escapedName), bytes, infoTime});
}

void TrashSizes::write() {
    std::vector<Pending> pending;
    {
        std::lock_guard guard(lock_);
        pending.swap(pending_);
    }
    for (const Pending& trash : pending)
        writeDirectorySizes(trash.trash.get(), trash.folders);
}

bool TrashSizes::empty() const {
    std::lock_guard guard(lock_);
    return pending_.empty();
}

const std::error_category& trashCategory() {
    struct Category : std::error_category {
        const char* name() const noexcept override { return "trash"; }
        std::string message(int code) const override {
            if (code == static_cast<int>(TrashError::foreignTrashFolder))
                return "the volume's trash folder belongs to someone else";
            return "trash error";
        }
    };
    static const Category category;
    return category;
}

std::error_code make_error_code(TrashError error) {
    return {static_cast<int>(error), trashCategory()};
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

std::error_code Trash::moveToTrash(const std::string& path, Placement* placement, TrashSizes* sizes) const {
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

        UniqueFd infoFile = openRegularFile(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL);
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
            uint64_t bytes = 0;
            if (S_ISDIR(object.st_mode) && !treeSizeAt(files.get(), candidate, bytes)) {
                TrashSizes now;
                (sizes ? *sizes : now)
                    .add(trash.get(), trashPath, trashInfoPathEscape(candidate), bytes, written.st_mtime);
                now.write();
            }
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
