/*
 * Feeds trees described in code through TreeBuilder, so that a test gets a FileTree without
 * touching a disk. The node helpers fill in one TestNode each, makeTree turns nested nodes into a
 * generator, and buildSyntheticTree asks that generator for one folder at a time and appends the
 * answer to the builder. A folder is known to the generator by its tag and to the builder by its
 * node id; the queue carries both from the parent's listing to the folder's own.
 */
#include "ScanCore/testing/TestTree.h"

#include "ScanCore/TreeBuilder.h"

#include <deque>

namespace quill::testing {

TestNode file(std::string name, uint64_t allocated, int64_t modificationTime) {
    TestNode node;
    node.name = std::move(name);
    node.kind = NodeKind::file;
    node.allocated = allocated;
    node.modificationTime = modificationTime;
    return node;
}

TestNode symlink(std::string name, uint64_t allocated) {
    TestNode node;
    node.name = std::move(name);
    node.kind = NodeKind::symlink;
    node.allocated = allocated;
    return node;
}

TestNode other(std::string name) {
    TestNode node;
    node.name = std::move(name);
    node.kind = NodeKind::other;
    return node;
}

TestNode dir(std::string name, std::vector<TestNode> children, int64_t modificationTime) {
    TestNode node;
    node.name = std::move(name);
    node.kind = NodeKind::directory;
    node.modificationTime = modificationTime;
    node.children = std::move(children);
    return node;
}

FileTree makeTree(const std::string& rootPath, std::vector<TestNode> children) {
    TestNode root = dir("", std::move(children));
    std::vector<const TestNode*> folders{&root}; // a folder's tag is its index here
    return buildSyntheticTree(rootPath, [&](int64_t tag, int64_t, std::vector<SyntheticEntry>& out) {
        // Pushing to folders may move its pointers, but this loop walks the node's own child
        // vector, which stays put while root lives.
        for (const TestNode& kid : folders[static_cast<size_t>(tag)]->children) {
            int64_t kidTag = 0;
            if (kid.kind == NodeKind::directory) {
                // The tag is the slot that the next line fills: with only the root stored, the
                // first subfolder gets tag 1.
                kidTag = static_cast<int64_t>(folders.size());
                folders.push_back(&kid);
            }
            out.push_back({kid.name, kid.kind, kid.allocated, kidTag, kid.logical, kid.modificationTime,
                           kid.isMountPoint});
        }
    });
}

FileTree buildSyntheticTree(const std::string& rootPath, const ChildGenerator& childrenOf) {
    TreeBuilder builder(rootPath, /*crossMountPoints=*/false, /*unreadablePathLimit=*/1000);
    struct Pending {
        NodeId node;
        int64_t tag;
        int64_t depth;
    };
    std::deque<Pending> queue{{0, 0, 0}};
    DirectoryListing listing;
    std::vector<SyntheticEntry> entries;
    std::vector<TreeBuilder::Subdirectory> subdirectories;
    std::vector<int64_t> tags;
    while (!queue.empty()) {
        Pending item = queue.front();
        queue.pop_front();
        entries.clear();
        childrenOf(item.tag, item.depth, entries);
        listing.clear();
        subdirectories.clear();
        tags.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            const SyntheticEntry& entry = entries[i];
            RawEntry raw;
            // Names lie end to end in one buffer, so the start is taken before the bytes go in.
            raw.nameStart = static_cast<int64_t>(listing.names.size());
            raw.nameLength = static_cast<int64_t>(entry.name.size());
            listing.names.insert(listing.names.end(), entry.name.begin(), entry.name.end());
            raw.kind = entry.kind;
            raw.allocatedSize = entry.allocated;
            // Only files carry a logical size; one without its own value takes its allocation.
            raw.logicalSize = entry.kind == NodeKind::file ? entry.logical.value_or(entry.allocated) : 0;
            raw.modificationTime = entry.modificationTime;
            raw.isMountPoint = entry.isMountPoint;
            listing.entries.push_back(raw);
            if (entry.kind == NodeKind::directory) {
                // The builder keeps paths only for unreadable folders; real paths of deep
                // chains would cost time and memory quadratic in the depth.
                subdirectories.push_back({static_cast<int64_t>(i), rootPath, false});
                tags.push_back(entry.tag);
            }
        }
        // Mount points are not returned, so the tags of what is returned are looked up by node.
        NodeId first = builder.nodeCount();
        auto work = builder.add(item.node, rootPath, listing, subdirectories);
        size_t next = 0;
        for (const WorkItem& w : work) {
            // Work items must come in the order of subdirectories, so next only moves forward.
            // With first = 1 and the entries file, mount point, folder, the one work item is node
            // 3: 3 - 1 = 2 passes over the mount point's entry 1 and stops at tags[1].
            while (subdirectories[next].entryIndex != w.node - first)
                ++next;
            queue.push_back({w.node, tags[next], item.depth + 1});
        }
    }
    return std::move(builder).finish();
}

} // namespace quill::testing
