// Stores a folder as the pending scan, so the next start of the program scans it at once.
// Used by scripts/run; writes the settings file the program reads.
#include "App/Shell/PendingScan.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    char resolved[PATH_MAX];
    if (!::realpath(argv[1], resolved)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    quill::rememberPendingScan(resolved);
    return 0;
}
