#pragma once

#include "Platform/ProcessLauncher.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

using Environment = std::map<std::string, std::string>;
// Receives output text as it arrives, on the thread that runs the command.
using OutputCallback = std::function<void(std::string_view)>;

// A cancelled administrator password prompt (the caller turns it into an outcome).
struct CancellationError : std::runtime_error {
    CancellationError() : std::runtime_error("cancelled") {}
};

// Text filled by output readers and read once the run is over.
class LockedText {
  public:
    void append(std::string_view text) {
        std::lock_guard lock(mutex_);
        storage_.append(text);
    }
    std::string value() const {
        std::lock_guard lock(mutex_);
        return storage_;
    }

  private:
    mutable std::mutex mutex_;
    std::string storage_;
};

// How administrator runs get their rights: an elevation program (pkexec) that runs our
// helper program with a fixed argument list. Tests use a fake elevation that runs the
// helper as the same user.
struct Elevation {
    std::vector<std::string> command; // the elevation program and its own arguments
    std::string helper;               // absolute path of the administrator helper

    // pkexec and the installed helper when root alone can change it (isTrustedRootProgram);
    // else no helper, and administrator runs fail saying they need the installed program.
    static Elevation system();
};

// Whether root may run the program at `path`: a regular file owned by root and writable by
// no one else, in folders up to "/" of which the same holds.
bool isTrustedRootProgram(const std::string& path);

// The marker the helper prints before it does anything, and the one it prints when the
// folder of an administrator delete changed while the password was asked for.
inline constexpr std::string_view helperStartMarker = "__QUILLSTEAD_HELPER_STARTED__";
inline constexpr std::string_view folderChangedMarker = "__QUILLSTEAD_FOLDER_CHANGED__";
// The helper's line "<marker> <bytes>" before its error: the delete stopped part of the way.
inline constexpr std::string_view partlyFreedMarker = "__QUILLSTEAD_PARTLY_FREED__";

// Runs shell command lines for the user, as the user or as administrator, streaming their
// output, and builds once per process the environment they run in.
class ShellCommand {
  public:
    struct Failure : std::runtime_error {
        explicit Failure(const std::string& description) : std::runtime_error(description) {}
        std::string description() const { return what(); }
    };

    struct RunOptions {
        std::shared_ptr<CancelToken> cancel; // ends the run's whole process group
        std::string shell = "/bin/bash";
        std::optional<std::string> directory; // default: the home folder
    };

    static constexpr std::string_view environmentMarker = "__QUILLSTEAD_ENV__";
    static constexpr std::string_view defaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";
    static constexpr std::chrono::seconds loginShellWait{5};

    // `shell -c command` in the home folder, standard output and error through one pipe.
    // Returns the exit status (128 + signal when it was killed); a non-zero status is no
    // error. Throws Failure when the shell cannot be started.
    static int32_t run(std::string_view command, const Environment& environment, const OutputCallback& output,
                       const RunOptions& options);
    static int32_t run(std::string_view command, const Environment& environment,
                       const OutputCallback& output) {
        return run(command, environment, output, RunOptions());
    }

    // The command as administrator through the elevation program and the helper, which
    // runs it with bash and the fixed search path /usr/sbin:/usr/bin:/sbin:/bin (never the
    // user's). Throws CancellationError when the password prompt was cancelled, Failure when
    // the elevation program cannot be started. A failing command's status is returned and
    // the elevation program's own error text is passed to `output` in one call.
    // pkexec cannot show a prompt of ours; `prompt` is kept for a prompting elevation.
    static int32_t runAsAdministrator(std::string_view command, std::string_view prompt,
                                      const Environment& environment, const OutputCallback& output,
                                      const Elevation& elevation = Elevation::system(),
                                      std::shared_ptr<CancelToken> cancel = {});

    // The environment for commands, computed on first use (it may wait up to 5 seconds
    // for the login shell) and shared by every later caller.
    static const Environment& environment();
    // The program's environment with the developer folders behind its PATH, and the login
    // shell's PATH instead when that shell answers in time.
    static Environment environmentFor(const Environment& own, const std::string& home,
                                      const std::optional<std::string>& loginShell,
                                      std::chrono::milliseconds wait = loginShellWait);
    // The shell of the user's password entry, when it is an executable file.
    static std::optional<std::string> loginShell();
    // Runs `shell -l -i -c` printing the marker, the environment and the marker again;
    // true when it exited with status 0 within `wait`. A slower shell is terminated.
    static bool captureLoginEnvironment(const std::string& shell, std::string_view marker, LockedText& text,
                                        const Environment& own,
                                        std::chrono::milliseconds wait = loginShellWait);
    static Environment processEnvironment();
};

// Runs a program to its end, passing decoded output text to `output` as it arrives
// (standard error too when `errors` is absent, else to `errors`). Throws ShellCommand::Failure
// "Couldn't start <path>: <reason>" when it cannot be started.
int32_t runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const Environment& environment, const std::optional<std::string>& directory,
                   const OutputCallback& output, const OutputCallback* errors = nullptr,
                   std::shared_ptr<CancelToken> cancel = {});

// Runs the administrator helper with `arguments` through the elevation; output after the
// start marker goes to `output`, the elevation program's own error text into `errors`.
// Returns the status and whether the helper started.
struct HelperRun {
    int32_t status = -1;
    bool helperStarted = false;
};
HelperRun runAdministratorHelper(const Elevation& elevation, const std::vector<std::string>& arguments,
                                 const Environment& environment, const OutputCallback& output,
                                 LockedText& errors, std::shared_ptr<CancelToken> cancel = {});

} // namespace quill
