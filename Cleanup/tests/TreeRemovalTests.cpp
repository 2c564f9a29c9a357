/*
 * Checks removeTree and the helpers it stands beside: splitLastComponent, openItemFolder,
 * treeSizeAt and the RemovalTally. The trees hold links, mounts, read-only folders and great
 * depth, and precious files placed outside the item show whether a delete strayed. removeTree
 * returns an error code, so a false value means the item is gone. Mounts, descriptor limits and
 * unprivileged users are set up in a child, whose body returns an empty text for success or a
 * description of the failure.
 */
#include "Cleanup/TreeRemoval.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace quill;
using namespace quill::testing;

TEST(TreeRemoval, DeletesATreeWithoutFollowingItsLinks) {
    TempDir temp;
    // This file lies outside the item but is reachable through two of its links, so its loss would
    // show that a link was followed.
    writeFile(temp / "outside/keep.txt", "keep");
    writeFile(temp / "item/a/b/c.txt");
    writeFile(temp / "item/a/d.txt");
    ::symlink((temp / "outside").c_str(), (temp / "item/a/to-folder").c_str());
    ::symlink((temp / "outside/keep.txt").c_str(), (temp / "item/to-file").c_str());
    ::symlink("nowhere", (temp / "item/dangling").c_str());
    ::mkfifo((temp / "item/fifo").c_str(), 0600);
    // 200 nested folders make the walk go deep while the whole path still fits in a system call;
    // the test with 3000 levels goes beyond that.
    std::string deep = temp / "item/deep";
    for (int i = 0; i < 200; ++i)
        deep += "/d";
    std::filesystem::create_directories(deep);
    writeFile(deep + "/leaf");

    EXPECT_FALSE(removeTree(temp / "item"));
    EXPECT_FALSE(exists(temp / "item"));
    EXPECT_EQ(readFile(temp / "outside/keep.txt"), "keep");

    // An item that is itself a link to a folder goes as a link.
    ::symlink((temp / "outside").c_str(), (temp / "link").c_str());
    // The trailing slash would make the system resolve the link to its folder, so it must be
    // stripped before the item is looked at.
    EXPECT_FALSE(removeTree(temp / "link/"));
    EXPECT_FALSE(exists(temp / "link"));
    EXPECT_TRUE(exists(temp / "outside/keep.txt"));

    // A missing item is reported as an error and not taken for a finished delete.
    EXPECT_EQ(removeTree(temp / "missing"), std::errc::no_such_file_or_directory);
    // The root folder has no parent to remove it from, so it is refused as an argument.
    EXPECT_EQ(removeTree("/"), std::errc::invalid_argument);
}

TEST(TreeRemoval, NeverCrossesIntoAMountedFileSystem) {
    TempDir temp;
    ChildReport report = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        writeFile(temp / "item/sub/before.txt");
        ::mkdir((temp / "item/sub/volume").c_str(), 0755);
        if (!mountTmpfs(temp / "item/sub/volume")) return "cannot mount a tmpfs";
        writeFile(temp / "item/sub/volume/precious.txt", "p");
        std::error_code error = removeTree(temp / "item");
        // A mount below the item stops the delete with "busy", the same error the system gives for
        // removing a mount point.
        if (error != std::errc::device_or_resource_busy) return "tmpfs: " + error.message();
        if (readFile(temp / "item/sub/volume/precious.txt") != "p") return "the tmpfs was entered";

        // A bind mount of the same file system has the same device: still not crossed.
        writeFile(temp / "elsewhere/precious.txt", "q");
        ::mkdir((temp / "item2").c_str(), 0755);
        ::mkdir((temp / "item2/bound").c_str(), 0755);
        // The bind mount shows elsewhere at a second place, so deleting through it would destroy
        // precious.txt at its real place too.
        if (::mount((temp / "elsewhere").c_str(), (temp / "item2/bound").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return "cannot bind mount";
        error = removeTree(temp / "item2");
        if (error != std::errc::device_or_resource_busy) return "bind: " + error.message();
        if (readFile(temp / "elsewhere/precious.txt") != "q") return "the bind mount was entered";

        // The item itself a mount point.
        error = removeTree(temp / "item/sub/volume");
        // Here the mount is the item and not something inside it; the answer has to be the same.
        if (error != std::errc::device_or_resource_busy) return "mount root: " + error.message();
        ::umount2((temp / "item2/bound").c_str(), MNT_DETACH);
        ::umount2((temp / "item/sub/volume").c_str(), MNT_DETACH);
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(TreeRemoval, SplitsThePathIntoFolderAndName) {
    // Each case is path, folder, name. Trailing and doubled slashes vanish, an object directly
    // under the root keeps "/" as its folder, and a bare name lies in ".".
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b", "/a", "b"}, {"/a/b/", "/a", "b"}, {"/a//b", "/a", "b"},
        {"/x", "/", "x"},    {"//x", "/", "x"},    {"name", ".", "name"},
    };
    for (const auto& [path, folder, name] : cases)
        EXPECT_EQ(splitLastComponent(path), std::make_pair(folder, name)) << path;
}

TEST(TreeRemoval, OpensTheFolderOfAnItemWithoutFollowingLinks) {
    TempDir temp;
    writeFile(temp / "real/sub/item");
    ::symlink((temp / "real").c_str(), (temp / "link").c_str());
    struct Case {
        // The path of the item, whose last part is split off; only the part before it is opened.
        std::string path;
        int error; // 0 when it opens
        // The expected clean path of the opened folder, left empty where an error is expected,
        // because it is not compared then.
        std::string folder;
    };
    // A link is allowed as the last part but gives ELOOP further up. The path with ".." gives
    // EINVAL although it would lead to an existing item.
    const Case cases[] = {
        {temp / "real/sub/item", 0, temp / "real/sub"},
        {temp / "real//sub/item/", 0, temp / "real/sub"},
        {temp / "link", 0, temp.path()}, // the item itself may be a link
        {temp / "link/sub/item", ELOOP, ""},
        {temp / "real/sub/../sub/item", EINVAL, ""},
        {temp / "missing/item", ENOENT, ""},
    };
    // Both ways of walking must agree on errors and resulting paths, so one can stand in for the
    // other.
    for (FolderWalk walk : {FolderWalk::kernel, FolderWalk::components})
        for (const Case& c : cases) {
            ItemFolder folder;
            std::error_code error = openItemFolder(c.path, folder, walk);
            EXPECT_EQ(error.value(), c.error) << c.path << ": " << error.message();
            if (!error) {
                EXPECT_EQ(folder.path, c.folder) << c.path;
            }
        }

    // A link in the folder part leads neither the delete nor the size walk elsewhere.
    EXPECT_EQ(removeTree(temp / "link/sub/item"), std::errc::too_many_symbolic_link_levels);
    // link/sub/item and real/sub/item are the same file, so it would be gone had the link been
    // followed.
    EXPECT_TRUE(exists(temp / "real/sub/item"));
}

TEST(TreeRemoval, DeletesTreesDeeperThanTheDescriptorLimit) {
    TempDir temp;
    ChildReport report = runInChild(ChildSetup::plain, [&]() -> std::string {
        // 3000 levels are far more than the 64 descriptors allowed below, so a walk that holds one
        // open per level fails. At two characters a level the path is also longer than the 4096
        // bytes Linux takes in one call.
        constexpr int depth = 3000;
        // Soft and hard limit are both lowered, so the soft one cannot simply be raised again. The
        // child keeps this from the other tests.
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "cannot lower the descriptor limit";
        UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY));
        ::mkdirat(folder.get(), "item", 0755);
        // openat runs before reset does, so the parent's descriptor is still open when it is
        // needed.
        folder.reset(::openat(folder.get(), "item", O_RDONLY | O_DIRECTORY));
        // The tree is built step by step relative to the current folder, since its full path would
        // be too long. A failed open ends the loop and is reported after it.
        for (int i = 0; i < depth && folder; ++i) {
            ::close(::openat(folder.get(), "f", O_WRONLY | O_CREAT, 0644));
            ::mkdirat(folder.get(), "d", 0755);
            folder.reset(::openat(folder.get(), "d", O_RDONLY | O_DIRECTORY));
        }
        if (!folder) return "cannot build the tree";
        // Gives up the handle on the deepest folder, so the walks below do not have to share the
        // limit with it.
        folder.reset();
        uint64_t bytes = 0;
        UniqueFd top(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY));
        // The size is taken relative to an open parent folder, and that walk has to manage with
        // the same few descriptors.
        if (auto error = treeSizeAt(top.get(), "item", bytes)) return "size: " + error.message();
        if (bytes == 0) return "no size";
        if (auto error = removeTree(temp / "item")) return "delete: " + error.message();
        if (exists(temp / "item")) return "the tree is still there";
        return {};
    });
    EXPECT_EQ(report.message, "");
}

TEST(TreeRemoval, RefusesAFolderThatHoldsAMountBeforeTouchingIt) {
    TempDir temp;
    ChildReport report = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        // "a" is met before the mount in any order of listing: nothing of the item may go.
        writeFile(temp / "item/a");
        // The mounts lie in z beside this file, so a delete that notices them only on arrival may
        // already have removed item/a or before.txt.
        writeFile(temp / "item/z/before.txt");
        writeFile(temp / "elsewhere/precious.txt", "q");
        ::mkdir((temp / "item/z/volume").c_str(), 0755);
        ::mkdir((temp / "item/z/bound").c_str(), 0755);
        if (!mountTmpfs(temp / "item/z/volume")) return "cannot mount a tmpfs";
        if (::mount((temp / "elsewhere").c_str(), (temp / "item/z/bound").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return "cannot bind mount";
        // Tried with the mounts two levels below the item and then directly in it; both must be
        // refused with nothing gone.
        for (const std::string& path : {temp / "item", temp / "item/z"})
            if (std::error_code error = removeTree(path); error != std::errc::device_or_resource_busy)
                return path + ": " + error.message();
        if (!exists(temp / "item/a") || !exists(temp / "item/z/before.txt")) return "part of it was deleted";
        if (readFile(temp / "elsewhere/precious.txt") != "q") return "the bind mount was entered";
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(TreeRemoval, GivesReadOnlyFoldersOfTheUserTheirWriteBitBackButNotThoseOfOthers) {
    TempDir temp;
    // Open to everyone, because the child may run as a different user and has to create its files
    // here.
    makeDir(temp / "work", 0777);
    const bool asRoot = ::getuid() == 0;
    // Only root can prepare a folder that belongs to someone other than the child's user, so that
    // half of the test depends on it.
    if (asRoot) { // a folder of another user, read-only to the user who deletes
        writeFile(temp / "work/foreign/x");
        ::chmod((temp / "work/foreign").c_str(), 0755);
    }
    ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        // As Go leaves its module cache: every folder read-only, files too.
        const std::string mod = temp / "work/mod";
        // The read-only mode of a file does not hinder its removal; the write bit of the folder
        // around it does.
        writeFile(mod + "/pkg@v1.2.0/a.go", "package a", 0444);
        writeFile(mod + "/pkg@v1.2.0/sub/b.go", "package b", 0444);
        writeFile(mod + "/cache/download/c.zip", "zip", 0444);
        // The empty string is mod itself. With 0555 its folders can be listed and entered, but
        // nothing in them can be removed until the write bit is back.
        for (const char* folder : {"/pkg@v1.2.0/sub", "/pkg@v1.2.0", "/cache/download", "/cache", ""})
            ::chmod((mod + folder).c_str(), 0555);
        if (std::error_code error = removeTree(mod)) return "mod: " + error.message();
        if (exists(mod)) return "the module cache is still there";

        if (asRoot) {
            std::error_code error = removeTree(temp / "work/foreign");
            // Changing a mode is up to the owner, so for another user's folder the permission
            // error has to come through.
            if (error != std::errc::permission_denied) return "foreign: " + error.message();
            struct stat info {};
            // The wider mask includes the set-id and sticky bits, so a change to those would be
            // noticed too.
            if (::stat((temp / "work/foreign").c_str(), &info) != 0 || (info.st_mode & 07777) != 0755)
                return "the other user's folder was changed";
            if (!exists(temp / "work/foreign/x")) return "the other user's file went";
        }
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(TreeRemoval, ADeleteThatStopsCountsWhatWentBeforeIt) {
    TempDir temp;
    makeDir(temp / "work", 0777);
    const bool asRoot = ::getuid() == 0;
    if (asRoot) {
        // The folder "other" belongs to root, so the child cannot empty it, while the open mode of
        // mixed lets it add and remove entries beside it.
        writeFile(temp / "work/mixed/other/kept", std::string(20000, 'k'));
        ::chmod((temp / "work/mixed").c_str(), 0777);
    }
    ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        // The item's own folder cannot go (its parent is read-only and outside the item), so
        // everything inside goes first, in any order of listing.
        const std::string item = temp / "work/locked/item";
        writeFile(item + "/a.bin", std::string(100000, 'a'));
        writeFile(item + "/sub/b.bin", std::string(50000, 'b'));
        writeFile(item + "/sub/deeper/c.bin", std::string(9000, 'c'));
        ::chmod((temp / "work/locked").c_str(), 0555);
        // Measured as disk space and not as file length, to match what the tally counts.
        const uint64_t before = diskBytes(item);
        RemovalTally tally;
        std::error_code error = removeTree(item, &tally);
        if (error != std::errc::permission_denied) return "item: " + error.message();
        if (!exists(item) || exists(item + "/a.bin") || exists(item + "/sub")) return "not emptied";
        // The five are a.bin, sub, sub/b.bin, sub/deeper and sub/deeper/c.bin. The item's own
        // folder stays and is not counted.
        if (tally.removedEntries != 5) return "removed " + std::to_string(tally.removedEntries);
        // The tally has to equal the real drop in disk use. The file contents alone make 100000 +
        // 50000 + 9000 = 159000 bytes, which guards against both figures being too small.
        if (tally.freedBytes != before - diskBytes(item) || tally.freedBytes < 159000)
            return "freed " + std::to_string(tally.freedBytes) + " of " + std::to_string(before);

        RemovalTally none;
        // Created outside and then moved in while the folder is briefly writable, since nothing
        // can be added to it once it is locked.
        writeFile(temp / "work/file", "f");
        ::chmod((temp / "work/locked").c_str(), 0755);
        ::rename((temp / "work/file").c_str(), (temp / "work/locked/file").c_str());
        ::chmod((temp / "work/locked").c_str(), 0555);
        // Nothing was removed before the error, so the tally must still be at zero entries.
        if (removeTree(temp / "work/locked/file", &none) != std::errc::permission_denied ||
            none.removedEntries)
            return "a file that stays counted as removed";

        if (asRoot) { // another user's folder inside: what went before it is counted, whatever the order
            writeFile(temp / "work/mixed/mine.bin", std::string(30000, 'm'));
            writeFile(temp / "work/mixed/more/mine.bin", std::string(30000, 'm'));
            // Taken after the child's files were added, so it covers them as well as what root
            // left in "other".
            const uint64_t mixedBefore = diskBytes(temp / "work/mixed");
            RemovalTally mixed;
            if (removeTree(temp / "work/mixed", &mixed) != std::errc::permission_denied) return "mixed went";
            // How much goes before the foreign folder stops the delete depends on the listing
            // order, so the tally is compared with the measured difference and not with a fixed
            // number.
            if (mixed.freedBytes != mixedBefore - diskBytes(temp / "work/mixed"))
                return "mixed freed " + std::to_string(mixed.freedBytes);
            if (!exists(temp / "work/mixed/other/kept")) return "the other user's file went";
        }
        ::chmod((temp / "work/locked").c_str(), 0755);
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}
