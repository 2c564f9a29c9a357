#include "Cleanup/TreeRemoval.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace quill;
using namespace quill::testing;

TEST(TreeRemoval, DeletesATreeWithoutFollowingItsLinks) {
    TempDir temp;
    writeFile(temp / "outside/keep.txt", "keep");
    writeFile(temp / "item/a/b/c.txt");
    writeFile(temp / "item/a/d.txt");
    ::symlink((temp / "outside").c_str(), (temp / "item/a/to-folder").c_str());
    ::symlink((temp / "outside/keep.txt").c_str(), (temp / "item/to-file").c_str());
    ::symlink("nowhere", (temp / "item/dangling").c_str());
    ::mkfifo((temp / "item/fifo").c_str(), 0600);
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
    EXPECT_FALSE(removeTree(temp / "link/"));
    EXPECT_FALSE(exists(temp / "link"));
    EXPECT_TRUE(exists(temp / "outside/keep.txt"));

    EXPECT_EQ(removeTree(temp / "missing"), std::errc::no_such_file_or_directory);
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
        if (error != std::errc::device_or_resource_busy) return "tmpfs: " + error.message();
        if (readFile(temp / "item/sub/volume/precious.txt") != "p") return "the tmpfs was entered";

        // A bind mount of the same file system has the same device: still not crossed.
        writeFile(temp / "elsewhere/precious.txt", "q");
        ::mkdir((temp / "item2").c_str(), 0755);
        ::mkdir((temp / "item2/bound").c_str(), 0755);
        if (::mount((temp / "elsewhere").c_str(), (temp / "item2/bound").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return "cannot bind mount";
        error = removeTree(temp / "item2");
        if (error != std::errc::device_or_resource_busy) return "bind: " + error.message();
        if (readFile(temp / "elsewhere/precious.txt") != "q") return "the bind mount was entered";

        // The item itself a mount point.
        error = removeTree(temp / "item/sub/volume");
        if (error != std::errc::device_or_resource_busy) return "mount root: " + error.message();
        ::umount2((temp / "item2/bound").c_str(), MNT_DETACH);
        ::umount2((temp / "item/sub/volume").c_str(), MNT_DETACH);
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(TreeRemoval, SplitsThePathIntoFolderAndName) {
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
        std::string path;
        int error; // 0 when it opens
        std::string folder;
    };
    const Case cases[] = {
        {temp / "real/sub/item", 0, temp / "real/sub"},
        {temp / "real//sub/item/", 0, temp / "real/sub"},
        {temp / "link", 0, temp.path()}, // the item itself may be a link
        {temp / "link/sub/item", ELOOP, ""},
        {temp / "real/sub/../sub/item", EINVAL, ""},
        {temp / "missing/item", ENOENT, ""},
    };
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
    EXPECT_TRUE(exists(temp / "real/sub/item"));
}

TEST(TreeRemoval, DeletesTreesDeeperThanTheDescriptorLimit) {
    TempDir temp;
    ChildReport report = runInChild(ChildSetup::plain, [&]() -> std::string {
        constexpr int depth = 3000;
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "cannot lower the descriptor limit";
        UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY));
        ::mkdirat(folder.get(), "item", 0755);
        folder.reset(::openat(folder.get(), "item", O_RDONLY | O_DIRECTORY));
        for (int i = 0; i < depth && folder; ++i) {
            ::close(::openat(folder.get(), "f", O_WRONLY | O_CREAT, 0644));
            ::mkdirat(folder.get(), "d", 0755);
            folder.reset(::openat(folder.get(), "d", O_RDONLY | O_DIRECTORY));
        }
        if (!folder) return "cannot build the tree";
        folder.reset();
        uint64_t bytes = 0;
        UniqueFd top(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY));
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
        writeFile(temp / "item/z/before.txt");
        writeFile(temp / "elsewhere/precious.txt", "q");
        ::mkdir((temp / "item/z/volume").c_str(), 0755);
        ::mkdir((temp / "item/z/bound").c_str(), 0755);
        if (!mountTmpfs(temp / "item/z/volume")) return "cannot mount a tmpfs";
        if (::mount((temp / "elsewhere").c_str(), (temp / "item/z/bound").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return "cannot bind mount";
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
