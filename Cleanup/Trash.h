#pragma once

#include "Platform/UniqueFd.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace quill {

// The freedesktop.org Trash: the home trash for objects on the home trash's mount, else
// the trash at the top of the object's own mount ($topdir/.Trash/$uid when .Trash is a real
// sticky folder, else $topdir/.Trash-$uid). The .trashinfo is created with O_EXCL first,
// then the object is renamed into files/; nothing is ever copied across file systems.
// Failures keep their errno, so a permission failure can be told apart.
class TrashSizes;

class Trash {
  public:
    // `homeTrash` is $XDG_DATA_HOME/Trash.
    explicit Trash(std::string homeTrash, uid_t uid);
    // The trash of this user: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
    static Trash forCurrentUser();
    // The home trash for a home folder and a value of XDG_DATA_HOME (ignored when relative).
    static std::string defaultPath(const std::string& home, const char* xdgDataHome);

    struct Placement {
        std::string trashFolder; // the trash that took it (holding files/ and info/)
        std::string name;        // its name in files/ and, with ".trashinfo", in info/
    };

    // Moves the object at `path` (exact bytes) into the trash; its last component is not
    // followed, so a symbolic link is trashed as a link. The size of a trashed folder is kept
    // in `sizes` until they are written together; without it, it is written at once.
    // A volume trash that is a link or belongs to another user gives
    // TrashError::foreignTrashFolder.
    std::error_code moveToTrash(const std::string& path, Placement* placement = nullptr,
                                TrashSizes* sizes = nullptr) const;

    const std::string& homeTrash() const { return homeTrash_; }

  private:
    std::string homeTrash_;
    uid_t uid_;
};

// The sizes of folders trashed during one run, for the directorysizes cache of each trash
// they went to. Each cache is rewritten once for all of them: under an exclusive lock on the
// trash folder, by streaming the old file into a temporary one beside it that then replaces
// it; temporary files left by killed writers of ours are removed on the way.
class TrashSizes {
  public:
    TrashSizes() = default;
    TrashSizes(const TrashSizes&) = delete;
    TrashSizes& operator=(const TrashSizes&) = delete;

    void add(int trashFolder, const std::string& trashPath, std::string escapedName, uint64_t bytes,
             int64_t infoTime);
    // Writes every cache and forgets what it held; safe to call from any thread.
    void write();
    bool empty() const;

    struct Folder {
        std::string escapedName;
        uint64_t bytes;
        int64_t infoTime;
    };

  private:
    struct Pending {
        std::string trashPath;
        UniqueFd trash; // the folder that was checked when the object went in
        std::vector<Folder> folders;
    };
    mutable std::mutex lock_;
    std::vector<Pending> pending_;
};

// Errors of the Trash besides those of the system.
enum class TrashError {
    foreignTrashFolder = 1, // the volume's trash folder is a link or someone else's
};
const std::error_category& trashCategory();
std::error_code make_error_code(TrashError error);

// Percent-encodes a path for the Path key of a .trashinfo ("/" and unreserved characters
// stay as they are).
std::string trashInfoPathEscape(std::string_view path);

} // namespace quill

template <> struct std::is_error_code_enum<quill::TrashError> : std::true_type {};
