#pragma once

// Real files for the tests of every engine: a temporary folder, small file helpers, and
// forked children for cases that need another uid or a private mount namespace.

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::testing {

inline void writeFile(const std::string& path, std::string_view contents = "x", mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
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

inline void makeDir(const std::string& path, mode_t mode = 0755) {
    if (::mkdir(path.c_str(), mode) != 0) throw std::runtime_error("cannot mkdir " + path);
    ::chmod(path.c_str(), mode);
}

// A temporary folder (mkdtemp under $TMPDIR or /tmp, resolved), removed with everything in it.
// It is open to other users, so children that drop their privileges can enter it.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::canonical(pattern).string();
        ::chmod(path_.c_str(), 0755);
    }
    ~TempDir() {
        std::error_code ignored;
        // Folders a test made unreadable must be opened up again to be emptied.
        ::chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Writes a file below the folder, creating the folders on its way; returns its path.
    std::string write(std::string_view relative, std::string_view contents) const {
        std::string full = *this / relative;
        writeFile(full, contents);
        return full;
    }
    // Makes a folder (and the folders above it) below the folder; returns its path.
    std::string makeFolder(std::string_view relative) const {
        std::string full = *this / relative;
        std::filesystem::create_directories(full);
        return full;
    }

  private:
    std::string path_;
};

// What a forked child reported: its text (empty when all went well), or that it was skipped.
struct ChildReport {
    bool skipped = false;
    std::string message;
};

enum class ChildSetup {
    plain,
    unprivileged,   // drops to uid and gid 65534 when running as root
    mountNamespace, // a private mount namespace, where the child may mount a tmpfs
};

// Runs `body` in a forked child and returns what it reported through a pipe. When the setup
// is not permitted here, the report is `skipped`.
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
inline bool mountTmpfs(const std::string& path, const char* options = "size=4m,mode=0755") {
    return ::mount("quill-test", path.c_str(), "tmpfs", 0, options) == 0;
}

} // namespace quill::testing
