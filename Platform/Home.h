#pragma once

#include <string>

namespace quill {

// The user's home folder, as Qt, GLib and every desktop program take it: $HOME when it is set,
// absolute and an existing folder owned by this user, else the password database's home (else
// "/"); resolved with realpath. Read once per process.
const std::string& homeFolder();

// The home folder the password database gives this user, resolved; differs from homeFolder()
// when $HOME names another folder. Read once per process.
const std::string& passwordHomeFolder();

// The choice homeFolder() makes, from the value of $HOME (may be null) and the password
// database's home.
std::string chooseHomeFolder(const char* homeVariable, const std::string& passwordHome);

// This process's user's login shell from the password database; empty when it has none.
std::string loginShell();

// The home folder of a named user, resolved; empty when the user is unknown.
std::string homeFolderOf(const std::string& userName);

// Expands a leading "~" or "~user" of a path; any other path is returned unchanged.
std::string expandTilde(const std::string& path);

// realpath(3) as a string; empty when the path cannot be resolved.
std::string resolvedPath(const std::string& path);

} // namespace quill
