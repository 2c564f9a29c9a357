#pragma once

#include "Cleanup/CleanupItem.h"
#include "ScanCore/testing/TempFolder.h"

#include <string>

namespace quill::testing {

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
