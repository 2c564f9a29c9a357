#pragma once

#include "Platform/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Stops one or more running launches from any thread. A token stays cancelled once cancelled;
// every launch that watches it ends (its process group is terminated) and later launches
// with the same token end at once.
class CancelToken {
  public:
    CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Thread-safe and async-signal-safe (an atomic exchange and one write).
    void cancel() noexcept;
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // Readable once cancelled; the launcher polls it so a cancel wakes it at once.
    int wakeFd() const noexcept { return wake_.get(); }

  private:
    std::atomic<bool> cancelled_{false};
    UniqueFd wake_;
};

enum class OutputStream { Output, Error };

// Where the child's standard error goes.
enum class ErrorRouting {
    Discard,  // the null device
    Merge,    // the standard output pipe, interleaved as the child writes
    Separate, // a pipe of its own, collected into ProcessResult::errorOutput
};

struct ProcessRequest {
    std::string executable;             // absolute path; never looked up in PATH
    std::vector<std::string> arguments; // without the program name, which is `executable`
    // Replaces the inherited environment when present.
    std::optional<std::map<std::string, std::string>> environment;
    std::optional<std::string> workingDirectory;
    // Bytes written to the child's standard input, which is then closed. Absent: the null device.
    std::optional<std::string> standardInput;
    ErrorRouting errors = ErrorRouting::Separate;

    // The whole run, from the launch: when it passes, the process group gets SIGTERM.
    std::optional<std::chrono::milliseconds> timeout;
    // After SIGTERM (time-out or cancel), how long the group may take before SIGKILL.
    std::chrono::milliseconds killGrace{2000};
    // After the child has exited, how long to keep reading pipes that a leftover grandchild
    // still holds open. Output after that is not read; the grandchild is left alone.
    std::chrono::milliseconds drainAfterExit{250};

    std::shared_ptr<CancelToken> cancel;

    // Called on the launching thread with each chunk as it arrives (chunks are raw bytes and
    // may split a UTF-8 sequence). An exception from it stops the run (group killed, child
    // reaped) and is rethrown by launchProcess.
    std::function<void(OutputStream, std::string_view)> onOutput;
    // Whether chunks are also kept in the result.
    bool collectOutput = true;
};

struct ProcessResult {
    bool started = false;
    int startError = 0; // errno when the process could not be started (e.g. ENOENT, EACCES)

    bool exited = false; // ended by exit(); exitCode is valid
    int exitCode = -1;
    int signal = 0; // the signal that ended it, when not exited

    bool timedOut = false;  // the time-out passed and the group was terminated
    bool cancelled = false; // the token was cancelled and the group was terminated

    std::string output;      // standard output (with standard error when merged)
    std::string errorOutput; // standard error when ErrorRouting::Separate

    // Ran, exited with status 0, and was neither timed out nor cancelled.
    bool succeeded() const { return started && exited && exitCode == 0 && !timedOut && !cancelled; }
    // A shell-like status: the exit code, 128 + signal when killed, -1 when it never started.
    int status() const;
};

// Runs one process to its end and reaps it; blocks the calling thread. The child runs in a
// new session and process group, with only its standard streams open and default signal
// dispositions. Both pipes are drained until they close (or drainAfterExit after the exit).
// A time-out or cancel sends SIGTERM to the whole group, then SIGKILL after killGrace.
// Thread-safe: independent launches may run concurrently on different threads.
ProcessResult launchProcess(const ProcessRequest& request);

} // namespace quill
