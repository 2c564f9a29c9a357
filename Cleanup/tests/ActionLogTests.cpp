/*
 * Sends records through an ActionLog into a temporary folder and reads the file back as text, to
 * check the line format, the escaping, the file mode and what happens when a write cannot succeed.
 * lines() cuts that text at newlines and withoutTimestamp() drops the part that differs from run
 * to run, so the rest can be compared exactly. Calls that could block or that need a process-wide
 * limit run through runWithDeadline or runInChild, and the test looks at the file afterwards.
 */
#include "Cleanup/ActionLog.h"
#include "TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <thread>

using namespace quill;
using quill::testing::TempDir;

namespace {

// Returns only pieces that end in a newline. For "a\nb" it gives {"a"} and leaves start at 2 with
// a size of 3, so the expectation after the loop fails; empty text gives no lines and passes.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the log ends inside a line";
    return out;
}

// The line without its time stamp, which must have the ISO 8601 UTC shape.
std::string withoutTimestamp(const std::string& line) {
    // The tab belongs to the match, so the suffix starts directly at the action column.
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t)");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
    return match.empty() ? line : match.suffix().str();
}

// The fixed title and safety appear in no expected line; only the four arguments matter to the
// log.
CleanupResult result(std::string path, uint64_t size, RemovalMethod method, CleanupOutcome outcome) {
    return {CleanupItem{3, std::move(path), "title", size, Safety::regenerates, method}, std::move(outcome)};
}

} // namespace

TEST(ActionLog, WritesOneEscapedLinePerAction) {
    TempDir temp;
    ActionLog log(temp / "state/Quillstead/Cleanup.log");
    log.recordRemoval(
        result("/tmp/gone", 0, RemovalMethod::delete_, CleanupOutcome::failed("It no longer exists.")),
        false);
    log.recordRemoval(result("/tmp/cache", 1'500'000, RemovalMethod::trash, CleanupOutcome::trashed()),
                      false);
    log.recordRemoval(
        result("/tmp/sys", 42, RemovalMethod::delete_, CleanupOutcome::needsAdministrator("Cancelled.")),
        true);
    log.recordCommand("make clean", 1, false);
    log.recordCommand("apt-get clean", std::nullopt, true);
    log.recordCommand("false", -3, false);
    // Written raw, the tab would add a column and the newline a line. The backslash is doubled so
    // that a name with a real backslash and "t" stays distinct from a name with a tab.
    log.recordRemoval(result("/tmp/a\tb\nc\\d", 1, RemovalMethod::delete_, CleanupOutcome::deleted()), false);

    // The columns after the time stamp are action, size, target and result. A command has no size
    // but keeps its empty column, hence two tabs in a row. A missing exit status reads
    // "cancelled", while a negative one is written as the number.
    const std::vector<std::string> expected = {
        "delete\tZero kB\t/tmp/gone\tfailed: It no longer exists.",
        "trash\t1.5 MB\t/tmp/cache\tdone",
        "delete (admin)\t42 bytes\t/tmp/sys\tneeds administrator: Cancelled.",
        "run\t\tmake clean\texit 1",
        "run (admin)\t\tapt-get clean\tcancelled",
        "run\t\tfalse\texit -3",
        "delete\t1 byte\t/tmp/a\\tb\\nc\\\\d\tdone",
    };
    std::vector<std::string> written = lines(quill::testing::readFile(log.path()));
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(withoutTimestamp(written[i]), expected[i]);

    struct stat info {};
    ASSERT_EQ(::stat(log.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ActionLog, ConcurrentWritersKeepEveryLineWhole) {
    TempDir temp;
    ActionLog log(temp / "Cleanup.log");
    const std::string longCommand(600, 'c'); // several lines per pipe buffer, none split
    auto writer = [&](std::string tag) {
        // The exit status repeats the number in the command, so a line mixed from two records
        // shows up as two different numbers below.
        for (int i = 0; i < 1000; ++i)
            log.recordCommand(tag + std::to_string(i) + longCommand, i, false);
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();

    std::vector<std::string> written = lines(quill::testing::readFile(log.path()));
    ASSERT_EQ(written.size(), 2000u);
    int fromA = 0, fromB = 0;
    static const std::regex shape(R"(^run\t\t([ab])(\d+)c{600}\texit (\d+)$)");
    for (const std::string& line : written) {
        std::smatch match;
        std::string rest = withoutTimestamp(line);
        ASSERT_TRUE(std::regex_match(rest, match, shape)) << rest.substr(0, 80);
        EXPECT_EQ(match[2], match[3]);
        (match[1] == "a" ? fromA : fromB)++;
    }
    EXPECT_EQ(fromA, 1000);
    EXPECT_EQ(fromB, 1000);
}

TEST(ActionLog, LosesTheLineQuietlyWhenTheFileCannotBeWritten) {
    TempDir temp;
    // A regular file stands where a folder is needed, so neither the folders nor the log can be
    // made, and the call must still return normally.
    quill::testing::writeFile(temp / "blocker", "not a folder");
    ActionLog log(temp / "blocker/Quillstead/Cleanup.log");
    log.recordCommand("true", 0, false);
    EXPECT_FALSE(quill::testing::exists(log.path()));
}

TEST(ActionLog, PlaceAndTimestamp) {
    EXPECT_EQ(ActionLog::defaultPath("/home/ann", nullptr), "/home/ann/.local/state/Quillstead/Cleanup.log");
    EXPECT_EQ(ActionLog::defaultPath("/home/ann", "/var/state"), "/var/state/Quillstead/Cleanup.log");
    // A relative state folder is ignored as if none were given, as the XDG base directory rules
    // ask.
    EXPECT_EQ(ActionLog::defaultPath("/home/ann", "relative"),
              "/home/ann/.local/state/Quillstead/Cleanup.log");
    EXPECT_EQ(isoTimestamp(1714555800), "2024-05-01T09:30:00Z");
}

TEST(ActionLog, EscapesEveryControlByteOfANameOrReason) {
    TempDir temp;
    ActionLog log(temp / "Cleanup.log");
    // The NUL case passes its length, 8 + 1 + 1 = 10, because a plain literal would end at the
    // NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/a\rb", "/tmp/a\\rb"},
        {"/tmp/\x1b[2Jx", "/tmp/\\x1b[2Jx"},
        {std::string("/tmp/nul\0!", 10), "/tmp/nul\\x00!"},
        {"/tmp/bell\x07\x7f", "/tmp/bell\\x07\\x7f"},
        {"/tmp/caf\xc3\xa9 \xff", "/tmp/caf\xc3\xa9 \xff"}, // not control bytes: as they are
    };
    for (const auto& [path, escaped] : cases)
        log.recordRemoval(result(path, 1, RemovalMethod::delete_, CleanupOutcome::failed("x\x1b y")), false);
    std::vector<std::string> written = lines(quill::testing::readFile(log.path()));
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(withoutTimestamp(written[i]), "delete\t1 byte\t" + cases[i].second + "\tfailed: x\\x1b y");
}

TEST(ActionLog, WritesALineWholeOrNotAtAll) {
    TempDir temp;
    ActionLog log(temp / "Cleanup.log");
    log.recordCommand("first", 0, false);
    const std::string before = quill::testing::readFile(log.path());
    quill::testing::ChildReport report =
        quill::testing::runInChild(quill::testing::ChildSetup::plain, [&]() -> std::string {
            // The file may grow by only a few bytes, so the next line's write comes up short.
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit is a file's total size, not its growth, so it starts from the present
            // length. It binds the whole process, which is why this runs in a child and the third
            // record below is free of it.
            rlimit limit{before.size() + 8, before.size() + 8};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "cannot limit the file size";
            log.recordCommand("second command", 0, false);
            return {};
        });
    EXPECT_EQ(report.message, "");
    // The 8 bytes that still fitted must not stay behind, or the next record would be glued to a
    // fragment.
    EXPECT_EQ(quill::testing::readFile(log.path()), before);
    log.recordCommand("third", 0, false);
    EXPECT_EQ(lines(quill::testing::readFile(log.path())).size(), 2u);
}

TEST(ActionLog, AFifoAtTheLogsPlaceNeverHoldsTheCaller) {
    TempDir temp;
    const std::string path = temp / "Cleanup.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ActionLog log(path);
    // Without a reader the open itself would wait; with one, the line would go into the pipe.
    quill::testing::ChildReport alone = quill::testing::runWithDeadline(5, [&]() -> std::string {
        log.recordCommand("true", 0, false);
        return {};
    });
    EXPECT_EQ(alone.message, "");

    // O_NONBLOCK lets the read end open without a writer and keeps the read below from waiting.
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    quill::testing::ChildReport withReader = quill::testing::runWithDeadline(5, [&]() -> std::string {
        log.recordCommand("true", 0, false);
        return {};
    });
    EXPECT_EQ(withReader.message, "");
    char byte;
    // An empty FIFO gives 0 without a writer and -1 with one; a byte of the line would give 1.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the line went into the FIFO";
    ::close(reader);
}
