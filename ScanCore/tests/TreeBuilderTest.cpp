#include "ScanCore/TreeBuilder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace quill {
namespace {

DirectoryListing listingOf(std::initializer_list<std::pair<const char*, RawEntry>> entries,
                           int32_t error = 0) {
    DirectoryListing listing;
    listing.error = error;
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
        std::vector<TreeBuilder::Subdirectory> subs{
            {0, "/r/m", false}, {1, "/r/x", true}, {2, "/r/d", false}};
        auto work = builder.add(0, "/r", listing, subs);
        std::vector<NodeId> due;
        for (auto& w : work)
            due.push_back(w.node);
        EXPECT_EQ(due, cross ? std::vector<NodeId>({1, 3}) : std::vector<NodeId>({3}));

        FileTree tree = std::move(builder).finish();
        const auto& s = tree.statistics();
        EXPECT_EQ(s.directories, 4);
        EXPECT_EQ(s.excludedDirectories, 1);
        EXPECT_EQ(s.skippedMountPoints, cross ? 0 : 2) << "an excluded mount point counts in both";
        EXPECT_EQ(s.entryErrors, 1);
        EXPECT_EQ(tree.flags(2), NodeFlags::mountPoint | NodeFlags::excluded);
        EXPECT_EQ(tree.allocatedSize(0), 3 * 4096u + 1) << "a root that lstat cannot read counts 0";
    }
}

TEST(TreeBuilder, HardLinksCountOnceWhereverTheyLie) {
    TreeBuilder builder("/r", false, 1000);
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
    EXPECT_EQ(tree.allocatedSize(0), 4096u + 100 + 10 + 100);
    NodeId two = *tree.nodeForPath("/r/a/two");
    EXPECT_TRUE(tree.flags(two).contains(NodeFlags::hardLinkDuplicate));
    EXPECT_EQ(tree.logicalSize(two), 0u);
    EXPECT_EQ(tree.kind(two), NodeKind::file);
}

TEST(TreeBuilder, UnreadableListingsKeepWhatWasRead) {
    TreeBuilder builder("/r", false, 1);
    auto partial = listingOf({{"kept", regular(5)}, {"b", folder()}}, EIO);
    std::vector<TreeBuilder::Subdirectory> subs{{1, "/r/b", false}};
    auto work = builder.add(0, "/r", partial, subs);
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
        EXPECT_EQ(tree.nodeCount(), 3);
        EXPECT_TRUE(tree.flags(1).contains(NodeFlags::unreadable));
        EXPECT_TRUE(tree.children(1).empty());
    }
}

} // namespace
} // namespace quill
