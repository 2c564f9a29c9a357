#pragma once

#include "ScanCore/FileTree.h"

#include <cstdint>
#include <string>

namespace quill::bench {

// A home folder of about `targetNodes` nodes, built in memory listing by listing as a scan would:
// projects with node_modules, build and target folders, hidden caches and toolchains, a folder of
// 200,000 entries and deep chains of folders.
FileTree makeSyntheticHome(const std::string& home, int64_t targetNodes);

} // namespace quill::bench
