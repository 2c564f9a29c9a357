#include "ScanCore/TreeBuilder.h"

#include "ScanCore/DiskScanner.h"

#include <cerrno>
#include <sys/stat.h>

namespace quill {

TreeBuilder::TreeBuilder(std::string rootPath, const ScanOptions& options)
    : TreeBuilder(std::move(rootPath), options.crossMountPoints, options.unreadablePathLimit) {}

TreeBuilder::TreeBuilder(std::string rootPath, bool crossMountPoints, int64_t unreadablePathLimit)
    : rootPath_(std::move(rootPath)), crossMountPoints_(crossMountPoints),
      unreadablePathLimit_(unreadablePathLimit) {
    struct stat info {};
    uint64_t allocated = 0;
    int64_t modified = 0;
    if (::lstat(rootPath_.c_str(), &info) == 0) {
        allocated = static_cast<uint64_t>(info.st_blocks) * 512;
        modified = info.st_mtim.tv_sec;
    }
    nameOffset_.push_back(0);
    nameLength_.push_back(0);
    parent_.push_back(noParent);
    firstChild_.push_back(0);
    childCount_.push_back(0);
    kind_.push_back(NodeKind::directory);
    flags_.push_back(NodeFlags());
    allocated_.push_back(allocated);
    logical_.push_back(0);
    modificationTime_.push_back(modified);
    statistics_.directories = 1;
}

void TreeBuilder::markUnreadable(NodeId node, const std::string& path) {
    flags_[node].insert(NodeFlags::unreadable);
    ++statistics_.unreadableDirectories;
    if (static_cast<int64_t>(unreadablePaths_.size()) < unreadablePathLimit_)
        unreadablePaths_.push_back(path);
}

std::vector<WorkItem> TreeBuilder::add(NodeId node, const std::string& path, const DirectoryListing& listing,
                                       std::vector<Subdirectory>& subdirectories) {
    const auto& entries = listing.entries;
    const uint64_t first = parent_.size();

    // Ids, name offsets and child counts are 32-bit: a listing that does not fit ends the
    // scan as partial instead of wrapping around.
    if (first + entries.size() > maxNodes_ || nameBytes_.size() + listing.names.size() > maxNameBytes_) {
        limitReached_ = true;
        markUnreadable(node, path);
        return {};
    }

    if (listing.error != 0) markUnreadable(node, path);

    firstChild_[node] = static_cast<uint32_t>(first);
    childCount_[node] = static_cast<uint32_t>(entries.size());

    for (const RawEntry& entry : entries) {
        if (entry.error != 0) ++statistics_.entryErrors;
        NodeFlags flags;
        if (entry.bsdFlags & bsdflags::firmlink) flags.insert(NodeFlags::firmlink);
        if (entry.bsdFlags & bsdflags::compressed) flags.insert(NodeFlags::compressed);
        uint64_t allocated = entry.allocatedSize;
        uint64_t logical = entry.logicalSize;
        switch (entry.kind) {
        case NodeKind::file:
            ++statistics_.files;
            if (entry.bsdFlags & bsdflags::dataless) {
                ++statistics_.datalessFiles;
                flags.insert(NodeFlags::dataless);
            }
            if (entry.linkCount >= 2 && !hardLinks_.insert({entry.device, entry.fileID}).second) {
                ++statistics_.hardLinkDuplicates;
                allocated = 0;
                logical = 0;
                flags.insert(NodeFlags::hardLinkDuplicate);
            }
            break;
        case NodeKind::symlink:
            ++statistics_.symlinks;
            break;
        case NodeKind::other:
            ++statistics_.otherItems;
            break;
        case NodeKind::directory:
            ++statistics_.directories;
            if (entry.isMountPoint) {
                flags.insert(NodeFlags::mountPoint);
                if (!crossMountPoints_) ++statistics_.skippedMountPoints;
            }
            break;
        }
        nameOffset_.push_back(static_cast<uint32_t>(nameBytes_.size()));
        nameLength_.push_back(static_cast<uint16_t>(std::min<int64_t>(entry.nameLength, 65535)));
        const uint8_t* name = listing.names.data() + entry.nameStart;
        nameBytes_.insert(nameBytes_.end(), name, name + entry.nameLength);
        parent_.push_back(static_cast<uint32_t>(node));
        firstChild_.push_back(0);
        childCount_.push_back(0);
        kind_.push_back(entry.kind);
        flags_.push_back(flags);
        allocated_.push_back(allocated);
        logical_.push_back(logical);
        modificationTime_.push_back(entry.modificationTime);
    }

    std::vector<WorkItem> work;
    work.reserve(subdirectories.size());
    for (Subdirectory& subdirectory : subdirectories) {
        NodeId id = static_cast<NodeId>(first) + subdirectory.entryIndex;
        if (subdirectory.isExcluded) {
            flags_[id].insert(NodeFlags::excluded);
            ++statistics_.excludedDirectories;
        } else if (!flags_[id].contains(NodeFlags::mountPoint) || crossMountPoints_) {
            work.push_back({id, std::move(subdirectory.path)});
        }
    }
    return work;
}

FileTree TreeBuilder::finish() && {
    const size_t n = parent_.size();
    std::vector<uint32_t> fileCounts(n, 0);
    for (size_t i = n - 1; i >= 1; --i) {
        uint32_t p = parent_[i];
        allocated_[p] += allocated_[i];
        logical_[p] += logical_[i];
        fileCounts[p] += kind_[i] == NodeKind::directory ? fileCounts[i] : 1;
    }
    auto fixed = std::make_shared<FileTree::Fixed>();
    fixed->rootPath = std::move(rootPath_);
    fixed->statistics = statistics_;
    fixed->unreadablePaths = std::move(unreadablePaths_);
    fixed->nameBytes = std::move(nameBytes_);
    fixed->nameOffset = std::move(nameOffset_);
    fixed->nameLength = std::move(nameLength_);
    fixed->parentID = std::move(parent_);
    fixed->firstChild = std::move(firstChild_);
    fixed->childCount = std::move(childCount_);
    fixed->kinds = std::move(kind_);
    fixed->modificationTimes = std::move(modificationTime_);
    auto changed = std::make_shared<FileTree::Changed>();
    changed->nodeFlags = std::move(flags_);
    changed->allocated = std::move(allocated_);
    changed->logical = std::move(logical_);
    changed->fileCounts = std::move(fileCounts);
    return FileTree(std::move(fixed), std::move(changed));
}

} // namespace quill
