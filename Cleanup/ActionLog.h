#pragma once

#include "Cleanup/CleanupItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The plain-text record of every removal and command run, one line per action:
// time stamp, action, size, path or command, result, separated by TAB. Writing never fails
// from the caller's side; a line that cannot be written is lost.
class ActionLog {
  public:
    explicit ActionLog(std::string path) : path_(std::move(path)) {}

    // The log of this process: $XDG_STATE_HOME/Quillstead/Cleanup.log, or
    // ~/.local/state/Quillstead/Cleanup.log when XDG_STATE_HOME is unset or relative.
    static const ActionLog& shared();
    // The place of the shared log for a home folder and a value of XDG_STATE_HOME.
    static std::string defaultPath(const std::string& home, const char* xdgStateHome);

    const std::string& path() const { return path_; }

    void recordRemoval(const CleanupResult& result, bool administrator) const;
    void recordCommand(std::string_view command, std::optional<int32_t> status, bool administrator) const;
    // One line: the time stamp, then the fields, joined by TAB. A TAB, line feed, CR or
    // backslash inside a field is written as \t, \n, \r or \\, any other control byte as
    // \xHH, so no field can forge a line or rewrite a terminal. The line is appended under
    // an exclusive flock on an O_APPEND descriptor, so our writers never mix their lines, and
    // one that could not be written whole is cut off again.
    void append(const std::vector<std::string>& fields) const;

  private:
    std::string path_;
};

// The moment in ISO 8601, UTC, whole seconds: 2024-05-01T09:30:00Z.
std::string isoTimestamp(int64_t unixSeconds);

} // namespace quill
