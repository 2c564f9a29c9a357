#include "Cleanup/CleanupGuard.h"

#include "Cleanup/CleanupText.h"
#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/Utf8.h"

#include <fstream>
#include <mutex>
#include <pwd.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace quill {

namespace {

constexpr std::string_view invalidPath = QUILL_TRANSLATE_NOOP("Cleanup", "Not a valid path.");

// Protected with everything below them (/usr/local and what it holds excepted).
constexpr std::string_view protectedTrees[] = {"/proc", "/sys", "/dev",   "/run",   "/boot",   "/etc", "/bin",
                                               "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/usr"};

constexpr std::string_view protectedFolders[] = {
    "/",    "/home", "/root", "/var",   "/var/cache", "/var/log",   "/var/lib", "/var/tmp",
    "/tmp", "/opt",  "/srv",  "/media", "/mnt",       "/usr/local", "/snap",    "/nix"};

constexpr std::string_view homeFolders[] = {"",
                                            "/.config",
                                            "/.cache",
                                            "/.local",
                                            "/.local/share",
                                            "/.local/state",
                                            "/.local/bin",
                                            "/.local/share/Trash",
                                            "/.ssh",
                                            "/.gnupg",
                                            "/.var/app",
                                            "/snap"};

constexpr std::string_view englishUserFolders[] = {"Desktop",  "Documents", "Downloads", "Music",
                                                   "Pictures", "Public",    "Templates", "Videos"};

const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

// One name in NFC when it is UTF-8; other bytes cannot be equivalent to anything but
// themselves and stay as they are.
void appendCanonicalName(std::string_view name, std::string& out) {
    const icu::Normalizer2* n = nfc();
    if (!n || name.empty() || !isValidUtf8(name)) {
        out.append(name);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::StringPiece piece(name.data(), static_cast<int32_t>(name.size()));
    if (n->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        out.append(name);
        return;
    }
    status = U_ZERO_ERROR;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized);
    n->normalizeUTF8(0, piece, sink, nullptr, status);
    out.append(U_SUCCESS(status) ? std::string_view(normalized) : name);
}

// The canonical form of an absolute path: runs of "/" become one, a trailing "/" goes,
// and each name is in NFC. "/" stays "/".
std::string canonicalPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        if (i == path.size()) break;
        size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        out.push_back('/');
        appendCanonicalName(path.substr(i, end - i), out);
        i = end;
    }
    if (out.empty() && !path.empty() && path[0] == '/') out = "/";
    return out;
}

// Whether the path names a "." or ".." piece (the first, empty piece before "/" aside).
bool hasDotPiece(std::string_view path) {
    size_t i = 1;
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(i, end - i);
        if (piece == "." || piece == "..") return true;
        i = end + 1;
    }
    return false;
}

bool isWithin(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::string parentOf(std::string_view canonical) {
    size_t slash = canonical.rfind('/');
    if (slash == 0 || slash == std::string_view::npos) return "/";
    return std::string(canonical.substr(0, slash));
}

// rustup records the files of every component it installed; a documentation folder removed by
// hand leaves that record behind, and rustup then fails to remove or update the component.
bool isRustupDocumentation(std::string_view path, std::string_view home) {
    const std::string toolchains = std::string(home) + "/.rustup/toolchains/";
    if (!path.starts_with(toolchains)) return false;
    std::string_view rest = path.substr(toolchains.size());
    size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos) return false;
    return isWithin(rest.substr(slash), "/share/doc");
}

std::string guardText(std::string_view key) {
    return cleanupText(key);
}

// The XDG user folders that user-dirs.dirs names ("$HOME/Schreibtisch" or an absolute path).
std::vector<std::string> localizedUserFolders(const std::string& home) {
    std::vector<std::string> folders;
    std::ifstream file(home + "/.config/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with("XDG_")) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos || !std::string_view(line).substr(0, equals).ends_with("_DIR"))
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME/")) {
            if (value.size() > 6) folders.push_back(home + value.substr(5));
        } else if (value.starts_with("/")) {
            folders.push_back(value);
        }
    }
    return folders;
}

std::vector<std::string> passwordDatabaseHomes() {
    // getpwent walks one process-wide cursor.
    static std::mutex cursor;
    std::lock_guard lock(cursor);
    std::vector<std::string> homes;
    setpwent();
    while (passwd* entry = getpwent())
        if (entry->pw_dir && entry->pw_dir[0] == '/') homes.emplace_back(entry->pw_dir);
    endpwent();
    return homes;
}

} // namespace

CleanupGuard::CleanupGuard(std::string home) : CleanupGuard(home, systemPlaces(home)) {}

CleanupGuard::CleanupGuard(std::string home, Places places) : home_(std::move(home)) {
    auto sets = std::make_shared<Sets>();
    places.ownHomes.insert(places.ownHomes.begin(), home_);
    for (const std::string& home : places.ownHomes) {
        sets->homes.push_back(canonicalPath(home));
        for (std::string_view suffix : homeFolders)
            sets->protectedPaths.insert(canonicalPath(home + std::string(suffix)));
        for (std::string_view name : englishUserFolders)
            sets->protectedPaths.insert(canonicalPath(home + "/" + std::string(name)));
    }
    for (const std::string& folder : places.userFolders)
        sets->protectedPaths.insert(canonicalPath(folder));
    for (std::string_view folder : protectedFolders)
        sets->protectedPaths.insert(std::string(folder));
    for (const std::string& h : places.userHomes)
        sets->userHomes.insert(canonicalPath(h));
    for (const std::string& v : places.volumes)
        sets->volumes.insert(canonicalPath(v));
    sets_ = std::move(sets);
}

CleanupGuard::Places CleanupGuard::systemPlaces(const std::string& home) {
    Places places;
    places.userHomes = passwordDatabaseHomes();
    MountTable mounts = MountTable::read();
    for (const MountEntry& entry : mounts.entries())
        places.volumes.push_back(entry.mountPoint);
    places.userFolders = localizedUserFolders(home);
    if (const std::string& other = passwordHomeFolder(); canonicalPath(other) != canonicalPath(home))
        places.ownHomes.push_back(other);
    return places;
}

std::optional<std::string> CleanupGuard::reasonForNode(NodeId node, const FileTree& tree) const {
    if (node == 0)
        return guardText(QUILL_TRANSLATE_NOOP(
            "Cleanup", "This is the scanned folder itself. Scan the folder above it to remove it."));
    NodeFlags flags = tree.flags(node);
    if (flags.contains(NodeFlags::mountPoint))
        return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "Another volume is mounted here."));
    if (flags.contains(NodeFlags::firmlink))
        return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "A system link into the data volume."));
    if (tree.isRemoved(node)) return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "Already removed."));
    // The exact bytes, as the removal will use them.
    return reason(tree.bytePath(node));
}

std::optional<std::string> CleanupGuard::reason(std::string_view path) const {
    // A NUL would end the path early in every system call, naming another object than the
    // one judged here.
    if (path.empty() || path[0] != '/' || path.find('\n') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return guardText(invalidPath);
    if (hasDotPiece(path)) return guardText(invalidPath);

    // Doubled and trailing slashes name the same folder, so they are judged as that folder.
    std::string p = canonicalPath(path);
    const Sets& sets = *sets_;

    if (p == "/") return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "The whole disk."));
    if (!isWithin(p, "/usr/local"))
        for (std::string_view tree : protectedTrees)
            if (isWithin(p, tree))
                return guardText(QUILL_TRANSLATE_NOOP(
                    "Cleanup", "Part of the operating system, protected by the system."));
    for (const std::string& home : sets.homes)
        if (isRustupDocumentation(p, home))
            return guardText(QUILL_TRANSLATE_NOOP(
                "Cleanup", "rustup keeps a record of this documentation. Remove it with rustup."));
    for (const std::string& home : sets.homes)
        if (home.size() > p.size() && home.starts_with(p) && home[p.size()] == '/')
            return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "Contains your home folder."));
    if (sets.protectedPaths.contains(p))
        return guardText(QUILL_TRANSLATE_NOOP(
            "Cleanup", "A folder the system or you rely on. Only its contents can be cleaned up."));
    if (parentOf(p) == "/home" || sets.userHomes.contains(p))
        return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "A user's home folder."));
    if (sets.volumes.contains(p)) return guardText(QUILL_TRANSLATE_NOOP("Cleanup", "A volume."));
    // Removing the folder would take another user's home or a mounted volume with it.
    auto holds = [&](const std::unordered_set<std::string>& places) {
        for (const std::string& place : places)
            if (place.size() > p.size() && isWithin(place, p)) return true;
        return false;
    };
    if (holds(sets.userHomes) || holds(sets.volumes))
        return guardText(QUILL_TRANSLATE_NOOP(
            "Cleanup", "A folder the system or you rely on. Only its contents can be cleaned up."));
    return std::nullopt;
}

std::set<std::string> CleanupGuard::protectedPaths() const {
    return {sets_->protectedPaths.begin(), sets_->protectedPaths.end()};
}

} // namespace quill
