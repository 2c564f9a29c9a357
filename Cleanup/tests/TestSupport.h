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
