#include "Platform/VolumeCapacity.h"

namespace quill {

VolumeCapacity volumeCapacityFrom(const struct ::statvfs& info) {
    uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    VolumeCapacity capacity;
    capacity.total = static_cast<uint64_t>(info.f_blocks) * unit;
    uint64_t freeBlocks = info.f_bfree <= info.f_blocks ? info.f_bfree : info.f_blocks;
    capacity.used = (static_cast<uint64_t>(info.f_blocks) - freeBlocks) * unit;
    capacity.available = static_cast<uint64_t>(info.f_bavail) * unit;
    return capacity;
}

std::optional<VolumeCapacity> volumeCapacity(const std::string& path) {
    struct ::statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return volumeCapacityFrom(info);
}

} // namespace quill
