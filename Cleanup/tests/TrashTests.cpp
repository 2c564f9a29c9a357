/*
 * Drives Trash on real files in temporary folders and then reads back what it left on disk: the
 * object under files/, its record under info/, and the directorysizes lines that cache the sizes
 * of trashed folders. moveToTrash reports through an error code, so ASSERT_FALSE on it means the
 * move worked, and the optional Placement tells which trash folder and name were chosen. Tests
 * that mount, change the working directory or need a user without root's rights run their body in
 * a child, which answers with text: empty for success, otherwise what went wrong.
 */
#include "Cleanup/Trash.h"
#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace quill;
using namespace quill::testing;

namespace {

// The path must be handed in as it is expected in the file, already percent-escaped. The ASSERT
// lines leave just this helper when they fail, so the calling test goes on with its next check.
void expectTrashInfo(const std::string& infoFile, const std::string& escapedPath) {
    static const std::regex shape(
        R"(\[Trash Info\]\nPath=(.*)\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n)");
    // regex_match has to cover the whole text, so an extra line or a missing final newline fails.
    // The dot does not match a newline, which keeps the captured path on one line.
    std::string text = readFile(infoFile);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, shape)) << text;
    EXPECT_EQ(match[1], escapedPath);
    struct stat info {};
    ASSERT_EQ(::stat(infoFile.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must be read and
    // write for the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace

TEST(Trash, MovesObjectsOnTheHomeFileSystemIntoTheHomeTrash) {
    TempDir temp;
    Trash trash(temp / "data/Trash", ::getuid());
    writeFile(temp / "work/notes.txt", "first");
    writeFile(temp / "other/notes.txt", "second");
    // \xFF is not valid UTF-8, so this name shows that escaping works byte by byte: the space
    // becomes %20 and the odd byte %FF.
    writeFile(temp / "work/with space \xFF.log", "odd name");
    writeFile(temp / "outside/keep.txt", "keep");
    ::symlink((temp / "outside").c_str(), (temp / "work/link").c_str());

    Trash::Placement first, second, odd, link;
    ASSERT_FALSE(trash.moveToTrash(temp / "work/notes.txt", &first));
    ASSERT_FALSE(trash.moveToTrash(temp / "other/notes.txt", &second));
    ASSERT_FALSE(trash.moveToTrash(temp / "work/with space \xFF.log", &odd));
    // With the trailing slash a system call would resolve the link to its folder. The slash has to
    // be dropped before the move for the link itself to go.
    ASSERT_FALSE(trash.moveToTrash(temp / "work/link/", &link));

    EXPECT_EQ(first.trashFolder, temp / "data/Trash");
    EXPECT_EQ(first.name, "notes.txt");
    EXPECT_EQ(second.name, "notes.txt.2"); // the first one's name is taken
    EXPECT_EQ(readFile(temp / "data/Trash/files/notes.txt"), "first");
    EXPECT_EQ(readFile(temp / "data/Trash/files/notes.txt.2"), "second");
    EXPECT_FALSE(exists(temp / "work/notes.txt"));
    expectTrashInfo(temp / "data/Trash/info/notes.txt.trashinfo", temp / "work/notes.txt");
    expectTrashInfo(temp / "data/Trash/info/notes.txt.2.trashinfo", temp / "other/notes.txt");
    // The name chosen in the trash comes from the placement, while the recorded path is compared
    // in its escaped form.
    expectTrashInfo(temp / "data/Trash/info/" + odd.name + ".trashinfo",
                    temp / "work/with%20space%20%FF.log");

    // The link went, as a link; what it pointed to stays.
    struct stat info {};
    // lstat looks at the link itself; stat would describe the folder it points to and the S_ISLNK
    // check would fail.
    ASSERT_EQ(::lstat((temp / "data/Trash/files/link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readFile(temp / "outside/keep.txt"), "keep");

    EXPECT_EQ(trash.moveToTrash(temp / "work/missing"), std::errc::no_such_file_or_directory);
}

TEST(Trash, UsesTheTrashOfAnotherFileSystemAtItsTop) {
    TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    ChildReport report = runInChild(ChildSetup::mountNamespace, [&]() -> std::string {
        ::mkdir((temp / "volume").c_str(), 0755);
        if (!mountTmpfs(temp / "volume")) return "cannot mount a tmpfs";
        Trash trash(temp / "data/Trash", ::getuid());
        // Trash folders on other volumes carry the user id in their name, so it is read in the
        // child, as the id given to Trash is.
        const std::string uid = std::to_string(::getuid());

        writeFile(temp / "volume/dir/a.bin", "a");
        Trash::Placement placement;
        if (auto error = trash.moveToTrash(temp / "volume/dir/a.bin", &placement))
            return "a: " + error.message();
        // The / binds tighter than the +, so the uid is added to the finished path text, giving a
        // name such as .Trash-1000.
        if (placement.trashFolder != temp / "volume/.Trash-" + uid)
            return "a went to " + placement.trashFolder;
        if (readFile(temp / "volume/.Trash-" + uid + "/files/a.bin") != "a") return "a is not in files/";
        std::string info = readFile(temp / "volume/.Trash-" + uid + "/info/a.bin.trashinfo");
        // On a volume the path is recorded relative to its top: volume/dir/a.bin becomes
        // dir/a.bin. The newlines on both sides make this a match of the whole line.
        if (info.find("\nPath=dir/a.bin\n") == std::string::npos) return "info of a: " + info;
        if (exists(temp / "data/Trash/files/a.bin")) return "a went to the home trash";

        // A real sticky .Trash is shared by the users of the volume; a link is not trusted.
        ::mkdir((temp / "volume/.Trash").c_str(), 01777);
        ::chmod((temp / "volume/.Trash").c_str(), 01777);
        // The .Trash-uid folder made for a.bin still exists here, so this also shows that a sticky
        // .Trash takes precedence over it.
        writeFile(temp / "volume/b.bin", "b");
        if (auto error = trash.moveToTrash(temp / "volume/b.bin", &placement)) return "b: " + error.message();
        if (placement.trashFolder != temp / "volume/.Trash/" + uid)
            return "b went to " + placement.trashFolder;

        ::mkdir((temp / "volume/sub").c_str(), 0755);
        // A second file system gives c.bin a top folder of its own. Without it the real .Trash of
        // the first volume would be found again.
        if (!mountTmpfs(temp / "volume/sub")) return "cannot mount the second tmpfs";
        ::mkdir((temp / "volume/sub/real").c_str(), 01777);
        ::chmod((temp / "volume/sub/real").c_str(), 01777);
        ::symlink("real", (temp / "volume/sub/.Trash").c_str());
        // The link leads to a folder as sticky as the one accepted above, so being a link is the
        // sole reason to fall back to .Trash-uid.
        writeFile(temp / "volume/sub/c.bin", "c");
        if (auto error = trash.moveToTrash(temp / "volume/sub/c.bin", &placement))
            return "c: " + error.message();
        if (placement.trashFolder != temp / "volume/sub/.Trash-" + uid)
            return "c went to " + placement.trashFolder;
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
}

TEST(Trash, KeepsThePermissionErrorOfAFolderThatCannotBeChanged) {
    TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    // Moving a file out needs write permission on its folder, not on the file, so the folder is
    // what gets locked.
    writeFile(temp / "locked/file", "x");
    ::chmod((temp / "locked").c_str(), 0555);
    ::mkdir((temp / "trash").c_str(), 0755);
    // Root is not held back by permission bits, so the child runs as another user. That user must
    // be able to create the trash, or the error could come from there instead of from the locked
    // folder.
    if (::getuid() == 0) ::chown((temp / "trash").c_str(), 65534, 65534);

    ChildReport report = runInChild(ChildSetup::unprivileged, [&]() -> std::string {
        Trash trash(temp / "trash/Trash", ::getuid());
        std::error_code error = trash.moveToTrash(temp / "locked/file");
        if (error != std::errc::permission_denied) return "got: " + error.message();
        // No .trashinfo is left behind for an object that stayed where it was.
        if (exists(temp / "trash/Trash/info/file.trashinfo")) return "a stray .trashinfo";
        return {};
    });
    if (report.skipped) GTEST_SKIP() << report.message;
    EXPECT_EQ(report.message, "");
    EXPECT_TRUE(exists(temp / "locked/file"));
}

TEST(Trash, AHomeTrashThatCannotBeMadeIsAFailureNotAnotherTrash) {
    TempDir temp;
    // A regular file in place of the data folder makes creating data/Trash fail with "not a
    // directory".
    writeFile(temp / "data", "a file where the folder should be");
    writeFile(temp / "work/a.txt");
    Trash trash(temp / "data/Trash", ::getuid());
    // The error has to reach the caller and the file has to stay, rather than the object landing
    // in some other trash.
    EXPECT_EQ(trash.moveToTrash(temp / "work/a.txt"), std::errc::not_a_directory);
    EXPECT_TRUE(exists(temp / "work/a.txt"));
}

TEST(Trash, HomeTrashPlace) {
    // The second argument is the data folder. A null or relative one falls back to .local/share
    // under the home folder; an absolute one is used with /Trash added.
    EXPECT_EQ(Trash::defaultPath("/home/ann", nullptr), "/home/ann/.local/share/Trash");
    EXPECT_EQ(Trash::defaultPath("/home/ann", "/var/data"), "/var/data/Trash");
    EXPECT_EQ(Trash::defaultPath("/home/ann", "relative"), "/home/ann/.local/share/Trash");
}

TEST(Trash, RecordsAbsolutePathsAndTheSizesOfTrashedFolders) {
    TempDir temp;
    // The working directory belongs to the whole process, so it is changed in a child and the
    // relative paths of other tests stay unaffected.
    ChildReport report = runInChild(ChildSetup::plain, [&]() -> std::string {
        writeFile(temp / "work/rel.txt", "r");
        if (::chdir((temp / "work").c_str()) != 0) return "cannot enter work";
        Trash trash(temp / "data/Trash", ::getuid());
        if (auto error = trash.moveToTrash("rel.txt")) return "rel: " + error.message();
        std::string info = readFile(temp / "data/Trash/info/rel.txt.trashinfo");
        if (info.find("\nPath=" + temp / "work/rel.txt\n") == std::string::npos)
            return "info of rel: " + info;
        return {};
    });
    EXPECT_EQ(report.message, "");

    Trash trash(temp / "data/Trash", ::getuid());
    writeFile(temp / "a/my dir/one", std::string(10000, 'x'));
    writeFile(temp / "a/my dir/sub/two", std::string(5000, 'y'));
    ::link((temp / "a/my dir/one").c_str(), (temp / "a/my dir/sub/one-again").c_str());
    writeFile(temp / "b/my dir/three", "z");
    // du -B1: the blocks of every folder and file in it, a hard-linked file once.
    uint64_t expected = 0;
    // The empty string stands for the folder itself. sub/one-again is left out because it shares
    // its blocks with one, and adding it would count them twice.
    for (std::string path : {"", "/one", "/sub", "/sub/two"}) {
        struct stat info {};
        ::lstat((temp / "a/my dir" + path).c_str(), &info);
        // st_blocks counts units of 512 bytes whatever the block size. With 4096-byte blocks, a
        // 10000-byte file takes three of them: 24 units, or 12288 bytes.
        expected += static_cast<uint64_t>(info.st_blocks) * 512;
    }
    Trash::Placement first, second;
    ASSERT_FALSE(trash.moveToTrash(temp / "a/my dir", &first));
    ASSERT_FALSE(trash.moveToTrash(temp / "b/my dir", &second));
    // Folder b still exists, so the refusal comes from the ".." in the path and not from a missing
    // object.
    EXPECT_EQ(trash.moveToTrash(temp / "a/../b"),
              std::errc::invalid_argument); // judged as named, or not at all
    struct stat info {};
    // The second field of a directorysizes line is the modification time of the folder's
    // .trashinfo file, which ties the cached size to that record.
    ASSERT_EQ(::stat((temp / "data/Trash/info/my dir.trashinfo").c_str(), &info), 0);
    std::string sizes = readFile(temp / "data/Trash/directorysizes");
    EXPECT_TRUE(
        sizes.starts_with(std::to_string(expected) + " " + std::to_string(info.st_mtime) + " my%20dir\n"))
        << sizes;
    EXPECT_NE(sizes.find(" my%20dir.2\n"), std::string::npos) << sizes;
    // rel.txt went into this same trash earlier, but it is a file, so just the two folders have
    // lines.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), '\n'), 2);
}

TEST(Trash, FolderSizesOfOneRunAreWrittenTogetherKeepingTheOthers) {
    TempDir temp;
    Trash trash(temp / "data/Trash", ::getuid());
    // The line of "same" is there to be replaced, and the last line lacks its newline, so that
    // appending carelessly would glue two entries together.
    writeFile(temp / "data/Trash/directorysizes", "4096 1700000000 older\n8192 1700000001 same\n12 13 tail");
    // Temporary files of writers of ours that were killed; a name of another program stays.
    pid_t gone = ::fork();
    // _exit leaves without running the exit handlers and buffered output copied from the test
    // process. Once waited for, this pid names a process that has ended.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    for (pid_t pid : {gone, ::getpid()})
        writeFile(temp / "data/Trash/directorysizes." + std::to_string(pid) + ".tmp", "left over");
    writeFile(temp / "data/Trash/directorysizes.other.tmp", "not ours");

    TrashSizes sizes;
    // One name that has a line already, one that is new, and one that belongs to a file and so
    // gets no line.
    for (std::string name : {"same", "new", "file"}) {
        if (name == "file")
            writeFile(temp / "work/file", "f");
        else
            writeFile(temp / ("work/" + name + "/inside"), "x");
        // Given a TrashSizes, the move only collects the size there; the cache file is changed by
        // write().
        ASSERT_FALSE(trash.moveToTrash(temp / ("work/" + name), nullptr, &sizes));
    }
    EXPECT_EQ(readFile(temp / "data/Trash/directorysizes").find(" new\n"), std::string::npos)
        << "written before the run ended";
    EXPECT_FALSE(sizes.empty());
    sizes.write();
    EXPECT_TRUE(sizes.empty());

    std::string text = readFile(temp / "data/Trash/directorysizes");
    // Lines of other folders keep their order and come first, and the tail line has gained its
    // newline.
    EXPECT_TRUE(text.starts_with("4096 1700000000 older\n12 13 tail\n")) << text;
    // The four are older, tail, same and new.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text; // one line each, none for the file
    EXPECT_NE(text.find(" same\n"), std::string::npos);
    EXPECT_EQ(text.find("8192 1700000001 same"), std::string::npos) << "the older line of a name stays";
    for (pid_t pid : {gone, ::getpid()})
        EXPECT_FALSE(exists(temp / "data/Trash/directorysizes." + std::to_string(pid) + ".tmp"));
    EXPECT_TRUE(exists(temp / "data/Trash/directorysizes.other.tmp"));
}

TEST(Trash, ConcurrentTrashingsKeepEveryFolderSize) {
    TempDir temp;
    constexpr int count = 40;
    for (int i = 0; i < count; ++i)
        writeFile(temp / "work/folder" + std::to_string(i) + "/inside", "x");
    // A cache of some size, so that the rewrites overlap.
    std::string old;
    for (int i = 0; i < 20000; ++i)
        old += "4096 1700000000 old" + std::to_string(i) + "\n";
    writeFile(temp / "data/Trash/directorysizes", old);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            Trash trash(temp / "data/Trash", ::getuid()); // as separate programs would
            ++ready;
            // Threads wait here until the last one is ready, so the moves start close together and
            // compete for the cache.
            while (ready.load() < count)
                std::this_thread::yield();
            // The failure is counted and checked after the join, keeping the test's assertions on
            // the main thread.
            if (trash.moveToTrash(temp / "work/folder" + std::to_string(i))) ++failures;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::string text = readFile(temp / "data/Trash/directorysizes");
    // A rewrite based on an outdated copy would drop another thread's line, and the total would
    // fall below 20040.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), count + 20000);
    // The closing newline keeps folder1 from being found in the line of folder10.
    for (int i = 0; i < count; ++i)
        EXPECT_NE(text.find(" folder" + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST(Trash, AFifoAsTheSizeCacheCountsAsNoCache) {
    TempDir temp;
    writeFile(temp / "work/folder/inside", "x");
    ::mkdir((temp / "data").c_str(), 0700);
    ::mkdir((temp / "data/Trash").c_str(), 0700);
    // Opening a FIFO for reading waits for a writer, and none ever comes here. The deadline below
    // turns such a wait into a failed test.
    ASSERT_EQ(::mkfifo((temp / "data/Trash/directorysizes").c_str(), 0600), 0);
    ChildReport report = runWithDeadline(5, [&]() -> std::string {
        Trash trash(temp / "data/Trash", ::getuid());
        if (auto error = trash.moveToTrash(temp / "work/folder")) return error.message();
        return {};
    });
    EXPECT_EQ(report.message, "");
    struct stat info {};
    ASSERT_EQ(::lstat((temp / "data/Trash/directorysizes").c_str(), &info), 0);
    ASSERT_TRUE(S_ISREG(info.st_mode)); // else reading it here would wait
    std::string text = readFile(temp / "data/Trash/directorysizes");
    EXPECT_NE(text.find(" folder\n"), std::string::npos) << text;
}
