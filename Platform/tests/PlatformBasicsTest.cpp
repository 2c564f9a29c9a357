#include "Platform/Home.h"
#include "Platform/Localization.h"
#include "Platform/Processors.h"
#include "Platform/Utf8.h"
#include "Platform/VolumeCapacity.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

TEST(Utf8, RepairsEachMaximalInvalidSubpart) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string repaired;
    } cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC3", fffd},     // truncated two-byte sequence
        {"\xE2\x82", fffd}, // truncated three-byte sequence: one replacement
        {"\xE2\x82"
         "x",
         fffd + "x"},
        {"\xC0\xAF", fffd + fffd},                       // overlong: both bytes invalid
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairUtf8(c.input), c.repaired) << c.input;
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.repaired) << c.input;
    }
}

TEST(VolumeCapacity, UsedExcludesRootsReserve) {
    struct statvfs info {};
    info.f_frsize = 4096;
    info.f_blocks = 1000;
    info.f_bfree = 300; // includes blocks reserved for root
    info.f_bavail = 250;
    VolumeCapacity capacity = volumeCapacityFrom(info);
    EXPECT_EQ(capacity.total, 1000u * 4096);
    EXPECT_EQ(capacity.used, 700u * 4096);
    EXPECT_EQ(capacity.available, 250u * 4096);
    EXPECT_FALSE(volumeCapacity("/nonexistent/path").has_value());
}

TEST(Home, TildeExpansionAndResolution) {
    EXPECT_EQ(expandTilde("/abs/~x"), "/abs/~x");
    EXPECT_EQ(expandTilde("~"), homeFolder());
    EXPECT_EQ(expandTilde("~/Music"), homeFolder() == "/" ? "/Music" : homeFolder() + "/Music");
    EXPECT_EQ(expandTilde("~no-such-user-here/x"), "~no-such-user-here/x");
    EXPECT_EQ(resolvedPath("/nonexistent/x"), "");
    EXPECT_EQ(resolvedPath("/usr/../usr/./bin"), resolvedPath("/usr/bin"));
    EXPECT_GE(activeProcessorCount(), 1);
}

// $HOME is taken only when it names an existing folder of this user; otherwise the password
// database's home stands.
TEST(Home, TakesHomeVariableOnlyForAnOwnExistingFolder) {
    char pattern[] = "/tmp/quill-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string own = resolvedPath(pattern);
    const std::string file = own + "/file";
    ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    std::string foreign = own + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0755), 0);
    // Someone else's folder: root gives one away, anyone else finds "/" owned by root.
    if (::getuid() == 0)
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    else
        foreign = "/";
    const std::string database = resolvedPath("/usr");
    struct Case {
        std::optional<std::string> variable;
        std::string home;
    } cases[] = {
        {own, own},
        {own + "/./", own}, // resolved
        {std::nullopt, database},
        {"", database},
        {"relative/home", database},
        {own + "/missing", database},
        {file, database},
        {foreign, database},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseHomeFolder(c.variable ? c.variable->c_str() : nullptr, "/usr"), c.home)
            << c.variable.value_or("(unset)");
    EXPECT_EQ(chooseHomeFolder(nullptr, ""), "/");
    std::filesystem::remove_all(own);
}

TEST(Localization, PlaceholdersAreFilledOnce) {
    EXPECT_EQ(fillPlaceholders("Path not found: %1", {"/a %2"}), "Path not found: /a %2");
    EXPECT_EQ(fillPlaceholders("%2 of %1, 100%", {"x", "y"}), "y of x, 100%");
    EXPECT_EQ(translate("ScanCore", "Untranslated"), "Untranslated");
}

} // namespace
} // namespace quill
