#pragma once

#include "ScanCore/FileTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quill::testing {

// One entry of a generated folder. A directory's `tag` is handed back when its own
// children are asked for.
struct SyntheticEntry {
    std::string name;
    NodeKind kind = NodeKind::file;
    uint64_t allocated = 0;
    int64_t tag = 0;
};

// Fills `out` with the children of the folder with this tag at this depth (the root: tag 0,
// depth 0).
using ChildGenerator = std::function<void(int64_t tag, int64_t depth, std::vector<SyntheticEntry>& out)>;

// Builds a tree folder by folder, breadth-first and without recursion, so that chains
// hundreds of thousands of folders deep can be made.
FileTree buildSyntheticTree(const std::string& rootPath, const ChildGenerator& childrenOf);

// A chain of `depth` folders, each the only child of the one above, the innermost holding
// one file of `leafSize` bytes.
FileTree folderChain(int64_t depth, uint64_t leafSize);

// About `nodes` nodes in folders of 2 to 16 entries, a third of them folders, with sizes
// spread over five orders of magnitude; the same tree for the same arguments.
FileTree bushyTree(int64_t nodes, uint64_t seed = 1);

// `folders` folders of `filesPerFolder` files each, sizes varied.
FileTree flatTree(int64_t folders, int64_t filesPerFolder);

// One file holding nearly everything beside `smallFiles` files of one byte.
FileTree hugeLeafTree(int64_t smallFiles);

} // namespace quill::testing
