#pragma once

#include "ScanCore/FileTree.h"

#include <string>
#include <vector>

namespace quill::testing {

// A node of a tree described in code, for tests and benchmarks that need a FileTree
// without a file system.
struct TestNode {
    std::string name; // bytes
    NodeKind kind = NodeKind::file;
    uint64_t allocated = 0;
    uint64_t logical = 0;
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

} // namespace quill::testing
