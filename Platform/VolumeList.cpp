#include "Platform/VolumeList.h"

#include "Platform/Localization.h"
#include "Platform/Utf8.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quill {

namespace {

bool isUnder(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Whether `ancestor` is `path` or a folder above it, by whole components.
bool isSameOrAbove(std::string_view ancestor, std::string_view path) {
    if (ancestor == "/") return true;
    return isUnder(path, ancestor);
}

std::optional<std::string> resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

std::string blockFolder(uint32_t major, uint32_t minor, const VolumeListRoots& roots) {
    return roots.sys + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
}

bool exists(const std::string& path) {
    struct ::stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

std::string decodeUdevEscapes(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

bool isHiddenMountPoint(std::string_view mountPoint) {
    if (isUnder(mountPoint, "/run")) return !isUnder(mountPoint, "/run/media") || mountPoint == "/run/media";
    return isUnder(mountPoint, "/proc") || isUnder(mountPoint, "/sys") || isUnder(mountPoint, "/dev");
}

bool isLoopDevice(uint32_t major, uint32_t minor, const VolumeListRoots& roots) {
    const std::string folder = blockFolder(major, minor, roots);
    if (exists(folder + "/loop/backing_file")) return true;
    // A partition of a loop device: its folder sits inside the loop device's own.
    const auto real = resolved(folder);
    if (!real) return false;
    const auto slash = real->rfind('/');
    return slash != std::string::npos && slash > 0 && exists(real->substr(0, slash) + "/loop/backing_file");
}

std::optional<std::string> volumeLabel(const MountEntry& entry, const VolumeListRoots& roots) {
    const std::string folder = roots.dev + "/disk/by-label";
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    // Btrfs and the like report an anonymous device number in the table: match the source too.
    const std::optional<std::string> source =
        entry.source.starts_with('/') ? resolved(entry.source) : std::nullopt;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string link = folder + "/" + std::string(name);
        const auto target = resolved(link);
        if (!target) continue;
        struct ::stat info;
        const bool sameDevice = entry.major != 0 && ::stat(target->c_str(), &info) == 0 &&
                                S_ISBLK(info.st_mode) && ::major(info.st_rdev) == entry.major &&
                                ::minor(info.st_rdev) == entry.minor;
        if (sameDevice || (source && *source == *target)) return decodeUdevEscapes(name);
    }
    return std::nullopt;
}

std::string volumeName(const MountEntry& entry, const VolumeListRoots& roots) {
    if (auto label = volumeLabel(entry, roots); label && !label->empty()) return repairUtf8(*label);
    if (entry.mountPoint == "/") return translate("VolumeList", "File System");
    return repairUtf8(lastComponent(entry.mountPoint));
}

std::vector<VolumeEntry> listVolumes(const MountTable& table, const VolumeListRoots& roots) {
    const auto& entries = table.entries();
    std::vector<VolumeEntry> volumes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MountEntry& entry = entries[i];
        if (isPseudoFileSystem(entry.fileSystemType) || isHiddenMountPoint(entry.mountPoint)) continue;
        // A later mount on the same point hides this one.
        bool hidden = false;
        for (size_t j = i + 1; j < entries.size() && !hidden; ++j)
            hidden = entries[j].mountPoint == entry.mountPoint;
        if (hidden) continue;
        // A bind duplicate: another mount of the same file system shows this part of it, or more.
        bool duplicate = false;
        for (size_t j = 0; j < entries.size() && !duplicate; ++j) {
            if (j == i) continue;
            const MountEntry& other = entries[j];
            if (other.major != entry.major || other.minor != entry.minor) continue;
            if (isPseudoFileSystem(other.fileSystemType) || isHiddenMountPoint(other.mountPoint)) continue;
            if (!isSameOrAbove(other.root, entry.root)) continue;
            // Same part mounted twice: the first in the table stays.
            duplicate = other.root != entry.root || j < i;
        }
        if (duplicate) continue;

        VolumeEntry volume;
        volume.mountPoint = entry.mountPoint;
        volume.name = volumeName(entry, roots);
        volume.source = entry.source;
        volume.fileSystemType = entry.fileSystemType;
        volume.major = entry.major;
        volume.minor = entry.minor;
        volume.isDiskImage = entry.major != 0 && isLoopDevice(entry.major, entry.minor, roots);
        volume.isReadOnly = entry.readOnly();
        volume.isRootVolume = entry.mountPoint == "/";
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<VolumeEntry> listVolumes() {
    return listVolumes(MountTable::read());
}

std::optional<VolumeCapacity> readVolumeCapacity(const VolumeEntry& volume) {
    return volumeCapacity(volume.mountPoint);
}

} // namespace quill
