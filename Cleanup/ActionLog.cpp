#include "Cleanup/ActionLog.h"

#include "Platform/FormatBytes.h"
#include "Platform/Home.h"
#include "Platform/RegularFile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// A TAB or line feed would break the line into fields or lines, and a CR, ESC or other
// control byte would rewrite what a terminal shows of it: all are written as escapes.
void appendEscaped(std::string_view field, std::string& line) {
    static constexpr char hex[] = "0123456789abcdef";
    for (char c : field) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\\':
            line += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                line += "\\x";
                line.push_back(hex[byte >> 4]);
                line.push_back(hex[byte & 15]);
            } else {
                line.push_back(c);
            }
        }
    }
}

// mkdir -p of the folders above the file; errors (a folder that exists) are ignored.
void createParentFolders(const std::string& file) {
    size_t slash = 0;
    while ((slash = file.find('/', slash + 1)) != std::string::npos)
        ::mkdir(file.substr(0, slash).c_str(), 0700);
}

} // namespace

std::string isoTimestamp(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

std::string ActionLog::defaultPath(const std::string& home, const char* xdgStateHome) {
    // XDG base directories must be absolute; a relative value is ignored.
    std::string base =
        xdgStateHome && xdgStateHome[0] == '/' ? std::string(xdgStateHome) : home + "/.local/state";
    return base + "/Quillstead/Cleanup.log";
}

const ActionLog& ActionLog::shared() {
    static const ActionLog log(defaultPath(homeFolder(), std::getenv("XDG_STATE_HOME")));
    return log;
}

void ActionLog::append(const std::vector<std::string>& fields) const {
    std::string line = isoTimestamp(static_cast<int64_t>(std::time(nullptr)));
    for (const std::string& field : fields) {
        line.push_back('\t');
        appendEscaped(field, line);
    }
    line.push_back('\n');

    createParentFolders(path_);
    // Not a regular file (a FIFO would hold the open, and with it the run): the line is lost.
    UniqueFd log = openRegularFile(AT_FDCWD, path_.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (!log) return;
    const int fd = log.get();
    // The line goes whole or not at all: under the lock no other writer of ours appends, so a
    // short write (a full disk, a size limit) can be cut off again at the old end.
    ::flock(fd, LOCK_EX);
    struct stat before {};
    if (::fstat(fd, &before) == 0) {
        size_t done = 0;
        while (done < line.size()) {
            ssize_t written = ::write(fd, line.data() + done, line.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
        if (done != line.size() && ::ftruncate(fd, before.st_size) != 0) {
            // nothing more can be done: the log is best effort
        }
    }
    // Closing the descriptor releases the lock.
}

void ActionLog::recordRemoval(const CleanupResult& result, bool administrator) const {
    std::string action(removalMethodName(result.item.method));
    if (administrator) action += " (admin)";
    std::string outcome;
    switch (result.outcome.kind()) {
    case CleanupOutcome::Kind::trashed:
    case CleanupOutcome::Kind::deleted:
        outcome = "done";
        break;
    case CleanupOutcome::Kind::failed:
        outcome = "failed: " + result.outcome.reason();
        break;
    case CleanupOutcome::Kind::needsAdministrator:
        outcome = "needs administrator: " + result.outcome.reason();
        break;
    }
    append({action, formatBytes(result.item.size), result.item.path, outcome});
}

void ActionLog::recordCommand(std::string_view command, std::optional<int32_t> status,
                              bool administrator) const {
    std::string action = administrator ? "run (admin)" : "run";
    std::string outcome = status ? "exit " + std::to_string(*status) : "cancelled";
    append({action, "", std::string(command), outcome});
}

} // namespace quill
