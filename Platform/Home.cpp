#include "Platform/Home.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quill {

namespace {

struct PasswdEntry {
    std::string home;
    std::string shell;
};

// The password-database entry of a named user, or of this process's user.
std::optional<PasswdEntry> passwdEntry(bool byName, const std::string& name) {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    for (;;) {
        int rc = byName ? getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result)
                        : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (!result) return std::nullopt;
    return PasswdEntry{result->pw_dir ? result->pw_dir : "", result->pw_shell ? result->pw_shell : ""};
}

std::string passwdHome(bool byName, const std::string& name) {
    auto entry = passwdEntry(byName, name);
    return entry ? entry->home : std::string();
}

} // namespace

std::string resolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string chooseHomeFolder(const char* homeVariable, const std::string& passwordHome) {
    if (homeVariable && homeVariable[0] == '/') {
        struct stat info {};
        if (::stat(homeVariable, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
            std::string resolved = resolvedPath(homeVariable);
            if (!resolved.empty()) return resolved;
        }
    }
    const std::string raw = passwordHome.empty() ? std::string("/") : passwordHome;
    std::string resolved = resolvedPath(raw);
    return resolved.empty() ? raw : resolved;
}

const std::string& passwordHomeFolder() {
    static const std::string home = chooseHomeFolder(nullptr, passwdHome(false, {}));
    return home;
}

const std::string& homeFolder() {
    static const std::string home = chooseHomeFolder(std::getenv("HOME"), passwordHomeFolder());
    return home;
}

std::string loginShell() {
    auto entry = passwdEntry(false, {});
    return entry ? entry->shell : std::string();
}

std::string homeFolderOf(const std::string& userName) {
    std::string raw = passwdHome(true, userName);
    if (raw.empty()) return {};
    std::string resolved = resolvedPath(raw);
    return resolved.empty() ? raw : resolved;
}

std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    size_t slash = path.find('/');
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home = user.empty() ? homeFolder() : homeFolderOf(user);
    if (home.empty()) return path;
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    if (home == "/" && !rest.empty()) return rest;
    return home + rest;
}

} // namespace quill
