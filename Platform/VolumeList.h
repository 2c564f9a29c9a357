#pragma once

#include "Platform/MountTable.h"
#include "Platform/VolumeCapacity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill {

// Where the lister looks for block-device facts; tests point these at fake trees.
struct VolumeListRoots {
    std::string sys = "/sys"; // dev/block/MAJ:MIN/loop/backing_file
    std::string dev = "/dev"; // disk/by-label/LABEL
};

// A mounted volume a user would pick, without its capacities (those may block).
struct VolumeEntry {
    std::string mountPoint; // exact bytes
    std::string name;       // display text (valid UTF-8)
    std::string source;     // device or remote source, as the table gives it
    std::string fileSystemType;
    uint32_t major = 0;
    uint32_t minor = 0;
    bool isDiskImage = false;  // backed by a loop device
    bool isReadOnly = false;   // mounted "ro"
    bool isRootVolume = false; // mounted at "/"

    bool operator==(const VolumeEntry&) const = default;
};

// The volumes of a mount table, in table order: no pseudo file systems, nothing under /proc,
// /sys, /dev or /run (but /run/media), no bind duplicates, and for stacked mounts only the top
// one. Reads only small files under the roots (never the mounted file systems), so it cannot
// hang on a dead network mount.
std::vector<VolumeEntry> listVolumes(const MountTable& table, const VolumeListRoots& roots = {});
// The same over this process's mount table.
std::vector<VolumeEntry> listVolumes();

// Whether a mount point lies where users keep no volumes (/proc, /sys, /dev, /run but /run/media).
bool isHiddenMountPoint(std::string_view mountPoint);

// A volume's name: its file-system label, else the last path component of the mount point,
// "File System" for "/" without a label.
std::string volumeName(const MountEntry& entry, const VolumeListRoots& roots = {});

// A name under dev/disk/by-label as the label it stands for: udev writes unsafe bytes as \xHH.
std::string decodeUdevEscapes(std::string_view name);

// The label udev lists for a device under dev/disk/by-label, none without one.
std::optional<std::string> volumeLabel(const MountEntry& entry, const VolumeListRoots& roots = {});

// Whether the device is a loop device (or a partition of one).
bool isLoopDevice(uint32_t major, uint32_t minor, const VolumeListRoots& roots = {});

// The capacities of one volume (statvfs). This can block for as long as a dead network mount
// does: call it off the main thread, one volume per call, with a time limit of the caller's.
std::optional<VolumeCapacity> readVolumeCapacity(const VolumeEntry& volume);

} // namespace quill
