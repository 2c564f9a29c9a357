#pragma once

#include "ScanCore/FileTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill {

// Files and symbolic links grouped by lower-case extension, largest total first.
struct FileTypeStatistics {
    struct FileType {
        int64_t id = 0;
        std::string fileExtension; // lower case without the dot; "" for no usable extension
        uint64_t allocatedSize = 0;
        int64_t fileCount = 0;
        bool operator==(const FileType&) const = default;
    };

    static constexpr uint16_t noType = 0xFFFF;
    static constexpr size_t maximumCodes = 60000;

    std::vector<FileType> types;
    std::vector<uint16_t> typeOfNode;

    FileTypeStatistics() = default;
    // On `threads` threads; the result does not depend on their number.
    explicit FileTypeStatistics(const FileTree& tree, int threads = 1);

    std::optional<int64_t> typeIndex(NodeId node) const {
        uint16_t index = typeOfNode[node];
        if (index == noType) return std::nullopt;
        return index;
    }

    // 1 to 8 ASCII letters or digits after the last dot, packed big-endian; 0 for none.
    static uint64_t extensionCode(std::string_view name);
    static uint64_t extensionCode(const FileTree& tree, NodeId node) {
        return extensionCode(tree.nameBytes(node));
    }
    static std::string extensionText(uint64_t code);
};

} // namespace quill
