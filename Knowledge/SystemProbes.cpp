#include "Knowledge/SystemProbes.h"

#include "Knowledge/ProcessRunner.h"
#include "Knowledge/PropertyList.h"
#include "Platform/UniqueFd.h"
#include "Platform/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quill {

namespace {

using Json = nlohmann::json;

std::optional<Json> decodeJson(const std::optional<std::string>& output) {
    if (!output) return std::nullopt;
    Json json = Json::parse(*output, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

std::string stringOr(const Json& object, const char* key, std::string fallback) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::optional<Date> dateAt(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return parseIso8601(found->get_ref<const std::string&>());
}

std::optional<PropertyList> propertyList(const std::optional<std::string>& output) {
    if (!output) return std::nullopt;
    auto list = PropertyList::parse(*output);
    if (!list || !list->dictionary()) return std::nullopt;
    return list;
}

uint64_t numberOrZero(const PropertyList& dictionary, std::string_view key) {
    const PropertyList* value = dictionary[key];
    return value ? value->unsignedNumber().value_or(0) : 0;
}

bool isListOfDictionaries(const PropertyList* value) {
    if (!value || !value->array()) return false;
    for (const auto& element : *value->array())
        if (!element.dictionary()) return false;
    return true;
}

bool isDecimalInteger(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The length of a line break at `at` (Unicode's line-break characters), 0 when none.
size_t lineBreakLength(std::string_view text, size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return 3;
    return 0;
}

int openWithoutLinks(const std::string& path, FolderLinks links) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == FolderLinks::followed) return ::open(path.c_str(), flags);
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    // Kernels before 5.6: at least the last component is never a link.
    return ::open(path.c_str(), flags);
}

} // namespace

namespace SystemProbes {

bool hasSimctl(const KnowledgeEnvironment& environment) {
    if (!environment.runner) return false;
    auto output = environment.runner->run("/usr/bin/xcode-select", {"-p"});
    if (!output || !isValidUtf8(*output)) return false;
    const char* whitespace = " \t\n\r\v\f";
    size_t first = output->find_first_not_of(whitespace);
    if (first == std::string::npos) return false;
    size_t last = output->find_last_not_of(whitespace);
    std::string folder = output->substr(first, last - first + 1);
    if (dynamic_cast<ProcessRunner*>(environment.runner.get())) {
        struct stat info {};
        return ::stat((folder + "/usr/bin/simctl").c_str(), &info) == 0;
    }
    return true;
}

std::optional<std::vector<SimulatorRuntime>> simulatorRuntimes(const KnowledgeEnvironment& environment) {
    if (!environment.runner) return std::nullopt;
    auto json = decodeJson(environment.runner->run("/usr/bin/xcrun", {"simctl", "runtime", "list", "-j"}));
    if (!json || !json->is_object()) return std::nullopt;
    for (const auto& [key, value] : json->items())
        if (!value.is_object()) return std::nullopt;

    std::vector<SimulatorRuntime> runtimes;
    for (const auto& [key, entry] : json->items()) {
        auto identifier = entry.find("identifier");
        auto path = entry.find("path");
        if (identifier == entry.end() || !identifier->is_string() || path == entry.end() ||
            !path->is_string())
            continue;
        runtimes.push_back({identifier->get<std::string>(), stringOr(entry, "runtimeIdentifier", ""),
                            stringOr(entry, "version", ""), stringOr(entry, "build", ""),
                            path->get<std::string>(), dateAt(entry, "lastUsedAt")});
    }
    return runtimes;
}

std::optional<std::map<std::string, SimulatorDevice>>
simulatorDevices(const KnowledgeEnvironment& environment) {
    if (!environment.runner) return std::nullopt;
    auto json = decodeJson(environment.runner->run("/usr/bin/xcrun", {"simctl", "list", "devices", "-j"}));
    if (!json || !json->is_object()) return std::nullopt;
    auto devices = json->find("devices");
    if (devices == json->end() || !devices->is_object()) return std::nullopt;
    for (const auto& [runtime, list] : devices->items()) {
        if (!list.is_array()) return std::nullopt;
        for (const auto& device : list)
            if (!device.is_object()) return std::nullopt;
    }

    std::map<std::string, SimulatorDevice> result;
    for (const auto& [runtime, list] : devices->items()) {
        for (const auto& object : list) {
            auto udid = object.find("udid");
            if (udid == object.end() || !udid->is_string()) continue;
            SimulatorDevice device;
            device.udid = udid->get<std::string>();
            device.name = stringOr(object, "name", device.udid);
            device.runtimeIdentifier = runtime;
            if (auto available = object.find("isAvailable");
                available != object.end() && available->is_boolean())
                device.isAvailable = available->get<bool>();
            if (auto error = object.find("availabilityError"); error != object.end() && error->is_string())
                device.availabilityError = error->get<std::string>();
            device.lastUsed = dateAt(object, "lastUsedAt");
            result.insert_or_assign(device.udid, std::move(device));
        }
    }
    return result;
}

std::string runtimeName(std::string_view identifier) {
    static constexpr std::string_view prefix = "com.apple.CoreSimulator.SimRuntime.";
    std::string base;
    for (size_t at = 0; at < identifier.size();) {
        if (identifier.substr(at, prefix.size()) == prefix) {
            at += prefix.size();
        } else {
            base += identifier[at++];
        }
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = base;
    while (!rest.empty()) {
        size_t dash = rest.find('-');
        std::string_view piece = rest.substr(0, dash);
        if (!piece.empty()) pieces.push_back(piece);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (pieces.size() < 2) return base;
    size_t end = 1;
    while (end < pieces.size() && isDecimalInteger(pieces[end]))
        ++end;
    if (end == 1) return base;
    std::string name(pieces[0]);
    name += ' ';
    for (size_t i = 1; i < end; ++i) {
        if (i > 1) name += '.';
        name += pieces[i];
    }
    return name;
}

std::optional<APFSContainer> apfsVolumes(const std::string& path, const KnowledgeEnvironment& environment) {
    if (!environment.runner) return std::nullopt;
    auto info = propertyList(environment.runner->run("/usr/sbin/diskutil", {"info", "-plist", path}));
    if (!info) return std::nullopt;
    const std::string* reference = info->stringAt("APFSContainerReference");
    if (!reference) return std::nullopt;

    auto list = propertyList(environment.runner->run("/usr/sbin/diskutil", {"apfs", "list", "-plist"}));
    if (!list) return std::nullopt;
    const PropertyList* containers = (*list)["Containers"];
    if (!isListOfDictionaries(containers)) return std::nullopt;

    const PropertyList* container = nullptr;
    for (const auto& candidate : *containers->array()) {
        const std::string* candidateReference = candidate.stringAt("ContainerReference");
        if (candidateReference && *candidateReference == *reference) {
            container = &candidate;
            break;
        }
    }
    if (!container) return std::nullopt;

    APFSContainer result;
    result.reference = *reference;
    if (const PropertyList* volumes = (*container)["Volumes"]; isListOfDictionaries(volumes)) {
        for (const auto& entry : *volumes->array()) {
            APFSVolume volume;
            if (const std::string* device = entry.stringAt("DeviceIdentifier")) volume.device = *device;
            if (const std::string* name = entry.stringAt("Name")) volume.name = *name;
            if (const PropertyList* roles = entry["Roles"]; roles && roles->array()) {
                // A list with anything but strings is of another type: no roles.
                std::vector<std::string> names;
                bool allStrings = true;
                for (const auto& role : *roles->array()) {
                    if (!role.string()) {
                        allStrings = false;
                        break;
                    }
                    names.push_back(*role.string());
                }
                if (allStrings) volume.roles = std::move(names);
            }
            volume.used = numberOrZero(entry, "CapacityInUse");
            result.volumes.push_back(std::move(volume));
        }
    }

    const std::string* deviceValue = info->stringAt("DeviceIdentifier");
    const std::string device = deviceValue ? *deviceValue : "";
    result.scannedDevice = device;
    bool exact = false;
    for (const auto& volume : result.volumes)
        if (volume.device == device) exact = true;
    if (!exact) {
        for (const auto& volume : result.volumes) {
            if (device.starts_with(volume.device + "s")) {
                result.scannedDevice = volume.device;
                break;
            }
        }
    }
    result.capacity = numberOrZero(*container, "CapacityCeiling");
    result.free = numberOrZero(*container, "CapacityFree");
    return result;
}

std::optional<std::vector<std::string>> localSnapshots(const std::string& path,
                                                       const KnowledgeEnvironment& environment) {
    if (!environment.runner) return std::nullopt;
    auto output = environment.runner->run("/usr/bin/tmutil", {"listlocalsnapshots", path});
    if (!output || !isValidUtf8(*output)) return std::nullopt;
    std::vector<std::string> snapshots;
    std::string_view rest = *output;
    while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view piece = trimBlanks(rest.substr(0, newline));
        if (piece.starts_with("com.apple")) snapshots.emplace_back(piece);
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
    return snapshots;
}

} // namespace SystemProbes

std::optional<std::string> readSmallFile(const std::string& path, FolderLinks links, size_t limit) {
    UniqueFd fd(openWithoutLinks(path, links));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(info.st_size) > limit) return std::nullopt;
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since fstat: take what fits under the limit, no more.
            if (bytes.size() > limit) return std::nullopt;
            bytes.resize(std::min(limit + 1, bytes.size() + 4096));
        }
        ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    if (filled > limit) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::string& path,
                                                                   FolderLinks links) {
    auto bytes = readSmallFile(path, links);
    if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
    std::map<std::string, std::string> values;
    std::string_view text = *bytes;
    size_t lineStart = 0;
    auto takeLine = [&](std::string_view line) {
        if (line.empty()) return;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        values.insert_or_assign(std::string(trimBlanks(line.substr(0, equals))),
                                std::string(trimBlanks(line.substr(equals + 1))));
    };
    for (size_t at = 0; at < text.size();) {
        size_t breakLength = lineBreakLength(text, at);
        if (breakLength == 0) {
            ++at;
            continue;
        }
        takeLine(text.substr(lineStart, at - lineStart));
        at += breakLength;
        lineStart = at;
    }
    takeLine(text.substr(lineStart));
    return values;
}

} // namespace quill
