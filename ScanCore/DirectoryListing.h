#pragma once

#include "Platform/UniqueFd.h"
#include "ScanCore/FileTree.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quill {

// One listed directory entry with every attribute the tree records.
struct RawEntry {
    int64_t nameStart = 0;
    int64_t nameLength = 0;
    NodeKind kind = NodeKind::other;
    uint32_t bsdFlags = 0;
    uint64_t allocatedSize = 0;
    uint64_t logicalSize = 0;
    int64_t modificationTime = 0;
    uint64_t device = 0; // the full 64-bit dev_t: a 32-bit number could merge two devices
    uint64_t fileID = 0;
    uint32_t linkCount = 1;
    bool isMountPoint = false;
    int32_t error = 0;
};

// File flags the builder understands. Linux sets only `compressed` (from STATX_ATTR_COMPRESSED).
namespace bsdflags {
inline constexpr uint32_t compressed = 0x00000020;
inline constexpr uint32_t firmlink = 0x00800000;
inline constexpr uint32_t dataless = 0x40000000;
} // namespace bsdflags

struct DirectoryListing {
    int32_t error = 0;          // errno with which opening or listing ended; 0 when complete
    std::vector<uint8_t> names; // the entries' names back to back, without terminators
    std::vector<RawEntry> entries;

    std::string_view nameOf(const RawEntry& entry) const {
        return {reinterpret_cast<const char*>(names.data()) + entry.nameStart,
                static_cast<size_t>(entry.nameLength)};
    }
    void clear() {
        error = 0;
        names.clear();
        entries.clear();
    }
};

class MountTable;

inline constexpr size_t listingBufferSize = 262144;

// The mount points of the table read when a scan starts, indexed for the listing.
class MountPointIndex {
  public:
    MountPointIndex() = default;
    explicit MountPointIndex(const MountTable& table);

    bool empty() const { return mountPoints_.empty(); }
    // Whether some mount point lies directly inside this folder.
    bool holdsMountPoints(std::string_view folder) const { return parents_.count(std::string(folder)) != 0; }
    bool isMountPoint(const std::string& path) const { return mountPoints_.count(path) != 0; }

  private:
    std::unordered_set<std::string> mountPoints_;
    std::unordered_set<std::string> parents_;
};

// What a listing needs to know of the world besides the folder itself.
struct ListingContext {
    // When mount points are not crossed, entries at these paths are recorded as mount points
    // without a statx, so a dead network mount cannot block the scan.
    const MountPointIndex* mounts = nullptr;
    bool crossMountPoints = false;
};

// Lists one folder: open(O_DIRECTORY|O_NOFOLLOW), getdents64 into `buffer`, one statx per
// entry. `path` is the folder's byte path; `out` is cleared first and reused.
// With a descriptor of the folder above (`parentFd` >= 0), the folder is opened relative to
// it, which spares the kernel the walk of the whole path. When `keep` is given, the folder's
// own descriptor is handed over there instead of being closed.
void listDirectory(const std::string& path, std::span<uint8_t> buffer, const ListingContext& context,
                   DirectoryListing& out, int parentFd = -1, UniqueFd* keep = nullptr);

} // namespace quill
