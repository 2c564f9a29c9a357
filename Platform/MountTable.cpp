#include "Platform/MountTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace quill {

namespace {

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size()) break;
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

std::vector<std::string> splitOptions(std::string_view text) {
    std::vector<std::string> options;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find(',', i);
        if (end == std::string_view::npos) end = text.size();
        if (end > i) options.emplace_back(decodeMountInfoEscapes(text.substr(i, end - i)));
        i = end + 1;
    }
    return options;
}

template <typename T> bool parseNumber(std::string_view text, T& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

std::optional<MountEntry> parseLine(std::string_view line) {
    // id, parent, maj:min, root, mount point, options, optional fields..., "-", type, source,
    // super options. After the "-" each field follows one space exactly: an empty source
    // shows as two spaces in a row and must not shift the fields behind it.
    size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return std::nullopt;
    auto fields = splitFields(line.substr(0, dash));
    if (fields.size() < 6) return std::nullopt;
    std::string_view tail = line.substr(dash + 3);
    std::vector<std::string_view> after;
    for (size_t start = 0;;) {
        size_t space = tail.find(' ', start);
        if (space == std::string_view::npos || after.size() == 2) {
            after.push_back(tail.substr(start));
            break;
        }
        after.push_back(tail.substr(start, space - start));
        start = space + 1;
    }
    if (after.size() < 2 || after[0].empty()) return std::nullopt;
    MountEntry entry;
    if (!parseNumber(fields[0], entry.mountID) || !parseNumber(fields[1], entry.parentID))
        return std::nullopt;
    auto colon = fields[2].find(':');
    if (colon == std::string_view::npos || !parseNumber(fields[2].substr(0, colon), entry.major) ||
        !parseNumber(fields[2].substr(colon + 1), entry.minor))
        return std::nullopt;
    entry.root = decodeMountInfoEscapes(fields[3]);
    entry.mountPoint = decodeMountInfoEscapes(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') return std::nullopt;
    entry.mountOptions = splitOptions(fields[5]);
    entry.fileSystemType = decodeMountInfoEscapes(after[0]);
    entry.source = decodeMountInfoEscapes(after[1]);
    if (after.size() > 2) entry.superOptions = splitOptions(after[2]);
    return entry;
}

bool isPrefixPath(std::string_view prefix, std::string_view path) {
    if (prefix == "/") return !path.empty() && path[0] == '/';
    return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

} // namespace

dev_t MountEntry::device() const {
    return makedev(major, minor);
}

bool MountEntry::hasOption(std::string_view option) const {
    auto matches = [&](const std::string& o) { return o == option; };
    return std::any_of(mountOptions.begin(), mountOptions.end(), matches) ||
           std::any_of(superOptions.begin(), superOptions.end(), matches);
}

bool MountEntry::readOnly() const {
    return hasOption("ro");
}

std::string decodeMountInfoEscapes(std::string_view field) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value < 256) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool isPseudoFileSystem(std::string_view type) {
    static constexpr std::array<std::string_view, 32> pseudo = {
        "proc",       "sysfs",    "cgroup",     "cgroup2",   "tmpfs",           "devtmpfs",    "devpts",
        "overlay",    "squashfs", "securityfs", "pstore",    "efivarfs",        "bpf",         "debugfs",
        "tracefs",    "configfs", "fusectl",    "mqueue",    "hugetlbfs",       "autofs",      "binfmt_misc",
        "rpc_pipefs", "nsfs",     "ramfs",      "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "devfs",
        "none",       "cgroupfs", "rootfs",     "fuse.lxcfs"};
    return std::find(pseudo.begin(), pseudo.end(), type) != pseudo.end();
}

MountTable MountTable::parse(std::string_view text) {
    std::vector<MountEntry> entries;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        if (end == std::string_view::npos) end = text.size();
        if (auto entry = parseLine(text.substr(i, end - i))) entries.push_back(std::move(*entry));
        i = end + 1;
    }
    return MountTable(std::move(entries));
}

MountTable MountTable::read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

bool MountTable::isMountPoint(std::string_view path) const {
    return mountAt(path) != nullptr;
}

const MountEntry* MountTable::mountAt(std::string_view path) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->mountPoint == path) return &*it;
    return nullptr;
}

const MountEntry* MountTable::mountContaining(std::string_view path) const {
    const MountEntry* best = nullptr;
    for (const auto& entry : entries_) {
        if (!isPrefixPath(entry.mountPoint, path)) continue;
        if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
    }
    return best;
}

} // namespace quill
