#include "App/Shell/VolumeRow.h"

#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"
#include "ScanCore/testing/TempFolder.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <map>

namespace quill {
namespace {

using namespace quill::testing;
using Tone = VolumeRowInfo::Tone;

constexpr uint64_t GB = 1'000'000'000;

const char* const mountInfo = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "2 1 0:22 / /proc rw,nosuid - proc proc rw\n"
                              "3 1 8:17 / /media/me/Backup rw,nosuid - ext4 /dev/sdb1 rw\n"
                              "4 1 7:0 / /media/me/Installer ro,nosuid - iso9660 /dev/loop0 ro\n"
                              "5 1 8:33 / /mnt/archive ro,relatime - ext4 /dev/sdc1 ro\n"
                              "6 1 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                              "7 1 8:17 /sub /home/me/bound rw - ext4 /dev/sdb1 rw\n"
                              "8 1 8:49 / /media/me/Full\\040Disk rw - ext4 /dev/sdd1 rw\n";

TEST(VolumeRows, FromAFixtureMountTableAndAFakeSys) {
    TempDir roots;
    roots.write("sys/dev/block/7:0/loop/backing_file", "/home/me/Downloads/installer.iso\n");
    std::filesystem::create_directories(roots / "dev/disk/by-label");
    const VolumeListRoots fake{roots / "sys", roots / "dev"};
    const std::map<std::string, VolumeCapacity> capacities = {
        // total, used blocks, available to users: root's reserve (5 GB on "/") is not used space
        {"/", {100 * GB, 80 * GB, 15 * GB}},
        {"/media/me/Backup", {1000 * GB, 0, 1000 * GB}},
        {"/media/me/Installer", {4 * GB, 4 * GB, 0}},
        {"/mnt/archive", {500 * GB, 400 * GB, 100 * GB}},
        {"/media/me/Full Disk", {100 * GB, 95 * GB, 5 * GB}},
    };
    struct Row {
        QString name, symbol, tag, sizeText;
        Tone tone;
        double fraction;
    };
    const Row expected[] = {
        {"File System", "internaldrive.fill", "",
         formatByteCount(80 * GB) + " of " + formatByteCount(100 * GB) + " used", Tone::orange, 0.8},
        {"Backup", "externaldrive.fill", "",
         formatByteCount(0) + " of " + formatByteCount(1000 * GB) + " used", Tone::green, 0.0},
        {"Installer", "externaldrive.fill", "Disk Image", formatByteCount(4 * GB), Tone::muted, 1.0},
        {"archive", "externaldrive.fill", "Read-Only", formatByteCount(400 * GB), Tone::muted, 0.8},
        {"Full Disk", "externaldrive.fill", "",
         formatByteCount(95 * GB) + " of " + formatByteCount(100 * GB) + " used", Tone::red, 0.95},
    };

    std::vector<StartVolume> volumes;
    for (const VolumeEntry& entry : listVolumes(MountTable::parse(mountInfo), fake))
        if (auto volume = startVolume(entry, capacities.at(entry.mountPoint))) volumes.push_back(*volume);
    ASSERT_EQ(volumes.size(), std::size(expected));
    for (size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        const VolumeRowInfo info = volumeRowInfo(volumes[i]);
        EXPECT_EQ(info.name, expected[i].name);
        EXPECT_EQ(info.symbol, expected[i].symbol);
        EXPECT_EQ(info.tag, expected[i].tag);
        EXPECT_EQ(info.sizeText, expected[i].sizeText);
        EXPECT_EQ(info.tone, expected[i].tone);
        EXPECT_DOUBLE_EQ(info.fraction, expected[i].fraction);
        EXPECT_EQ(info.tagToolTip.isEmpty(), expected[i].tag != "Disk Image");

        // The row shows the same.
        VolumeRow row(volumes[i]);
        EXPECT_EQ(row.findChild<QLabel*>("volumeSize")->text(), expected[i].sizeText);
        auto* tag = row.findChild<TagLabel*>("volumeTag");
        EXPECT_EQ(tag ? tag->text() : QString(), expected[i].tag);
        EXPECT_DOUBLE_EQ(row.findChild<BarGauge*>()->fraction(), expected[i].fraction);
    }
}

TEST(VolumeRows, UsageColoursAndEdgeSizes) {
    struct Case {
        const char* name;
        int64_t total, available;
        bool diskImage, readOnly;
        Tone tone;
        double fraction;
        QString tag;
    };
    const Case cases[] = {
        {"exactly 0.9 is orange", 1000, 100, false, false, Tone::orange, 0.9, ""},
        {"just above 0.9 is red", 1000, 99, false, false, Tone::red, 0.901, ""},
        {"exactly 0.75 is green", 1000, 250, false, false, Tone::green, 0.75, ""},
        {"just above 0.75 is orange", 1000, 249, false, false, Tone::orange, 0.751, ""},
        {"no capacity at all: empty bar", 0, 0, false, false, Tone::green, 0.0, ""},
        {"more available than total: nothing used", 100, 500, false, false, Tone::green, 0.0, ""},
        {"a read-only disk image is a disk image", 1000, 0, true, true, Tone::muted, 1.0, "Disk Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartVolume volume{"/media/x", "x", c.total, c.available, c.diskImage, c.readOnly};
        const VolumeRowInfo info = volumeRowInfo(volume);
        EXPECT_EQ(info.tone, c.tone);
        EXPECT_NEAR(info.fraction, c.fraction, 1e-12);
        EXPECT_EQ(info.tag, c.tag);
    }
    const VolumeRowInfo empty = volumeRowInfo({"/media/x", "x", 0, 0, false, false});
    EXPECT_EQ(empty.sizeText, formatByteCount(0) + " of " + formatByteCount(0) + " used");
}

TEST(VolumeRows, LoadingSkipsVolumesWithoutACapacity) {
    TempDir folder;
    VolumeEntry present;
    present.mountPoint = folder.path();
    present.name = "here";
    VolumeEntry missing;
    missing.mountPoint = folder / "not-there";
    missing.name = "gone";
    const auto volumes = loadStartVolumes({missing, present}, std::chrono::seconds(10));
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].name, "here");
    EXPECT_GT(volumes[0].total, 0);
}

} // namespace
} // namespace quill
