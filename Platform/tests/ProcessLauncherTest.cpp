#include "Platform/ProcessLauncher.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quill {
namespace {

using namespace std::chrono_literals;

ProcessRequest shell(const std::string& script) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script};
    return request;
}

// Whether a process has gone (or is only a zombie, which nobody may reap in a container).
bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool waitUntilGone(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (processGone(pid)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-launch-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TEST(ProcessLauncher, UnstartableExecutablesReportTheirErrno) {
    TempDir dir;
    const std::string plain = dir.path() + "/plain";
    std::ofstream(plain) << "#!/bin/sh\necho hi\n";
    ::chmod(plain.c_str(), 0644);
    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir.path() + "/missing", ENOENT}, {plain, EACCES}, {dir.path(), EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ProcessRequest request;
        request.executable = c.path;
        auto result = launchProcess(request);
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.startError, c.error);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.status(), -1);
    }
}

TEST(ProcessLauncher, ExitStatusAndOutputPerErrorRouting) {
    struct Case {
        ErrorRouting routing;
        std::string output, errorOutput;
    } cases[] = {
        {ErrorRouting::Separate, "out\n", "err\n"},
        {ErrorRouting::Merge, "out\nerr\n", ""},
        {ErrorRouting::Discard, "out\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.routing));
        auto request = shell("echo out; echo err >&2; exit 1");
        request.errors = c.routing;
        auto result = launchProcess(request);
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.status(), 1);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errorOutput, c.errorOutput);
    }
}

TEST(ProcessLauncher, TimeOutTerminatesThenKillsTheGroup) {
    struct Case {
        const char* script;
        int signal;
    } cases[] = {
        {"sleep 1000", SIGTERM},
        {"trap '' TERM; sleep 1000; sleep 1000", SIGKILL}, // ignores the polite request
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto request = shell(c.script);
        request.timeout = 200ms;
        request.killGrace = 300ms;
        auto result = launchProcess(request);
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.exited);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_FALSE(result.succeeded());
    }
}

TEST(ProcessLauncher, GrandchildHoldingThePipeDoesNotBlockTheEnd) {
    auto request = shell("sleep 1000 & echo $!; exit 0");
    auto result = launchProcess(request);
    ASSERT_TRUE(result.succeeded());
    pid_t grandchild = std::stoi(result.output);
    EXPECT_FALSE(processGone(grandchild)); // left alone after a normal end
    ::kill(grandchild, SIGKILL);
}

TEST(ProcessLauncher, LargeOutputOnBothStreamsJustBeforeExitIsComplete) {
    auto request = shell("head -c 1048576 /dev/zero >&2; head -c 1048576 /dev/zero; exit 3");
    size_t streamed = 0;
    request.onOutput = [&](OutputStream, std::string_view chunk) { streamed += chunk.size(); };
    auto result = launchProcess(request);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output.size(), 1048576u);
    EXPECT_EQ(result.errorOutput.size(), 1048576u);
    EXPECT_EQ(streamed, 2u * 1048576u);
}

TEST(ProcessLauncher, CancelFromAnotherThreadKillsTheWholeGroup) {
    auto token = std::make_shared<CancelToken>();
    auto request = shell("sleep 1000 & echo $!; wait");
    request.cancel = token;
    std::promise<pid_t> grandchildPid;
    request.onOutput = [&, once = false](OutputStream, std::string_view chunk) mutable {
        if (!once) grandchildPid.set_value(std::stoi(std::string(chunk)));
        once = true;
    };
    std::thread canceller([&] {
        grandchildPid.get_future().wait();
        token->cancel();
    });
    auto result = launchProcess(request);
    canceller.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_TRUE(waitUntilGone(std::stoi(result.output)));

    // A cancelled token ends later launches before they start.
    auto again = launchProcess(request);
    EXPECT_FALSE(again.started);
    EXPECT_TRUE(again.cancelled);
}

TEST(ProcessLauncher, CallbackExceptionStopsAndReapsTheRun) {
    auto request = shell("sleep 1000 & echo $!; wait");
    pid_t grandchild = 0;
    request.onOutput = [&](OutputStream, std::string_view chunk) {
        grandchild = std::stoi(std::string(chunk));
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(launchProcess(request), std::runtime_error);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(waitUntilGone(grandchild));
}

TEST(ProcessLauncher, ChildGetsInputDirectoryEnvironmentAndAFreshSession) {
    TempDir dir;
    int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    auto request = shell("cat; pwd; echo \"$FOO\"; echo \"${HOME-unset}\"; "
                         "test -e /proc/self/fd/" +
                         std::to_string(leaked) +
                         " && echo leaked || echo clean; read -r stat < /proc/self/stat; echo \"$stat\"");
    request.standardInput = "typed\n";
    request.workingDirectory = dir.path();
    request.environment = std::map<std::string, std::string>{{"FOO", "bar"}, {"PATH", "/usr/bin:/bin"}};
    auto result = launchProcess(request);
    ::close(leaked);
    ASSERT_TRUE(result.succeeded()) << result.errorOutput;

    std::istringstream lines(result.output);
    std::string typed, cwd, foo, home, fdState, stat;
    std::getline(lines, typed);
    std::getline(lines, cwd);
    std::getline(lines, foo);
    std::getline(lines, home);
    std::getline(lines, fdState);
    std::getline(lines, stat);
    EXPECT_EQ(typed, "typed");
    char resolved[PATH_MAX];
    EXPECT_EQ(cwd, ::realpath(dir.path().c_str(), resolved));
    EXPECT_EQ(foo, "bar");
    EXPECT_EQ(home, "unset"); // the given environment replaces the inherited one
    EXPECT_EQ(fdState, "clean");

    // /proc/self/stat: pid (comm) state ppid pgrp session ...
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    fields >> state >> ppid >> pgrp >> session;
    long pid = std::stol(stat);
    EXPECT_EQ(pgrp, pid);
    EXPECT_EQ(session, pid);
}

TEST(ProcessLauncher, InputLargerThanThePipeAndInputRefusedEarly) {
    const std::string megabyte(1048576, 'x');
    struct Case {
        const char* script;
        size_t echoed;
    } cases[] = {{"cat", megabyte.size()}, {"exit 0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto request = shell(c.script);
        request.standardInput = megabyte;
        auto result = launchProcess(request);
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.output.size(), c.echoed);
    }
}

} // namespace
} // namespace quill
