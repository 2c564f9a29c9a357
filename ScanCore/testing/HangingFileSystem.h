#pragma once

// A FUSE file system that stops answering (testing/hanging-fs.py), for the tests of what a
// dead mount does to a scan, a removal or the program. It must be mounted in a private mount
// namespace (a forked child after unshare, or a test run under unshare -m).

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quill::testing {

class HangingFileSystem {
  public:
    // Why the file system cannot run here, or "" when it can.
    static std::string unavailable() {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
        if (::access("/usr/bin/python3", X_OK) != 0) return "/usr/bin/python3 is missing";
        if (::system("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") != 0)
            return "python3-fusepy is missing";
        return {};
    }

    // Mounts it at `mountPoint` (an empty folder); once `stopFile` exists, nothing answers.
    HangingFileSystem(std::string mountPoint, std::string stopFile)
        : mountPoint_(std::move(mountPoint)), stopFile_(std::move(stopFile)) {
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl("/usr/bin/python3", "python3", QUILL_HANGING_FS, mountPoint_.c_str(), stopFile_.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && !mounted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~HangingFileSystem() {
        // The kernel fails what still waits on the connection once its server is gone.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    HangingFileSystem(const HangingFileSystem&) = delete;
    HangingFileSystem& operator=(const HangingFileSystem&) = delete;

    bool mounted() const {
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line))
            if (line.find(" " + mountPoint_ + " ") != std::string::npos &&
                line.find("quill-hanging") != std::string::npos)
                return true;
        return false;
    }
    // From now on every request waits for ever.
    void stopAnswering() const { std::ofstream(stopFile_) << "stop"; }
    const std::string& mountPoint() const { return mountPoint_; }

  private:
    std::string mountPoint_;
    std::string stopFile_;
    pid_t pid_ = -1;
};

} // namespace quill::testing
