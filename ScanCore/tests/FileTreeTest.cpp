/*
 * Checks an in-memory file tree against small trees built by makeTree, whose sizes and counts can
 * be added up by hand. Node 0 is the root; the other ids come from childNamed, one level at a
 * time, and are dereferenced at once, so the names must match the sample. The tests go from paths
 * and lookups to totals, then to the two edits, markRemoved and markPartlyRemoved, which lower the
 * sizes of a node's ancestors. Two tests leave the tree aside and check the flag set and the JSON
 * form of the scan statistics.
 */
#include "ScanCore/FileTree.h"

#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;
using testing::symlink;

// /Users/ann: Music{a.mp3 100, b.mp3 50, Empty{}}, notes.txt 10, "bad\xFF" 5
FileTree sampleTree() {
    return makeTree("/Users/ann", {dir("Music", {file("a.mp3", 100), file("b.mp3", 50), dir("Empty")}),
                                   file("notes.txt", 10), file("bad\xFFname", 5)});
}

TEST(FileTree, PathsAndLookups) {
    FileTree tree = sampleTree();
    NodeId music = *tree.childNamed(0, "Music");
    NodeId song = *tree.childNamed(music, "a.mp3");
    NodeId bad = *tree.childNamed(0, "bad\xFFname");

    // The root's name is its whole path, so path and name agree for node 0 alone among the nodes
    // checked here.
    EXPECT_EQ(tree.path(0), "/Users/ann");
    EXPECT_EQ(tree.name(0), "/Users/ann");
    EXPECT_EQ(tree.path(song), "/Users/ann/Music/a.mp3");
    EXPECT_EQ(tree.name(bad), "bad\xEF\xBF\xBDname") << "text is repaired for display";
    EXPECT_EQ(tree.bytePath(bad), "/Users/ann/bad\xFFname") << "bytes stay exact for file operations";
    // Comparison uses the stored bytes: the repaired text with the three-byte U+FFFD is a
    // different name, although it is what name() shows.
    EXPECT_TRUE(tree.nameEquals(bad, "bad\xFFname"));
    EXPECT_FALSE(tree.nameEquals(bad, "bad\xEF\xBF\xBDname"));

    // Doubled and trailing slashes are ignored. "/Users/annex" begins with the root's text but
    // does not end at a separator, so a plain prefix test would wrongly accept it.
    struct Case {
        const char* path;
        std::optional<NodeId> node;
    } cases[] = {
        {"/Users/ann", 0},
        {"/Users/ann/", 0},
        {"/Users/ann/Music/a.mp3", song},
        {"/Users/ann//Music/a.mp3/", song},
        {"/Users/annex", std::nullopt},
        {"/Users/ann/Music/missing", std::nullopt},
        {"/Users/ann/bad\xFFname", bad},
        {"/Users/ann/bad\xEF\xBF\xBDname", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.nodeForPath(c.path), c.node) << c.path;
}

// With the root "/" a simple join of root, separator and name would give "//tmp".
TEST(FileTree, RootSlashNeverDoublesTheSeparator) {
    FileTree tree = makeTree("/", {dir("tmp", {file("x", 1)})});
    NodeId tmp = *tree.childNamed(0, "tmp");
    NodeId x = *tree.childNamed(tmp, "x");
    EXPECT_EQ(tree.path(tmp), "/tmp");
    EXPECT_EQ(tree.bytePath(x), "/tmp/x");
    EXPECT_EQ(tree.nodeForPath("/tmp/x"), x);
    EXPECT_EQ(tree.nodeForPath("/"), 0);
}

TEST(FileTree, CountsSizesAndAncestry) {
    FileTree tree = sampleTree();
    NodeId music = *tree.childNamed(0, "Music");
    NodeId empty = *tree.childNamed(music, "Empty");
    NodeId song = *tree.childNamed(music, "a.mp3");

    // 100 + 50 + 10 + 5 = 165; the folders in these trees add no size of their own.
    EXPECT_EQ(tree.allocatedSize(0), 165u);
    EXPECT_EQ(tree.logicalSize(music), 150u);
    // Folders are left out of the count, and a file's own count is 0, not 1.
    EXPECT_EQ(tree.fileCount(0), 4);
    EXPECT_EQ(tree.fileCount(music), 2);
    EXPECT_EQ(tree.fileCount(empty), 0);
    EXPECT_EQ(tree.fileCount(song), 0);
    EXPECT_EQ(tree.parent(0), std::nullopt);
    EXPECT_EQ(tree.parent(song), music);
    // The list runs from the root down to the node and includes the node itself; isDescendant
    // likewise accepts a node as its own descendant.
    EXPECT_EQ(tree.ancestors(song), (std::vector<NodeId>{0, music, song}));
    EXPECT_EQ(tree.ancestors(0), (std::vector<NodeId>{0}));
    EXPECT_TRUE(tree.isDescendant(song, song));
    EXPECT_TRUE(tree.isDescendant(song, 0));
    EXPECT_FALSE(tree.isDescendant(0, song));
    EXPECT_FALSE(tree.isDescendant(*tree.childNamed(0, "notes.txt"), music));
    // Largest first: 100, 50, then the empty folder with 0.
    auto sorted = tree.sortedChildren(music);
    EXPECT_EQ(tree.name(sorted[0]), "a.mp3");
    EXPECT_EQ(tree.name(sorted[2]), "Empty");
}

TEST(FileTree, MarkRemovedTakesSubtreesOutOfEveryAncestor) {
    FileTree tree =
        makeTree("/r", {dir("d", {file("a", 10), file("b", 20), file("c", 30), dir("e", {file("f", 5)})}),
                        file("g", 1)});
    FileTree untouched = tree;
    // Ids are looked up before the edits, because childNamed no longer finds a removed child. The
    // copy was made from the same tree, so the same ids are valid in it.
    NodeId d = *tree.childNamed(0, "d");
    NodeId a = *tree.childNamed(d, "a");
    NodeId e = *tree.childNamed(d, "e");
    NodeId f = *tree.childNamed(e, "f");
    NodeId b = *tree.childNamed(d, "b");
    NodeId c = *tree.childNamed(d, "c");

    tree.markRemoved(a);
    tree.markRemoved(e);
    tree.markRemoved(e); // a second time changes nothing
    tree.markRemoved(0); // the root cannot go

    auto kids = tree.children(d);
    EXPECT_EQ(std::vector<NodeId>(kids.begin(), kids.end()), (std::vector<NodeId>{b, c}));
    // d starts at 10 + 20 + 30 + 5 = 65 and loses 10 for a and 5 for e. The root goes from 66 to
    // 51; were the second removal of e counted, it would be 46.
    EXPECT_EQ(tree.allocatedSize(d), 50u);
    EXPECT_EQ(tree.allocatedSize(0), 51u);
    EXPECT_EQ(tree.fileCount(d), 2);
    EXPECT_EQ(tree.fileCount(0), 3);
    EXPECT_TRUE(tree.isRemoved(f)) << "descendants count as removed";
    EXPECT_FALSE(tree.isRemoved(b));
    EXPECT_EQ(tree.allocatedSize(e), 5u) << "the removed node keeps its own sizes";
    EXPECT_EQ(tree.childNamed(d, "a"), std::nullopt);

    EXPECT_EQ(untouched.allocatedSize(0), 66u) << "copies do not see the edit";
    EXPECT_EQ(untouched.children(d).size(), 4);
    EXPECT_FALSE(untouched.flags(a).contains(NodeFlags::removed));

    // Below a removed folder sizes are taken off again, never below 0.
    tree.markRemoved(f);
    // f is 5 bytes inside e, which had already been taken out of d, so 50 drops to 45.
    EXPECT_EQ(tree.allocatedSize(d), 45u);
    tree.markRemoved(b);
    tree.markRemoved(c);
    // 45 - 20 leaves 25, and taking off the 30 of c stops at 0; unsigned subtraction would
    // otherwise wrap to a huge size.
    EXPECT_EQ(tree.allocatedSize(d), 0u);
    EXPECT_TRUE(tree.children(d).empty());
}

TEST(FileTree, MarkPartlyRemovedTakesTheFreedBytesOutOfTheNodeAndItsAncestors) {
    FileTree tree =
        makeTree("/r", {dir("d", {dir("e", {file("f", 40), file("h", 20)}), file("a", 10)}), file("g", 1)});
    FileTree untouched = tree;
    NodeId d = *tree.childNamed(0, "d");
    NodeId e = *tree.childNamed(d, "e");
    NodeId f = *tree.childNamed(e, "f");
    const uint64_t rootBefore = tree.allocatedSize(0), dBefore = tree.allocatedSize(d);
    const uint64_t eBefore = tree.allocatedSize(e);

    // e holds 40 + 20 = 60, d 70 and the root 71; freeing 25 leaves 35, 45 and 46. The node stays
    // in the tree with its children and file count.
    tree.markPartlyRemoved(e, 25);
    EXPECT_EQ(tree.allocatedSize(e), eBefore - 25);
    EXPECT_EQ(tree.allocatedSize(d), dBefore - 25);
    EXPECT_EQ(tree.allocatedSize(0), rootBefore - 25);
    EXPECT_EQ(tree.allocatedSize(f), 40u) << "what lies below keeps its sizes";
    EXPECT_FALSE(tree.isRemoved(e));
    EXPECT_EQ(tree.children(e).size(), 2);
    EXPECT_EQ(tree.fileCount(e), 2);
    EXPECT_EQ(untouched.allocatedSize(e), eBefore) << "copies do not see the edit";

    // More than the node holds takes only what it holds, from every ancestor alike.
    const uint64_t eNow = tree.allocatedSize(e), dNow = tree.allocatedSize(d);
    tree.markPartlyRemoved(e, 1'000'000);
    EXPECT_EQ(tree.allocatedSize(e), 0u);
    // Only the 35 bytes left in e come off d, from 45 to 10. Taking the full request from each
    // ancestor would also wipe out the 10 bytes of file a.
    EXPECT_EQ(tree.allocatedSize(d), dNow - eNow);

    // Nothing for a removed node or for nothing freed.
    tree.markRemoved(d);
    // Unlike markRemoved, a partial removal below a removed folder changes no sizes.
    const uint64_t rootNow = tree.allocatedSize(0);
    tree.markPartlyRemoved(f, 5);
    tree.markPartlyRemoved(*tree.childNamed(0, "g"), 0);
    EXPECT_EQ(tree.allocatedSize(0), rootNow);
    EXPECT_EQ(tree.allocatedSize(f), 40u);
}

TEST(NodeFlags, SetOperations) {
    NodeFlags flags = NodeFlags::unreadable | NodeFlags::mountPoint;
    EXPECT_TRUE(flags.contains(NodeFlags::mountPoint));
    // contains needs every bit of its argument, so one shared flag is not enough.
    EXPECT_FALSE(flags.contains(NodeFlags::unreadable | NodeFlags::removed));
    EXPECT_TRUE(NodeFlags::unreadable.isSubset(flags));
    EXPECT_TRUE(flags.isDisjoint(NodeFlags::removed));
    EXPECT_EQ((flags ^ NodeFlags::unreadable), NodeFlags::mountPoint);
    flags.remove(NodeFlags::mountPoint);
    flags.insert(NodeFlags::removed);
    // Fixes the numeric value of the unreadable and removed bits together, not just their
    // behaviour as a set.
    EXPECT_EQ(flags.rawValue, 0x81);
    EXPECT_TRUE(NodeFlags().isEmpty());
}

TEST(ScanStatistics, JsonRoundTripWithExactKeys) {
    // Every counter gets a different value, so a field read back from another one's key breaks the
    // equality.
    ScanStatistics s;
    s.files = 3;
    s.directories = 2;
    s.symlinks = 1;
    s.otherItems = 4;
    s.unreadableDirectories = 5;
    s.skippedMountPoints = 6;
    s.excludedDirectories = 7;
    s.hardLinkDuplicates = 8;
    s.datalessFiles = 9;
    s.entryErrors = 10;
    s.durationSeconds = 1.25;
    s.wasCancelled = true;
    std::string json = s.toJson();
    EXPECT_NE(json.find("\"unreadableDirectories\":5"), std::string::npos);
    EXPECT_NE(json.find("\"durationSeconds\":1.25"), std::string::npos);
    EXPECT_EQ(ScanStatistics::fromJson(json), s);
    EXPECT_EQ(ScanStatistics::fromJson(ScanStatistics().toJson()), ScanStatistics());
    // A missing key or a value of the wrong type rejects the whole text instead of filling in
    // defaults.
    EXPECT_EQ(ScanStatistics::fromJson("{\"files\":1}"), std::nullopt);
    std::string wrongType = json;
    // wasCancelled is the only true in the text, so this turns just that value into a number.
    wrongType.replace(wrongType.find("true"), 4, "1");
    EXPECT_EQ(ScanStatistics::fromJson(wrongType), std::nullopt);
}

TEST(FileTree, SymlinksAndOtherKindsCountAsFiles) {
    FileTree tree =
        makeTree("/r", {dir("d", {file("f", 1), symlink("l"), dir("empty")}), testing::other("fifo")});
    NodeId d = *tree.childNamed(0, "d");
    // The file and the symlink count, the empty folder does not; the fifo brings the root to 3.
    EXPECT_EQ(tree.fileCount(d), 2);
    EXPECT_EQ(tree.fileCount(0), 3);
    EXPECT_EQ(tree.kind(*tree.childNamed(0, "fifo")), NodeKind::other);
}

} // namespace
} // namespace quill
