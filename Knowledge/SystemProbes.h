#pragma once

#include "Knowledge/KnowledgeEnvironment.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// One installed simulator runtime as the developer tools list it.
struct SimulatorRuntime {
    std::string identifier;
    std::string runtimeIdentifier;
    std::string version;
    std::string build;
    std::string path;
    std::optional<Date> lastUsed;
    bool operator==(const SimulatorRuntime&) const = default;
};

// One simulator device.
struct SimulatorDevice {
    std::string udid;
    std::string name;
    std::string runtimeIdentifier;
    bool isAvailable = true;
    std::optional<std::string> availabilityError;
    std::optional<Date> lastUsed;
    bool operator==(const SimulatorDevice&) const = default;
};

// Operations that each ask one system tool through the environment's runner and parse its
// answer. None fails: a missing tool, a failing one or output of the wrong shape gives none
// (or false).
namespace SystemProbes {

struct APFSVolume {
    std::string device;
    std::string name;
    std::vector<std::string> roles;
    uint64_t used = 0;
    bool operator==(const APFSVolume&) const = default;
};

struct APFSContainer {
    std::string reference;
    uint64_t capacity = 0;
    uint64_t free = 0;
    std::vector<APFSVolume> volumes;
    std::string scannedDevice; // the device among `volumes` that stands for the scanned volume
    bool operator==(const APFSContainer&) const = default;
};

bool hasSimctl(const KnowledgeEnvironment& environment);
std::optional<std::vector<SimulatorRuntime>> simulatorRuntimes(const KnowledgeEnvironment& environment);
std::optional<std::map<std::string, SimulatorDevice>>
simulatorDevices(const KnowledgeEnvironment& environment);
// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" -> "iOS 17.2".
std::string runtimeName(std::string_view runtimeIdentifier);
std::optional<APFSContainer> apfsVolumes(const std::string& path, const KnowledgeEnvironment& environment);
std::optional<std::vector<std::string>> localSnapshots(const std::string& path,
                                                       const KnowledgeEnvironment& environment);

} // namespace SystemProbes

// Whether a path to a small data file may pass through linked folders.
enum class FolderLinks { refused, followed };

// The bytes of a small data file: only a regular file that is not itself a link, opened
// without blocking and at most `limit` bytes long; else none. Files inside scanned folders are
// read with `FolderLinks::refused`, so no link anywhere on the path is followed.
std::optional<std::string> readSmallFile(const std::string& path, FolderLinks links = FolderLinks::refused,
                                         size_t limit = 1 << 20);

// A text file of key=value lines (read as readSmallFile does); none when it cannot be read or
// is not UTF-8. Keys and values are trimmed of spaces and tabs; a later key replaces an earlier.
std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::string& path,
                                                                   FolderLinks links = FolderLinks::refused);

} // namespace quill
