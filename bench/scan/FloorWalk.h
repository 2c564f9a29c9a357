#pragma once

#include <cstdint>
#include <string>

namespace quill::bench {

struct FloorResult {
    int64_t entries = 0;
    uint64_t allocated = 0; // of every entry below the root, hard links counted each time
};

// The least a scan must do: list every folder (getdents64 into a 256 KiB buffer) and statx
// every entry relative to its folder, on `threads` threads sharing one stack of folders. It
// builds no tree and records nothing but two sums; it stays on the root's file system.
FloorResult floorWalk(const std::string& root, int threads);

} // namespace quill::bench
