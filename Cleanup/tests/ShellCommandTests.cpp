#include "Cleanup/ShellCommand.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

using namespace quill;
using quill::testing::TempDir;
using quill::testing::writeScript;

namespace {

struct Collected {
    std::vector<std::string> chunks;
    std::string text() const {
        std::string all;
        for (const auto& c : chunks)
            all += c;
        return all;
    }
    OutputCallback callback() {
        return [this](std::string_view chunk) { chunks.emplace_back(chunk); };
    }
};

Environment plainEnvironment() {
    return {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
}

ShellCommand::RunOptions in(const TempDir& folder) {
    ShellCommand::RunOptions options;
    options.directory = folder.path();
    return options;
}

const std::string homebrewAndLocal = "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin";

std::string extras(const std::string& home) {
    return homebrewAndLocal + ":" + home + "/.local/bin:" + home + "/.cargo/bin:" + home + "/go/bin:" + home +
           "/.bun/bin";
}

// Gone, or a zombie that only waits for its reaper.
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::string stat = quill::testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

} // namespace

TEST(ShellCommand, PassesTheExitStatusThrough) {
    TempDir folder;
    const std::pair<std::string, int32_t> cases[] = {{"true", 0},
                                                     {"exit 1", 1},
                                                     {"exit 126", 126},
                                                     {"no-such-command-here", 127},
                                                     {"kill -TERM $$", 128 + 15}};
    for (const auto& [command, status] : cases) {
        Collected out;
        EXPECT_EQ(ShellCommand::run(command, plainEnvironment(), out.callback(), in(folder)), status)
            << command;
    }
}

TEST(ShellCommand, StreamsOutputInOrderFromTheHomeFolderWithTheGivenEnvironment) {
    TempDir folder;
    Collected out;
    Environment environment = plainEnvironment();
    environment["QUILL_GREETING"] = "hello";
    int32_t status =
        ShellCommand::run("pwd; echo $QUILL_GREETING; echo to-error >&2; read line; echo \"[$line]\"",
                          environment, out.callback(), in(folder));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.text(), folder.path() + "\nhello\nto-error\n[]\n");

    // A chunk reaches the callback while the command still runs.
    Collected live;
    std::string seenBeforeEnd;
    int32_t liveStatus = ShellCommand::run(
        "echo first; while [ ! -e stop ]; do sleep 0.05; done; echo second", plainEnvironment(),
        [&](std::string_view chunk) {
            live.chunks.emplace_back(chunk);
            if (chunk.find("first") != std::string_view::npos) quill::testing::writeFile(folder / "stop");
        },
        in(folder));
    EXPECT_EQ(liveStatus, 0);
    EXPECT_EQ(live.text(), "first\nsecond\n");

    Collected silent;
    EXPECT_EQ(ShellCommand::run("true", plainEnvironment(), silent.callback(), in(folder)), 0);
    EXPECT_TRUE(silent.chunks.empty());
}

TEST(ShellCommand, KeepsACharacterSplitBetweenTwoWritesWhole) {
    TempDir folder;
    Collected out;
    // "é€" written as three pieces, with pauses so they arrive as separate reads.
    std::string command =
        "printf 'a\\303'; sleep 0.2; printf '\\251\\342\\202'; sleep 0.2; printf '\\254b\\377'";
    EXPECT_EQ(ShellCommand::run(command, plainEnvironment(), out.callback(), in(folder)), 0);
    EXPECT_EQ(out.text(), "a\xC3\xA9\xE2\x82\xAC"
                          "b\xEF\xBF\xBD");
}

TEST(ShellCommand, CancelEndsTheWholeProcessGroup) {
    TempDir folder;
    ShellCommand::RunOptions options = in(folder);
    options.cancel = std::make_shared<CancelToken>();
    std::string grandchild;
    auto token = options.cancel;
    int32_t status = ShellCommand::run(
        "sleep 60 & echo $!; wait", plainEnvironment(),
        [&](std::string_view chunk) {
            grandchild += chunk;
            if (grandchild.find('\n') != std::string::npos) token->cancel();
        },
        options);
    EXPECT_NE(status, 0);
    pid_t pid = std::stoi(grandchild);
    // The grandchild was in the group; give the kernel a moment to reap it through init.
    for (int i = 0; i < 100 && !processGone(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(processGone(pid)) << "sleep " << pid << " survived the cancel";
}

TEST(ShellCommand, AShellThatCannotStartIsAFailure) {
    TempDir folder;
    ShellCommand::RunOptions options = in(folder);
    options.shell = folder / "no-such-shell";
    Collected out;
    try {
        ShellCommand::run("true", plainEnvironment(), out.callback(), options);
        FAIL() << "no failure";
    } catch (const ShellCommand::Failure& failure) {
        EXPECT_EQ(failure.description(), "Couldn't start " + options.shell + ": No such file or directory");
    }
}

TEST(ShellCommand, ExtendsTheProgramSearchPath) {
    struct Case {
        Environment own;
        std::string path;
    };
    const Case cases[] = {
        {{{"PATH", "/usr/bin::/bin:/usr/bin"}}, "/usr/bin:/bin:" + extras("/h")},
        {{{"HOME", "/h"}}, "/usr/bin:/bin:/usr/sbin:/sbin:" + extras("/h")},
        {{{"PATH", "/h/go/bin:/usr/local/bin"}},
         "/h/go/bin:/usr/local/bin:/opt/homebrew/bin:/opt/homebrew/sbin:/h/.local/bin:/h/.cargo/bin:/h/.bun/"
         "bin"},
    };
    for (const Case& c : cases) {
        Environment environment = ShellCommand::environmentFor(c.own, "/h", std::nullopt);
        EXPECT_EQ(environment["PATH"], c.path);
        for (const auto& [name, value] : c.own)
            if (name != "PATH") {
                EXPECT_EQ(environment[name], value);
            }
    }
}

TEST(ShellCommand, TakesThePathOfALoginShellThatAnswersInTime) {
    TempDir folder;
    const std::string extended = "/usr/bin:/bin:" + extras("/h");
    const std::string marker(ShellCommand::environmentMarker);
    struct Case {
        std::string name, body, path;
    };
    const Case cases[] = {
        // startup files that talk before the markers; the shell's own PATH wins
        {"chatty", "echo 'Welcome!'; PATH=/login/bin:/usr/bin; export PATH; eval \"$4\"",
         "/login/bin:/usr/bin"},
        {"two-paths",
         "echo " + marker + "; echo PATH=/first; echo HOME=/x; echo PATH=/second; echo " + marker, "/second"},
        {"fails", "echo " + marker + "; echo PATH=/never; echo " + marker + "; exit 1", extended},
        {"one-marker", "echo " + marker + "; echo PATH=/never", extended},
        {"no-markers", "echo PATH=/never", extended},
    };
    for (const Case& c : cases) {
        std::string shell = folder / c.name;
        writeScript(shell, c.body);
        Environment environment =
            ShellCommand::environmentFor({{"PATH", "/usr/bin:/bin"}}, "/h", shell, std::chrono::seconds(5));
        EXPECT_EQ(environment["PATH"], c.path) << c.name;
    }
}

TEST(ShellCommand, ASlowLoginShellIsTerminatedAndLeavesTheExtendedPath) {
    TempDir folder;
    std::string shell = folder / "slow";
    writeScript(shell, "echo $$ > '" + folder.path() + "/pid'; exec sleep 6");
    Environment environment = ShellCommand::environmentFor({{"PATH", "/usr/bin:/bin"}}, "/h", shell,
                                                           std::chrono::milliseconds(300));
    EXPECT_EQ(environment["PATH"], "/usr/bin:/bin:" + extras("/h"));
    pid_t pid = std::stoi(quill::testing::readFile(folder / "pid"));
    EXPECT_TRUE(processGone(pid));

    std::string missing = folder / "missing-shell";
    EXPECT_EQ(ShellCommand::environmentFor({}, "/h", missing)["PATH"],
              "/usr/bin:/bin:/usr/sbin:/sbin:" + extras("/h"));
}

namespace {

// An elevation that runs the helper as the same user, as pkexec would after the password.
Elevation sameUser(const TempDir& folder) {
    writeScript(folder / "fake-pkexec", "exec \"$@\"");
    return {{folder / "fake-pkexec"}, QUILL_ADMIN_HELPER};
}

} // namespace

TEST(ShellCommand, RunsAdministratorCommandsThroughTheHelperWithAFixedPath) {
    TempDir folder;
    Elevation elevation = sameUser(folder);
    Environment environment = plainEnvironment();
    environment["PATH"] = folder.path() + ":/usr/bin:/bin";
    // A planted program named like a system tool must not be what the helper runs.
    writeScript(folder / "id", "echo planted");

    Collected out;
    int32_t status =
        ShellCommand::runAsAdministrator("echo \"$PATH\"; id -un >/dev/null && echo ran; echo 'q\"\\' >&2",
                                         "prompt", environment, out.callback(), elevation);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.text(), "/usr/sbin:/usr/bin:/sbin:/bin\nran\nq\"\\\n");

    // The command's own 126 is a failure with its status, not a cancelled prompt.
    Collected failed;
    EXPECT_EQ(ShellCommand::runAsAdministrator("echo partial; exit 126", "prompt", environment,
                                               failed.callback(), elevation),
              126);
    EXPECT_EQ(failed.text(), "partial\n");
}

TEST(ShellCommand, ACancelledPasswordPromptIsACancellation) {
    TempDir folder;
    writeScript(folder / "dismissed",
                "echo 'Error executing command as another user: Request dismissed' >&2; exit 126");
    writeScript(folder / "refused", "echo 'Not authorized' >&2; exit 127");
    Collected out;
    EXPECT_THROW(ShellCommand::runAsAdministrator("true", "prompt", plainEnvironment(), out.callback(),
                                                  {{folder / "dismissed"}, QUILL_ADMIN_HELPER}),
                 CancellationError);
    EXPECT_TRUE(out.chunks.empty());

    EXPECT_EQ(ShellCommand::runAsAdministrator("true", "prompt", plainEnvironment(), out.callback(),
                                               {{folder / "refused"}, QUILL_ADMIN_HELPER}),
              127);
    EXPECT_EQ(out.text(), "Not authorized\n");

    EXPECT_THROW(ShellCommand::runAsAdministrator("true", "prompt", plainEnvironment(), out.callback(),
                                                  {{folder / "no-such-elevation"}, QUILL_ADMIN_HELPER}),
                 ShellCommand::Failure);
}

TEST(ShellCommand, TheRootShellKeepsOnlyHarmlessVariables) {
    TempDir folder;
    writeScript(folder / "startup", "echo sourced");
    Environment environment = plainEnvironment();
    environment["BASH_ENV"] = folder / "startup";
    environment["ENV"] = folder / "startup";
    environment["SHELLOPTS"] = "xtrace";
    environment["LD_LIBRARY_PATH"] = folder.path();
    environment["LANG"] = "C.UTF-8";
    Collected out;
    EXPECT_EQ(
        ShellCommand::runAsAdministrator("env | grep -e ^LANG= -e ^LC_ -e ^PATH= -e ^BASH_ENV= -e ^ENV= "
                                         "-e ^SHELLOPTS= -e ^LD_ | sort",
                                         "prompt", environment, out.callback(), sameUser(folder)),
        0);
    // Nothing was sourced first, and nothing else came through.
    EXPECT_EQ(out.text(), "LANG=C.UTF-8\nLC_ALL=C\nPATH=/usr/sbin:/usr/bin:/sbin:/bin\n");
}

TEST(ShellCommand, RunsOnlyAHelperThatRootAloneCanChange) {
    TempDir folder;
    quill::testing::writeFile(folder / "helper", "#!/bin/sh\n", 0755);
    const std::pair<std::string, bool> cases[] = {
        {"/usr/bin/env", true},
        {folder / "helper", false}, // in a folder others may write to (the temporary folder's /tmp)
        {folder / "missing", false},
        {"/usr/bin", false},
    };
    for (const auto& [path, trusted] : cases)
        EXPECT_EQ(isTrustedRootProgram(path), trusted) << path;

    // The build folder's helper is no candidate, whoever owns it.
    EXPECT_NE(Elevation::system().helper, QUILL_ADMIN_HELPER);
    try {
        ShellCommand::runAsAdministrator("true", "prompt", plainEnvironment(), {}, {{"/usr/bin/pkexec"}, ""});
        ADD_FAILURE() << "ran without a helper";
    } catch (const ShellCommand::Failure& failure) {
        EXPECT_EQ(failure.description(), "Administrator actions need the installed program.");
    }
}
