#include "Platform/MountTable.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/sysmacros.h>

namespace quill {
namespace {

MountTable fixture(const std::string& name) {
    return MountTable::read(std::string(QUILL_TEST_DATA) + "/" + name);
}

TEST(MountTable, ParsesEveryFieldOfAFixture) {
    MountTable table = fixture("mountinfo-desktop.txt");
    ASSERT_EQ(table.entries().size(), 10u) << "the malformed line is skipped";

    const MountEntry& root = table.entries()[0];
    EXPECT_EQ(root.mountID, 22);
    EXPECT_EQ(root.parentID, 1);
    EXPECT_EQ(root.device(), makedev(8, 2));
    EXPECT_EQ(root.root, "/");
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_EQ(root.fileSystemType, "ext4");
    EXPECT_EQ(root.source, "/dev/sda2");
    EXPECT_FALSE(root.readOnly());
    EXPECT_EQ(root.superOptions, (std::vector<std::string>{"rw", "errors=remount-ro"}));

    const MountEntry* bind = table.mountAt("/home/ann/Shared Folder");
    ASSERT_NE(bind, nullptr) << "\\040 decodes to a space";
    EXPECT_EQ(bind->root, "/ann/shared");

    const MountEntry* usb = table.mountAt("/media/ann/USB\\Stick");
    ASSERT_NE(usb, nullptr) << "\\134 decodes to a backslash";
    EXPECT_TRUE(usb->readOnly()) << "optional fields (shared:, master:) are skipped";
    EXPECT_EQ(usb->fileSystemType, "vfat");
}

TEST(MountTable, FindsTheMountHoldingAPath) {
    MountTable table = fixture("mountinfo-desktop.txt");
    struct Case {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/", "/"},
        {"/usr/bin", "/"},
        {"/home", "/home"},
        {"/home/ann/Documents", "/home"},
        {"/homework", "/"},
        {"/home/ann/Shared Folder/x", "/home/ann/Shared Folder"},
        {"/mnt/nfs/inner/file", "/mnt/nfs/inner"},
        {"/mnt/nfsx", "/"},
    };
    for (const auto& c : cases) {
        const MountEntry* entry = table.mountContaining(c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->mountPoint, c.mountPoint) << c.path;
    }
    EXPECT_TRUE(table.isMountPoint("/mnt/nfs"));
    EXPECT_FALSE(table.isMountPoint("/mnt"));
}

TEST(MountTable, EscapesAndMalformedInput) {
    EXPECT_EQ(decodeMountInfoEscapes("a\\040b\\011c\\012d\\134e"), "a b\tc\nd\\e");
    EXPECT_EQ(decodeMountInfoEscapes("trailing\\04"), "trailing\\04");
    EXPECT_EQ(decodeMountInfoEscapes("\\999"), "\\999");

    std::string malformed = "x y z\n"
                            "12 1 8:x / / rw - ext4 /dev/a rw\n"
                            "13 1 8:1 / relative rw - ext4 /dev/a rw\n"
                            "14 1 8:1 / /ok rw - ext4\n"
                            "15 1 8:1 / /fine rw - ext4 /dev/b rw\n";
    MountTable table = MountTable::parse(malformed);
    ASSERT_EQ(table.entries().size(), 1u);
    EXPECT_EQ(table.entries()[0].mountPoint, "/fine");
    EXPECT_TRUE(MountTable::read("/nonexistent/mountinfo").entries().empty());
}

TEST(MountTable, AnEmptySourceShiftsNoField) {
    // The kernel writes an empty source as nothing between two spaces.
    MountTable table = MountTable::parse("36 25 0:32 / /mnt/x rw,relatime shared:5 - tmpfs  ro,size=10k\n"
                                         "37 25 0:33 / /mnt/y rw - fuse.sshfs  rw\n");
    ASSERT_EQ(table.entries().size(), 2u);
    const MountEntry& x = table.entries()[0];
    EXPECT_EQ(x.fileSystemType, "tmpfs");
    EXPECT_EQ(x.source, "");
    EXPECT_EQ(x.superOptions, (std::vector<std::string>{"ro", "size=10k"}));
    EXPECT_TRUE(x.readOnly()); // given only among the super options
    EXPECT_EQ(table.entries()[1].superOptions, (std::vector<std::string>{"rw"}));
    EXPECT_FALSE(table.entries()[1].readOnly());
}

TEST(MountTable, PseudoFileSystems) {
    for (const char* type : {"proc", "sysfs", "tmpfs", "devtmpfs", "overlay", "squashfs", "cgroup2"})
        EXPECT_TRUE(isPseudoFileSystem(type)) << type;
    for (const char* type : {"ext4", "btrfs", "xfs", "vfat", "nfs4", "fuse.sshfs"})
        EXPECT_FALSE(isPseudoFileSystem(type)) << type;
}

} // namespace
} // namespace quill
