#pragma once

#include "Cleanup/CleanupItem.h"
#include "Cleanup/TreeRemoval.h"
#include "ScanCore/testing/TempFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quill::testing {

// Sets or clears the immutable attribute (chattr +i / -i): even root can then neither add
// nor remove an entry of that folder. False where the file system or the user may not.
inline bool setImmutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The bytes a tree takes on disk, as the delete walk counts them; 0 when it cannot be read.
inline uint64_t diskBytes(const std::string& path) {
    auto [folder, name] = splitLastComponent(path);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    uint64_t bytes = 0;
    if (treeSizeAt(fd.get(), name, bytes)) return 0;
    return bytes;
}

// A shell script file, executable.
inline void writeScript(const std::string& path, std::string_view body) {
    writeFile(path, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
}

} // namespace quill::testing

namespace quill {

// Readable outcomes in test failure messages.
inline void PrintTo(const CleanupOutcome& outcome, std::ostream* out) {
    static constexpr const char* names[] = {"trashed", "deleted", "needsAdministrator", "failed"};
    *out << names[static_cast<int>(outcome.kind())];
    if (!outcome.isRemoved()) *out << "(\"" << outcome.reason() << "\")";
}

} // namespace quill

namespace quill::testing {

// Runs `body` in a forked child that is killed after `seconds`: a call that blocks shows as a
// report of a child that ended without one, not as a test run that never ends.
inline ChildReport runWithDeadline(unsigned seconds, const std::function<std::string()>& body) {
    return runInChild(ChildSetup::plain, [&] {
        ::alarm(seconds);
        return body();
    });
}

// Makes `depth` nested folders of 255-byte names below `top` (the whole path is far past
// PATH_MAX, so it is built through descriptors) and returns the deepest folder's path.
inline std::string makeDeepFolders(const std::string& top, int depth, char fill = 'n') {
    std::string path = top;
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && folder >= 0; ++level) {
        std::string name(255, fill);
        name[0] = static_cast<char>('a' + level % 26);
        ::mkdirat(folder, name.c_str(), 0755);
        int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        path += "/" + name;
    }
    if (folder < 0) throw std::runtime_error("cannot build the deep folders");
    ::close(folder);
    return path;
}

} // namespace quill::testing
