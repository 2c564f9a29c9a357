#include "Platform/VolumeList.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quill {
namespace {

namespace fs = std::filesystem;

// A fake /sys and /dev in a temporary folder, and the fixture table with its sources in the fake /dev.
class VolumeListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quill-volumes-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        roots_.sys = (root_ / "sys").string();
        roots_.dev = (root_ / "dev").string();

        // A loop device with its backing file, and a partition of another one.
        touch(root_ / "sys/dev/block/7:1/loop/backing_file");
        touch(root_ / "sys/devices/virtual/block/loop2/loop/backing_file");
        fs::create_directories(root_ / "sys/devices/virtual/block/loop2/loop2p1");
        fs::create_symlink("../../devices/virtual/block/loop2/loop2p1", root_ / "sys/dev/block/259:0");
        // An ordinary disk.
        fs::create_directories(root_ / "sys/dev/block/8:2");

        for (const char* device : {"sda1", "sda2", "sda3", "sdb1", "sdc1"})
            touch(root_ / "dev" / device);
        fs::create_directories(root_ / "dev/disk/by-label");
        fs::create_symlink("../../sda2", root_ / "dev/disk/by-label/Debian");
        fs::create_symlink("../../sdb1", root_ / "dev/disk/by-label/KINGSTON\\x20USB");
        fs::create_symlink("../../sdc1", root_ / "dev/disk/by-label/Pool");
        fs::create_symlink("../../missing", root_ / "dev/disk/by-label/Dangling");

        std::ifstream in(std::string(QUILL_TEST_DATA) + "/mountinfo-volumes.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string table = text.str();
        for (size_t at; (at = table.find("@DEV@")) != std::string::npos;)
            table.replace(at, 5, roots_.dev);
        table_ = MountTable::parse(table);
    }

    void TearDown() override { fs::remove_all(root_); }

    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "";
    }

    const VolumeEntry* find(const std::vector<VolumeEntry>& volumes, std::string_view mountPoint) {
        for (const auto& volume : volumes)
            if (volume.mountPoint == mountPoint) return &volume;
        return nullptr;
    }

    fs::path root_;
    VolumeListRoots roots_;
    MountTable table_;
};

TEST_F(VolumeListTest, ListsOnlyTheVolumesAUserPicks) {
    const auto volumes = listVolumes(table_, roots_);
    std::vector<std::string> mountPoints;
    for (const auto& volume : volumes)
        mountPoints.push_back(volume.mountPoint);
    // In table order: no proc, sysfs, tmpfs, squashfs or overlay; nothing under /proc, /sys, /dev
    // or /run but /run/media; no bind of a part of /home; of a stack only the top; of two mounts
    // of one file system the first; btrfs subvolumes side by side, but not a subvolume's folder.
    EXPECT_EQ(mountPoints, (std::vector<std::string>{"/", "/boot/efi", "/home", "/run/media/ann/USB Stick",
                                                     "/media/ann/Installer", "/media/ann/Partitioned",
                                                     "/mnt/nfs", "/mnt/stack", "/mnt/first", "/srv/data",
                                                     "/srv/media", "/mnt/caf\xe9"}));
    const VolumeEntry* stack = find(volumes, "/mnt/stack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->fileSystemType, "xfs") << "the mount on top";
}

TEST_F(VolumeListTest, NamesDiskImagesAndReadOnlyMounts) {
    const auto volumes = listVolumes(table_, roots_);
    struct Case {
        const char* mountPoint;
        const char* name;
        bool diskImage;
        bool readOnly;
    } cases[] = {
        {"/", "Debian", false, false},                             // labelled root
        {"/home", "home", false, false},                           // no label: last component
        {"/run/media/ann/USB Stick", "KINGSTON USB", false, true}, // udev's \x20 decoded
        {"/media/ann/Installer", "Installer", true, false},        // loop device
        {"/media/ann/Partitioned", "Partitioned", true, true},     // partition of a loop device
        {"/mnt/nfs", "nfs", false, false},                         // remote, no device folder
        {"/srv/data", "Pool", false, false},                       // btrfs: matched by its source
        {"/mnt/caf\xe9", "caf\xef\xbf\xbd", false, false},         // invalid bytes repaired for display
    };
    for (const auto& c : cases) {
        const VolumeEntry* volume = find(volumes, c.mountPoint);
        ASSERT_NE(volume, nullptr) << c.mountPoint;
        EXPECT_EQ(volume->name, c.name) << c.mountPoint;
        EXPECT_EQ(volume->isDiskImage, c.diskImage) << c.mountPoint;
        EXPECT_EQ(volume->isReadOnly, c.readOnly) << c.mountPoint;
        EXPECT_EQ(volume->isRootVolume, std::string_view(c.mountPoint) == "/") << c.mountPoint;
    }
}

TEST_F(VolumeListTest, RootWithoutALabelIsFileSystem) {
    fs::remove(root_ / "dev/disk/by-label/Debian");
    const auto volumes = listVolumes(table_, roots_);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mountPoint, "/");
    EXPECT_EQ(volumes.front().name, "File System");

    fs::remove_all(root_ / "dev/disk");
    EXPECT_EQ(volumeName(table_.entries().front(), roots_), "File System") << "no by-label folder at all";
}

TEST(VolumeList, HiddenMountPoints) {
    struct Case {
        const char* mountPoint;
        bool hidden;
    } cases[] = {
        {"/proc", true},
        {"/proc/sys/fs/binfmt_misc", true},
        {"/sys/kernel/debug", true},
        {"/dev", true},
        {"/dev/hugepages", true},
        {"/run", true},
        {"/run/user/1000", true},
        {"/run/media", true},
        {"/run/media/ann/Disk", false},
        {"/running", false},
        {"/devices", false},
        {"/", false},
        {"/home/ann/proc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHiddenMountPoint(c.mountPoint), c.hidden) << c.mountPoint;
}

TEST_F(VolumeListTest, CapacitiesAreReadPerVolume) {
    VolumeEntry here;
    here.mountPoint = root_.string();
    const auto capacity = readVolumeCapacity(here);
    ASSERT_TRUE(capacity.has_value());
    EXPECT_GT(capacity->total, 0u);
    EXPECT_LE(capacity->used, capacity->total);

    VolumeEntry gone;
    gone.mountPoint = (root_ / "not-mounted").string();
    EXPECT_FALSE(readVolumeCapacity(gone).has_value())
        << "a failure gives no capacities, so the row is left out";
}

} // namespace
} // namespace quill
