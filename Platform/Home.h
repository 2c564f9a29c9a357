#pragma once

#include <string>

namespace quill {

// The user's home folder from the password database, resolved with realpath
// (falling back to $HOME, then "/"). Read once per process.
const std::string& homeFolder();

// This process's user's login shell from the password database; empty when it has none.
std::string loginShell();

// The home folder of a named user, resolved; empty when the user is unknown.
std::string homeFolderOf(const std::string& userName);

// Expands a leading "~" or "~user" of a path; any other path is returned unchanged.
std::string expandTilde(const std::string& path);

// realpath(3) as a string; empty when the path cannot be resolved.
std::string resolvedPath(const std::string& path);

} // namespace quill
