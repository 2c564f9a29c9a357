#pragma once

#include "ScanCore/FileTree.h"
#include "ScanCore/testing/TestTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quill::testing {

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
