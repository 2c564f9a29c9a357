#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quill {

// One line of /proc/self/mountinfo.
struct MountEntry {
    int64_t mountID = 0;
    int64_t parentID = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;       // root of the mount within its file system
    std::string mountPoint; // octal escapes (\040 and the like) decoded
    std::vector<std::string> mountOptions;
    std::string fileSystemType; // "ext4", "tmpfs", "fuse.sshfs"...
    std::string source;         // device or remote source
    std::vector<std::string> superOptions;

    dev_t device() const;
    bool readOnly() const;
    bool hasOption(std::string_view option) const;
};

// The mounts of one moment, in table order (later mounts over earlier ones).
class MountTable {
  public:
    MountTable() = default;
    explicit MountTable(std::vector<MountEntry> entries) : entries_(std::move(entries)) {}

    // Parses the text of a mountinfo file; malformed lines are skipped.
    static MountTable parse(std::string_view text);
    // Reads a mountinfo file (by default this process's); an empty table when it cannot be read.
    static MountTable read(const std::string& file = "/proc/self/mountinfo");

    const std::vector<MountEntry>& entries() const { return entries_; }
    bool isMountPoint(std::string_view path) const;
    // The mount that holds a resolved absolute path: the last entry whose mount point is
    // the longest prefix of it.
    const MountEntry* mountContaining(std::string_view path) const;
    // The entry mounted exactly at a path (the topmost when stacked).
    const MountEntry* mountAt(std::string_view path) const;

  private:
    std::vector<MountEntry> entries_;
};

// Decodes the octal escapes ("\040", "\011", "\012", "\134") mountinfo writes into paths.
std::string decodeMountInfoEscapes(std::string_view field);

// Whether a file-system type is a pseudo or virtual one (proc, sysfs, cgroup, tmpfs...)
// rather than storage a user would count as a volume.
bool isPseudoFileSystem(std::string_view type);

} // namespace quill
