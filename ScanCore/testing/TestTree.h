#pragma once

#include "ScanCore/FileTree.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

// A node of a tree described in code, for tests and benchmarks that need a FileTree
// without a file system.
struct TestNode {
    std::string name; // bytes
    NodeKind kind = NodeKind::file;
    uint64_t allocated = 0;
    std::optional<uint64_t> logical = std::nullopt; // files: the allocation when absent
    int64_t modificationTime = 0;
    bool isMountPoint = false;
    std::vector<TestNode> children;
};

TestNode file(std::string name, uint64_t allocated, int64_t modificationTime = 0);
TestNode symlink(std::string name, uint64_t allocated = 0);
TestNode other(std::string name);
TestNode dir(std::string name, std::vector<TestNode> children = {}, int64_t modificationTime = 0);

// Builds the tree through TreeBuilder, listing by listing, as a scan would: the children of
// each folder get consecutive ids in the given order. Folders are listed breadth-first.
FileTree makeTree(const std::string& rootPath, std::vector<TestNode> children);

// One entry of a generated folder. A directory's `tag` is handed back when its own children
// are asked for.
struct SyntheticEntry {
    std::string name;
    NodeKind kind = NodeKind::file;
    uint64_t allocated = 0;
    int64_t tag = 0;
    std::optional<uint64_t> logical = std::nullopt; // files: the allocation when absent
    int64_t modificationTime = 0;
    bool isMountPoint = false;
};

// Fills `out` with the children of the folder with this tag at this depth (the root: tag 0,
// depth 0).
using ChildGenerator = std::function<void(int64_t tag, int64_t depth, std::vector<SyntheticEntry>& out)>;

// Builds a tree folder by folder, breadth-first and without recursion, so that chains
// hundreds of thousands of folders deep and trees of millions of nodes can be made.
FileTree buildSyntheticTree(const std::string& rootPath, const ChildGenerator& childrenOf);

} // namespace quill::testing
