#include "ScanCore/FileTypeStatistics.h"

#include "Platform/Utf8.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace quill {

uint64_t FileTypeStatistics::extensionCode(std::string_view name) {
    if (name.size() < 2) return 0;
    size_t dot = name.size() - 1;
    while (dot > 0 && name[dot] != '.')
        --dot;
    if (dot == 0) return 0;
    size_t length = name.size() - dot - 1;
    if (length == 0 || length > 8) return 0;
    uint64_t code = 0;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        auto byte = static_cast<uint8_t>(name[i]);
        if (byte >= 'A' && byte <= 'Z')
            byte |= 0x20;
        else if (!((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')))
            return 0;
        code = code * 256 + byte;
    }
    return code;
}

std::string FileTypeStatistics::extensionText(uint64_t code) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        auto byte = static_cast<char>((code >> shift) & 0xFF);
        if (byte != 0 || !bytes.empty()) bytes.push_back(byte);
    }
    return repairUtf8(bytes);
}

namespace {

// Nodes removed themselves or below a removed folder, in one pass (a parent's id is smaller
// than its children's); empty when nothing was removed.
std::vector<bool> removedNodes(const FileTree& tree) {
    const auto& flags = tree.nodeFlags();
    if (std::none_of(flags.begin(), flags.end(), [](NodeFlags f) { return f.contains(NodeFlags::removed); }))
        return {};
    const auto& parents = tree.parentIDs();
    std::vector<bool> removed(flags.size(), false);
    for (size_t node = 1; node < flags.size(); ++node)
        removed[node] = flags[node].contains(NodeFlags::removed) || removed[parents[node]];
    return removed;
}

} // namespace

FileTypeStatistics::FileTypeStatistics(const FileTree& tree) {
    const NodeId count = tree.nodeCount();
    const auto& kinds = tree.kinds();
    const auto& allocated = tree.allocatedSizes();
    typeOfNode.assign(static_cast<size_t>(count), noType);

    std::unordered_map<uint64_t, uint16_t> indexOfCode{{0, 0}};
    std::vector<uint64_t> codes{0};
    std::vector<uint64_t> sizes{0};
    std::vector<int64_t> counts{0};
    uint64_t lastCode = 0;
    uint16_t lastIndex = 0;
    const std::vector<bool> removed = removedNodes(tree);
    for (NodeId node = 1; node < count; ++node) {
        NodeKind kind = kinds[node];
        if (kind != NodeKind::file && kind != NodeKind::symlink) continue;
        if (!removed.empty() && removed[node]) continue;
        uint64_t code = extensionCode(tree.nameBytes(node));
        uint16_t index;
        if (code == lastCode) {
            index = lastIndex; // runs of one extension are common in a listing
        } else if (auto it = indexOfCode.find(code); it != indexOfCode.end()) {
            index = it->second;
        } else if (codes.size() < maximumCodes) {
            index = static_cast<uint16_t>(codes.size());
            indexOfCode.emplace(code, index);
            codes.push_back(code);
            sizes.push_back(0);
            counts.push_back(0);
        } else {
            index = 0;
        }
        if (index != 0 || code == 0) {
            lastCode = code;
            lastIndex = index;
        }
        typeOfNode[node] = index;
        sizes[index] += allocated[node];
        counts[index] += 1;
    }

    std::vector<uint16_t> kept;
    for (size_t i = 0; i < codes.size(); ++i)
        if (counts[i] > 0) kept.push_back(static_cast<uint16_t>(i));
    std::stable_sort(kept.begin(), kept.end(), [&](uint16_t a, uint16_t b) { return sizes[a] > sizes[b]; });

    std::vector<uint16_t> position(codes.size(), noType);
    types.reserve(kept.size());
    for (size_t rank = 0; rank < kept.size(); ++rank) {
        uint16_t index = kept[rank];
        position[index] = static_cast<uint16_t>(rank);
        types.push_back(
            {static_cast<int64_t>(rank), extensionText(codes[index]), sizes[index], counts[index]});
    }
    for (auto& value : typeOfNode)
        if (value != noType) value = position[value];
}

} // namespace quill
