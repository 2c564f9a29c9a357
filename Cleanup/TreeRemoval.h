#pragma once

#include "Platform/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace quill {

class MountTable;

// Device and inode: which object a name stood for when it was checked.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The open folder of an item and the item's name in it.
struct ItemFolder {
    UniqueFd fd;
    std::string path; // the folder as walked: absolute, single slashes, no link in it
    std::string name;

    std::string itemPath() const { return (path == "/" ? std::string() : path) + "/" + name; }
};

// How openItemFolder walks: the kernel's openat2 refusing links when it has it, else one
// O_NOFOLLOW open per component. The second serves kernels without openat2 and paths
// longer than PATH_MAX, which openat2 refuses whole.
enum class FolderWalk { kernel, components };

// Opens the folder of `path` one component at a time without following a symbolic link, so
// that the descriptor is the folder the path's text names and nothing a link leads to: a
// link anywhere in the folder part gives ELOOP (or ENOTDIR), a "." or ".." piece EINVAL.
// A relative path is taken from the working folder. The last component is not opened.
std::error_code openItemFolder(std::string_view path, ItemFolder& out, FolderWalk walk = FolderWalk::kernel);

// Whether a mount of the table lies strictly inside the absolute path `path`.
bool holdsMountPoint(const MountTable& mounts, std::string_view path);

// What a delete took away, also when it stopped at a failure.
struct RemovalTally {
    uint64_t freedBytes = 0;     // allocated bytes of the folders and of the last names of files removed
    uint64_t removedEntries = 0; // files, links, other objects and folders removed, the item itself included
};

// Deletes the entry `name` of the open folder `item.fd`, a folder with everything in it.
// Never follows a symbolic link (a link is removed as a link) and never enters another file
// system or mount. A folder that holds a mount point in this process's mount table is
// refused with EBUSY before anything is touched (a dead network mount is never statted);
// one mounted while the walk runs stops it with EBUSY. With `expected`, the entry must
// still be that object (EBUSY otherwise). Holds a bounded number of descriptors whatever
// the depth. A folder inside the item that the user owns but may not write gets the owner's
// write bit before its entries go. Stops at the first failure and returns its errno; `tally`
// counts what went before it.
std::error_code removeItem(const ItemFolder& item, std::optional<FileIdentity> expected = std::nullopt,
                           RemovalTally* tally = nullptr);

// The same for an absolute or relative path; its folder is opened by openItemFolder.
std::error_code removeTree(const std::string& path, RemovalTally* tally = nullptr);

// The bytes of disk space an entry of an open folder takes with everything in it (as du
// counts them: allocated blocks, a hard-linked file once), never leaving its file system.
std::error_code treeSizeAt(int parentFd, std::string_view name, uint64_t& bytes);

// The folder and the last name of a path, trailing slashes ignored: "/a/b/" gives "/a"
// and "b", "/x" gives "/" and "x".
std::pair<std::string, std::string> splitLastComponent(std::string_view path);

} // namespace quill
