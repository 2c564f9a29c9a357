#pragma once

#include <string>
#include <sys/types.h>
#include <system_error>

namespace quill {

// The freedesktop.org Trash: the home trash for objects on the home trash's mount, else
// the trash at the top of the object's own mount ($topdir/.Trash/$uid when .Trash is a real
// sticky folder, else $topdir/.Trash-$uid). The .trashinfo is created with O_EXCL first,
// then the object is renamed into files/; nothing is ever copied across file systems.
// Failures keep their errno, so a permission failure can be told apart.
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
    // followed, so a symbolic link is trashed as a link.
    std::error_code moveToTrash(const std::string& path, Placement* placement = nullptr) const;

    const std::string& homeTrash() const { return homeTrash_; }

  private:
    std::string homeTrash_;
    uid_t uid_;
};

// Percent-encodes a path for the Path key of a .trashinfo ("/" and unreserved characters
// stay as they are).
std::string trashInfoPathEscape(std::string_view path);

} // namespace quill
