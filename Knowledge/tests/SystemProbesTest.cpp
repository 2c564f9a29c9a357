#include "Knowledge/SystemProbes.h"

#include "Knowledge/KnowledgeEnvironment.h"
#include "Knowledge/ProcessRunner.h"
#include "Knowledge/PropertyList.h"
#include "ProbeFixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

using namespace std::chrono_literals;
using testing::FixtureRunner;
using testing::readTestData;
using testing::ScopedVariable;
using testing::TemporaryFolder;

Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    return sys_days(
               year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           hours(hour) + minutes(minute) + seconds(second);
}

struct ProbeTest : ::testing::Test {
    std::shared_ptr<FixtureRunner> runner = std::make_shared<FixtureRunner>();
    KnowledgeEnvironment environment{"/Users/a", std::string("/sdk"), utc(2024, 6, 1), runner};
};

TEST(ProcessRunnerTest, OnlyASuccessfulRunGivesItsOutput) {
    TemporaryFolder folder;
    std::string plain = folder.write("plain.sh", "#!/bin/sh\necho hi\n");
    ::chmod(plain.c_str(), 0644);
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<std::string> output;
    } cases[] = {
        {folder / "missing", {}, std::nullopt},
        {plain, {}, std::nullopt},
        {folder.path(), {}, std::nullopt},
        {"/bin/sh", {"-c", "echo text; exit 1"}, std::nullopt},
        {"/bin/sh", {"-c", "echo early; sleep 1000"}, std::nullopt}, // stopped at the time-out
        {"/bin/sh", {"-c", "echo out; echo err >&2"}, "out\n"},      // standard error is dropped
        {"/bin/sh", {"-c", "read line || echo eof"}, "eof\n"},       // standard input is the null device
    };
    ProcessRunner runner(0.3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + (c.arguments.empty() ? "" : " " + c.arguments.back()));
        EXPECT_EQ(runner.run(c.executable, c.arguments), c.output);
    }
}

TEST(KnowledgeEnvironmentTest, AndroidSdkFolderComesFromTheFirstSource) {
    struct Case {
        std::optional<std::string> given;
        const char* androidHome;
        const char* sdkRoot;
        std::string expected;
    } cases[] = {
        {std::nullopt, nullptr, nullptr, "/Users/a/Android/Sdk"},
        {std::nullopt, "/opt/home-sdk", "/opt/root-sdk", "/opt/home-sdk"},
        {std::nullopt, nullptr, "/opt/root-sdk", "/opt/root-sdk"},
        {std::nullopt, "", "/opt/root-sdk", ""}, // set to the empty text still counts as set
        {std::string("/given"), "/opt/home-sdk", "/opt/root-sdk", "/given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedVariable home("ANDROID_HOME", c.androidHome);
        ScopedVariable root("ANDROID_SDK_ROOT", c.sdkRoot);
        KnowledgeEnvironment environment("/Users/a", c.given, utc(2024, 1, 1), nullptr);
        EXPECT_EQ(environment.androidSDK, c.expected);
        EXPECT_EQ(environment.home, "/Users/a"); // not resolvable: kept as given
    }
}

TEST(KnowledgeEnvironmentTest, HomeBehindALinkIsResolved) {
    TemporaryFolder folder;
    folder.makeFolder("real/me");
    ASSERT_EQ(::symlink((folder / "real").c_str(), (folder / "home").c_str()), 0);
    ScopedVariable home("ANDROID_HOME", nullptr);
    ScopedVariable root("ANDROID_SDK_ROOT", nullptr);
    KnowledgeEnvironment environment(folder / "home/me", std::nullopt, utc(2024, 1, 1), nullptr);
    EXPECT_EQ(environment.home, folder / "real/me");
    EXPECT_EQ(environment.androidSDK, folder / "real/me/Android/Sdk");
}

TEST_F(ProbeTest, EveryProbeCallsItsToolExactly) {
    SystemProbes::hasSimctl(environment);
    SystemProbes::simulatorRuntimes(environment);
    SystemProbes::simulatorDevices(environment);
    SystemProbes::localSnapshots("/Volumes/My Disk", environment);
    runner->answer("/usr/sbin/diskutil info -plist /Volumes/My Disk",
                   "<plist><dict><key>APFSContainerReference</key><string>disk3</string></dict></plist>");
    SystemProbes::apfsVolumes("/Volumes/My Disk", environment);
    EXPECT_EQ(runner->calls, (std::vector<std::string>{
                                 "/usr/bin/xcode-select -p",
                                 "/usr/bin/xcrun simctl runtime list -j",
                                 "/usr/bin/xcrun simctl list devices -j",
                                 "/usr/bin/tmutil listlocalsnapshots /Volumes/My Disk",
                                 "/usr/sbin/diskutil info -plist /Volumes/My Disk",
                                 "/usr/sbin/diskutil apfs list -plist",
                             }));
}

TEST_F(ProbeTest, HasSimctlNeedsANonBlankDeveloperFolder) {
    struct Case {
        std::optional<std::string> output;
        bool expected;
    } cases[] = {
        {"/Applications/Xcode.app/Contents/Developer\n", true}, // any non-blank answer of a substitute runner
        {" \t\n\r\n", false},
        {"", false},
        {std::string("/Dev\xff\n"), false}, // not UTF-8
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        runner->answer("/usr/bin/xcode-select -p", c.output);
        EXPECT_EQ(SystemProbes::hasSimctl(environment), c.expected) << c.output.value_or("(none)");
    }
}

TEST(SystemProbesTest, RuntimeNames) {
    struct Case {
        const char* identifier;
        const char* name;
    } cases[] = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS 17.2"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-0", "watchOS 10.0"},
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-2-beta", "iOS 17.2"},
        {"com.apple.CoreSimulator.SimRuntime.iOS-beta-2", "iOS-beta-2"},
        {"com.apple.CoreSimulator.SimRuntime.iOS", "iOS"},
        {"com.apple.CoreSimulator.SimRuntime.tvOS--17--1", "tvOS 17.1"}, // empty pieces dropped
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemProbes::runtimeName(c.identifier), c.name) << c.identifier;
}

TEST_F(ProbeTest, SimulatorRuntimesFromRecordedOutput) {
    runner->answer("/usr/bin/xcrun simctl runtime list -j", readTestData("probes/simctl-runtime-list.json"));
    auto runtimes = SystemProbes::simulatorRuntimes(environment);
    ASSERT_TRUE(runtimes);
    ASSERT_EQ(runtimes->size(), 2u); // the entry without "path" is dropped
    const SimulatorRuntime& ios = (*runtimes)[0];
    EXPECT_EQ(ios.identifier, "0C7D8E1A-2B3C-4D5E-8F90-A1B2C3D4E5F6");
    EXPECT_EQ(ios.runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-2");
    EXPECT_EQ(ios.version, "17.2");
    EXPECT_EQ(ios.build, "21C62");
    EXPECT_EQ(ios.lastUsed, utc(2024, 3, 1, 9, 30));
    EXPECT_FALSE((*runtimes)[1].lastUsed); // unparsable date: entry kept, no date
}

TEST_F(ProbeTest, SimulatorProbesRejectWrongShapes) {
    struct Case {
        std::optional<std::string> output;
        bool present;
    } runtimeCases[] = {
        {"[]", false},
        {R"({"a": {"identifier": "x", "path": "/p"}, "b": 1})", false},
        {"{not json", false},
        {std::nullopt, false},
        {"{}", true},
        {R"({"a": {"identifier": 7, "path": "/p"}})", true}, // wrong-typed required key: entry skipped
    };
    for (const auto& c : runtimeCases) {
        runner->answer("/usr/bin/xcrun simctl runtime list -j", c.output);
        auto runtimes = SystemProbes::simulatorRuntimes(environment);
        EXPECT_EQ(runtimes.has_value(), c.present) << c.output.value_or("(none)");
        if (runtimes) {
            EXPECT_TRUE(runtimes->empty());
        }
    }
    Case deviceCases[] = {
        {"[]", false},
        {R"({"devices": []})", false},
        {R"({"devices": {"r": {}}})", false},
        {R"({"devices": {"r": [1]}})", false},
        {R"({"other": {}})", false},
        {R"({"devices": {}})", true},
        {R"({"devices": {"r": [{"name": "no udid"}]}})", true},
    };
    for (const auto& c : deviceCases) {
        runner->answer("/usr/bin/xcrun simctl list devices -j", c.output);
        auto devices = SystemProbes::simulatorDevices(environment);
        EXPECT_EQ(devices.has_value(), c.present) << c.output.value_or("(none)");
        if (devices) {
            EXPECT_TRUE(devices->empty());
        }
    }
}

TEST_F(ProbeTest, SimulatorDevicesFromRecordedOutput) {
    runner->answer("/usr/bin/xcrun simctl list devices -j", readTestData("probes/simctl-list-devices.json"));
    auto devices = SystemProbes::simulatorDevices(environment);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3u);
    const SimulatorDevice& phone = devices->at("AAAA-1111");
    EXPECT_EQ(phone.name, "iPhone 15");
    EXPECT_EQ(phone.runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-2");
    EXPECT_TRUE(phone.isAvailable);
    EXPECT_EQ(phone.lastUsed, utc(2023, 6, 1, 12));
    const SimulatorDevice& unnamed = devices->at("BBBB-2222");
    EXPECT_EQ(unnamed.name, "BBBB-2222");
    EXPECT_TRUE(unnamed.isAvailable);
    EXPECT_FALSE(unnamed.lastUsed);
    const SimulatorDevice& broken = devices->at("CCCC-3333");
    EXPECT_FALSE(broken.isAvailable);
    EXPECT_EQ(broken.availabilityError, "runtime profile not found");

    runner->answer(
        "/usr/bin/xcrun simctl list devices -j",
        R"({"devices": {"r1": [{"udid": "U", "name": "one"}], "r2": [{"udid": "U", "name": "two"}]}})");
    devices = SystemProbes::simulatorDevices(environment);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1u);
    EXPECT_EQ(devices->at("U").runtimeIdentifier, "r2"); // the later one replaces the earlier
}

TEST_F(ProbeTest, ApfsContainerFromRecordedOutput) {
    runner->answer("/usr/sbin/diskutil info -plist /", readTestData("probes/diskutil-info-root.plist"));
    runner->answer("/usr/sbin/diskutil apfs list -plist", readTestData("probes/diskutil-apfs-list.plist"));
    auto container = SystemProbes::apfsVolumes("/", environment);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->reference, "disk3");
    EXPECT_EQ(container->capacity, 494384795648u);
    EXPECT_EQ(container->free, 200000000000u);
    EXPECT_EQ(container->scannedDevice, "disk3s1"); // disk3s1s1 is a snapshot of disk3s1
    ASSERT_EQ(container->volumes.size(), 7u);
    EXPECT_EQ(container->volumes[0],
              (SystemProbes::APFSVolume{"disk3s1", "Macintosh HD", {"System"}, 11000000000}));
    EXPECT_EQ(container->volumes[5].used, 3000000000u); // a real number, truncated
    EXPECT_TRUE(container->volumes[5].roles.empty());
    EXPECT_EQ(container->volumes[6].used, 0u); // not a number
    EXPECT_EQ(container->volumes[6].roles, (std::vector<std::string>{"Data", "System"}));
}

TEST_F(ProbeTest, ApfsContainerEdgeShapes) {
    const std::string info = R"(<plist><dict><key>APFSContainerReference</key><string>disk5</string>)"
                             R"(<key>DeviceIdentifier</key><string>disk9s9</string></dict></plist>)";
    const std::string list =
        R"(<plist><dict><key>Containers</key><array><dict><key>ContainerReference</key><string>disk5</string>)"
        R"(<key>CapacityFree</key><integer>10</integer><key>Volumes</key><array><dict>)"
        R"(<key>DeviceIdentifier</key><string>disk5s1</string><key>Roles</key><array><integer>1</integer></array>)"
        R"(</dict></array></dict></array></dict></plist>)";
    runner->answer("/usr/sbin/diskutil info -plist /x", info);
    runner->answer("/usr/sbin/diskutil apfs list -plist", list);
    auto container = SystemProbes::apfsVolumes("/x", environment);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->scannedDevice, "disk9s9"); // no volume matches: the device itself
    EXPECT_EQ(container->capacity, 0u);             // no "CapacityCeiling"
    EXPECT_EQ(container->free, 10u);
    ASSERT_EQ(container->volumes.size(), 1u);
    EXPECT_TRUE(container->volumes[0].roles.empty()); // roles of another type
    EXPECT_EQ(container->volumes[0].name, "");

    struct Case {
        const char* what;
        std::optional<std::string> info, list;
    } absentCases[] = {
        {"no info", std::nullopt, list},
        {"info without reference", "<plist><dict/></plist>", list},
        {"info not a dictionary", "<plist><array/></plist>", list},
        {"binary property list", "bplist00\x01\x02", list},
        {"malformed XML", "<plist><dict><key>APFS", list},
        {"key without value", "<plist><dict><key>APFSContainerReference</key></dict></plist>", list},
        {"no list", info, std::nullopt},
        {"containers of another type", info, "<plist><dict><key>Containers</key><dict/></dict></plist>"},
        {"a container that is no dictionary", info,
         "<plist><dict><key>Containers</key><array><string>disk5</string></array></dict></plist>"},
        {"no container with the reference", info,
         "<plist><dict><key>Containers</key><array><dict><key>ContainerReference</key>"
         "<string>disk6</string></dict></array></dict></plist>"},
    };
    for (const auto& c : absentCases) {
        runner->answer("/usr/sbin/diskutil info -plist /x", c.info);
        runner->answer("/usr/sbin/diskutil apfs list -plist", c.list);
        EXPECT_FALSE(SystemProbes::apfsVolumes("/x", environment)) << c.what;
    }
}

TEST_F(ProbeTest, LocalSnapshots) {
    struct Case {
        std::optional<std::string> output;
        std::optional<std::vector<std::string>> expected;
    } cases[] = {
        {"Snapshots for disk /:\ncom.apple.TimeMachine.2024-03-01-101010.local\n",
         std::vector<std::string>{"com.apple.TimeMachine.2024-03-01-101010.local"}},
        {" \tcom.apple.a \t\n\n\ncom.apple.b", std::vector<std::string>{"com.apple.a", "com.apple.b"}},
        {"Snapshots for disk /:\nnothing here\n", std::vector<std::string>{}},
        {std::string("com.apple.\xff\n"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        runner->answer("/usr/bin/tmutil listlocalsnapshots /", c.output);
        EXPECT_EQ(SystemProbes::localSnapshots("/", environment), c.expected) << c.output.value_or("(none)");
    }
}

TEST(KeyValueFileTest, LinesKeysAndValues) {
    TemporaryFolder folder;
    std::string path = folder.write("config.ini", "a = b\nx=y=z\r\n=v\nno equals sign\r\r\n\ttab\t=\tvalue \n"
                                                  "a=c\u2028k=w\vm=n\fp=q\u0085r=s\u2029t=u");
    auto values = readKeyValueFile(path);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::map<std::string, std::string>{{"a", "c"},
                                                           {"x", "y=z"},
                                                           {"", "v"},
                                                           {"tab", "value"},
                                                           {"k", "w"},
                                                           {"m", "n"},
                                                           {"p", "q"},
                                                           {"r", "s"},
                                                           {"t", "u"}}));
    EXPECT_FALSE(readKeyValueFile(folder.write("bad.ini", "a=\xff\n")));
    EXPECT_FALSE(readKeyValueFile(folder / "missing.ini"));
    EXPECT_EQ(readKeyValueFile(folder.write("empty.ini", "")), (std::map<std::string, std::string>{}));
}

TEST(SmallFileTest, OnlyRegularFilesReachedWithoutLinksAndWithinTheLimit) {
    TemporaryFolder folder;
    std::string regular = folder.write("real/info.plist", "contents");
    ASSERT_EQ(::symlink(regular.c_str(), (folder / "link.plist").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "real").c_str(), (folder / "linked").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    std::string limit = folder.write("limit", std::string(1 << 20, 'x'));
    std::string over = folder.write("over", std::string((1 << 20) + 1, 'x'));

    EXPECT_EQ(readSmallFile(regular), "contents");
    EXPECT_EQ(readSmallFile(limit)->size(), size_t(1) << 20);
    for (std::string path : {folder / "link.plist", folder / "linked/info.plist", folder / "fifo",
                             folder / "real", over, folder / "missing"})
        EXPECT_FALSE(readSmallFile(path)) << path; // a FIFO must not block either
    // Outside scanned folders a linked folder may lead to the file; the file itself is never a link.
    EXPECT_EQ(readSmallFile(folder / "linked/info.plist", FolderLinks::followed), "contents");
    EXPECT_FALSE(readSmallFile(folder / "link.plist", FolderLinks::followed));
}

TEST(PropertyListTest, ValuesAndMalformedDocuments) {
    auto list = PropertyList::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>s</key><string>a &amp; b</string>
  <key>n</key><integer>-5</integer>
  <key>big</key><integer>18446744073709551615</integer>
  <key>t</key><true/>
  <key>d</key><date>2024-03-01T12:00:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>nested</key><array><dict><key>k</key><string>v</string></dict></array>
</dict></plist>)");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list->stringAt("s"), "a & b");
    EXPECT_EQ((*list)["n"]->unsignedNumber(), 0u); // negative: 0
    EXPECT_EQ((*list)["big"]->unsignedNumber(), UINT64_MAX);
    EXPECT_EQ(*(*list)["t"]->boolean(), true);
    EXPECT_EQ(*(*list)["d"]->date(), utc(2024, 3, 1, 12));
    EXPECT_EQ(*(*list)["nested"]->array()->at(0).stringAt("k"), "v");
    EXPECT_FALSE((*list)["s"]->unsignedNumber());
    EXPECT_EQ((*list)["missing"], nullptr);

    for (const char* malformed :
         {"", "not xml", "<dict/>", "<plist><dict/><dict/></plist>",
          "<plist><dict><string>v</string></dict></plist>", "<plist><unknown/></plist>",
          "<plist><integer>12x</integer></plist>", "<plist><date>yesterday</date></plist>",
          "<plist><real>1.5.2</real></plist>"})
        EXPECT_FALSE(PropertyList::parse(malformed)) << malformed;
}

TEST(PropertyListTest, Iso8601Dates) {
    struct Case {
        const char* text;
        std::optional<Date> date;
    } cases[] = {
        {"2024-03-01T12:00:00Z", utc(2024, 3, 1, 12)},
        {"2024-03-01T12:00:00.250Z", utc(2024, 3, 1, 12) + 250ms},
        {"2024-03-01T14:30:00+02:30", utc(2024, 3, 1, 12)},
        {"2024-03-01T07:00:00-0500", utc(2024, 3, 1, 12)},
        {"2024-02-30T12:00:00Z", std::nullopt},
        {"2024-03-01 12:00:00Z", std::nullopt},
        {"2024-03-01T12:00:00", std::nullopt},
        {"2024-03-01T25:00:00Z", std::nullopt},
        {"", std::nullopt},
        // Beyond what the clock holds: unknown, never wrapped into another date.
        {"4048-03-01T00:00:00Z", std::nullopt},
        {"0001-01-01T00:00:00Z", std::nullopt},
        {"2262-04-12T00:00:00Z", std::nullopt},
        {"2262-04-11T00:00:00Z", utc(2262, 4, 11, 0)},
        {"1678-01-01T00:00:00Z", utc(1678, 1, 1, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIso8601(c.text), c.date) << c.text;
}

} // namespace
} // namespace quill
