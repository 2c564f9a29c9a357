#include "Cleanup/TreeRemoval.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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
