#include "ScanCore/TreeBuilder.h"

#include "Platform/ThreadPool.h"
#include "ScanCore/DiskScanner.h"

#include <algorithm>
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
    Prepared prepared;
    prepare(listing, subdirectories, prepared);
    return append(node, path, listing, prepared);
}

void TreeBuilder::prepare(const DirectoryListing& listing, std::vector<Subdirectory>& subdirectories,
                          Prepared& out) const {
    const auto& entries = listing.entries;
    const size_t count = entries.size();
    out.kinds.resize(count);
    out.flags.resize(count);
    out.allocated.resize(count);
    out.logical.resize(count);
    out.modificationTimes.resize(count);
    out.nameLengths.resize(count);
    out.hardLinked.clear();
    out.counts = ScanStatistics();
    ScanStatistics& counts = out.counts;
    for (size_t i = 0; i < count; ++i) {
        const RawEntry& entry = entries[i];
        if (entry.error != 0) ++counts.entryErrors;
        NodeFlags flags;
        if (entry.bsdFlags & bsdflags::firmlink) flags.insert(NodeFlags::firmlink);
        if (entry.bsdFlags & bsdflags::compressed) flags.insert(NodeFlags::compressed);
        switch (entry.kind) {
        case NodeKind::file:
            ++counts.files;
            if (entry.bsdFlags & bsdflags::dataless) {
                ++counts.datalessFiles;
                flags.insert(NodeFlags::dataless);
            }
            if (entry.linkCount >= 2) out.hardLinked.push_back(static_cast<uint32_t>(i));
            break;
        case NodeKind::symlink:
            ++counts.symlinks;
            break;
        case NodeKind::other:
            ++counts.otherItems;
            break;
        case NodeKind::directory:
            ++counts.directories;
            if (entry.isMountPoint) {
                flags.insert(NodeFlags::mountPoint);
                if (!crossMountPoints_) ++counts.skippedMountPoints;
            }
            break;
        }
        out.kinds[i] = entry.kind;
        out.flags[i] = flags;
        out.allocated[i] = entry.allocatedSize;
        out.logical[i] = entry.logicalSize;
        out.modificationTimes[i] = entry.modificationTime;
        out.nameLengths[i] = static_cast<uint16_t>(std::min<int64_t>(entry.nameLength, 65535));
    }

    out.work.clear();
    out.workEntries.clear();
    for (Subdirectory& subdirectory : subdirectories) {
        auto& flags = out.flags[static_cast<size_t>(subdirectory.entryIndex)];
        if (subdirectory.isExcluded) {
            flags.insert(NodeFlags::excluded);
            ++counts.excludedDirectories;
        } else if (!flags.contains(NodeFlags::mountPoint) || crossMountPoints_) {
            out.work.push_back({0, std::move(subdirectory.path)});
            out.workEntries.push_back(subdirectory.entryIndex);
        }
    }
}

namespace {

template <class T> void appendAll(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::vector<WorkItem> TreeBuilder::append(NodeId node, const std::string& path,
                                          const DirectoryListing& listing, Prepared& prepared) {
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

    // The listing's names lie back to back in entry order, so they are copied in one piece.
    const auto namesAt = static_cast<uint32_t>(nameBytes_.size());
    for (const RawEntry& entry : entries)
        nameOffset_.push_back(namesAt + static_cast<uint32_t>(entry.nameStart));
    appendAll(nameBytes_, listing.names);
    appendAll(nameLength_, prepared.nameLengths);
    parent_.resize(parent_.size() + entries.size(), static_cast<uint32_t>(node));
    firstChild_.resize(firstChild_.size() + entries.size(), 0);
    childCount_.resize(childCount_.size() + entries.size(), 0);
    appendAll(kind_, prepared.kinds);
    appendAll(flags_, prepared.flags);
    appendAll(allocated_, prepared.allocated);
    appendAll(logical_, prepared.logical);
    appendAll(modificationTime_, prepared.modificationTimes);

    for (uint32_t i : prepared.hardLinked) {
        const RawEntry& entry = entries[i];
        if (hardLinks_.insert({entry.device, entry.fileID}).second) continue;
        const size_t id = first + i;
        ++statistics_.hardLinkDuplicates;
        allocated_[id] = 0;
        logical_[id] = 0;
        flags_[id].insert(NodeFlags::hardLinkDuplicate);
    }

    const ScanStatistics& counts = prepared.counts;
    statistics_.files += counts.files;
    statistics_.directories += counts.directories;
    statistics_.symlinks += counts.symlinks;
    statistics_.otherItems += counts.otherItems;
    statistics_.skippedMountPoints += counts.skippedMountPoints;
    statistics_.excludedDirectories += counts.excludedDirectories;
    statistics_.datalessFiles += counts.datalessFiles;
    statistics_.entryErrors += counts.entryErrors;

    std::vector<WorkItem> work = std::move(prepared.work);
    for (size_t k = 0; k < work.size(); ++k)
        work[k].node = static_cast<NodeId>(first) + prepared.workEntries[k];
    prepared.work.clear();
    return work;
}

void TreeBuilder::addUpSequentially(std::vector<uint32_t>& fileCounts) {
    for (size_t i = parent_.size() - 1; i >= 1; --i) {
        uint32_t p = parent_[i];
        allocated_[p] += allocated_[i];
        logical_[p] += logical_[i];
        fileCounts[p] += kind_[i] == NodeKind::directory ? fileCounts[i] : 1;
    }
}

// Level by level from the deepest up: the folders of one level sum their own children (a
// contiguous range, one level further down and complete by then), each on one thread, so no
// sum is shared and the totals are those of the one-thread pass.
void TreeBuilder::addUpInParallel(std::vector<uint32_t>& fileCounts, int threads) {
    const size_t n = parent_.size();
    std::vector<uint32_t> depth(n, 0);
    uint32_t deepest = 0;
    for (size_t i = 1; i < n; ++i) {
        depth[i] = depth[parent_[i]] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    std::vector<uint32_t> levelStart(static_cast<size_t>(deepest) + 2, 0);
    for (size_t i = 0; i < n; ++i)
        if (childCount_[i] > 0) ++levelStart[depth[i] + 1];
    for (size_t d = 1; d < levelStart.size(); ++d)
        levelStart[d] += levelStart[d - 1];
    std::vector<uint32_t> folders(levelStart.back());
    {
        std::vector<uint32_t> next(levelStart.begin(), levelStart.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (childCount_[i] > 0) folders[next[depth[i]]++] = static_cast<uint32_t>(i);
    }
    auto sumChildren = [&](uint32_t p) {
        uint64_t allocated = allocated_[p], logical = logical_[p];
        uint32_t files = fileCounts[p];
        const uint32_t end = firstChild_[p] + childCount_[p];
        for (uint32_t c = firstChild_[p]; c < end; ++c) {
            allocated += allocated_[c];
            logical += logical_[c];
            files += kind_[c] == NodeKind::directory ? fileCounts[c] : 1;
        }
        allocated_[p] = allocated;
        logical_[p] = logical;
        fileCounts[p] = files;
    };
    for (size_t d = deepest + 1; d-- > 0;) {
        const uint32_t begin = levelStart[d], count = levelStart[d + 1] - begin;
        constexpr uint32_t perChunk = 2048;
        if (count < 2 * perChunk) {
            for (uint32_t k = begin; k < begin + count; ++k)
                sumChildren(folders[k]);
            continue;
        }
        const int64_t chunks = std::min<int64_t>(count / perChunk, 8 * static_cast<int64_t>(threads));
        parallelFor(chunks, threads, [&](int64_t c) {
            const uint32_t from = begin + static_cast<uint32_t>(c * count / chunks);
            const uint32_t to = begin + static_cast<uint32_t>((c + 1) * count / chunks);
            for (uint32_t k = from; k < to; ++k)
                sumChildren(folders[k]);
        });
    }
}

FileTree TreeBuilder::finish(int threads) && {
    const size_t n = parent_.size();
    std::vector<uint32_t> fileCounts(n, 0);
    // Below a few hundred thousand nodes one pass is quicker than sharing the work out.
    if (threads > 1 && n >= 262144)
        addUpInParallel(fileCounts, threads);
    else if (n > 1)
        addUpSequentially(fileCounts);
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
