#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/statvfs.h>

namespace quill {

// Capacities of the file system holding a path, from statvfs.
struct VolumeCapacity {
    uint64_t total = 0;     // f_blocks * f_frsize
    uint64_t used = 0;      // (f_blocks - f_bfree) * f_frsize: root's reserve is not "used"
    uint64_t available = 0; // f_bavail * f_frsize

    bool operator==(const VolumeCapacity&) const = default;
};

// The capacities from a filled statvfs record.
VolumeCapacity volumeCapacityFrom(const struct ::statvfs& info);

// The capacities of the file system holding path; none when statvfs fails.
std::optional<VolumeCapacity> volumeCapacity(const std::string& path);

} // namespace quill
