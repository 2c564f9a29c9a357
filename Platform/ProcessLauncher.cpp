#include "Platform/ProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quill {

namespace {

using Clock = std::chrono::steady_clock;

// Kills and reaps the child if the run is left early (an exception from the output callback),
// so no zombie and no stray group outlives launchProcess.
struct ChildGuard {
    pid_t pid = -1;
    bool reaped = false;

    int reap() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
        return status;
    }
    ~ChildGuard() {
        if (pid <= 0 || reaped) return;
        // The unreaped child keeps its group id reserved, so this cannot reach anyone else.
        ::killpg(pid, SIGKILL);
        reap();
    }
};

// Blocks SIGPIPE on this thread while we write the child's standard input, so a child that
// closes it early gives EPIPE instead of killing us; a SIGPIPE raised meanwhile is consumed.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &previous_);
    }
    ~SigpipeBlock() {
        if (!wasPending_) {
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t previous_;
    bool wasPending_ = false;
};

struct Pipe {
    UniqueFd read, write;
};

bool makePipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Reads what is available; false once the pipe has reached its end.
template <typename Sink> bool drain(UniqueFd& fd, OutputStream stream, Sink&& sink) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            sink(stream, std::string_view(buffer, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        fd.reset(); // end of file, or an error that will not go away
        return false;
    }
}

} // namespace

CancelToken::CancelToken() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CancelToken::cancel() noexcept {
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
    if (wake_.valid()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
    }
}

int ProcessResult::status() const {
    if (!started) return -1;
    if (exited) return exitCode;
    return 128 + signal;
}

ProcessResult launchProcess(const ProcessRequest& request) {
    ProcessResult result;
    if (request.cancel && request.cancel->cancelled()) {
        result.cancelled = true;
        return result;
    }

    Pipe out, err, in;
    const bool separateErrors = request.errors == ErrorRouting::Separate;
    if (!makePipe(out) || (separateErrors && !makePipe(err)) || (request.standardInput && !makePipe(in))) {
        result.startError = errno;
        return result;
    }

    SpawnSetup setup;
    auto* actions = &setup.actions_;
    if (request.standardInput)
        posix_spawn_file_actions_adddup2(actions, in.read.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions, out.write.get(), STDOUT_FILENO);
    switch (request.errors) {
    case ErrorRouting::Discard:
        posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        break;
    case ErrorRouting::Merge:
        posix_spawn_file_actions_adddup2(actions, out.write.get(), STDERR_FILENO);
        break;
    case ErrorRouting::Separate:
        posix_spawn_file_actions_adddup2(actions, err.write.get(), STDERR_FILENO);
        break;
    }
    // Descriptors that other code opened without O_CLOEXEC must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(actions, 3);
    if (request.workingDirectory)
        posix_spawn_file_actions_addchdir_np(actions, request.workingDirectory->c_str());

    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attributes_, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes_, &allSignals);
    posix_spawnattr_setflags(&setup.attributes_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const auto& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environmentText;
    std::vector<char*> envp;
    if (request.environment) {
        environmentText.reserve(request.environment->size());
        for (const auto& [name, value] : *request.environment)
            environmentText.push_back(name + "=" + value);
        for (auto& entry : environmentText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    ChildGuard child;
    int spawnError = ::posix_spawn(&child.pid, request.executable.c_str(), actions, &setup.attributes_,
                                   argv.data(), request.environment ? envp.data() : environ);
    if (spawnError != 0) {
        child.pid = -1;
        result.startError = spawnError;
        return result;
    }
    result.started = true;
    const Clock::time_point startTime = Clock::now();

    out.write.reset();
    err.write.reset();
    in.read.reset();
    setNonBlocking(out.read.get());
    if (err.read) setNonBlocking(err.read.get());
    if (in.write) setNonBlocking(in.write.get());
    std::optional<SigpipeBlock> sigpipeBlock;
    if (in.write) sigpipeBlock.emplace();
    std::string_view pendingInput = request.standardInput ? std::string_view(*request.standardInput) : "";
    if (pendingInput.empty()) in.write.reset();

    // A descriptor that polls readable when the child exits; without it we fall back to ticks.
    UniqueFd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));
    const int cancelFd = request.cancel ? request.cancel->wakeFd() : -1;

    auto sink = [&](OutputStream stream, std::string_view chunk) {
        if (request.collectOutput)
            (stream == OutputStream::Output ? result.output : result.errorOutput).append(chunk);
        if (request.onOutput) request.onOutput(stream, chunk);
    };

    // A time-out is capped at about 30 years so the deadline cannot overflow the clock.
    const bool hasDeadline = request.timeout.has_value();
    const Clock::time_point deadline =
        hasDeadline ? startTime + std::min(*request.timeout, std::chrono::milliseconds(1'000'000'000'000))
                    : Clock::time_point::max();
    bool exitSeen = false;
    bool terminating = false, killed = false;
    Clock::time_point exitTime{}, killTime{}, killedTime{};

    auto signalGroup = [&](int signal) {
        // Only while the child is unreaped: its zombie keeps the group id from being reused.
        ::killpg(child.pid, signal);
    };
    auto startTermination = [&](Clock::time_point now) {
        terminating = true;
        killTime = now + request.killGrace;
        signalGroup(SIGTERM);
    };

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (!exitSeen) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child.pid) {
                exitSeen = true;
                exitTime = now;
                exitFd.reset();
            }
        }
        if (!terminating && !exitSeen) {
            if (request.cancel && request.cancel->cancelled()) {
                result.cancelled = true;
                startTermination(now);
            } else if (hasDeadline && now >= deadline) {
                result.timedOut = true;
                startTermination(now);
            }
        }
        if (terminating && !killed && now >= killTime) {
            signalGroup(SIGKILL);
            killed = true;
            killedTime = now;
        }

        const bool pipesOpen = out.read.valid() || err.read.valid();
        if (exitSeen) {
            if (!pipesOpen) break;
            if (!terminating && now >= exitTime + request.drainAfterExit) break;
            if (killed && now >= std::max(exitTime, killedTime) + request.drainAfterExit) break;
        }

        // The next moment something must happen without any descriptor waking us.
        std::optional<Clock::time_point> wakeAt;
        auto wakeBy = [&](Clock::time_point t) { wakeAt = wakeAt ? std::min(*wakeAt, t) : t; };
        if (!terminating && hasDeadline && !exitSeen) wakeBy(deadline);
        if (terminating && !killed) wakeBy(killTime);
        if (exitSeen) wakeBy((killed ? std::max(exitTime, killedTime) : exitTime) + request.drainAfterExit);
        const bool cancelPollable = cancelFd >= 0 && !terminating && !exitSeen;
        if ((!exitSeen && !exitFd.valid()) || (request.cancel && cancelFd < 0 && !terminating))
            wakeBy(now + std::chrono::milliseconds(10)); // no pidfd or no eventfd: fall back to ticks

        pollfd fds[5];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (out.read) outIndex = static_cast<int>(count), fds[count++] = {out.read.get(), POLLIN, 0};
        if (err.read) errIndex = static_cast<int>(count), fds[count++] = {err.read.get(), POLLIN, 0};
        if (in.write) inIndex = static_cast<int>(count), fds[count++] = {in.write.get(), POLLOUT, 0};
        if (exitFd && !exitSeen) fds[count++] = {exitFd.get(), POLLIN, 0};
        if (cancelPollable) fds[count++] = {cancelFd, POLLIN, 0};

        int timeoutMs = -1;
        if (wakeAt) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break; // cannot wait any more: the guard kills and reaps
        }

        if (outIndex >= 0 && fds[outIndex].revents) drain(out.read, OutputStream::Output, sink);
        if (errIndex >= 0 && fds[errIndex].revents) drain(err.read, OutputStream::Error, sink);
        if (inIndex >= 0 && fds[inIndex].revents) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP)) {
                in.write.reset();
            } else {
                ssize_t n = ::write(in.write.get(), pendingInput.data(), pendingInput.size());
                if (n > 0)
                    pendingInput.remove_prefix(static_cast<size_t>(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    in.write.reset();
                if (pendingInput.empty()) in.write.reset();
            }
        }
    }

    in.write.reset();
    out.read.reset();
    err.read.reset();
    if (!exitSeen) signalGroup(SIGKILL); // only when poll itself failed
    const int status = child.reap();
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace quill
