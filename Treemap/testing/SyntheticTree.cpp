#include "Treemap/testing/SyntheticTree.h"

#include "ScanCore/TreeBuilder.h"

#include <deque>

namespace quill::testing {

FileTree buildSyntheticTree(const std::string& rootPath, const ChildGenerator& childrenOf) {
    TreeBuilder builder(rootPath, /*crossMountPoints=*/false, /*unreadablePathLimit=*/1000);
    struct Pending {
        NodeId node;
        std::string path;
        int64_t tag;
        int64_t depth;
    };
    std::deque<Pending> queue{{0, rootPath, 0, 0}};
    DirectoryListing listing;
    std::vector<SyntheticEntry> entries;
    std::vector<TreeBuilder::Subdirectory> subdirectories;
    std::vector<int64_t> tags;
    while (!queue.empty()) {
        Pending item = std::move(queue.front());
        queue.pop_front();
        entries.clear();
        childrenOf(item.tag, item.depth, entries);
        listing.clear();
        subdirectories.clear();
        tags.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            const SyntheticEntry& entry = entries[i];
            RawEntry raw;
            raw.nameStart = static_cast<int64_t>(listing.names.size());
            raw.nameLength = static_cast<int64_t>(entry.name.size());
            listing.names.insert(listing.names.end(), entry.name.begin(), entry.name.end());
            raw.kind = entry.kind;
            raw.allocatedSize = entry.allocated;
            raw.logicalSize = entry.kind == NodeKind::file ? entry.allocated : 0;
            listing.entries.push_back(raw);
            if (entry.kind == NodeKind::directory) {
                // The builder keeps paths only for unreadable folders; real paths of deep
                // chains would cost time and memory quadratic in the depth.
                subdirectories.push_back({static_cast<int64_t>(i), rootPath, false});
                tags.push_back(entry.tag);
            }
        }
        auto work = builder.add(item.node, item.path, listing, subdirectories);
        for (size_t i = 0; i < work.size(); ++i)
            queue.push_back({work[i].node, std::move(work[i].path), tags[i], item.depth + 1});
    }
    return std::move(builder).finish();
}

FileTree folderChain(int64_t depth, uint64_t leafSize) {
    return buildSyntheticTree("/chain", [&](int64_t, int64_t level, std::vector<SyntheticEntry>& out) {
        if (level < depth)
            out.push_back({"d", NodeKind::directory, 0, 0});
        else
            out.push_back({"leaf", NodeKind::file, leafSize, 0});
    });
}

} // namespace quill::testing
