#include "Knowledge/SpaceReport.h"

#include "Knowledge/SystemProbes.h"
#include "Platform/Home.h"
#include "Platform/VolumeList.h"

#include <algorithm>
#include <dirent.h>

namespace quill {

namespace {

std::optional<std::string> fileSystemLabel(const std::string& source, const std::string& labelFolder) {
    if (source.empty() || source[0] != '/') return std::nullopt;
    std::string device = resolvedPath(source);
    if (device.empty()) device = source;
    DIR* folder = ::opendir(labelFolder.c_str());
    if (!folder) return std::nullopt;
    std::optional<std::string> label;
    while (dirent* entry = ::readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (resolvedPath(labelFolder + "/" + std::string(name)) == device) {
            label = decodeUdevEscapes(name);
            break;
        }
    }
    ::closedir(folder);
    return label;
}

std::string lastComponent(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? path : "/";
    size_t slash = path.rfind('/', end);
    return path.substr(slash == std::string::npos ? 0 : slash + 1,
                       end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

} // namespace

SpaceReport::VolumeValues SpaceReport::volumeValues(const std::string& path, const MountTable& mounts,
                                                    const std::optional<VolumeCapacity>& capacity,
                                                    const std::string& labelFolder) {
    VolumeValues values;
    const MountEntry* mount = mounts.mountAt(path);
    values.isVolume = mount != nullptr;
    if (mount) values.localizedName = fileSystemLabel(mount->source, labelFolder);
    if (!values.localizedName && path == "/") values.localizedName = "File System";
    if (capacity) {
        values.totalCapacity = capacity->total;
        values.availableCapacity = capacity->available;
        values.importantAvailableCapacity = capacity->available;
        values.usedCapacity = capacity->used;
    }
    return values;
}

std::optional<SpaceReport> SpaceReport::make(const FileTree& tree, const KnowledgeEnvironment& environment) {
    const std::string& root = tree.rootPath();
    return make(tree, environment, volumeValues(root, MountTable::read(), volumeCapacity(root)));
}

std::optional<SpaceReport> SpaceReport::make(const FileTree& tree, const KnowledgeEnvironment& environment,
                                             const std::optional<VolumeValues>& values) {
    if (!values || !values->isVolume || !values->totalCapacity || !values->availableCapacity)
        return std::nullopt;
    const uint64_t total = *values->totalCapacity, available = *values->availableCapacity;
    const uint64_t important = values->importantAvailableCapacity.value_or(available);

    SpaceReport report;
    report.purgeable = important > available ? important - available : 0;
    const uint64_t fallbackUsed = values->usedCapacity ? std::min(*values->usedCapacity, total)
                                                       : (total > available ? total - available : 0);
    const std::string& root = tree.rootPath();

    if (auto container = SystemProbes::apfsVolumes(root, environment)) {
        report.capacity = container->capacity;
        report.used =
            container->capacity > container->free ? container->capacity - container->free : fallbackUsed;
        const bool excludeSystemAndData = root == "/";
        for (const auto& volume : container->volumes) {
            if (volume.device == container->scannedDevice) continue;
            if (excludeSystemAndData && !volume.roles.empty() &&
                std::all_of(volume.roles.begin(), volume.roles.end(),
                            [](const std::string& role) { return role == "System" || role == "Data"; }))
                continue;
            report.otherVolumes.push_back({volume.name, roleExplanation(volume.roles), volume.used});
        }
    } else {
        report.capacity = total;
        report.used = fallbackUsed;
    }
    report.volumeName = values->localizedName ? *values->localizedName : lastComponent(root);
    report.scanned = tree.nodeCount() > 0 ? tree.allocatedSize(0) : 0;
    std::stable_sort(report.otherVolumes.begin(), report.otherVolumes.end(),
                     [](const Part& a, const Part& b) { return a.size > b.size; });
    report.localSnapshots =
        SystemProbes::localSnapshots(root, environment).value_or(std::vector<std::string>{});
    report.unreadableFolders = tree.statistics().unreadableDirectories;
    return report;
}

std::string SpaceReport::roleExplanation(const std::vector<std::string>& roles) {
    if (roles.empty()) return "Another volume sharing this disk's space.";
    const std::string& role = roles.front();
    if (role == "Preboot")
        return "Files needed to start up, such as FileVault unlock data and system cryptexes.";
    if (role == "Recovery") return "macOS Recovery, used to repair or reinstall macOS.";
    if (role == "VM") return "Swap files and the sleep image.";
    if (role == "Update") return "Staging area for macOS updates.";
    if (role == "System") return "The sealed, read-only macOS system.";
    if (role == "Data") return "User data, apps and settings.";
    return "A system volume (" + role + ").";
}

uint64_t SpaceReport::otherVolumesSize() const {
    uint64_t sum = 0;
    for (const auto& part : otherVolumes)
        sum += part.size;
    return sum;
}

uint64_t SpaceReport::unexplainedSize() const {
    const uint64_t accounted = otherVolumesSize() + scanned;
    return used > accounted ? used - accounted : 0;
}

} // namespace quill
