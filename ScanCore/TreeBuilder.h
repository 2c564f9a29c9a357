#pragma once

#include "ScanCore/DirectoryListing.h"
#include "ScanCore/FileTree.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace quill {

struct ScanOptions;

// A folder whose listing is still due.
struct WorkItem {
    NodeId node = 0;
    std::string path; // exact bytes
    // The open folder above, when the scanner kept it, to open this one relative to it.
    std::shared_ptr<const UniqueFd> parent = nullptr;
};

// Grows the node arrays while a scan runs; not thread-safe (the scanner holds a lock).
class TreeBuilder {
  public:
    struct HardLinkKey {
        uint64_t device = 0;
        uint64_t fileID = 0;
        bool operator==(const HardLinkKey&) const = default;
    };

    struct Subdirectory {
        int64_t entryIndex = 0;
        std::string path; // exact bytes
        bool isExcluded = false;
    };

    // A folder's listing as node values, worked out before the builder is locked, so that the
    // lock is held only to append them. Reused from folder to folder.
    struct Prepared {
        std::vector<NodeKind> kinds;
        std::vector<NodeFlags> flags;
        std::vector<uint64_t> allocated;
        std::vector<uint64_t> logical;
        std::vector<int64_t> modificationTimes;
        std::vector<uint16_t> nameLengths;
        std::vector<uint32_t> hardLinked; // entries that may repeat a file listed elsewhere
        ScanStatistics counts;            // what the entries add to the statistics
        std::vector<WorkItem> work;       // the subfolders to read; ids filled in by append
        std::vector<int64_t> workEntries; // their entry indices
    };

    TreeBuilder(std::string rootPath, bool crossMountPoints, int64_t unreadablePathLimit);
    TreeBuilder(std::string rootPath, const ScanOptions& options);

    // Appends one folder listing as the children of `node`; returns the subfolders still to read.
    // When the listing would overflow a 32-bit limit of the tree, it is refused: the folder is
    // flagged unreadable, nothing is added, and `limitReached` turns true.
    std::vector<WorkItem> add(NodeId node, const std::string& path, const DirectoryListing& listing,
                              std::vector<Subdirectory>& subdirectories);

    // add in two steps: prepare needs no lock (it reads nothing of the builder but its
    // options); append is the part that must run alone. Returns the subfolders to read.
    void prepare(const DirectoryListing& listing, std::vector<Subdirectory>& subdirectories,
                 Prepared& out) const;
    std::vector<WorkItem> append(NodeId node, const std::string& path, const DirectoryListing& listing,
                                 Prepared& prepared);

    bool limitReached() const { return limitReached_; }
    NodeId nodeCount() const { return static_cast<NodeId>(parent_.size()); }
    ScanStatistics& statistics() { return statistics_; }

    // Adds every node's sizes and counts into its ancestors and hands over the tree; large
    // trees on `threads` threads.
    FileTree finish(int threads = 1) &&;

    // Lower limits for tests of the overflow handling.
    void setLimitsForTesting(uint64_t maxNodes, uint64_t maxNameBytes) {
        maxNodes_ = maxNodes;
        maxNameBytes_ = maxNameBytes;
    }

  private:
    struct HardLinkHash {
        size_t operator()(const HardLinkKey& key) const {
            return std::hash<uint64_t>()(key.fileID * 0x9E3779B97F4A7C15ull ^ key.device);
        }
    };

    void markUnreadable(NodeId node, const std::string& path);
    void addUpSequentially(std::vector<uint32_t>& fileCounts);
    void addUpInParallel(std::vector<uint32_t>& fileCounts, int threads);

    std::string rootPath_;
    bool crossMountPoints_;
    int64_t unreadablePathLimit_;
    std::vector<uint8_t> nameBytes_;
    std::vector<uint32_t> nameOffset_;
    std::vector<uint16_t> nameLength_;
    std::vector<uint32_t> parent_;
    std::vector<uint32_t> firstChild_;
    std::vector<uint32_t> childCount_;
    std::vector<NodeKind> kind_;
    std::vector<NodeFlags> flags_;
    std::vector<uint64_t> allocated_;
    std::vector<uint64_t> logical_;
    std::vector<int64_t> modificationTime_;
    std::unordered_set<HardLinkKey, HardLinkHash> hardLinks_;
    ScanStatistics statistics_;
    std::vector<std::string> unreadablePaths_;
    bool limitReached_ = false;
    uint64_t maxNodes_ = 0xFFFFFFFFull; // ids stay below 0xFFFFFFFF, the root's parent mark
    uint64_t maxNameBytes_ = 0xFFFFFFFFull;
};

} // namespace quill
