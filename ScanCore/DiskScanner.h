#pragma once

#include "ScanCore/FileTree.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace quill {

struct ScanOptions {
    int64_t threadCount = defaultThreadCount();
    bool crossMountPoints = false;
    std::unordered_set<std::string> excludedPaths; // exact byte paths, no prefix match
    int64_t unreadablePathLimit = 1000;
    std::vector<std::string> oneAtATimePaths;

    // Active processors, capped at 4.
    static int64_t defaultThreadCount();
    // The privacy-protected folders of a home that are read one at a time without full access.
    static std::vector<std::string> defaultOneAtATimePaths(const std::string& home);
};

// A scan that cannot start: the path does not exist or is not a folder, the system gives
// it no thread, or the scanner is already running.
class ScanError : public std::runtime_error {
  public:
    enum class Kind { pathNotFound, notADirectory, cannotStart, alreadyStarted };

    ScanError(Kind kind, std::string path);

    Kind kind() const { return kind_; }
    // The path exactly as the caller passed it.
    const std::string& path() const { return path_; }
    bool operator==(const ScanError& other) const { return kind_ == other.kind_ && path_ == other.path_; }

  private:
    Kind kind_;
    std::string path_;
};

// Live counters of a running scan; readable from any thread.
class ScanProgress {
  public:
    int64_t itemCount() const { return items_.load(std::memory_order_relaxed); }
    int64_t directoryCount() const { return directories_.load(std::memory_order_relaxed); }
    uint64_t byteCount() const { return bytes_.load(std::memory_order_relaxed); }
    std::string currentDirectory() const;

    void record(int64_t entryCount, uint64_t bytes, std::string directory);

  private:
    std::atomic<int64_t> items_{0};
    std::atomic<int64_t> directories_{0};
    std::atomic<uint64_t> bytes_{0};
    mutable std::mutex directoryLock_;
    std::string directory_;
};

// Reads one folder tree with several threads. Made for exactly one scan.
class DiskScanner {
  public:
    // Resolves the path (a leading "~" expanded); throws ScanError.
    DiskScanner(const std::string& path, ScanOptions options = {});
    ~DiskScanner();
    DiskScanner(const DiskScanner&) = delete;
    DiskScanner& operator=(const DiskScanner&) = delete;

    // Runs the scan on the calling thread and returns the tree; never throws on bad folders.
    FileTree scan();
    // Runs the scan on a driver thread of its own; the future delivers the tree once, or a
    // ScanError: a second call gets one of kind alreadyStarted, a scan without threads
    // one of kind cannotStart (which scan() throws).
    std::future<FileTree> scanAsync();

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    const std::string& rootPath() const { return rootPath_; }
    const ScanOptions& options() const { return options_; }
    const ScanProgress& progress() const { return *progress_; }
    std::shared_ptr<const ScanProgress> sharedProgress() const { return progress_; }

  private:
    class Run;

    std::string rootPath_;
    ScanOptions options_;
    std::shared_ptr<ScanProgress> progress_;
    std::atomic<bool> cancelled_{false};
    std::mutex oneAtATime_;
    std::thread driver_;
};

} // namespace quill
