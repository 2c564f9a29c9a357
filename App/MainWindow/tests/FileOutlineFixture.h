#pragma once

#include "App/MainWindow/FileOutlineModel.h"
#include "App/Model/AppModel.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/DirectoryListing.h"
#include "ScanCore/TreeBuilder.h"
#include "ScanCore/testing/TestTree.h"

#include <QStringList>
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quill::testing {

inline const std::string outlineRoot = "/tmp/quill-outline";

// Folder "b" holds four files whose names, sizes and dates order differently, two of equal size;
// the rest covers every kind, an empty folder and a deep chain.
inline FileTree outlineTree() {
    return makeTree(outlineRoot, {
                                     dir("b",
                                         {file("file10", 100, 3000), file("File2", 100, 1000),
                                          file("file1", 300, 2000), file("alpha", 200, 0)},
                                         4000),
                                     file("a.bin", 900, 5000),
                                     dir("empty", {}, 6000),
                                     symlink("link", 10),
                                     other("fifo"),
                                     dir("c", {dir("d", {file("deep.txt", 50, 7000)}), file("c.txt", 20)}),
                                 });
}

// Folders as a scan flags them, which a test running as root cannot make for real: "locked"
// could not be listed, "mnt" is another volume, "skipped" was excluded; "packed" is compressed,
// "plain" is not.
inline FileTree flaggedTree() {
    TreeBuilder builder(outlineRoot, /*crossMountPoints=*/false, /*unreadablePathLimit=*/100);
    DirectoryListing listing;
    std::vector<TreeBuilder::Subdirectory> subdirectories;
    struct Entry {
        std::string name;
        NodeKind kind;
        bool mount = false;
        bool excluded = false;
        uint32_t bsdFlags = 0;
    };
    const Entry entries[] = {{"locked", NodeKind::directory},
                             {"mnt", NodeKind::directory, true},
                             {"skipped", NodeKind::directory, false, true},
                             {"packed", NodeKind::file, false, false, bsdflags::compressed},
                             {"plain", NodeKind::file}};
    for (const Entry& entry : entries) {
        RawEntry raw;
        raw.nameStart = static_cast<int64_t>(listing.names.size());
        raw.nameLength = static_cast<int64_t>(entry.name.size());
        listing.names.insert(listing.names.end(), entry.name.begin(), entry.name.end());
        raw.kind = entry.kind;
        raw.allocatedSize = 4096;
        raw.logicalSize = entry.kind == NodeKind::file ? 9000 : 0;
        raw.modificationTime = 1'700'000'000;
        raw.isMountPoint = entry.mount;
        raw.bsdFlags = entry.bsdFlags;
        raw.fileID = listing.entries.size() + 10;
        raw.device = 1;
        const int64_t index = static_cast<int64_t>(listing.entries.size());
        listing.entries.push_back(raw);
        if (entry.kind == NodeKind::directory)
            subdirectories.push_back({index, outlineRoot + "/" + entry.name, entry.excluded});
    }
    std::vector<WorkItem> work = builder.add(0, outlineRoot, listing, subdirectories);
    for (const WorkItem& item : work) {
        DirectoryListing inside;
        if (item.path.ends_with("/locked")) inside.error = EACCES;
        std::vector<TreeBuilder::Subdirectory> none;
        builder.add(item.node, item.path, inside, none);
    }
    return std::move(builder).finish();
}

// A model showing a tree as an applied scan, with hand-offs recorded.
struct OutlineScan : AppliedScan {
    explicit OutlineScan(FileTree tree = outlineTree()) : AppliedScan(std::move(tree)) {}
};

// The names of a loaded folder's rows, in display order.
inline QStringList rowNames(const FileOutlineModel& outline, NodeId folder) {
    QStringList names;
    for (NodeId child : outline.displayedChildren(folder))
        names << QString::fromStdString(outline.shownTree()->name(child));
    return names;
}

} // namespace quill::testing
