#pragma once

#include "ScanCore/FileTree.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quill {

// Says why a file system object must not be collected or removed, in one short user text,
// or nothing when it may go. Paths are exact bytes; names that are UTF-8 are compared in
// their canonical (NFC) form, so precomposed and decomposed spellings are one name.
// An immutable value: its sets are built once, when it is made, and shared by its copies.
class CleanupGuard {
  public:
    // What the guard learns of the machine when it is made.
    struct Places {
        std::vector<std::string> userHomes;   // every home folder of the password database
        std::vector<std::string> volumes;     // every mount point of the mount table
        std::vector<std::string> userFolders; // absolute XDG user folders (Desktop, Documents...)
        // Other home folders of this user, protected like the home: the password database's
        // when $HOME names another folder.
        std::vector<std::string> ownHomes;
    };

    // Reads the places of this machine (see systemPlaces).
    explicit CleanupGuard(std::string home);
    CleanupGuard(std::string home, Places places);

    // The password database's homes, the mount points of /proc/self/mountinfo, the XDG user
    // folders of `home` under their English and their localized names, and this user's home of
    // the password database when it is not `home`.
    static Places systemPlaces(const std::string& home);

    const std::string& home() const { return home_; }

    std::optional<std::string> reasonForNode(NodeId node, const FileTree& tree) const;
    std::optional<std::string> reason(std::string_view path) const;
    // The folders protected themselves (their contents are not), in canonical form.
    std::set<std::string> protectedPaths() const;

  private:
    struct Sets {
        std::vector<std::string> homes; // canonical: the home and the user's other homes
        std::unordered_set<std::string> protectedPaths;
        std::unordered_set<std::string> userHomes;
        std::unordered_set<std::string> volumes;
    };

    std::string home_;
    std::shared_ptr<const Sets> sets_;
};

} // namespace quill
