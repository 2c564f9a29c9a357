/*
 * Runs DiskScanner on real folders made in a temporary directory and compares the tree, its
 * statistics and the published progress with what was put on disk. Most tests build a layout, scan
 * it and look nodes up by path through the small helpers at the top. Cases that need another uid,
 * a private mount or lowered process limits run in a forked child, because such changes must not
 * reach the other tests. A failed expectation in a child would not count in the parent, so the
 * child packs its findings into one string and the parent compares that.
 */
#include "ScanCore/DiskScanner.h"

#include "ScanCore/testing/TempFolder.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace quill {
namespace {

using testing::ChildSetup;
using testing::makeDir;
using testing::runInChild;
using testing::TempDir;

// Takes a length instead of contents, so a test knows the file's logical size; missing parent
// folders are created on the way.
void writeFile(const std::string& path, size_t bytes) {
    testing::writeFile(path, std::string(bytes, 'x'));
}

// Reads the expected disk usage from the file system, since it differs between file systems.
// st_blocks counts units of 512 bytes whatever the block size, and lstat measures a symbolic link
// itself, not its target.
uint64_t allocatedOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<uint64_t>(info.st_blocks) * 512;
}

FileTree scan(const std::string& path, ScanOptions options = {}) {
    return DiskScanner(path, options).scan();
}

// A missing path fails the test but yields the root, so the checks that follow still have a valid
// node to work on.
NodeId at(const FileTree& tree, const std::string& path) {
    auto node = tree.nodeForPath(path);
    EXPECT_TRUE(node.has_value()) << path;
    return node.value_or(0);
}

// Every listed folder holds the sums of its children, as the builder promises.
void expectConsistent(const FileTree& tree) {
    // Checks each folder against its direct children only; as this is done at every level, the
    // totals hold for the whole tree. Allocated sizes are left out because a folder's own blocks
    // count there too, so they are not a plain sum of the children.
    for (NodeId node = 0; node < tree.nodeCount(); ++node) {
        if (tree.kind(node) != NodeKind::directory) continue;
        uint64_t logical = 0;
        int64_t files = 0;
        for (NodeId child : tree.children(node)) {
            // A child's id is above its parent's, because a folder is in the tree before its
            // listing is appended.
            EXPECT_LT(node, child);
            logical += tree.logicalSize(child);
            // Everything that is not a folder counts as one file here, links and pipes included: a
            // file, a symbolic link and a subfolder with 2 files make 1 + 1 + 2 = 4.
            files += tree.kind(child) == NodeKind::directory ? tree.fileCount(child) : 1;
        }
        EXPECT_EQ(tree.logicalSize(node), logical) << tree.path(node);
        EXPECT_EQ(tree.fileCount(node), files) << tree.path(node);
    }
}

TEST(DiskScanner, RejectsPathsThatAreNotFolders) {
    TempDir temp;
    writeFile(temp / "file", 1);
    struct Case {
        std::string path;
        ScanError::Kind kind;
        const char* text;
    } cases[] = {
        {temp / "missing", ScanError::Kind::pathNotFound, "Path not found: "},
        {"~/surely-not-here-quill", ScanError::Kind::pathNotFound, "Path not found: "},
        {temp / "file", ScanError::Kind::notADirectory, "Not a directory: "},
    };
    for (const auto& c : cases) {
        try {
            // The constructor itself must throw; no scan is started for a bad path.
            DiskScanner scanner(c.path);
            ADD_FAILURE() << c.path;
        } catch (const ScanError& error) {
            EXPECT_EQ(error, ScanError(c.kind, c.path));
            EXPECT_EQ(std::string(error.what()), c.text + c.path) << "the caller's path, as written";
        }
    }
}

TEST(DiskScanner, ScansKindsSizesAndLinks) {
    TempDir temp;
    makeDir(temp / "a");
    makeDir(temp / "b");
    makeDir(temp / "a/sub");
    writeFile(temp / "a/sub/small", 100);
    writeFile(temp / "a/shared", 20000);
    // Two names for one inode: both are listed as files, but the blocks may be counted once only.
    ASSERT_EQ(::link((temp / "a/shared").c_str(), (temp / "b/shared-link").c_str()), 0);
    ASSERT_EQ(::symlink((temp / "a").c_str(), (temp / "b/to-a").c_str()), 0);
    ASSERT_EQ(::mkfifo((temp / "b/fifo").c_str(), 0644), 0);
    // A sparse file: 64 MiB long, one page written.
    {
        int fd = ::open((temp / "sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        // Writing 4 bytes at offset 1 MiB leaves holes before and after, so the length stays 64
        // MiB while few blocks are allocated.
        ASSERT_EQ(::pwrite(fd, "data", 4, 1 << 20), 4);
        ::close(fd);
    }
    // Names are bytes: a newline and a byte that is not UTF-8.
    const std::string oddName = "odd\n\xFF"
                                "name";
    writeFile(temp / oddName, 7);

    FileTree tree = scan(temp.path());
    const ScanStatistics& s = tree.statistics();
    // The folders are the root, a, b and a/sub. The five files are small, shared, shared-link,
    // sparse and the odd name, so a second hard link still counts as a file.
    EXPECT_EQ(s.directories, 4);
    EXPECT_EQ(s.files, 5);
    EXPECT_EQ(s.symlinks, 1);
    EXPECT_EQ(s.otherItems, 1);
    EXPECT_EQ(s.hardLinkDuplicates, 1);
    EXPECT_FALSE(s.wasCancelled);
    expectConsistent(tree);

    NodeId shared = at(tree, temp / "a/shared");
    NodeId linked = at(tree, temp / "b/shared-link");
    // Which of the two names is listed first depends on the order of reading, so the test goes by
    // node id: the lower one was appended first and keeps the blocks.
    NodeId first = std::min(shared, linked), second = std::max(shared, linked);
    EXPECT_GT(tree.allocatedSize(first), 0u);
    EXPECT_EQ(tree.allocatedSize(second), 0u) << "the second name of a hard link counts 0";
    EXPECT_TRUE(tree.flags(second).contains(NodeFlags::hardLinkDuplicate));

    NodeId sparse = at(tree, temp / "sparse");
    EXPECT_EQ(tree.logicalSize(sparse), uint64_t{64} << 20);
    EXPECT_EQ(tree.allocatedSize(sparse), allocatedOf(temp / "sparse"));
    EXPECT_LT(tree.allocatedSize(sparse), tree.logicalSize(sparse));

    NodeId link = at(tree, temp / "b/to-a");
    EXPECT_EQ(tree.kind(link), NodeKind::symlink);
    EXPECT_TRUE(tree.children(link).empty()) << "symbolic links are never followed";
    EXPECT_EQ(tree.kind(at(tree, temp / "b/fifo")), NodeKind::other);

    NodeId odd = at(tree, temp / oddName);
    EXPECT_EQ(tree.bytePath(odd), temp / oddName);
    // The display name replaces the invalid byte FF with U+FFFD, which is EF BF BD in UTF-8. Only
    // bytePath keeps the original bytes, so only it can be used to open the file.
    EXPECT_EQ(tree.name(odd), "odd\n\xEF\xBF\xBDname");
    struct stat info {};
    EXPECT_EQ(::lstat(tree.bytePath(odd).c_str(), &info), 0) << "the byte path reaches the file";
    EXPECT_EQ(tree.logicalSize(odd), 7u);

    // The root's total equals what du counts: every block once, the folders' own included.
    uint64_t expected = allocatedOf(temp.path()) + allocatedOf(temp / "a") + allocatedOf(temp / "b") +
                        allocatedOf(temp / "a/sub") + allocatedOf(temp / "a/sub/small") +
                        allocatedOf(temp / "a/shared") + allocatedOf(temp / "b/to-a") +
                        allocatedOf(temp / "b/fifo") + allocatedOf(temp / "sparse") +
                        allocatedOf(temp / oddName);
    // The sum above names a/shared but not b/shared-link, since both stand for the same blocks.
    EXPECT_EQ(tree.allocatedSize(0), expected);
}

// Only totals are compared, because the order in which threads deliver listings decides the node
// ids.
TEST(DiskScanner, ThreadCountsGiveTheSameTree) {
    TempDir temp;
    for (int i = 0; i < 30; ++i) {
        std::string d = temp / ("d" + std::to_string(i));
        makeDir(d);
        for (int j = 0; j < 10; ++j) {
            makeDir(d + "/s" + std::to_string(j));
            // Lengths run from 0 (i = 0, j = 0) to 2909 and no two are equal, so a file lost or
            // counted twice shifts the total of 436350 bytes, except for the empty one, which the
            // node and file counts cover.
            writeFile(d + "/s" + std::to_string(j) + "/f", static_cast<size_t>(i * 100 + j));
        }
    }
    ScanOptions one;
    one.threadCount = 1;
    ScanOptions eight;
    eight.threadCount = 8;
    ScanOptions zero;
    zero.threadCount = 0; // raised to 1
    FileTree a = scan(temp.path(), one), b = scan(temp.path(), eight), c = scan(temp.path(), zero);
    for (const FileTree* t : {&b, &c}) {
        EXPECT_EQ(t->nodeCount(), a.nodeCount());
        EXPECT_EQ(t->allocatedSize(0), a.allocatedSize(0));
        EXPECT_EQ(t->logicalSize(0), a.logicalSize(0));
        EXPECT_EQ(t->fileCount(0), a.fileCount(0));
        EXPECT_EQ(t->statistics().directories, a.statistics().directories);
    }
    expectConsistent(b);
}

TEST(DiskScanner, ExcludedPathsMatchExactly) {
    TempDir temp;
    makeDir(temp / "ab");
    makeDir(temp / "abc");
    writeFile(temp / "ab/x", 10);
    writeFile(temp / "abc/y", 10);
    ScanOptions options;
    // The excluded path is also the beginning of its sibling's path, so a plain prefix comparison
    // would wrongly drop abc as well.
    options.excludedPaths = {temp / "ab"};
    FileTree tree = scan(temp.path(), options);
    NodeId ab = at(tree, temp / "ab");
    // An excluded folder stays in the tree as a flagged node without children, so it can still be
    // shown.
    EXPECT_TRUE(tree.flags(ab).contains(NodeFlags::excluded));
    EXPECT_TRUE(tree.children(ab).empty());
    EXPECT_EQ(tree.statistics().excludedDirectories, 1);
    EXPECT_TRUE(tree.nodeForPath(temp / "abc/y").has_value());
}

TEST(DiskScanner, FoldersThatCannotBeReadAreFlaggedAndKeptUpToTheLimit) {
    TempDir temp;
    // The modes fail in different ways: noread may be entered but not listed, noexec lists its
    // names but gives no access to the entries behind them. The owner's digits and the others'
    // digits both say so, which makes the test work whether or not the child changes its uid.
    makeDir(temp / "noread", 0311);
    makeDir(temp / "noexec", 0644);
    makeDir(temp / "open");
    writeFile(temp / "open/f", 1);
    // The file inside noexec must exist; create it before taking the permission away.
    ::chmod((temp / "noexec").c_str(), 0755);
    writeFile(temp / "noexec/hidden", 1);
    ::chmod((temp / "noexec").c_str(), 0644);

    // Root ignores permission bits, so as root the scan has to run under another uid to be
    // refused.
    auto child = runInChild(ChildSetup::unprivileged, [&] {
        std::string out;
        // The limit caps the stored paths and not the count: 2 folders are unreadable in each
        // round, while 2, 1 and then 0 paths are kept.
        for (int64_t limit : {1000, 1, 0}) {
            ScanOptions options;
            options.unreadablePathLimit = limit;
            FileTree tree = DiskScanner(temp.path(), options).scan();
            out += std::to_string(tree.statistics().unreadableDirectories) + ":" +
                   std::to_string(tree.unreadablePaths().size()) + ";";
            if (limit == 1000) {
                for (const char* name : {"noread", "noexec", "open"}) {
                    NodeId node = *tree.nodeForPath(temp / name);
                    out += std::string(name) + "=" +
                           (tree.flags(node).contains(NodeFlags::unreadable) ? "U" : "-") +
                           std::to_string(tree.children(node).size()) + ";";
                }
                auto paths = tree.unreadablePaths();
                // Threads may report the folders in either order; sorting makes the text
                // comparable.
                std::sort(paths.begin(), paths.end());
                for (const auto& p : paths)
                    out += p.substr(temp.path().size()) + ";";
            }
        }
        return out;
    });
    // Reads as 2 unreadable folders with 2 paths, then flag and child count per folder. In
    // "open=-1" the dash means not flagged and the 1 is its one child, not a negative number.
    EXPECT_EQ(child.message, "2:2;noread=U0;noexec=U0;open=-1;/noexec;/noread;2:1;2:0;");
}

TEST(DiskScanner, CancelBeforeStartKeepsTheRootOnly) {
    TempDir temp;
    makeDir(temp / "a");
    DiskScanner scanner(temp.path());
    // A cancel that comes before the scan must be remembered, and repeating it must change
    // nothing.
    scanner.cancel();
    scanner.cancel();
    FileTree tree = scanner.scan();
    EXPECT_EQ(tree.nodeCount(), 1);
    EXPECT_TRUE(tree.statistics().wasCancelled);
    EXPECT_TRUE(scanner.isCancelled());
}

TEST(DiskScanner, CancelMidwayGivesAConsistentPartialTree) {
    TempDir temp;
    for (int i = 0; i < 60; ++i) {
        std::string d = temp / ("d" + std::to_string(i));
        makeDir(d);
        for (int j = 0; j < 60; ++j)
            makeDir(d + "/" + std::to_string(j));
    }
    ScanOptions options;
    options.threadCount = 2;
    DiskScanner scanner(temp.path(), options);
    auto future = scanner.scanAsync();
    // Waiting for 20 listings makes sure that the scan is under way, so the cancel meets a tree
    // that is already partly built.
    while (scanner.progress().directoryCount() < 20)
        std::this_thread::yield();
    scanner.cancel();
    FileTree tree = future.get();
    EXPECT_TRUE(tree.statistics().wasCancelled);
    // A full scan would read 3661 folders: the root, 60 below it and 60 in each of those.
    EXPECT_LT(scanner.progress().directoryCount(), 60 * 61 + 1);
    // The root is a node but was never an entry of a listing, hence the difference of one.
    // Equality also shows that no listing was counted as progress without reaching the tree.
    EXPECT_EQ(scanner.progress().itemCount(), tree.nodeCount() - 1);
    expectConsistent(tree);
}

TEST(DiskScanner, ProgressIsPublishedPerListing) {
    TempDir temp;
    makeDir(temp / "a");
    writeFile(temp / "a/f", 5000);
    DiskScanner scanner(temp.path());
    EXPECT_EQ(scanner.progress().currentDirectory(), "");
    FileTree tree = scanner.scan();
    // Two listings were read, the root's and that of a; they brought two items, a and a/f.
    EXPECT_EQ(scanner.progress().directoryCount(), 2);
    EXPECT_EQ(scanner.progress().itemCount(), 2);
    // Progress adds up what listings contain, so the root's own blocks, which no listing reports,
    // are taken off the total.
    EXPECT_EQ(scanner.progress().byteCount(), tree.allocatedSize(0) - allocatedOf(temp.path()));
}

TEST(DiskScanner, ThousandsOfLevelsScanWithoutLimits) {
    TempDir temp;
    constexpr int depth = 3000; // deeper than PATH_MAX allows as one path
    int fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
    // Each level is made relative to the descriptor of the one above, which is closed once the
    // next is open. As one path, 3000 times "/d" would be 6000 bytes, beyond the 4096 that Linux
    // accepts.
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    int leaf = ::openat(fd, "leaf", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(leaf, "abc", 3), 3);
    ::close(leaf);
    ::close(fd);

    FileTree tree = scan(temp.path());
    // The root, 3000 folders and the leaf.
    EXPECT_EQ(tree.nodeCount(), depth + 2);
    EXPECT_EQ(tree.statistics().unreadableDirectories, 0);
    // The leaf's 3 bytes must travel up through every level to the root.
    EXPECT_EQ(tree.logicalSize(0), 3u);
    EXPECT_EQ(tree.fileCount(0), 1);
}

TEST(DiskScanner, MountedFileSystemIsRecordedAndNotEntered) {
    TempDir temp;
    makeDir(temp / "mnt");
    makeDir(temp / "plain");
    // The mount exists only in the child's namespace and goes away with it, so the parent can
    // remove the temporary folder as usual.
    auto child = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        if (!testing::mountTmpfs(temp / "mnt")) return std::string("cannot mount: ") + std::strerror(errno);
        // Written after mounting, so the file lies on the tmpfs and shows up only when the scan
        // enters it.
        writeFile(temp / "mnt/inside", 100);
        std::string out;
        for (bool cross : {false, true}) {
            ScanOptions options;
            options.crossMountPoints = cross;
            FileTree tree = DiskScanner(temp.path(), options).scan();
            NodeId mnt = *tree.nodeForPath(temp / "mnt");
            out += std::string(tree.flags(mnt).contains(NodeFlags::mountPoint) ? "M" : "-") +
                   std::to_string(tree.children(mnt).size()) +
                   std::to_string(tree.statistics().skippedMountPoints) + ";";
        }
        return out;
    });
    if (child.skipped) GTEST_SKIP() << child.message;
    // Each group is flag, children, skipped mounts. Without crossing, M01 is a flagged folder with
    // no children and 1 skip; with crossing, M10 has the one file inside and no skip. The flag is
    // set both times.
    EXPECT_EQ(child.message, "M01;M10;");
}

// Out of descriptors, a scan waits for one: whether its own threads take them all (eight threads,
// eight free), whether descriptors held elsewhere leave fewer free than the scan would keep open,
// or whether another holder has them all for a while.
TEST(DiskScanner, RunningShortOfDescriptorsWaitsInsteadOfMarkingFoldersUnreadable) {
    TempDir temp;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 20; ++j)
            temp.makeFolder("f" + std::to_string(i) + "/d" + std::to_string(j) + "/x");
    struct Case {
        const char* name;
        int heldElsewhere; // descriptors open beside the scan
        bool allTakenAtFirst;
    };
    for (const Case& test : {Case{"own threads", 0, false}, Case{"held elsewhere", 120, false},
                             Case{"all taken for a while", 0, true}}) {
        // Once the hard limit is lowered, an ordinary process cannot raise it again, so each case
        // gets a child of its own.
        auto child = runInChild(ChildSetup::plain, [&]() -> std::string {
            ScanOptions options;
            options.threadCount = 8;
            // A first scan with descriptors to spare, so the sanitizers have what they need later.
            DiskScanner(temp.path(), options).scanAsync().get();
            std::vector<int> held;
            // These take up the low numbers and push the limit computed below upwards: the limit
            // then looks roomy although just 8 descriptors are free.
            for (int i = 0; i < test.heldElsewhere; ++i)
                held.push_back(::dup(0));
            int limit = 0;
            // Walks the descriptor numbers until 8 unused ones are found. With 0, 1, 2 and 4 open,
            // the free ones are 3 and 5 to 11, and limit ends at 12.
            for (int free = 0; free < 8; ++limit)
                if (::fcntl(limit, F_GETFD) == -1) ++free;
            // New descriptors always get numbers below this limit, so exactly the 8 gaps just
            // counted can still be filled.
            rlimit few{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return "cannot limit the descriptors";
            std::vector<int> taken;
            // Duplicates until the limit refuses, which leaves nothing free; in the other cases
            // the condition is false at once and nothing is taken.
            for (int fd; test.allTakenAtFirst && (fd = ::dup(0)) >= 0;)
                taken.push_back(fd);
            try {
                DiskScanner scanner(temp.path(), options);
                auto result = scanner.scanAsync();
                if (!taken.empty()) {
                    // Gives the scan time to run into the shortage before the descriptors are
                    // handed back.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    for (int fd : taken)
                        ::close(fd);
                }
                FileTree tree = result.get();
                // Complete means 370 folders: the root, 9 f folders, 180 d folders and 180 x
                // folders.
                return std::to_string(tree.statistics().unreadableDirectories) + " unreadable, " +
                       std::to_string(tree.statistics().directories) + " folders";
            } catch (const std::exception& error) {
                // An exception leaving the body would skip the child's report, so it is turned
                // into text.
                return error.what();
            }
        });
        EXPECT_EQ(child.message, "0 unreadable, 370 folders") << test.name;
    }
}

// The thread count follows the processors this thread may run on (its affinity), capped at 4.
TEST(ScanOptions, ThreadCountIsTheActiveProcessorsUpToFour) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    // The allowed processors need not be numbered without gaps, so their real numbers are
    // collected for use in the masks below.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
    // Pairs of processors and expected threads; 5 and 10 check the cap.
    const std::pair<int, int64_t> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {10, 4}};
    for (auto [processors, expected] : cases) {
        if (static_cast<size_t>(processors) > cpus.size()) {
            std::cout << "skipped " << processors << " processors: this machine lets the test use "
                      << cpus.size() << "\n";
            continue;
        }
        // Both stay 0 when the affinity cannot be set, which no expected value matches, so that
        // failure does not pass unnoticed.
        int64_t threads = 0, fromOptions = 0;
        // Affinity is per thread: a thread of its own leaves the test's unchanged.
        std::thread([&, processors = processors] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (int i = 0; i < processors; ++i)
                CPU_SET(cpus[static_cast<size_t>(i)], &some);
            if (::sched_setaffinity(0, sizeof some, &some) != 0) return;
            // Both values are taken inside this thread, since the count depends on the affinity of
            // the thread that asks.
            threads = ScanOptions::defaultThreadCount();
            fromOptions = ScanOptions().threadCount;
        }).join();
        EXPECT_EQ(threads, expected) << processors << " processors";
        EXPECT_EQ(fromOptions, expected) << processors << " processors";
    }
}

TEST(ScanOptions, Defaults) {
    ScanOptions options;
    EXPECT_GE(options.threadCount, 1);
    EXPECT_LE(options.threadCount, 4);
    EXPECT_FALSE(options.crossMountPoints);
    EXPECT_EQ(options.unreadablePathLimit, 1000);
    // The home folder is passed in, so the list can be checked without regard to the user running
    // the test; the last entry lies outside it.
    auto paths = ScanOptions::defaultOneAtATimePaths("/home/ann");
    ASSERT_EQ(paths.size(), 16u);
    EXPECT_EQ(paths.front(), "/home/ann/Desktop");
    EXPECT_EQ(paths[14], "/home/ann/Library/Messages");
    EXPECT_EQ(paths.back(), "/Volumes");
}

TEST(DiskScanner, OneAtATimeFoldersStillScanFully) {
    TempDir temp;
    makeDir(temp / "Music");
    makeDir(temp / "Music2");
    for (int i = 0; i < 20; ++i)
        makeDir(temp / ("Music/" + std::to_string(i)));
    writeFile(temp / "Music2/x", 1);
    ScanOptions options;
    options.threadCount = 4;
    // Music2 shares the beginning of the name but is not in the list.
    options.oneAtATimePaths = {temp / "Music"};
    FileTree tree = scan(temp.path(), options);
    // The root, Music, Music2 and the 20 folders in Music: reading some folders one at a time must
    // not lose any of them.
    EXPECT_EQ(tree.statistics().directories, 23);
    EXPECT_EQ(tree.statistics().files, 1);
}

} // namespace
} // namespace quill

namespace quill {

TEST(DiskScanner, AScanThatCannotRunIsAnError) {
    TempDir temp;
    testing::writeFile(temp / "a/b");
    {
        DiskScanner scanner(temp.path());
        auto first = scanner.scanAsync();
        // The second call itself must not throw; its error arrives through the future, and the
        // first scan still delivers its tree.
        auto second = scanner.scanAsync();
        EXPECT_GT(first.get().nodeCount(), 1);
        try {
            second.get();
            ADD_FAILURE() << "a second scanAsync delivered a tree";
        } catch (const ScanError& error) {
            EXPECT_EQ(error.kind(), ScanError::Kind::alreadyStarted);
        }
    }
    // Without threads to be had (no more processes for this user), neither kind of scan
    // may end the program.
    testing::ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        // The child already counts as one process, so no further thread may start. The limit does
        // not bind root, which is why the setup drops the privileges first.
        rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return "cannot limit the processes";
        ScanOptions options;
        options.threadCount = 4;
        DiskScanner scanner(temp.path(), options);
        // Both rounds use the same scanner: after scan has failed to start, scanAsync must again
        // say cannotStart and not alreadyStarted, so a failed start does not use the scanner up.
        for (bool async : {false, true}) {
            try {
                if (async)
                    scanner.scanAsync().get();
                else
                    scanner.scan();
                return async ? "scanAsync ran without threads" : "scan ran without threads";
            } catch (const ScanError& error) {
                // The expected error leads on to the next round; any other ends the child with its
                // text, which the parent then shows.
                if (error.kind() != ScanError::Kind::cannotStart) return error.what();
            }
        }
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

} // namespace quill
