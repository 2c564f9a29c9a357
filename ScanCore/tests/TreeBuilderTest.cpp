/*
 * Feeds hand-made directory listings to the builder that turns a scan into a tree, so errors,
 * mount points and hard links need no real files. Each add call takes a folder's node, its path,
 * its listing and the subfolders among the entries, and returns the subfolders still to be listed
 * with their new node ids. Those ids go into the next add call, and finish, called once at the end
 * on the moved builder, gives the tree with its totals and statistics. Ids follow the order of
 * adding: the root is 0 and the first listing's entries start at 1.
 */
#include "ScanCore/TreeBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace quill {
namespace {

// Packs the names end to end into one buffer, with each entry holding its start and length; for
// "aa" and "b" the starts are 0 and 2. The error applies to the listing as a whole, while an entry
// can carry its own.
DirectoryListing listingOf(std::initializer_list<std::pair<const char*, RawEntry>> entries,
                           int32_t error = 0) {
    DirectoryListing listing;
    listing.error = error;
    // Taken by value, because the elements of an initializer list are const and the name position
    // must be filled in.
    for (auto [name, entry] : entries) {
        entry.nameStart = static_cast<int64_t>(listing.names.size());
        entry.nameLength = static_cast<int64_t>(std::strlen(name));
        listing.names.insert(listing.names.end(), name, name + entry.nameLength);
        listing.entries.push_back(entry);
    }
    return listing;
}

RawEntry folder(bool mountPoint = false) {
    RawEntry entry;
    entry.kind = NodeKind::directory;
    entry.allocatedSize = 4096;
    entry.isMountPoint = mountPoint;
    return entry;
}

// Device and file id together identify a file for hard link detection; the device is the same for
// all files unless a test changes it.
RawEntry regular(uint64_t size, uint32_t links = 1, uint64_t id = 0) {
    RawEntry entry;
    entry.kind = NodeKind::file;
    entry.allocatedSize = size;
    entry.logicalSize = size;
    entry.linkCount = links;
    entry.device = 7;
    entry.fileID = id;
    return entry;
}

TEST(TreeBuilder, MountPointsExclusionsAndErrors) {
    for (bool cross : {false, true}) {
        TreeBuilder builder("/nonexistent-root", cross, 1000);
        RawEntry broken = regular(1);
        broken.error = EIO;
        auto listing = listingOf({{"m", folder(true)}, {"x", folder(true)}, {"d", folder()}, {"e", broken}});
        // The first field is the index in the listing, not the node id: entry 0 becomes node 1,
        // entry 2 node 3.
        std::vector<TreeBuilder::Subdirectory> subs{
            {0, "/r/m", false}, {1, "/r/x", true}, {2, "/r/d", false}};
        auto work = builder.add(0, "/r", listing, subs);
        std::vector<NodeId> due;
        for (auto& w : work)
            due.push_back(w.node);
        // The excluded folder x, node 2, is never handed out, even when mount points may be
        // crossed.
        EXPECT_EQ(due, cross ? std::vector<NodeId>({1, 3}) : std::vector<NodeId>({3}));

        FileTree tree = std::move(builder).finish();
        const auto& s = tree.statistics();
        EXPECT_EQ(s.directories, 4);
        EXPECT_EQ(s.excludedDirectories, 1);
        EXPECT_EQ(s.skippedMountPoints, cross ? 0 : 2) << "an excluded mount point counts in both";
        EXPECT_EQ(s.entryErrors, 1);
        EXPECT_EQ(tree.flags(2), NodeFlags::mountPoint | NodeFlags::excluded);
        // The three folders count with their own 4096 bytes even if not entered, and the entry
        // with an error still adds its 1 byte.
        EXPECT_EQ(tree.allocatedSize(0), 3 * 4096u + 1) << "a root that lstat cannot read counts 0";
    }
}

TEST(TreeBuilder, HardLinksCountOnceWhereverTheyLie) {
    TreeBuilder builder("/r", false, 1000);
    // "single" has the same device and id as "one" but a link count of 1, so it is not treated as
    // a hard link and keeps its 10 bytes.
    auto top = listingOf({{"a", folder()}, {"one", regular(100, 2, 42)}, {"single", regular(10, 1, 42)}});
    std::vector<TreeBuilder::Subdirectory> subs{{0, "/r/a", false}};
    auto work = builder.add(0, "/r", top, subs);
    ASSERT_EQ(work.size(), 1u);
    auto inner = listingOf({{"two", regular(100, 2, 42)}, {"other-device", [] {
                                                               auto e = regular(100, 2, 42);
                                                               e.device = 8;
                                                               return e;
                                                           }()}});
    std::vector<TreeBuilder::Subdirectory> none;
    builder.add(work[0].node, "/r/a", inner, none);
    FileTree tree = std::move(builder).finish();
    EXPECT_EQ(tree.statistics().hardLinkDuplicates, 1);
    // Folder a 4096, "one" 100, "single" 10 and "other-device" 100; "two" adds nothing, since the
    // same file was counted one level up. The node remains in the tree with size 0.
    EXPECT_EQ(tree.allocatedSize(0), 4096u + 100 + 10 + 100);
    NodeId two = *tree.nodeForPath("/r/a/two");
    EXPECT_TRUE(tree.flags(two).contains(NodeFlags::hardLinkDuplicate));
    EXPECT_EQ(tree.logicalSize(two), 0u);
    EXPECT_EQ(tree.kind(two), NodeKind::file);
}

TEST(TreeBuilder, UnreadableListingsKeepWhatWasRead) {
    // The last argument limits how many unreadable paths are kept; with 1, the second failure is
    // counted but its path is dropped.
    TreeBuilder builder("/r", false, 1);
    auto partial = listingOf({{"kept", regular(5)}, {"b", folder()}}, EIO);
    std::vector<TreeBuilder::Subdirectory> subs{{1, "/r/b", false}};
    auto work = builder.add(0, "/r", partial, subs);
    // The failed listing still hands out b, so a read error halfway does not lose the subfolders
    // already seen.
    ASSERT_EQ(work.size(), 1u);
    DirectoryListing failed;
    failed.error = EACCES;
    std::vector<TreeBuilder::Subdirectory> none;
    builder.add(work[0].node, "/r/b", failed, none);
    FileTree tree = std::move(builder).finish();
    EXPECT_EQ(tree.statistics().unreadableDirectories, 2);
    EXPECT_EQ(tree.unreadablePaths(), std::vector<std::string>{"/r"}) << "paths only up to the limit";
    EXPECT_TRUE(tree.flags(0).contains(NodeFlags::unreadable));
    EXPECT_EQ(tree.children(0).size(), 2);
    EXPECT_EQ(tree.children(2).size(), 0);
}

TEST(TreeBuilder, ListingsThatWouldOverflowEndTheScanInsteadOfWrapping) {
    struct Case {
        // The first listing fits both limits: 3 nodes with the root, and 3 bytes for "aa" and "b".
        // The second would make 5 nodes against 4, or at least 7 name bytes against 5.
        uint64_t maxNodes, maxNameBytes;
    } cases[] = {{4, 1000}, {1000, 5}};
    for (const auto& c : cases) {
        TreeBuilder builder("/r", false, 1000);
        builder.setLimitsForTesting(c.maxNodes, c.maxNameBytes);
        auto first = listingOf({{"aa", folder()}, {"b", regular(1)}});
        std::vector<TreeBuilder::Subdirectory> subs{{0, "/r/aa", false}};
        auto work = builder.add(0, "/r", first, subs);
        EXPECT_FALSE(builder.limitReached());
        auto second = listingOf({{"ccc", regular(1)}, {"d", regular(1)}});
        std::vector<TreeBuilder::Subdirectory> none;
        EXPECT_TRUE(builder.add(work[0].node, "/r/aa", second, none).empty());
        EXPECT_TRUE(builder.limitReached());
        FileTree tree = std::move(builder).finish();
        // A listing is taken whole or not at all: in the first case "ccc" alone would still fit as
        // the fourth node, yet it is not added. The folder is marked unreadable instead.
        EXPECT_EQ(tree.nodeCount(), 3);
        EXPECT_TRUE(tree.flags(1).contains(NodeFlags::unreadable));
        EXPECT_TRUE(tree.children(1).empty());
    }
}

// Large trees add up their sizes level by level on several threads; the totals must be those
// of the one-thread pass, with folders listed out of order as a parallel scan lists them and
// folders of unequal depth side by side.
TEST(TreeBuilder, ParallelFinishAddsUpAsOneThreadDoes) {
    auto build = [](int threads) {
        TreeBuilder builder("/nonexistent-root", false, 1000);
        std::vector<WorkItem> due{{0, "/r"}};
        // The seed starts at 1 in every build, so both runs see the same folders, order and sizes
        // and differ only in the thread count of finish.
        uint64_t seed = 1;
        while (!due.empty()) {
            // Take folders from either end, so that ids do not follow depth.
            WorkItem item = std::move(seed % 3 ? due.back() : due.front());
            // The item has been moved out of the list, and the same test drops the emptied slot.
            // The seed must not change between the two, or a folder still waiting would be lost.
            if (seed % 3) {
                due.pop_back();
            } else {
                due.erase(due.begin());
            }
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const size_t depth = static_cast<size_t>(std::count(item.path.begin(), item.path.end(), '/'));
            DirectoryListing listing;
            std::vector<TreeBuilder::Subdirectory> subs;
            // "/r" has depth 1, so folders get subfolders at depths 1 to 3: 12, 144 and 1,728 of
            // them. Folders at depth 4 hold files only.
            const int folders = depth < 4 ? 12 : 0, files = 160;
            for (int i = 0; i < folders + files; ++i) {
                const std::string name = std::to_string(i);
                RawEntry entry = i < folders ? folder() : regular(1 + (seed >> 40) % 5000 + i);
                entry.nameStart = static_cast<int64_t>(listing.names.size());
                entry.nameLength = static_cast<int64_t>(name.size());
                listing.names.insert(listing.names.end(), name.begin(), name.end());
                listing.entries.push_back(entry);
                if (i < folders) subs.push_back({i, item.path + "/" + name, false});
            }
            for (auto& w : builder.add(item.node, item.path, listing, subs))
                due.push_back(std::move(w));
        }
        return std::move(builder).finish(threads);
    };
    const FileTree one = build(1);
    // 1,885 folders and 301,600 files make 303,485 nodes.
    ASSERT_GT(one.nodeCount(), 300000);
    const FileTree many = build(5);
    EXPECT_EQ(one.allocatedSizes(), many.allocatedSizes());
    EXPECT_EQ(one.logicalSizes(), many.logicalSizes());
    EXPECT_EQ(one.fileCounts(), many.fileCounts());
    // Checked against a number worked out by hand, since two equal runs could both be wrong.
    EXPECT_EQ(one.fileCount(0), (1 + 12 + 144 + 1728) * 160);
}

} // namespace
} // namespace quill
