#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace quill {

// Deletes the entry `name` of the open folder `parentFd`, a folder with everything in it.
// Never follows a symbolic link (a link is removed as a link) and never enters another file
// system or mount: a mount point inside the tree stops the walk with EBUSY, and what is
// mounted there is left alone. Stops at the first failure and returns its errno.
std::error_code removeTreeAt(int parentFd, std::string_view name);

// The same for an absolute or relative path; its folder is opened as the path names it.
std::error_code removeTree(const std::string& path);

// The folder and the last name of a path, trailing slashes ignored: "/a/b/" gives "/a"
// and "b", "/x" gives "/" and "x".
std::pair<std::string, std::string> splitLastComponent(std::string_view path);

} // namespace quill
