#include "Knowledge/SpaceReport.h"

#include "ProbeFixtures.h"
#include "ScanCore/testing/TestTree.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill {
namespace {

using testing::FixtureRunner;
using testing::readTestData;
using testing::TemporaryFolder;

SpaceReport::VolumeValues volume(uint64_t total, uint64_t available, std::optional<uint64_t> important = {}) {
    SpaceReport::VolumeValues values;
    values.isVolume = true;
    values.totalCapacity = total;
    values.availableCapacity = available;
    values.importantAvailableCapacity = important;
    return values;
}

struct SpaceReportTest : ::testing::Test {
    std::shared_ptr<FixtureRunner> runner = std::make_shared<FixtureRunner>();
    KnowledgeEnvironment environment{"/home/ann", std::string("/sdk"), Date{}, runner};

    void answerWithRecordedContainer(const std::string& path) {
        runner->answer("/usr/sbin/diskutil info -plist " + path,
                       readTestData("probes/diskutil-info-root.plist"));
        runner->answer("/usr/sbin/diskutil apfs list -plist",
                       readTestData("probes/diskutil-apfs-list.plist"));
    }
    static std::vector<std::string> partNames(const SpaceReport& report) {
        std::vector<std::string> names;
        for (const auto& part : report.otherVolumes)
            names.push_back(part.name);
        return names;
    }
};

TEST_F(SpaceReportTest, VolumeValuesFromTheMountTable) {
    TemporaryFolder labels;
    std::string device = labels.write("devices/sdb1", "");
    labels.makeFolder("by-label");
    ASSERT_EQ(::symlink(device.c_str(), (labels / "by-label/My\\x20Stick").c_str()), 0);
    // The fixture's USB stick is the temporary "device" the label links to.
    MountTable table = MountTable::parse("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                         "40 22 8:17 / /media/ann/stick rw - vfat " +
                                         device + " rw\n");
    const VolumeCapacity capacity{1000, 700, 250};

    struct Case {
        std::string path;
        bool isVolume;
        std::optional<std::string> name;
    } cases[] = {
        {"/", true, "File System"},
        {"/media/ann/stick", true, "My Stick"},
        {"/media/ann", false, std::nullopt},
        {"/home/ann", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto values = SpaceReport::volumeValues(c.path, table, capacity, labels / "by-label");
        EXPECT_EQ(values.isVolume, c.isVolume);
        EXPECT_EQ(values.localizedName, c.name);
        EXPECT_EQ(values.totalCapacity, 1000u);
        EXPECT_EQ(values.availableCapacity, 250u);
        EXPECT_EQ(values.importantAvailableCapacity, 250u); // nothing purgeable on Linux
        EXPECT_EQ(values.usedCapacity, 700u);
    }
    // Root's reserve (1000 - 700 - 250) is not counted as used.
    auto tree = quill::testing::makeTree("/", {quill::testing::file("big", 100)});
    auto report = SpaceReport::make(tree, environment,
                                    SpaceReport::volumeValues("/", table, capacity, labels / "by-label"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->used, 700u);
    auto noStatvfs = SpaceReport::volumeValues("/", table, std::nullopt, labels / "by-label");
    EXPECT_FALSE(noStatvfs.totalCapacity);
}

TEST_F(SpaceReportTest, NoReportUnlessTheScanIsOfAWholeVolume) {
    auto tree = quill::testing::makeTree("/", {quill::testing::file("a", 100)});
    SpaceReport::VolumeValues notRoot = volume(1000, 500);
    notRoot.isVolume = false;
    SpaceReport::VolumeValues noTotal = volume(1000, 500);
    noTotal.totalCapacity.reset();
    SpaceReport::VolumeValues noAvailable = volume(1000, 500);
    noAvailable.availableCapacity.reset();
    for (const auto& values : {std::optional<SpaceReport::VolumeValues>{}, std::optional(notRoot),
                               std::optional(noTotal), std::optional(noAvailable)})
        EXPECT_FALSE(SpaceReport::make(tree, environment, values));
    EXPECT_TRUE(runner->calls.empty()); // no tool is asked for a folder that is no volume

    // A scanned folder of this machine that is no mount point: a temporary folder.
    TemporaryFolder folder;
    auto scanned = quill::testing::makeTree(folder.path(), {});
    EXPECT_FALSE(SpaceReport::make(scanned, environment));
}

TEST_F(SpaceReportTest, RootOfAContainerLeavesOutTheScannedSystemAndDataVolumes) {
    auto tree =
        quill::testing::makeTree("/", {quill::testing::file("a", 4096), quill::testing::file("b", 8192)});
    answerWithRecordedContainer("/");
    runner->answer("/usr/bin/tmutil listlocalsnapshots /", "Snapshots for disk /:\ncom.apple.os.update-1\n");
    SpaceReport::VolumeValues values = volume(400'000'000'000, 100'000'000'000, 120'000'000'000);
    values.localizedName = "Macintosh HD";

    auto report = SpaceReport::make(tree, environment, values);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->volumeName, "Macintosh HD");
    EXPECT_EQ(report->capacity, 494384795648u);             // the container's ceiling
    EXPECT_EQ(report->used, 494384795648u - 200000000000u); // ceiling minus free
    EXPECT_EQ(report->purgeable, 20'000'000'000u);
    EXPECT_EQ(report->scanned, tree.allocatedSize(0));
    // disk3s1 (the snapshot's volume), Data and the Data+System volume are left out; equal
    // sizes (Preboot, VM) keep the container's order.
    EXPECT_EQ(partNames(*report), (std::vector<std::string>{"Preboot", "VM", "Scratch", "Recovery"}));
    EXPECT_EQ(report->otherVolumes[0].explanation,
              "Files needed to start up, such as FileVault unlock data and system cryptexes.");
    EXPECT_EQ(report->otherVolumes[2].explanation, "Another volume sharing this disk's space.");
    EXPECT_EQ(report->otherVolumesSize(), 16'000'000'000u);
    EXPECT_EQ(report->localSnapshots, (std::vector<std::string>{"com.apple.os.update-1"}));
    EXPECT_EQ(report->unreadableFolders, tree.statistics().unreadableDirectories);
    EXPECT_EQ(report->unexplainedSize(), report->used - 16'000'000'000u - report->scanned);
}

TEST_F(SpaceReportTest, OtherVolumeRootListsSystemAndDataToo) {
    auto tree = quill::testing::makeTree("/media/ann/My Stick", {});
    answerWithRecordedContainer("/media/ann/My Stick");
    auto report = SpaceReport::make(tree, environment, volume(1000, 400));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->volumeName, "My Stick"); // no name: the last path component
    EXPECT_EQ(partNames(*report),
              (std::vector<std::string>{"Data", "Preboot", "VM", "Scratch", "Recovery", "Both"}));
    EXPECT_EQ(report->otherVolumes.back().explanation, "User data, apps and settings.");
    EXPECT_TRUE(report->localSnapshots.empty()); // the snapshot tool gave nothing
}

TEST_F(SpaceReportTest, WithoutAUsableContainerTheVolumeValuesDecide) {
    auto tree = quill::testing::makeTree("/", {quill::testing::file("big", 900)});
    struct Case {
        const char* what;
        std::optional<std::string> list;
        uint64_t capacity, used;
    } cases[] = {
        {"disk tool unavailable", std::nullopt, 1000, 600},
        {"ceiling not above free",
         "<plist><dict><key>Containers</key><array><dict><key>ContainerReference</key><string>disk3</string>"
         "<key>CapacityCeiling</key><integer>5000</integer><key>CapacityFree</key><integer>5000</integer>"
         "</dict></array></dict></plist>",
         5000, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runner->answer("/usr/sbin/diskutil info -plist /", readTestData("probes/diskutil-info-root.plist"));
        runner->answer("/usr/sbin/diskutil apfs list -plist", c.list);
        auto report =
            SpaceReport::make(tree, environment, volume(1000, 400, 300)); // important below available
        ASSERT_TRUE(report);
        EXPECT_EQ(report->capacity, c.capacity);
        EXPECT_EQ(report->used, c.used);
        EXPECT_EQ(report->purgeable, 0u);
        EXPECT_TRUE(report->otherVolumes.empty());
        EXPECT_EQ(report->unexplainedSize(), 0u); // the scan (900) exceeds used (600)
    }
}

TEST_F(SpaceReportTest, MountedVolumeRootOfThisMachineGetsAReport) {
    TemporaryFolder folder;
    const std::string mountPoint = folder.makeFolder("volume");
    auto child = quill::testing::runInChild(quill::testing::ChildSetup::mountNamespace, [&]() -> std::string {
        if (!quill::testing::mountTmpfs(mountPoint, "size=8m")) return "cannot mount a tmpfs";
        auto tree = quill::testing::makeTree(mountPoint, {});
        auto report = SpaceReport::make(tree, environment);
        auto inside = SpaceReport::make(quill::testing::makeTree(folder.path(), {}), environment);
        bool ok = report && !inside && report->capacity == 8u << 20 && report->volumeName == "volume" &&
                  report->used <= report->capacity && report->otherVolumes.empty();
        return ok ? "" : "the report does not match the mounted tmpfs";
    });
    if (child.skipped) GTEST_SKIP() << child.message;
    EXPECT_EQ(child.message, "");
}

TEST(SpaceReportRoles, Explanations) {
    struct Case {
        std::vector<std::string> roles;
        const char* text;
    } cases[] = {
        {{}, "Another volume sharing this disk's space."},
        {{"Preboot"}, "Files needed to start up, such as FileVault unlock data and system cryptexes."},
        {{"Recovery"}, "macOS Recovery, used to repair or reinstall macOS."},
        {{"VM"}, "Swap files and the sleep image."},
        {{"Update"}, "Staging area for macOS updates."},
        {{"System", "Data"}, "The sealed, read-only macOS system."}, // only the first counts
        {{"Data"}, "User data, apps and settings."},
        {{"Backup"}, "A system volume (Backup)."},
        {{"vm"}, "A system volume (vm)."}, // case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceReport::roleExplanation(c.roles), c.text);
}

} // namespace
} // namespace quill
