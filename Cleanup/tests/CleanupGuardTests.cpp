#include "Cleanup/CleanupGuard.h"
#include "ScanCore/testing/TestTree.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace quill;
using quill::testing::dir;
using quill::testing::file;

namespace {

const std::string invalid = "Not a valid path.";
const std::string wholeDisk = "The whole disk.";
const std::string systemPart = "Part of the operating system, protected by the system.";
const std::string containsHome = "Contains your home folder.";
const std::string reliedOn = "A folder the system or you rely on. Only its contents can be cleaned up.";
const std::string userHome = "A user's home folder.";
const std::string volume = "A volume.";
const std::string rustupDocs = "rustup keeps a record of this documentation. Remove it with rustup.";

CleanupGuard annGuard() {
    CleanupGuard::Places places;
    places.userHomes = {"/home/ann", "/srv/bob", "/nonexistent"};
    places.volumes = {"/", "/boot", "/media/ann/USB", "/data"};
    places.userFolders = {"/home/ann/Schreibtisch"};
    return CleanupGuard("/home/ann", places);
}

struct PathCase {
    std::string path;
    std::optional<std::string> reason;
};

} // namespace

TEST(CleanupGuard, JudgesLinuxPaths) {
    const PathCase cases[] = {
        // malformed
        {"", invalid},
        {"home/ann/x", invalid},
        {"/home/ann/a\nb", invalid},
        {std::string("/home/ann/.cache\0/x", 19), invalid},
        {"/home/ann/./x", invalid},
        {"/home/ann/../x", invalid},
        {"/home/ann/x/..", invalid},
        {"/home/ann//x/", std::nullopt},
        // the disk and the system's trees, with everything below them
        {"/", wholeDisk},
        {"//", wholeDisk},
        {"/usr", systemPart},
        {"/usr/bin/ls", systemPart},
        {"/etc/passwd", systemPart},
        {"/proc/1", systemPart},
        {"/run/user/1000", systemPart},
        {"/lib64", systemPart},
        {"/usrx", std::nullopt},
        {"/usr/local", reliedOn},
        {"/usr/local/lib", std::nullopt},
        // folders protected themselves; their contents are not
        {"/var", reliedOn},
        {"/var/cache", reliedOn},
        {"/var/cache/apt", std::nullopt},
        {"/tmp", reliedOn},
        {"/tmp/build", std::nullopt},
        {"/opt", reliedOn},
        {"/srv", reliedOn},
        // the home folder and what the user relies on in it
        {"/home", containsHome},
        {"/home/ann", reliedOn},
        {"/home/ann/", reliedOn},
        {"/home//ann", reliedOn},
        {"/home/ann/.cache", reliedOn},
        {"/home/ann/.cache/pip", std::nullopt},
        {"/home/ann/.local/share/Trash", reliedOn},
        {"/home/ann/.ssh", reliedOn},
        {"/home/ann/Documents", reliedOn},
        {"/home/ann/Documents/old.txt", std::nullopt},
        {"/home/ann/Schreibtisch", reliedOn},
        // rustup's record of a toolchain's documentation would outlive the folder
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc", rustupDocs},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc/rust/html", rustupDocs},
        {"/home/ann/.rustup/toolchains/1.75.0-x86_64-unknown-linux-gnu/share/doc/rust/html/std", rustupDocs},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu", std::nullopt},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share", std::nullopt},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/docs", std::nullopt},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/lib/share/doc", std::nullopt},
        {"/home/ann/.rustup/toolchains/share/doc", std::nullopt},
        {"/home/bob/.rustup/toolchains/stable/share/doc", std::nullopt},
        // other users' homes and volumes
        {"/home/bob", userHome},
        {"/srv/bob", userHome},
        {"/home/bob/.cache", std::nullopt},
        {"/media/ann/USB", volume},
        {"/media/ann/USB/old", std::nullopt},
        {"/media/ann", reliedOn}, // holds the mounted stick
        {"/data", volume},
        {"/boot", systemPart},
    };
    CleanupGuard guard = annGuard();
    for (const PathCase& c : cases)
        EXPECT_EQ(guard.reason(c.path), c.reason) << "path: " << c.path;
}

TEST(CleanupGuard, RefusesAFolderThatHoldsAnotherHomeOrAVolume) {
    CleanupGuard::Places places;
    places.userHomes = {"/home/ann", "/work/people/carl"};
    places.volumes = {"/", "/work/disks/stick"};
    CleanupGuard guard("/home/ann", places);
    const PathCase cases[] = {
        {"/work", reliedOn},
        {"/work/people", reliedOn},
        {"/work/people/carl", userHome},
        {"/work/people/carl/.cache", std::nullopt},
        {"/work/disks", reliedOn},
        {"/work/disks/stick", volume},
        {"/work/disks/stick/old", std::nullopt},
        {"/work/disks-old", std::nullopt},
        {"/work/peoplex", std::nullopt},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(guard.reason(c.path), c.reason) << "path: " << c.path;
}

TEST(CleanupGuard, TreatsCanonicallyEquivalentNamesAsOne) {
    const std::string nfc = "Jos\xC3\xA9";  // precomposed é
    const std::string nfd = "Jose\xCC\x81"; // e + combining acute
    struct Case {
        std::string home, path;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"/home/" + nfc, "/home/" + nfd, reliedOn},
        {"/home/" + nfd, "/home/" + nfc, reliedOn},
        {"/home/" + nfc, "/home/" + nfd + "/.cache", reliedOn},
        {"/home/" + nfd + "/x", "/home/" + nfc, containsHome},
        {"/home/" + nfc, "/home/" + nfd + "/.cache/x", std::nullopt},
    };
    for (const Case& c : cases) {
        CleanupGuard guard(c.home, CleanupGuard::Places{});
        EXPECT_EQ(guard.reason(c.path), c.reason) << c.home << " / " << c.path;
    }
}

TEST(CleanupGuard, ComparesNamesThatAreNotUtf8ByTheirBytes) {
    const std::string home = "/home/a\xFFn";
    CleanupGuard guard(home, CleanupGuard::Places{});
    EXPECT_EQ(guard.reason(home), reliedOn);
    EXPECT_EQ(guard.reason(home + "/.config"), reliedOn);
    EXPECT_EQ(guard.reason(home + "/\xFE\xFF"), std::nullopt);
    // The repaired display text is another path, and not the protected one.
    EXPECT_EQ(guard.reason("/home/a\xEF\xBF\xBDn/.config"), std::nullopt);
}

TEST(CleanupGuard, JudgesNodesByFlagsRemovalAndPath) {
    FileTree tree = quill::testing::makeTree(
        "/home/ann",
        {dir("project", {dir("build", {file("out.o", 10)}), file("main.c", 5)}), dir(".cache"), [] {
             auto mounted = dir("usb");
             mounted.isMountPoint = true;
             return mounted;
         }()});
    auto node = [&](std::string_view path) { return *tree.nodeForPath(path); };
    CleanupGuard guard = annGuard();

    EXPECT_EQ(guard.reasonForNode(0, tree),
              "This is the scanned folder itself. Scan the folder above it to remove it.");
    EXPECT_EQ(guard.reasonForNode(node("/home/ann/usb"), tree), "Another volume is mounted here.");
    EXPECT_EQ(guard.reasonForNode(node("/home/ann/.cache"), tree), reliedOn);
    EXPECT_EQ(guard.reasonForNode(node("/home/ann/project/build/out.o"), tree), std::nullopt);

    NodeId out = node("/home/ann/project/build/out.o");
    tree.markRemoved(node("/home/ann/project/build"));
    EXPECT_EQ(guard.reasonForNode(out, tree), "Already removed.");
    EXPECT_EQ(guard.reasonForNode(node("/home/ann/project/main.c"), tree), std::nullopt);
}

// With $HOME elsewhere, the password database's home keeps its protection as well.
TEST(CleanupGuard, ProtectsTheUsersOtherHomeLikeTheHome) {
    CleanupGuard::Places places;
    places.ownHomes = {"/home/ann"};
    CleanupGuard guard("/work/ann-home", places);
    const PathCase cases[] = {
        {"/home/ann", reliedOn},
        {"/home/ann/.config", reliedOn},
        {"/home/ann/Documents", reliedOn},
        {"/home/ann/.cache/thumbnails", std::nullopt},
        {"/work/ann-home/.local/share", reliedOn},
        {"/work", containsHome},
        {"/home/ann/project", std::nullopt},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(guard.reason(c.path), c.reason) << c.path;
}

TEST(CleanupGuard, ProtectsLocalizedUserFoldersOfTheHome) {
    quill::testing::TempDir home;
    quill::testing::writeFile(home / ".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                               "XDG_MUSIC_DIR=\"$HOME/\"\n"
                                                               "XDG_VIDEOS_DIR=\"/srv/media/videos\"\n");
    CleanupGuard guard(home.path());
    EXPECT_EQ(guard.reason(home / "Schreibtisch"), reliedOn);
    EXPECT_EQ(guard.reason("/srv/media/videos"), reliedOn);
    EXPECT_EQ(guard.reason(home / "Desktop"), reliedOn);
    EXPECT_EQ(guard.reason(home / "Schreibtisch/notes.txt"), std::nullopt);
    EXPECT_TRUE(guard.protectedPaths().contains(home.path()));
}
