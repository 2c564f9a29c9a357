#pragma once

#include "Knowledge/KnowledgeEnvironment.h"
#include "Platform/MountTable.h"
#include "Platform/VolumeCapacity.h"
#include "ScanCore/FileTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill {

// The space of the scanned volume, made only when the scanned folder is a volume's root.
struct SpaceReport {
    // Another volume of the same container.
    struct Part {
        std::string name;
        std::string explanation;
        uint64_t size = 0;
        bool operator==(const Part&) const = default;
    };

    // What the platform says about the scanned folder's volume.
    struct VolumeValues {
        bool isVolume = false;
        std::optional<std::string> localizedName;
        std::optional<uint64_t> totalCapacity;
        std::optional<uint64_t> availableCapacity;
        std::optional<uint64_t> importantAvailableCapacity;
        // The used blocks (root's reserve is neither used nor available); without it, used is
        // taken as total minus available.
        std::optional<uint64_t> usedCapacity;
        bool operator==(const VolumeValues&) const = default;
    };

    std::string volumeName;
    uint64_t capacity = 0;
    uint64_t used = 0;
    uint64_t purgeable = 0;
    uint64_t scanned = 0;
    std::vector<Part> otherVolumes; // largest first
    std::vector<std::string> localSnapshots;
    int64_t unreadableFolders = 0;

    // From this machine's mount table and statvfs of the tree's root path.
    static std::optional<SpaceReport> make(const FileTree& tree, const KnowledgeEnvironment& environment);
    // From given volume values (none: the request failed).
    static std::optional<SpaceReport> make(const FileTree& tree, const KnowledgeEnvironment& environment,
                                           const std::optional<VolumeValues>& values);

    // The volume values of a resolved path: a volume root when it is a mount point of the
    // table; the name is the file system's label from `labelFolder` (links named by label, as
    // udev makes them), else "File System" for "/"; important capacity = available, since
    // nothing on Linux frees space by itself. Total and available come from `capacity`.
    static VolumeValues volumeValues(const std::string& path, const MountTable& mounts,
                                     const std::optional<VolumeCapacity>& capacity,
                                     const std::string& labelFolder = "/dev/disk/by-label");

    static std::string roleExplanation(const std::vector<std::string>& roles);
    uint64_t otherVolumesSize() const;
    uint64_t unexplainedSize() const;

    bool operator==(const SpaceReport&) const = default;
};

} // namespace quill
