#pragma once

#include <cstdint>
#include <string>

namespace quill {

// The start of a file for the preview window. Read off the main thread.
struct FilePreview {
    static constexpr size_t maximumBytes = 256 * 1024;
    bool isRegularFile = false; // false: missing, a folder, a link, a device, a FIFO...
    uint64_t size = 0;          // the whole file's size
    std::string head;           // at most maximumBytes from the start
    bool truncated = false;     // the file is longer than head

    // Opens the exact path without following a link and without blocking (a FIFO or a
    // device never holds the reader), and reads only a regular file.
    static FilePreview read(const std::string& path);
};

} // namespace quill
