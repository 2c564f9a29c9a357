#include "ScanCore/FileTypeStatistics.h"

#include "Platform/ThreadPool.h"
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

FileTypeStatistics::FileTypeStatistics(const FileTree& tree, int threads) {
    const auto count = static_cast<size_t>(tree.nodeCount());
    const auto& kinds = tree.kinds();
    const auto& allocated = tree.allocatedSizes();
    typeOfNode.assign(count, noType);
    const std::vector<bool> removed = removedNodes(tree);

    // Each chunk of nodes lists its extensions in the order they first appear; merged chunk by
    // chunk, the lists give the order of a single pass, and with it the same ids and cap.
    struct Chunk {
        std::vector<uint64_t> codes;
        std::vector<uint64_t> sizes;
        std::vector<int64_t> counts;
        std::vector<uint32_t> merged; // the id of each code after the merge
    };
    constexpr uint32_t skipped = 0xFFFFFFFF;
    const size_t chunkCount =
        threads > 1 ? std::clamp<size_t>(count / 32768, 1, 4 * static_cast<size_t>(threads)) : 1;
    std::vector<Chunk> chunks(chunkCount);
    std::vector<uint32_t> local(count, skipped);
    parallelFor(static_cast<int64_t>(chunkCount), threads, [&](int64_t k) {
        Chunk& chunk = chunks[static_cast<size_t>(k)];
        std::unordered_map<uint64_t, uint32_t> indexOfCode;
        uint64_t lastCode = 0;
        uint32_t lastIndex = skipped;
        const size_t end = (static_cast<size_t>(k) + 1) * count / chunkCount;
        for (size_t node = std::max<size_t>(1, static_cast<size_t>(k) * count / chunkCount); node < end;
             ++node) {
            NodeKind kind = kinds[node];
            if (kind != NodeKind::file && kind != NodeKind::symlink) continue;
            if (!removed.empty() && removed[node]) continue;
            const uint64_t code = extensionCode(tree.nameBytes(static_cast<NodeId>(node)));
            uint32_t index;
            if (code == lastCode && lastIndex != skipped) {
                index = lastIndex; // runs of one extension are common in a listing
            } else if (auto it = indexOfCode.find(code); it != indexOfCode.end()) {
                index = it->second;
            } else {
                index = static_cast<uint32_t>(chunk.codes.size());
                indexOfCode.emplace(code, index);
                chunk.codes.push_back(code);
                chunk.sizes.push_back(0);
                chunk.counts.push_back(0);
            }
            lastCode = code;
            lastIndex = index;
            local[node] = index;
            chunk.sizes[index] += allocated[node];
            chunk.counts[index] += 1;
        }
    });

    std::unordered_map<uint64_t, uint16_t> indexOfCode{{0, 0}};
    std::vector<uint64_t> codes{0};
    std::vector<uint64_t> sizes{0};
    std::vector<int64_t> counts{0};
    for (Chunk& chunk : chunks) {
        chunk.merged.resize(chunk.codes.size());
        for (size_t i = 0; i < chunk.codes.size(); ++i) {
            const uint64_t code = chunk.codes[i];
            uint16_t index = 0; // past the cap, a new extension counts as none
            if (auto it = indexOfCode.find(code); it != indexOfCode.end()) {
                index = it->second;
            } else if (codes.size() < maximumCodes) {
                index = static_cast<uint16_t>(codes.size());
                indexOfCode.emplace(code, index);
                codes.push_back(code);
                sizes.push_back(0);
                counts.push_back(0);
            }
            chunk.merged[i] = index;
            sizes[index] += chunk.sizes[i];
            counts[index] += chunk.counts[i];
        }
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
    parallelFor(static_cast<int64_t>(chunkCount), threads, [&](int64_t k) {
        const Chunk& chunk = chunks[static_cast<size_t>(k)];
        const size_t end = (static_cast<size_t>(k) + 1) * count / chunkCount;
        for (size_t node = static_cast<size_t>(k) * count / chunkCount; node < end; ++node)
            if (local[node] != skipped) typeOfNode[node] = position[chunk.merged[local[node]]];
    });
}

} // namespace quill
