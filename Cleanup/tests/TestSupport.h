#pragma once

#include "Cleanup/CleanupItem.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::testing {

// A temporary folder (mkdtemp under $TMPDIR or /tmp), removed with everything in it.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-cleanup-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TempDir() {
        std::error_code ignored;
        // Folders a test made read-only must be writable again to be emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
        ::chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, std::string_view contents = "x", mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    ::chmod(path.c_str(), mode);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A shell script file, executable.
inline void writeScript(const std::string& path, std::string_view body) {
    writeFile(path, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
}

// What a forked child reported: an empty message means it passed.
struct ChildReport {
    bool skipped = false;
    std::string message;
};

enum class ChildSetup {
    unprivileged,   // drop to uid and gid 65534 when running as root
    mountNamespace, // a private mount namespace, where the child may mount a tmpfs
};

// Runs `body` in a forked child and returns what it reported: its text (empty when all
// went well) through a pipe. When the setup is not permitted, the report is `skipped`.
inline ChildReport runInChild(ChildSetup setup, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto report = [&](char kind, const std::string& text) {
            std::string message = kind + text;
            [[maybe_unused]] ssize_t n = ::write(fds[1], message.data(), message.size());
            ::_exit(0);
        };
        if (setup == ChildSetup::unprivileged && ::getuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                report('S', "cannot drop to uid 65534");
        }
        if (setup == ChildSetup::mountNamespace) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                report('S', "a private mount namespace is not permitted here");
        }
        report('R', body());
    }
    ::close(fds[1]);
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (received.empty()) return {false, "the child ended without a report"};
    return {received[0] == 'S', received.substr(1)};
}

// Mounts a small tmpfs at `path` (inside a child that runs in a mount namespace).
inline bool mountTmpfs(const std::string& path) {
    return ::mount("quill-test", path.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
}

} // namespace quill::testing

namespace quill {

// Readable outcomes in test failure messages.
inline void PrintTo(const CleanupOutcome& outcome, std::ostream* out) {
    static constexpr const char* names[] = {"trashed", "deleted", "needsAdministrator", "failed"};
    *out << names[static_cast<int>(outcome.kind())];
    if (!outcome.isRemoved()) *out << "(\"" << outcome.reason() << "\")";
}

} // namespace quill
