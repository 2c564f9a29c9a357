/*
 * Walks a folder tree with a pool of worker threads and turns it into one FileTree. A worker pops
 * a folder from a shared stack, lists it into buffers of its own, appends the entries to the
 * shared builder under that builder's lock, and pushes the resulting subfolders back on the stack.
 * The scan is complete when the stack is empty and no worker still holds a folder. A cancel, the
 * builder's limit or a thread that fails to start stops the stack early, and what still lies on it
 * stays unlisted. The same scan runs on the calling thread or behind a future on a driver thread,
 * which the destructor cancels and joins.
 */
#include "ScanCore/DiskScanner.h"

#include "Platform/Home.h"
#include "Platform/MountTable.h"
#include "Platform/Processors.h"
#include "ScanCore/DirectoryListing.h"
#include "ScanCore/ScanText.h"
#include "ScanCore/TreeBuilder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace quill {

int64_t ScanOptions::defaultThreadCount() {
    return std::min(activeProcessorCount(), 4);
}

std::vector<std::string> ScanOptions::defaultOneAtATimePaths(const std::string& home) {
    static constexpr const char* names[] = {"Desktop",
                                            "Documents",
                                            "Downloads",
                                            "Pictures",
                                            "Music",
                                            "Movies",
                                            "Library/Containers",
                                            "Library/Group Containers",
                                            "Library/Mobile Documents",
                                            "Library/CloudStorage",
                                            "Library/Calendars",
                                            "Library/Application Support/AddressBook",
                                            "Library/Reminders",
                                            "Library/Mail",
                                            "Library/Messages"};
    std::vector<std::string> paths;
    for (const char* name : names)
        paths.push_back(home + "/" + name);
    paths.push_back("/Volumes");
    return paths;
}

namespace {

std::string describe(ScanError::Kind kind, const std::string& path) {
    switch (kind) {
    case ScanError::Kind::pathNotFound:
        return scanText(QUILL_TRANSLATE_NOOP("ScanCore", "Path not found: %1"), path);
    case ScanError::Kind::notADirectory:
        return scanText(QUILL_TRANSLATE_NOOP("ScanCore", "Not a directory: %1"), path);
    case ScanError::Kind::cannotStart:
        return scanText(
            QUILL_TRANSLATE_NOOP("ScanCore", "The system gave the scan of %1 no thread to run on."), path);
    case ScanError::Kind::alreadyStarted:
        return scanText(QUILL_TRANSLATE_NOOP("ScanCore", "The scan of %1 is already running."), path);
    }
    return {};
}

// Matches whole path components: with the root "/Volumes", both "/Volumes" and "/Volumes/A" match,
// while "/VolumesOld" does not, because the byte after the root must be a slash. The roots
// therefore have to come without a trailing slash.
bool isOneAtATime(const std::vector<std::string>& roots, const std::string& path) {
    for (const std::string& root : roots) {
        if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) continue;
        if (path.size() == root.size() || path[root.size()] == '/') return true;
    }
    return false;
}

} // namespace

// The base class is initialized first, so describe() reads the path before it is moved into path_.
ScanError::ScanError(Kind kind, std::string path)
    : std::runtime_error(describe(kind, path)), kind_(kind), path_(std::move(path)) {}

std::string ScanProgress::currentDirectory() const {
    std::lock_guard lock(directoryLock_);
    return directory_;
}

void ScanProgress::record(int64_t entryCount, uint64_t bytes, std::string directory) {
    {
        // Only a swap under the lock; the old text is freed after it.
        std::lock_guard lock(directoryLock_);
        directory_.swap(directory);
    }
    // The three counters are updated one by one without a lock, so a reader may see the new item
    // count beside the old byte count. Each one is exact once the workers have ended.
    items_.fetch_add(entryCount, std::memory_order_relaxed);
    directories_.fetch_add(1, std::memory_order_relaxed);
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
}

// Both errors carry the path as passed in, not the resolved one. rootPath_ is set only after the
// checks, so it named a folder at that moment.
DiskScanner::DiskScanner(const std::string& path, ScanOptions options)
    : options_(std::move(options)), progress_(std::make_shared<ScanProgress>()) {
    // With no worker the root would stay on the stack unlisted, and a negative count would make
    // the reserve() in execute() throw.
    if (options_.threadCount < 1) options_.threadCount = 1;
    std::string resolved = resolvedPath(expandTilde(path));
    if (resolved.empty()) throw ScanError(ScanError::Kind::pathNotFound, path);
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) throw ScanError(ScanError::Kind::pathNotFound, path);
    if (!S_ISDIR(info.st_mode)) throw ScanError(ScanError::Kind::notADirectory, path);
    rootPath_ = std::move(resolved);
}

// The driver thread uses this object, and destroying a joinable std::thread ends the process. The
// cancel comes first so that the join waits only for folders already being listed.
DiskScanner::~DiskScanner() {
    if (driver_.joinable()) {
        cancel();
        driver_.join();
    }
}

namespace {

// The shared stack of folders still to list. A worker is woken only for a folder it can take,
// and all of them once the scan has ended.
class WorkQueue {
  public:
    explicit WorkQueue(WorkItem root) { stack_.push_back(std::move(root)); }

    // Blocks until there is a folder to take or the scan has ended, which gives nullopt. The
    // newest folder goes first, so the walk tends to go deep before it goes wide. Each item handed
    // out counts as active and needs exactly one finish().
    std::optional<WorkItem> next() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!stack_.empty()) {
                if (stopped_) break;
                ++active_;
                WorkItem item = std::move(stack_.back());
                stack_.pop_back();
                return item;
            }
            // An empty stack is not yet the end: while a worker is active it may still push
            // subfolders. At the start one worker holds the root, and the others wait here until
            // it has finished.
            if (active_ <= 0 || stopped_) break;
            ++waiting_;
            condition_.wait(lock);
            --waiting_;
        }
        // The worker that notices the end passes it on, so that none stays asleep.
        if (waiting_ > 0) condition_.notify_all();
        return std::nullopt;
    }

    // Gives back the item taken with next() and adds its subfolders in the same locked step. Were
    // these two steps, another worker could see no active worker and an empty stack, and leave too
    // early.
    void finish(std::vector<WorkItem>&& items) {
        // With three workers waiting and two folders on the stack, one is woken. An empty stack
        // gives -1, and the loop below does not run.
        int64_t wakes = 0;
        bool ended = false;
        {
            std::lock_guard lock(mutex_);
            --active_;
            for (auto& item : items)
                stack_.push_back(std::move(item));
            // The finishing worker takes one folder itself.
            wakes = std::min<int64_t>(waiting_, static_cast<int64_t>(stack_.size()) - 1);
            ended = active_ == 0 && stack_.empty();
        }
        if (ended) {
            condition_.notify_all();
            return;
        }
        for (int64_t i = 0; i < wakes; ++i)
            condition_.notify_one();
    }

    // Closes the folders the waiting items keep open; they are opened by path instead.
    void releaseFolders() {
        // The last reference to a folder may go here, which closes it under the lock. The deleter
        // touches only the handle count, so it cannot wait for this mutex.
        std::lock_guard lock(mutex_);
        for (auto& item : stack_)
            item.parent.reset();
    }

    // Folders on the stack stay there but are no longer handed out. Workers still busy may call
    // finish() afterwards as usual.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        condition_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<WorkItem> stack_;
    int64_t active_ = 0;
    int64_t waiting_ = 0;
    bool stopped_ = false;
};

} // namespace

// The state of one scan, shared by its workers. execute() joins them all before it returns or
// throws, so none outlives these members.
class DiskScanner::Run {
  public:
    Run(DiskScanner& scanner, const MountTable& mounts)
        : scanner_(scanner), mounts_(mounts), builder_(scanner.rootPath_, scanner.options_),
          queue_(WorkItem{0, scanner.rootPath_}) {}

    FileTree execute() {
        rlimit limit{};
        // Folders kept open may use a quarter of the soft descriptor limit: 1024 gives 256, while
        // 4096 would give 1024 and stays at 512. If the limit is unknown or infinite, 512 stands.
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            handleBudget_ = std::min<int64_t>(handleBudget_, static_cast<int64_t>(limit.rlim_cur) / 4);
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        workers.reserve(scanner_.options_.threadCount);
        bool started = true;
        try {
            for (int64_t i = 0; i < scanner_.options_.threadCount; ++i)
                workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // A half-staffed scan would silently differ; the started workers are ended first.
            started = false;
            queue_.stop();
        }
        for (auto& worker : workers)
            worker.join();
        // Thrown only after the join, because the started workers still use this object and their
        // std::thread objects must not be destroyed while joinable.
        if (!started) throw ScanError(ScanError::Kind::cannotStart, scanner_.rootPath_);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        builder_.statistics().durationSeconds = elapsed.count();
        // No lock is needed, since the workers have ended. A tree cut short by the builder's limit
        // is marked as cancelled too, so it does not pass for a complete one.
        builder_.statistics().wasCancelled = scanner_.isCancelled() || builder_.limitReached();
        return std::move(builder_).finish(static_cast<int>(scanner_.options_.threadCount));
    }

  private:
    // The buffer, the listing and the two builder inputs belong to this worker and are reused from
    // folder to folder, which saves allocations.
    void work() {
        auto buffer = std::make_unique<uint8_t[]>(listingBufferSize);
        const ListingContext context{&mounts_, scanner_.options_.crossMountPoints};
        const auto& options = scanner_.options_;
        DirectoryListing listing;
        std::vector<TreeBuilder::Subdirectory> subdirectories;
        TreeBuilder::Prepared prepared;
        while (auto item = queue_.next()) {
            // The item already taken is still active, so it has to be finished, with no
            // subfolders. The next call of next() then ends the loop.
            if (scanner_.isCancelled()) {
                queue_.stop();
                queue_.finish({});
                continue;
            }
            const bool oneAtATime =
                !options.oneAtATimePaths.empty() && isOneAtATime(options.oneAtATimePaths, item->path);
            UniqueFd folder;
            // Only a lack of descriptors repeats the same folder. Any other error stays in
            // listing.error and goes to the builder with whatever was listed.
            for (int attempt = 0;; ++attempt) {
                {
                    // The gate covers the listing alone and is released at the end of this block,
                    // so nobody sleeps in waitForDescriptor() while holding it.
                    std::unique_lock<std::mutex> gate;
                    if (oneAtATime) gate = std::unique_lock(scanner_.oneAtATime_);
                    listDirectory(item->path, {buffer.get(), listingBufferSize}, context, listing,
                                  item->parent ? item->parent->get() : -1, &folder);
                }
                if (!isOutOfDescriptors(listing.error) || scanner_.isCancelled()) break;
                waitForDescriptor(*item, attempt);
            }
            // The last subfolder to let go closes the parent here, which frees its place in the
            // budget before this folder asks for one.
            item->parent.reset();

            uint64_t bytes = 0;
            subdirectories.clear();
            // Keeps a child of "/" at "/usr" instead of "//usr", which would miss the exact match
            // against excludedPaths.
            const bool atRoot = item->path == "/";
            for (size_t i = 0; i < listing.entries.size(); ++i) {
                const RawEntry& entry = listing.entries[i];
                bytes += entry.allocatedSize;
                if (entry.kind != NodeKind::directory) continue;
                std::string path = item->path;
                if (!atRoot) path.push_back('/');
                path.append(listing.nameOf(entry));
                bool excluded = !options.excludedPaths.empty() && options.excludedPaths.count(path) != 0;
                subdirectories.push_back({static_cast<int64_t>(i), std::move(path), excluded});
            }

            // Everything that needs no builder state is done before its lock is taken.
            builder_.prepare(listing, subdirectories, prepared);
            std::vector<WorkItem> work;
            bool limitReached;
            {
                std::unique_lock lock = lockBuilder();
                work = builder_.append(item->node, item->path, listing, prepared);
                limitReached = builder_.limitReached();
            }
            // The stop comes before finish() below, so the subfolders just found are pushed but
            // not taken.
            if (limitReached) queue_.stop();
            // The folder has to be attached before the items reach the queue, where another worker
            // may take them at once.
            if (!work.empty() && folder) shareWithSubfolders(std::move(folder), work);
            scanner_.progress_->record(static_cast<int64_t>(listing.entries.size()), bytes,
                                       std::move(item->path));
            queue_.finish(std::move(work));
        }
    }

    // The builder is held for about a microsecond a folder: a worker that finds it taken spins
    // a little before it sleeps, since a sleep and a wake-up cost more than the wait.
    std::unique_lock<std::mutex> lockBuilder() {
        for (int i = 0; i < 32; ++i) {
            // The lock is already held after try_lock(), so adopt_lock hands it over without
            // locking again.
            if (builderLock_.try_lock()) return std::unique_lock(builderLock_, std::adopt_lock);
            __builtin_ia32_pause();
        }
        return std::unique_lock(builderLock_);
    }

    // EMFILE is the limit of this process, ENFILE that of the whole system.
    static bool isOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

    // Out of descriptors, a folder is not unreadable: the scan gives back every folder it keeps
    // open for subfolders, keeps none from then on, and waits for a descriptor to come free.
    // Once every worker waits, the scan holds none, so only a holder outside it keeps it waiting.
    void waitForDescriptor(WorkItem& item, int attempt) {
        // releaseFolders() reaches only items on the stack, so the one in hand is released here.
        // The next attempt then opens it by path.
        item.parent.reset();
        descriptorsShort_.store(true, std::memory_order_relaxed);
        queue_.releaseFolders();
        // The wait grows from 1 ms at attempt 0 to 20 ms at attempt 19 and stays there.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt + 1, 20)));
    }

    // Keeps a listed folder open for its subfolders while few enough descriptors are held.
    void shareWithSubfolders(UniqueFd folder, std::vector<WorkItem>& work) {
        if (descriptorsShort_.load(std::memory_order_relaxed)) return;
        // The place is taken first and given back if there was none. With a budget of 256, the
        // worker that reads 255 gets the last one and the next reads 256, so two cannot share it.
        // Without a place the folder closes on return and its subfolders are opened by path.
        if (openHandles_.fetch_add(1, std::memory_order_relaxed) >= handleBudget_) {
            openHandles_.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        std::shared_ptr<const UniqueFd> shared(new UniqueFd(std::move(folder)), [this](const UniqueFd* fd) {
            delete fd;
            openHandles_.fetch_sub(1, std::memory_order_relaxed);
        });
        for (WorkItem& item : work)
            item.parent = shared;
    }

    DiskScanner& scanner_;
    // Declared before queue_ and so destroyed after it: items left over from a stopped scan
    // release their folders with the queue, and the deleter still counts down here.
    std::atomic<int64_t> openHandles_{0};
    std::atomic<bool> descriptorsShort_{false};
    int64_t handleBudget_ = 512;
    MountPointIndex mounts_;
    std::mutex builderLock_;
    TreeBuilder builder_;
    WorkQueue queue_;
};

FileTree DiskScanner::scan() {
    // The listing needs the mount points only when they are not crossed, so the table is not read
    // otherwise.
    MountTable mounts = options_.crossMountPoints ? MountTable() : MountTable::read();
    Run run(*this, mounts);
    return run.execute();
}

std::future<FileTree> DiskScanner::scanAsync() {
    auto promise = std::make_shared<std::promise<FileTree>>();
    auto future = promise->get_future();
    // The driver stays joinable after its scan has ended, until the destructor joins it. A second
    // call is therefore refused at any time, through its own future.
    if (driver_.joinable()) {
        promise->set_exception(
            std::make_exception_ptr(ScanError(ScanError::Kind::alreadyStarted, rootPath_)));
        return future;
    }
    try {
        // The promise is shared because the catch block below still needs it when the thread does
        // not start and the lambda never runs.
        driver_ = std::thread([this, promise] {
            try {
                promise->set_value(scan());
            } catch (...) {
                // Hands over whatever scan() threw, such as cannotStart when the workers got no
                // thread. An exception leaving the thread would end the process.
                promise->set_exception(std::current_exception());
            }
        });
    } catch (const std::system_error&) {
        promise->set_exception(std::make_exception_ptr(ScanError(ScanError::Kind::cannotStart, rootPath_)));
    }
    return future;
}

} // namespace quill
