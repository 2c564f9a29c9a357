#include "Platform/VolumeList.h"

namespace quill {

std::vector<VolumeEntry> listVolumes(const MountTable&, const VolumeListRoots&) {
    return {};
}
std::vector<VolumeEntry> listVolumes() {
    return listVolumes(MountTable::read());
}
bool isHiddenMountPoint(std::string_view) {
    return false;
}
std::string volumeName(const MountEntry& entry, const VolumeListRoots&) {
    if (entry.mountPoint == "/") return "File System";
    auto slash = entry.mountPoint.rfind('/');
    return entry.mountPoint.substr(slash + 1);
}
std::optional<std::string> volumeLabel(const MountEntry&, const VolumeListRoots&) {
    return std::nullopt;
}
bool isLoopDevice(uint32_t, uint32_t, const VolumeListRoots&) {
    return false;
}
std::optional<VolumeCapacity> readVolumeCapacity(const VolumeEntry& volume) {
    return volumeCapacity(volume.mountPoint);
}

} // namespace quill
