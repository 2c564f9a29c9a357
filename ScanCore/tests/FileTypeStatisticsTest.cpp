/*
 * Checks how files are grouped by extension. A name is first packed into an integer code, then a
 * pass over the tree adds up counts and sizes per code, ranks the types by size and records for
 * each node the index of its type. Folders, other objects and removed nodes get no type. The later
 * tests push the number of distinct extensions to its cap and compare runs with different thread
 * counts, which must agree exactly.
 */
#include "ScanCore/FileTypeStatistics.h"

#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using testing::dir;
using testing::file;
using testing::makeTree;

TEST(FileTypeStatistics, ExtensionCodes) {
    // The code holds the lower-cased ASCII bytes of the extension, first letter highest: "JPG"
    // becomes 6A 70 67. Eight bytes fill the 64 bits, so "12345678" still fits and longer
    // extensions give 0, which also stands for no extension. A leading dot does not start an
    // extension, but a later dot does, as in ".a.b".
    struct Case {
        const char* name;
        uint64_t code;
    } cases[] = {
        {"Photo.JPG", 0x6A7067},
        {"archive.tar.gz", 0x677A},
        {"movie.mp4", 0x6D7034},
        {"README", 0},
        {".zshrc", 0},
        {"name.", 0},
        {"data.backup_old", 0},
        {"a.verylongext", 0},
        {"a.12345678", 0x3132333435363738},
        {"x", 0},
        {"", 0},
        {"..", 0},
        {".a.b", 0x62},
        {"caf\xC3\xA9.t\xC3\xA9", 0},
        {"with space. x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeStatistics::extensionCode(c.name), c.code) << c.name;
    EXPECT_EQ(FileTypeStatistics::extensionText(0x6A7067), "jpg");
    EXPECT_EQ(FileTypeStatistics::extensionText(0), "");
}

TEST(FileTypeStatistics, GroupsSortsAndIndexes) {
    FileTree tree =
        makeTree("/r", {file("a.JPG", 10), dir("d", {file("b.jpg", 5), file("README", 15)}),
                        file("c.png", 15), testing::symlink("lib.so", 1), testing::other("dev.so")});
    FileTypeStatistics stats(tree);
    ASSERT_EQ(stats.types.size(), 4u);
    // jpg 15 (first met), "" 15, png 15 would tie: ties keep first-seen order, "" first.
    EXPECT_EQ(stats.types[0].fileExtension, "");
    // a.JPG and b.jpg share one type despite the case: 10 + 5 = 15.
    EXPECT_EQ(stats.types[1].fileExtension, "jpg");
    EXPECT_EQ(stats.types[1].fileCount, 2);
    EXPECT_EQ(stats.types[1].allocatedSize, 15u);
    EXPECT_EQ(stats.types[2].fileExtension, "png");
    EXPECT_EQ(stats.types[3].fileExtension, "so");
    // Ids are positions in the ranked list, the same numbers that typeIndex returns.
    for (size_t i = 0; i < stats.types.size(); ++i)
        EXPECT_EQ(stats.types[i].id, static_cast<int64_t>(i));

    NodeId d = *tree.childNamed(0, "d");
    EXPECT_EQ(stats.typeIndex(0), std::nullopt);
    EXPECT_EQ(stats.typeIndex(d), std::nullopt);
    EXPECT_EQ(stats.typeIndex(*tree.childNamed(d, "b.jpg")), 1);
    EXPECT_EQ(stats.typeIndex(*tree.childNamed(0, "lib.so")), 3);
    EXPECT_EQ(stats.typeIndex(*tree.childNamed(0, "dev.so")), std::nullopt) << "other objects have no type";
}

TEST(FileTypeStatistics, RemovedNodesAndEverythingBelowThemAreLeftOut) {
    FileTree tree = makeTree("/r", {dir("d", {file("b.jpg", 5), dir("e", {file("c.png", 7)})}),
                                    file("a.jpg", 10), file("z.txt", 3)});
    tree.markRemoved(*tree.childNamed(0, "d"));
    tree.markRemoved(*tree.childNamed(0, "z.txt"));
    FileTypeStatistics stats(tree);
    // If only the marked nodes themselves were skipped, b.jpg and c.png below d would still count:
    // jpg would have 15 bytes and png would appear.
    ASSERT_EQ(stats.types.size(), 1u);
    EXPECT_EQ(stats.types[0].fileExtension, "jpg");
    EXPECT_EQ(stats.types[0].fileCount, 1);
    EXPECT_EQ(stats.types[0].allocatedSize, 10u);
}

TEST(FileTypeStatistics, FoldersOnlyAndTheCodeLimit) {
    FileTree folders = makeTree("/r", {dir("a", {dir("b")})});
    FileTypeStatistics empty(folders);
    EXPECT_TRUE(empty.types.empty());
    for (uint16_t t : empty.typeOfNode)
        EXPECT_EQ(t, FileTypeStatistics::noType);

    // 60,000 codes: 0 and 59,999 extensions; the next new one joins the type without extension.
    std::vector<testing::TestNode> files;
    auto extensionFor = [](int i) {
        std::string ext;
        // Writes i in base 26, lowest digit first: 27 gives "bbaa". Four letters allow 456,976
        // values, so all 60,000 extensions differ.
        for (int k = 0; k < 4; ++k, i /= 26)
            ext.push_back(static_cast<char>('a' + i % 26));
        return ext;
    };
    for (int i = 0; i < 60000; ++i)
        files.push_back(file("f." + extensionFor(i), 1));
    FileTree many = makeTree("/r", std::move(files));
    FileTypeStatistics stats(many);
    EXPECT_EQ(stats.types.size(), 60000u);
    const auto& noExtension = *std::find_if(stats.types.begin(), stats.types.end(),
                                            [](const auto& t) { return t.fileExtension.empty(); });
    EXPECT_EQ(noExtension.fileCount, 1) << "the 60,000th extension is counted without one";
}

// Chunks of nodes are counted on several threads and merged: ids, ranks, sizes and the cap
// must come out as from one pass, also when later chunks repeat extensions of earlier ones
// and new extensions arrive only after the cap is reached.
TEST(FileTypeStatistics, ManyThreadsCountAsOne) {
    std::vector<testing::TestNode> folders;
    for (int f = 0; f < 40; ++f) {
        std::vector<testing::TestNode> files;
        for (int i = 0; i < 4000; ++i) {
            // 7919 shares no factor with 70000, so 70,000 consecutive files take every n once, in
            // scattered order. The largest product, 159,999 * 7919, still fits in an int.
            const int n = (f * 4000 + i) * 7919 % 70000;
            std::string name = "f" + std::to_string(i);
            // The first 20 folders use at most 30,000 extensions, below the cap; the later ones
            // repeat many of them and bring in enough new ones to pass it. File 1 of folder 0 has
            // n = 7919 and becomes "f1.7919x" with 104 bytes.
            if (n % 13 != 0) name += "." + std::to_string(n % (f < 20 ? 30000 : 70000)) + "x";
            files.push_back(file(name, static_cast<uint64_t>(1 + n % 977)));
        }
        folders.push_back(dir("d" + std::to_string(f), std::move(files)));
    }
    const FileTree tree = makeTree("/r", std::move(folders));
    const FileTypeStatistics one(tree, 1);
    ASSERT_EQ(one.types.size(), FileTypeStatistics::maximumCodes) << "the cap is reached";
    for (int threads : {2, 7}) {
        const FileTypeStatistics many(tree, threads);
        EXPECT_TRUE(many.types == one.types) << threads;
        EXPECT_TRUE(many.typeOfNode == one.typeOfNode) << threads;
    }
}

} // namespace
} // namespace quill
