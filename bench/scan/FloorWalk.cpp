/*
 * Counts the entries below a folder and adds up the disk space they occupy, without entering other
 * file systems. Walk seeds a shared stack with the root; each worker takes a folder with next(),
 * lists it, collects its subfolders privately and hands them back with done(). Every next() that
 * returns true must be paired with one done(), since the busy count between them tells idle
 * workers whether more folders may still appear. The totals are complete only after the workers
 * are joined.
 */
#include "bench/scan/FloorWalk.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quill::bench {

namespace {

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Folder {
    std::shared_ptr<const Fd> parent; // when kept open: opened relative to it by its name
    std::string path;
    // Offset of the last component in path: for "/a/b" it is 3, so openat gets "b" while path
    // stays whole for the fallback open.
    size_t nameStart = 0;
};

// Has to match the record layout the kernel writes for getdents64, because the buffer is read
// through it without conversion.
struct Dirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

class Walk {
  public:
    Walk(const std::string& root, int threads) : threads_(threads) {
        struct stat info {};
        if (::stat(root.c_str(), &info) == 0) device_ = info.st_dev;
        stack_.push_back({nullptr, root, 0});
    }

    FloorResult run() {
        std::vector<std::thread> workers;
        for (int i = 0; i < threads_; ++i)
            workers.emplace_back([this] { work(); });
        for (auto& worker : workers)
            worker.join();
        return {entries_.load(), allocated_.load()};
    }

  private:
    // Blocks until a folder is available. Returns false only when the stack is empty and no worker
    // is busy: a busy worker may still push subfolders, so an empty stack alone does not end the
    // walk.
    bool next(Folder& folder) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!stack_.empty()) {
                folder = std::move(stack_.back());
                stack_.pop_back();
                // Raised under the same lock as the pop, so nobody can see an empty stack and no
                // busy worker while this folder is still unread.
                ++busy_;
                return true;
            }
            if (busy_ == 0) {
                condition_.notify_all();
                return false;
            }
            ++waiting_;
            condition_.wait(lock);
            --waiting_;
        }
    }

    void done(std::vector<Folder>& found) {
        std::lock_guard lock(mutex_);
        --busy_;
        const size_t count = found.size();
        for (auto& folder : found)
            stack_.push_back(std::move(folder));
        found.clear();
        if (busy_ == 0 && stack_.empty())
            condition_.notify_all();
        else
            for (size_t i = 0; i < count && i < static_cast<size_t>(waiting_); ++i)
                condition_.notify_one();
    }

    void work() {
        std::vector<char> buffer(262144);
        std::vector<Folder> found;
        Folder folder;
        int64_t entries = 0;
        uint64_t allocated = 0;
        while (next(folder)) {
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            const int fd = folder.parent
                               ? ::openat(folder.parent->fd, folder.path.c_str() + folder.nameStart, flags)
                               : ::open(folder.path.c_str(), flags);
            // The parent's descriptor is needed only for the openat above; dropping the reference
            // now lets the last subfolder opened close it.
            folder.parent.reset();
            if (fd >= 0) {
                // Kept open for the subfolders while few enough are, as the engine does.
                std::shared_ptr<const Fd> self;
                // fetch_add returns the old value: with 511 open this folder becomes the 512th
                // kept, while at 512 the add is undone and the subfolders are opened by their full
                // path.
                if (open_.fetch_add(1) < 512) {
                    self = std::shared_ptr<const Fd>(new Fd(fd), [this](const Fd* f) {
                        delete f;
                        open_.fetch_sub(1);
                    });
                } else {
                    open_.fetch_sub(1);
                    self = std::make_shared<const Fd>(-1);
                }
                // Exactly one owner closes fd: self when it is shared, otherwise this guard at the
                // end of the block.
                Fd closer(self->fd < 0 ? fd : -1);
                for (;;) {
                    const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
                    if (n <= 0) break;
                    for (long at = 0; at < n;) {
                        const auto* entry = reinterpret_cast<const Dirent64*>(buffer.data() + at);
                        // Advanced before any continue, or a skipped entry would be read again
                        // forever.
                        at += entry->reclen;
                        const char* name = entry->name;
                        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                        struct statx info {};
                        if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE |
                                        STATX_BLOCKS | STATX_MTIME,
                                    &info) != 0)
                            continue;
                        ++entries;
                        // stx_blocks counts units of 512 bytes whatever the file system's block
                        // size: 8 blocks are 4096 bytes.
                        allocated += info.stx_blocks * 512;
                        // A mount point is counted above but not entered. The attribute also
                        // catches bind mounts of the same file system, whose device number equals
                        // the root's.
                        if (S_ISDIR(info.stx_mode) && !(info.stx_attributes & STATX_ATTR_MOUNT_ROOT) &&
                            makedev(info.stx_dev_major, info.stx_dev_minor) == device_)
                            found.push_back({self->fd >= 0 ? self : nullptr, folder.path + "/" + name,
                                             folder.path.size() + 1});
                    }
                }
            }
            // Runs even when the open failed, because next() has already counted this worker as
            // busy; without it the others would wait forever.
            done(found);
        }
        entries_ += entries;
        allocated_ += allocated;
    }

    int threads_;
    dev_t device_ = 0;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<Folder> stack_;
    int busy_ = 0, waiting_ = 0;
    std::atomic<int64_t> open_{0};
    std::atomic<int64_t> entries_{0};
    std::atomic<uint64_t> allocated_{0};
};

} // namespace

// With no worker the root would stay on the stack and the result would be zero, so at least one is
// started.
FloorResult floorWalk(const std::string& root, int threads) {
    return Walk(root, threads < 1 ? 1 : threads).run();
}

} // namespace quill::bench
