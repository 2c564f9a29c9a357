#include "Knowledge/Detectors.h"

#include "ProbeFixtures.h"
#include "ScanCore/testing/TestTree.h"

#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quill {
namespace {

using quill::testing::dir;
using quill::testing::file;
using quill::testing::FixtureRunner;
using quill::testing::makeTree;
using quill::testing::TemporaryFolder;
using Type = Rule::DetectorType;

constexpr int64_t day = 86400;

Date utc(int year, unsigned month, unsigned d, int hour = 12) {
    using namespace std::chrono;
    return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(d))) +
           hours(hour);
}

const Date now = utc(2024, 6, 15);
const int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();

int64_t daysAgo(int64_t days) {
    return nowSeconds - days * day;
}

Rule rule(std::string title, std::optional<std::string> family = std::nullopt) {
    Rule r;
    r.id = "test";
    r.title = std::move(title);
    r.family = std::move(family);
    r.summary = "summary";
    r.safety = Safety::regenerates;
    return r;
}

Finding findingAt(const FileTree& tree, const std::string& path, Rule r = rule("Item"),
                  Captures captures = {}) {
    Finding finding;
    auto node = tree.nodeForPath(path);
    EXPECT_TRUE(node) << path;
    finding.node = node.value_or(0);
    finding.rule = std::move(r);
    finding.captures = std::move(captures);
    finding.size = tree.allocatedSize(finding.node);
    return finding;
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

struct DetectorsTest : ::testing::Test {
    std::shared_ptr<FixtureRunner> runner = std::make_shared<FixtureRunner>();
    TemporaryFolder folder;

    KnowledgeEnvironment environment(std::string home = "/home/ann", std::string sdk = "/nonexistent-sdk") {
        return KnowledgeEnvironment(std::move(home), std::move(sdk), now, runner);
    }
    void withSimctl(std::optional<std::string> devices, std::optional<std::string> runtimes = std::nullopt) {
        runner->answer("/usr/bin/xcode-select -p", "/Applications/Xcode.app/Contents/Developer\n");
        runner->answer("/usr/bin/xcrun simctl list devices -j", std::move(devices));
        runner->answer("/usr/bin/xcrun simctl runtime list -j", std::move(runtimes));
    }
    size_t callsOf(const std::string& line) const {
        return std::count(runner->calls.begin(), runner->calls.end(), line);
    }
};

TEST(DetectorTexts, AgesLabelsAndBaseTitles) {
    struct AgeCase {
        int64_t days;
        const char* text;
    } ages[] = {{59, "59 days"},  {60, "2 months"},   {364, "12 months"}, {365, "a year"}, {366, "12 months"},
                {730, "2 years"}, {400, "13 months"}, {1, "1 days"},      {0, "0 days"},   {-5, "-5 days"}};
    for (const auto& c : ages)
        EXPECT_EQ(formatAge(c.days), c.text) << c.days;

    struct LabelCase {
        const char* path;
        std::optional<std::string> label;
    } labels[] = {{"system-images/android-34/google_apis/arm64-v8a", "API 34"},
                  {"/system-images/android-TiramisuPrivacySandbox/x/", "API TiramisuPrivacySandbox"},
                  {"system-images/google_apis", std::nullopt},
                  {"", std::nullopt}};
    for (const auto& c : labels)
        EXPECT_EQ(androidAPILabel(c.path), c.label) << c.path;

    struct TitleCase {
        Rule rule;
        const char* base;
    } titles[] = {{rule("Build folder of {name}"), "Build folder of"},
                  {rule("Cache {a}\t {b} of {c} here"), "Cache of here"},
                  {rule("Empty {} stays"), "Empty {} stays"},
                  {rule("Unclosed {name"), "Unclosed {name"},
                  {rule("Xcode {version}", "Xcode"), "Xcode"}};
    for (const auto& c : titles)
        EXPECT_EQ(groupBaseTitle(c.rule), c.base) << c.rule.title;

    EXPECT_EQ(formatMonthYear(utc(2024, 3, 15), "en"), "Mar 2024");
    EXPECT_EQ(formatMonthYear(utc(2024, 3, 15), "de"), "März 2024");
    EXPECT_EQ(formatAbbreviatedDate(utc(2024, 3, 15), "en_US"), "Mar 15, 2024");
}

TEST_F(DetectorsTest, UnusedCountsTheNewestDateBelowTheNode) {
    auto tree = makeTree(
        "/r", {dir("old", {dir("deep", {file("f", 10, daysAgo(800))}, daysAgo(900))}, daysAgo(900)),
               dir("stale", {file("f", 10, daysAgo(200))}, daysAgo(300)),
               dir("fresh", {dir("deep", {file("new", 10, daysAgo(1))}, daysAgo(400))}, daysAgo(400))});
    Detectors detectors(tree, environment());
    struct Case {
        const char* path;
        std::optional<int64_t> days;
        std::optional<std::string> titleEnd;
    } cases[] = {
        {"/r/stale", std::nullopt, " unchanged for 6 months"},
        {"/r/old", 365, " unchanged for a year"},
        {"/r/old", 30, " unchanged for 30 days"},
        {"/r/old", 730, " unchanged for 2 years"},
        {"/r/old", 400, " unchanged for 13 months"},
        {"/r/stale", 200, std::nullopt}, // exactly 200 days: not strictly older
        {"/r/fresh", std::nullopt, std::nullopt},
        {"/r/fresh", 0, " unchanged for 0 days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.days.value_or(-1)));
        Finding finding = findingAt(tree, c.path, rule("Build folder of {name}"));
        detectors.run(Type::unused, c.days, finding);
        if (!c.titleEnd) {
            EXPECT_TRUE(finding.issues.empty());
            continue;
        }
        ASSERT_EQ(finding.issues.size(), 1u);
        EXPECT_EQ(finding.issues[0].kind, Issue::Kind::unused);
        EXPECT_EQ(finding.issues[0].groupTitle, std::string("Build folder of") + *c.titleEnd);
        EXPECT_FALSE(finding.issues[0].groupReason);
        EXPECT_FALSE(finding.subtitle);
    }
    Finding stale = findingAt(tree, "/r/stale");
    detectors.run(Type::unused, std::nullopt, stale);
    EXPECT_EQ(stale.issues.at(0).message,
              "Unchanged since " + formatMonthYear(Date(std::chrono::seconds(daysAgo(200)))));
}

TEST_F(DetectorsTest, NestedFindingsAndRemovedNodesSeeTheirOwnSubtrees) {
    auto tree = makeTree(
        "/r",
        {dir("outer",
             {dir("inner", {file("old", 10, daysAgo(500))}, daysAgo(500)), file("recent", 10, daysAgo(2))},
             daysAgo(500)),
         dir("cleaned", {dir("gone", {file("new", 1, daysAgo(1))}, daysAgo(1))}, daysAgo(400))});
    tree.markRemoved(*tree.nodeForPath("/r/cleaned/gone"));
    Detectors detectors(tree, environment());
    struct Case {
        const char* path;
        bool stale;
    } cases[] = {{"/r/outer", false}, {"/r/outer/inner", true}, {"/r/cleaned", true}};
    for (const auto& c : cases) {
        Finding finding = findingAt(tree, c.path);
        detectors.run(Type::unused, std::nullopt, finding);
        EXPECT_EQ(finding.issues.size(), c.stale ? 1u : 0u) << c.path;
    }
}

TEST_F(DetectorsTest, ProjectUnusedLooksAtTheRestOfTheProject) {
    auto tree = makeTree(
        "/home/ann",
        {dir("Projects",
             {dir("app",
                  {dir("build", {file("o", 10, daysAgo(1))}, daysAgo(1)), file("main.c", 10, daysAgo(200))},
                  daysAgo(200)),
              dir("live", {dir("build", {}, daysAgo(300)), file("main.c", 10, daysAgo(1))}, daysAgo(300)),
              dir("solo", {dir("build", {file("o", 10, daysAgo(1))}, daysAgo(1))}, daysAgo(100))},
             daysAgo(1))});
    Detectors detectors(tree, environment());
    Rule withAdvice = rule("Build output");
    withAdvice.advice = "Rebuild {name} when needed";

    Finding stale = findingAt(tree, "/home/ann/Projects/app/build", withAdvice, {{"name", "app"}});
    detectors.run(Type::projectUnused, std::nullopt, stale);
    ASSERT_EQ(stale.issues.size(), 1u);
    EXPECT_EQ(stale.subtitle, "~/Projects/app");
    EXPECT_EQ(stale.issues[0].message,
              "Project unchanged since " + formatMonthYear(Date(std::chrono::seconds(daysAgo(200)))));
    EXPECT_EQ(stale.issues[0].groupTitle, "Build output in projects untouched for 3 months");
    EXPECT_EQ(stale.issues[0].groupReason, "Rebuild app when needed");

    // A project holding nothing but the build folder: the project folder's own date decides.
    Finding solo = findingAt(tree, "/home/ann/Projects/solo/build");
    detectors.run(Type::projectUnused, std::nullopt, solo);
    EXPECT_EQ(solo.subtitle, "~/Projects/solo");
    EXPECT_EQ(solo.issues.size(), 1u);

    Finding keepsSubtitle = findingAt(tree, "/home/ann/Projects/app/build");
    keepsSubtitle.subtitle = "earlier";
    detectors.run(Type::projectUnused, std::nullopt, keepsSubtitle);
    EXPECT_EQ(keepsSubtitle.subtitle, "earlier");
    EXPECT_FALSE(keepsSubtitle.issues.at(0).groupReason); // the rule has no advice

    for (const char* quiet : {"/home/ann/Projects/live/build", "/home/ann"}) {
        Finding finding = findingAt(tree, quiet);
        detectors.run(Type::projectUnused, std::nullopt, finding);
        EXPECT_TRUE(finding.issues.empty()) << quiet;
        EXPECT_FALSE(finding.subtitle) << quiet;
    }
}

TEST_F(DetectorsTest, SimulatorDevicesAgainstTheToolsList) {
    withSimctl(R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-17-2": [
        {"udid": "OLD", "name": "iPhone 15", "lastUsedAt": "2023-01-01T00:00:00Z"},
        {"udid": "NEVER", "name": "iPad"},
        {"udid": "BROKEN", "name": "iPhone X", "isAvailable": false},
        {"udid": "ERROR", "name": "iPhone Y", "isAvailable": false, "availabilityError": "runtime missing"}]}})");
    auto tree = makeTree("/r", {dir("OLD"), dir("NEVER"), dir("BROKEN"), dir("ERROR"), dir("GONE")});
    Detectors detectors(tree, environment());
    struct Case {
        const char* udid;
        const char* subtitle;
        std::optional<Issue::Kind> kind;
        const char* message;
        const char* groupTitle;
    } cases[] = {
        {"OLD", "iPhone 15 \u00B7 iOS 17.2", Issue::Kind::unused, nullptr,
         "Simulators not used for 6 months"},
        {"NEVER", "iPad \u00B7 iOS 17.2", std::nullopt, nullptr, nullptr},
        {"BROKEN", "iPhone X \u00B7 iOS 17.2", Issue::Kind::unavailable, "Unavailable",
         "Unavailable simulators"},
        {"ERROR", "iPhone Y \u00B7 iOS 17.2", Issue::Kind::unavailable, "runtime missing",
         "Unavailable simulators"},
        {"GONE", "Unknown simulator", Issue::Kind::leftover, "Not known to Xcode",
         "Leftover simulator folders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.udid);
        Finding finding = findingAt(tree, std::string("/r/") + c.udid);
        detectors.run(Type::simulatorDevice, std::nullopt, finding);
        EXPECT_EQ(finding.captures.at("udid"), c.udid);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        ASSERT_EQ(finding.issues.size(), c.kind ? 1u : 0u);
        if (!c.kind) continue;
        EXPECT_EQ(finding.issues[0].kind, *c.kind);
        if (c.message) {
            EXPECT_EQ(finding.issues[0].message, c.message);
        }
        EXPECT_EQ(finding.issues[0].groupTitle, c.groupTitle);
        EXPECT_TRUE(finding.issues[0].groupReason);
    }
    EXPECT_EQ(callsOf("/usr/bin/xcrun simctl list devices -j"), 1u); // asked once per analysis

    withSimctl(R"({"devices": {}})");
    Detectors noDevices(tree, environment());
    Finding finding = findingAt(tree, "/r/OLD");
    noDevices.run(Type::simulatorDevice, std::nullopt, finding);
    EXPECT_EQ(finding.issues.at(0).kind, Issue::Kind::leftover);
}

TEST_F(DetectorsTest, SimulatorDeviceWithoutTheToolReadsItsDevicePlist) {
    folder.write("Devices/UDID-1/device.plist",
                 plist("<key>name</key><string>iPhone 15</string><key>runtime</key>"
                       "<string>com.apple.CoreSimulator.SimRuntime.iOS-17-2</string>"));
    folder.write("Devices/UDID-2/device.plist", plist("<key>name</key><string>Watch</string>"));
    folder.write("Devices/UDID-3/device.plist", plist("<key>name</key><integer>3</integer>"));
    folder.write("Devices/UDID-4/device.plist", "garbage");
    auto tree = makeTree(folder.path(),
                         {dir("Devices", {dir("UDID-1"), dir("UDID-2"), dir("UDID-3"), dir("UDID-4")})});
    Detectors detectors(tree, environment()); // no xcode-select answer: the tool is missing
    struct Case {
        const char* udid;
        std::optional<std::string> subtitle;
    } cases[] = {{"UDID-1", "iPhone 15 \u00B7 iOS 17.2"},
                 {"UDID-2", "Watch"},
                 {"UDID-3", std::nullopt},
                 {"UDID-4", std::nullopt}};
    for (const auto& c : cases) {
        Finding finding = findingAt(tree, folder / "Devices/" + c.udid);
        detectors.run(Type::simulatorDevice, std::nullopt, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle) << c.udid;
        EXPECT_TRUE(finding.issues.empty());
    }
    EXPECT_EQ(callsOf("/usr/bin/xcode-select -p"), 1u);
}

TEST_F(DetectorsTest, SimulatorRuntimesInTheMatchedFolder) {
    withSimctl(
        R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-17-2": [{"udid": "D"}]}})",
        R"({"a": {"identifier": "A", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-2",
                         "build": "21C62", "path": "/r/Volumes/iOS2/Runtime"},
                   "b": {"identifier": "B", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-16-4",
                         "build": "20E247", "path": "/r/Volumes/old/Runtime", "lastUsedAt": "2023-04-10T12:00:00Z"},
                   "c": {"identifier": "C", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.tvOS-17-0",
                         "build": "21J", "path": "/r/Volumes/tv"}})");
    auto tree = makeTree("/r", {dir("Volumes", {dir("iOS"), dir("iOS2"), dir("old"), dir("tv")})});
    Detectors detectors(tree, environment());
    struct Case {
        const char* folder;
        std::optional<std::string> identifier, subtitle, message;
    } cases[] = {
        {"iOS", std::nullopt, std::nullopt, std::nullopt}, // iOS2 merely begins with its name
        {"iOS2", "A", "iOS 17.2 (21C62)", std::nullopt},   // a device uses it
        {"old", "B", "iOS 16.4 (20E247)",
         "No simulator uses it; last used " + formatMonthYear(utc(2023, 4, 10))},
        {"tv", "C", "tvOS 17.0 (21J)", "No simulator uses it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Finding finding = findingAt(tree, std::string("/r/Volumes/") + c.folder);
        detectors.run(Type::simulatorRuntime, 5, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        auto identifier = finding.captures.find("identifier");
        EXPECT_EQ(identifier == finding.captures.end() ? std::nullopt : std::optional(identifier->second),
                  c.identifier);
        ASSERT_EQ(finding.issues.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(finding.issues[0].message, *c.message);
            EXPECT_EQ(finding.issues[0].groupTitle, "Simulator runtimes no simulator uses");
        }
    }
    EXPECT_EQ(callsOf("/usr/bin/xcrun simctl runtime list -j"), 1u);

    withSimctl(
        std::nullopt,
        R"({"b": {"identifier": "B", "runtimeIdentifier": "x", "build": "1", "path": "/r/Volumes/old"}})");
    Detectors withoutDevices(tree, environment());
    Finding finding = findingAt(tree, "/r/Volumes/old");
    withoutDevices.run(Type::simulatorRuntime, std::nullopt, finding);
    EXPECT_EQ(finding.subtitle, "x (1)");
    EXPECT_TRUE(finding.issues.empty()); // device list unavailable: no verdict
}

TEST_F(DetectorsTest, DerivedDataOfMissingAndIdleProjects) {
    const std::string home = folder.makeFolder("home");
    folder.makeFolder("home/Projects/Here.xcodeproj");
    folder.write("dd/Gone-1/info.plist", plist("<key>WorkspacePath</key><string>" + home +
                                               "/Projects/Gone.xcodeproj</string><key>LastAccessedDate</key>"
                                               "<date>2020-01-01T00:00:00Z</date>"));
    folder.write("dd/Here-1/info.plist", plist("<key>WorkspacePath</key><string>" + home +
                                               "/Projects/Here.xcodeproj</string><key>LastAccessedDate</key>"
                                               "<date>2024-02-01T12:00:00Z</date>"));
    folder.write("dd/Recent-1/info.plist",
                 plist("<key>LastAccessedDate</key><date>2024-06-01T00:00:00Z</date>"));
    folder.write("dd/Broken-1/info.plist", "<plist><dict><key>WorkspacePath</key>");
    auto tree = makeTree(folder.path(),
                         {dir("dd", {dir("Gone-1"), dir("Here-1"), dir("Recent-1"), dir("Broken-1")})});
    Detectors detectors(tree, environment(home));
    struct Case {
        const char* name;
        std::optional<std::string> subtitle;
        std::vector<Issue::Kind> kinds;
    } cases[] = {
        {"Gone-1", "~/Projects/Gone.xcodeproj", {Issue::Kind::missingProject}}, // old too, but only this
        {"Here-1", "~/Projects/Here.xcodeproj", {Issue::Kind::unused}},
        {"Recent-1", std::nullopt, {}},
        {"Broken-1", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Finding finding = findingAt(tree, folder / "dd/" + c.name);
        detectors.run(Type::derivedData, std::nullopt, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        std::vector<Issue::Kind> kinds;
        for (const auto& issue : finding.issues)
            kinds.push_back(issue.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (c.kinds == std::vector{Issue::Kind::unused}) {
            EXPECT_EQ(finding.issues[0].message, "Last opened " + formatMonthYear(utc(2024, 2, 1)));
            EXPECT_EQ(finding.issues[0].groupTitle, "Build data of projects not opened for 2 months");
        }
    }
}

TEST_F(DetectorsTest, AndroidVirtualDevices) {
    const std::string sdk = folder.makeFolder("sdk");
    folder.makeFolder("sdk/system-images/android-33/google_apis/x86_64");
    folder.write("avd/Pixel.avd/config.ini",
                 "avd.ini.displayname = Pixel 8\n"
                 "image.sysdir.1 = system-images/android-34/google_apis/arm64-v8a/\n");
    folder.write("avd/Old.avd/config.ini", "image.sysdir.1=system-images/android-33/google_apis/x86_64/\n");
    auto tree = makeTree(folder.path(),
                         {dir("avd", {dir("Pixel.avd", {}, daysAgo(1)), dir("Old.avd", {}, daysAgo(400)),
                                      dir("Bare_Device.avd", {}, daysAgo(400))})});
    struct Case {
        const char* name;
        std::string sdk;
        Captures captures;
        const char* subtitle;
        std::optional<Issue::Kind> kind;
        const char* message;
    } cases[] = {
        {"Pixel.avd",
         sdk,
         {},
         "Pixel 8 \u00B7 API 34",
         Issue::Kind::cannotStart,
         "Its system image (system-images/android-34/google_apis/arm64-v8a) isn't installed"},
        {"Pixel.avd", folder / "no-sdk", {}, "Pixel 8 \u00B7 API 34", std::nullopt, nullptr}, // only the age
                                                                                              // test
        {"Old.avd", sdk, {{"name", "My_Old"}}, "My Old \u00B7 API 33", Issue::Kind::unused, nullptr},
        {"Bare_Device.avd", sdk, {}, "Bare Device.avd", Issue::Kind::unused, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.sdk);
        Detectors detectors(tree, environment("/home/ann", c.sdk));
        Finding finding = findingAt(tree, folder / "avd/" + c.name, rule("Emulator"), c.captures);
        detectors.run(Type::androidVirtualDevice, std::nullopt, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        ASSERT_EQ(finding.issues.size(), c.kind ? 1u : 0u);
        if (!c.kind) continue;
        EXPECT_EQ(finding.issues[0].kind, *c.kind);
        if (c.message) {
            EXPECT_EQ(finding.issues[0].message, c.message);
        }
        if (*c.kind == Issue::Kind::unused) {
            EXPECT_EQ(finding.issues[0].groupTitle, "Emulators not used for 6 months");
        }
    }
}

TEST_F(DetectorsTest, AndroidSystemImagesUsedByNoEmulator) {
    const std::string home = folder.makeFolder("home");
    // ~/.android lives elsewhere behind a link, as it does when moved to a larger disk.
    folder.write("elsewhere/avd/a.avd/config.ini",
                 "image.sysdir.1=/system-images/android-34/google_apis/arm64-v8a/\n");
    folder.write("elsewhere/avd/b.ini",
                 "image.sysdir.1=system-images/android-30/default/x86\n"); // not an .avd
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "home/.android").c_str()), 0);
    auto tree = makeTree("/sdk", {dir("images", {dir("used"), dir("unused"), dir("partial")})});
    Detectors detectors(tree, environment(home));
    struct Case {
        const char* folder;
        Captures captures;
        std::optional<std::string> subtitle;
        bool issue;
    } cases[] = {
        {"used",
         {{"api", "android-34"}, {"tag", "google_apis"}, {"abi", "arm64-v8a"}},
         "android-34 \u00B7 google apis \u00B7 arm64-v8a",
         false},
        {"unused",
         {{"api", "android-30"}, {"tag", "default"}, {"abi", "x86"}},
         "android-30 \u00B7 default \u00B7 x86",
         true},
        {"partial", {{"api", "android-30"}, {"tag", "default"}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Finding finding = findingAt(tree, std::string("/sdk/images/") + c.folder, rule("Image"), c.captures);
        detectors.run(Type::androidSystemImage, std::nullopt, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        ASSERT_EQ(finding.issues.size(), c.issue ? 1u : 0u);
        if (c.issue) {
            EXPECT_EQ(finding.issues[0].message, "No emulator uses it");
        }
    }
}

TEST_F(DetectorsTest, DeviceBackups) {
    folder.write("Backup/old/Info.plist",
                 plist("<key>Device Name</key><string>Ann's phone</string>"
                       "<key>Display Name</key><string>other</string>"
                       "<key>Last Backup Date</key><date>2022-05-02T12:00:00Z</date>"));
    folder.write("Backup/named/Info.plist", plist("<key>Display Name</key><string>Tablet</string>"));
    folder.write("Backup/dated/Info.plist",
                 plist("<key>Last Backup Date</key><date>2024-05-02T12:00:00Z</date>"));
    folder.write("Backup/empty/Info.plist", plist(""));
    auto tree = makeTree(
        folder.path(), {dir("Backup", {dir("old"), dir("named"), dir("dated"), dir("empty"), dir("none")})});
    Detectors detectors(tree, environment());
    struct Case {
        const char* name;
        std::optional<std::string> subtitle;
        bool issue;
    } cases[] = {
        {"old", "Ann's phone \u00B7 backed up " + formatAbbreviatedDate(utc(2022, 5, 2)), true},
        {"named", "Tablet", false},
        {"dated", "backed up " + formatAbbreviatedDate(utc(2024, 5, 2)), false},
        {"empty", "", false},
        {"none", std::nullopt, false}, // no Info.plist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Finding finding = findingAt(tree, folder / "Backup/" + c.name);
        detectors.run(Type::deviceBackup, std::nullopt, finding);
        EXPECT_EQ(finding.subtitle, c.subtitle);
        ASSERT_EQ(finding.issues.size(), c.issue ? 1u : 0u);
        if (c.issue) {
            EXPECT_EQ(finding.issues[0].message, "Last backup " + formatMonthYear(utc(2022, 5, 2)));
            EXPECT_EQ(finding.issues[0].groupTitle, "Device backups older than a year");
        }
    }
}

// nvm resolves its default alias to the newest installed version that fits it; that version is in
// use and never older, whatever else is installed.
TEST_F(DetectorsTest, NvmDefaultVersionIsNeverOlder) {
    const std::vector<std::string> installed{"v16.20.2", "v18.17.0", "v18.19.1", "v20.11.1"};
    struct Case {
        std::map<std::string, std::string> aliases; // file below alias/ -> contents
        std::set<std::string> older;
    } cases[] = {
        {{}, {"v16.20.2", "v18.17.0", "v18.19.1"}}, // no default alias: plain version order
        {{{"default", "18\n"}}, {"v16.20.2", "v18.17.0"}},
        {{{"default", "v18.17.0"}}, {"v16.20.2", "v18.19.1"}},
        {{{"default", "lts/*"}, {"lts/*", "lts/hydrogen"}, {"lts/hydrogen", "v18.19.1"}},
         {"v16.20.2", "v18.17.0"}},
        {{{"default", "node"}}, {"v16.20.2", "v18.17.0", "v18.19.1"}},
        {{{"default", "loop"}, {"loop", "default"}}, {"v16.20.2", "v18.17.0", "v18.19.1"}},
        {{{"default", "system"}}, {"v16.20.2", "v18.17.0", "v18.19.1"}},
        {{{"default", "22"}}, {"v16.20.2", "v18.17.0", "v18.19.1"}}, // names nothing installed
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string relative = "nvm" + std::to_string(n++);
        const std::string nvm = folder.makeFolder(relative);
        for (const auto& [name, contents] : c.aliases)
            folder.write(relative + "/alias/" + name, contents);
        SCOPED_TRACE(c.aliases.empty() ? "no alias" : c.aliases.begin()->second);
        std::vector<testing::TestNode> versions;
        for (const std::string& v : installed)
            versions.push_back(dir(v));
        auto tree = makeTree(nvm, {dir("versions", {dir("node", versions)})});
        Rule node = rule("Node.js {version}", "Node.js");
        node.detect =
            std::vector<Rule::Detector>{{Type::nvmDefault, std::nullopt}, {Type::olderVersion, std::nullopt}};
        Detectors detectors(tree, environment());
        std::vector<Finding> findings;
        for (const std::string& v : installed) {
            findings.push_back(
                findingAt(tree, nvm + "/versions/node/" + v, node, {{"version", v.substr(1)}}));
            findings.back().versionGroup = "v#";
            detectors.run(Type::nvmDefault, std::nullopt, findings.back());
        }
        Detectors::markOlderVersions(findings);
        std::set<std::string> older;
        for (const Finding& finding : findings)
            if (!finding.issues.empty() && finding.issues[0].kind == Issue::Kind::olderVersion)
                older.insert(tree.name(finding.node));
        EXPECT_EQ(older, c.older);
    }
}

TEST(OlderVersions, OnlyWithinOneFamilyAndGroup) {
    Rule xcode = rule("Xcode {version}", "Xcode");
    xcode.detect = std::vector<Rule::Detector>{{Type::unused, 3}, {Type::olderVersion, std::nullopt}};
    Rule grouped = xcode;
    grouped.versionGroup = "{platform}";
    Rule noFamily = rule("Tool {version}");
    noFamily.detect = xcode.detect;
    Rule notAsked = rule("Xcode {version}", "Xcode");

    auto make = [](NodeId node, Rule r, Captures captures, std::string versionGroup = "Xcode-#") {
        Finding finding;
        finding.node = node;
        finding.rule = std::move(r);
        finding.captures = std::move(captures);
        finding.versionGroup = std::move(versionGroup);
        finding.issues.push_back({Issue::Kind::unused, "earlier", "Earlier", std::nullopt});
        return finding;
    };
    std::vector<Finding> findings{
        make(1, xcode, {{"version", "15.0"}}),
        make(2, xcode, {{"version", "15.2"}}),
        make(3, xcode, {{"version", "14.3"}}),
        make(4, xcode, {{"version", "15.2.0"}}),         // equal to the newest: no issue
        make(5, xcode, {{"version", "1.0"}}, "Other-#"), // another version group
        make(6, xcode, {{"version", "beta"}}),           // does not parse: skipped
        make(7, noFamily, {{"version", "0.1"}}),         // no family: never compared
        make(8, notAsked, {{"version", "0.1"}}),         // no olderVersion detector
        make(9, grouped, {{"version", "2"}, {"platform", "ios"}}, "ignored"),
        make(10, grouped, {{"version", "3"}, {"platform", "ios"}}, "differs"), // same filled group
        make(11, xcode, {}),                                                   // no version capture
    };
    Detectors::markOlderVersions(findings);
    std::map<NodeId, std::string> older;
    for (const auto& finding : findings) {
        ASSERT_FALSE(finding.issues.empty());
        if (finding.issues[0].kind == Issue::Kind::olderVersion) {
            older[finding.node] = finding.issues[0].message;
            EXPECT_EQ(finding.issues[0].groupTitle, "Older Xcode versions");
            EXPECT_EQ(finding.issues[1].message, "earlier"); // inserted at the front
        }
    }
    EXPECT_EQ(older, (std::map<NodeId, std::string>{{1, "Version 15.0; 15.2 is newer"},
                                                    {3, "Version 14.3; 15.2 is newer"},
                                                    {9, "Version 2; 3 is newer"}}));
    EXPECT_EQ(
        findings[0].issues[0].groupReason,
        "Each Xcode version keeps its own folders, and updates leave the old ones behind. Unless something "
        "still uses an older version, its folders can go.");
}

} // namespace
} // namespace quill
