#include "ScanCore/testing/TestTree.h"

#include "ScanCore/TreeBuilder.h"

#include <deque>

namespace quill::testing {

TestNode file(std::string name, uint64_t allocated, int64_t modificationTime) {
    TestNode node;
    node.name = std::move(name);
    node.kind = NodeKind::file;
    node.allocated = allocated;
    node.logical = allocated;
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
    TreeBuilder builder(rootPath, /*crossMountPoints=*/false, /*unreadablePathLimit=*/1000);
    TestNode root = dir("", std::move(children));
    struct Pending {
        NodeId node;
        std::string path;
        const TestNode* spec;
    };
    std::deque<Pending> queue{{0, rootPath, &root}};
    DirectoryListing listing;
    while (!queue.empty()) {
        Pending item = std::move(queue.front());
        queue.pop_front();
        listing.clear();
        std::vector<TreeBuilder::Subdirectory> subdirectories;
        std::vector<const TestNode*> folders;
        const auto& kids = item.spec->children;
        for (size_t i = 0; i < kids.size(); ++i) {
            const TestNode& kid = kids[i];
            RawEntry entry;
            entry.nameStart = static_cast<int64_t>(listing.names.size());
            entry.nameLength = static_cast<int64_t>(kid.name.size());
            listing.names.insert(listing.names.end(), kid.name.begin(), kid.name.end());
            entry.kind = kid.kind;
            entry.allocatedSize = kid.allocated;
            entry.logicalSize = kid.kind == NodeKind::file ? kid.logical : 0;
            entry.modificationTime = kid.modificationTime;
            entry.isMountPoint = kid.isMountPoint;
            listing.entries.push_back(entry);
            if (kid.kind == NodeKind::directory && !kid.isMountPoint) {
                std::string path = (item.path == "/" ? "/" : item.path + "/") + kid.name;
                subdirectories.push_back({static_cast<int64_t>(i), std::move(path), false});
                folders.push_back(&kid);
            }
        }
        auto work = builder.add(item.node, item.path, listing, subdirectories);
        for (size_t i = 0; i < work.size(); ++i)
            queue.push_back({work[i].node, std::move(work[i].path), folders[i]});
    }
    return std::move(builder).finish();
}

} // namespace quill::testing
