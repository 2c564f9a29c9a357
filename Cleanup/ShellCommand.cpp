/*
 * Runs shell commands and the administrator helper as child processes, and builds the environment
 * they get. The two process runners fill a ProcessRequest, decode the output bytes as they arrive,
 * flush the decoders once the process has ended, and then turn a failed start into an exception.
 * Administrator output first passes a filter that removes the helper's marker line and remembers
 * seeing it, which later tells a dismissed password prompt from a failing command. The environment
 * is the program's own with a longer PATH, or with the PATH a login shell reports between two
 * markers.
 */
#include "Cleanup/ShellCommand.h"

#include "Cleanup/CleanupText.h"
#include "Platform/Home.h"
#include "Platform/Utf8.h"
#include "Platform/Utf8Decoder.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quill {

namespace {

[[noreturn]] void throwStartFailure(const std::string& executable, int error) {
    throw ShellCommand::Failure(
        fillPlaceholders(translate("Cleanup", "Couldn't start %1: %2"), {executable, std::strerror(error)}));
}

// The file type is checked as well because a folder can also pass the X_OK test. stat follows
// links, so a link to a program counts.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Drops empty pieces, which a PATH search would read as the current folder. For "/bin::/sbin" the
// pieces start at 0, 5 and 6; the one at 5 is empty and skipped, and the loop ends with i at 12,
// past the size of 11.
std::vector<std::string> splitSearchPath(std::string_view value) {
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i <= value.size()) {
        size_t end = value.find(':', i);
        if (end == std::string_view::npos) end = value.size();
        if (end > i) pieces.emplace_back(value.substr(i, end - i));
        i = end + 1;
    }
    return pieces;
}

// Keeps empty pieces, so n separators give n + 1 pieces. The pieces are views into `text`, which
// must outlive them, and `separator` must not be empty or `start` would stop advancing.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Strips the helper's start marker line from the front of its output.
class StartMarkerFilter {
  public:
    // The bytes to pass on (possibly none while the front is still undecided).
    std::string feed(std::string_view chunk) {
        if (decided_) return std::string(chunk);
        head_.append(chunk);
        const std::string want = std::string(helperStartMarker) + "\n";
        // While the bytes so far could still grow into the marker line, they are held back. A
        // first read of "__QUILL" returns nothing; if "x" follows, both are passed on together as
        // "__QUILLx".
        if (head_.size() < want.size() && std::string_view(want).starts_with(head_)) return {};
        decided_ = true;
        if (head_.starts_with(want)) {
            started_ = true;
            return head_.substr(want.size());
        }
        // From here on decided_ sends each chunk straight through, so the moved-from buffer is not
        // read again.
        return std::move(head_);
    }
    // Output that ended inside a possible marker is ordinary text after all: it is handed over
    // here and started() stays false.
    std::string finish() {
        if (decided_) return {};
        decided_ = true;
        return std::move(head_);
    }
    bool started() const { return started_; }

  private:
    std::string head_;
    bool decided_ = false;
    bool started_ = false;
};

} // namespace

bool isTrustedRootProgram(const std::string& path) {
    std::string resolved = resolvedPath(path);
    struct stat info {};
    if (resolved.empty() || ::lstat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    // Whoever may write to a folder above it may put another program in its place.
    for (std::string folder = resolved; folder != "/";) {
        folder = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
    }
    return true;
}

// The check runs on the first call and its answer holds for the rest of the process, so a helper
// installed later is noticed after a restart.
Elevation Elevation::system() {
    // Only the installed helper, and only while no one but root can change it: a helper
    // beside a program in a build folder is the user's, and root must not run it.
    static const std::string helper = isTrustedRootProgram(QUILL_ADMIN_HELPER_INSTALLED)
                                          ? std::string(QUILL_ADMIN_HELPER_INSTALLED)
                                          : std::string();
    return {{"/usr/bin/pkexec"}, helper};
}

int32_t runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const Environment& environment, const std::optional<std::string>& directory,
                   const OutputCallback& output, const OutputCallback* errors,
                   std::shared_ptr<CancelToken> cancel) {
    ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = environment;
    request.workingDirectory = directory;
    request.errors = errors ? ErrorRouting::Separate : ErrorRouting::Merge;
    request.cancel = std::move(cancel);
    request.collectOutput = false;
    // Each stream keeps its own decoder, so a character split between reads stays whole.
    Utf8Decoder outputDecoder, errorDecoder;
    // The callback refers to this function's locals, so it may run only until launchProcess
    // returns. Without `errors`, bytes of either stream go through the output decoder to `output`.
    request.onOutput = [&](OutputStream stream, std::string_view bytes) {
        bool isError = stream == OutputStream::Error && errors;
        std::string text = (isError ? errorDecoder : outputDecoder).decode(bytes);
        if (text.empty()) return;
        if (isError)
            (*errors)(text);
        else if (output)
            output(text);
    };
    ProcessResult result = launchProcess(request);
    // A character cut off by the end of the output is still inside the decoder, so both decoders
    // are emptied before the start check and the return.
    if (std::string rest = outputDecoder.finish(); !rest.empty() && output) output(rest);
    if (std::string rest = errorDecoder.finish(); !rest.empty() && errors) (*errors)(rest);
    // A run cancelled before it started is not a start failure; its status is returned like that
    // of other runs.
    if (!result.started && !result.cancelled) throwStartFailure(executable, result.startError);
    return result.status();
}

HelperRun runAdministratorHelper(const Elevation& elevation, const std::vector<std::string>& arguments,
                                 const Environment& environment, const OutputCallback& output,
                                 LockedText& errors, std::shared_ptr<CancelToken> cancel) {
    if (elevation.helper.empty())
        throw ShellCommand::Failure(cleanupText(
            QUILL_TRANSLATE_NOOP("Cleanup", "Administrator actions need the installed program.")));
    // With the command {"/usr/bin/pkexec"} and the arguments {"run", "ls"}, pkexec is started with
    // {helper, "run", "ls"}. With an empty command the helper is started directly with {"run",
    // "ls"}.
    std::string executable = elevation.command.empty() ? elevation.helper : elevation.command.front();
    std::vector<std::string> argv;
    if (!elevation.command.empty()) {
        argv.assign(elevation.command.begin() + 1, elevation.command.end());
        argv.push_back(elevation.helper);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    ProcessRequest request;
    request.executable = executable;
    request.arguments = std::move(argv);
    request.environment = environment;
    // The marker is recognised only at the very front of standard output; error text merged into
    // it could come first and hide it.
    request.errors = ErrorRouting::Separate;
    request.cancel = std::move(cancel);
    request.collectOutput = false;
    StartMarkerFilter filter;
    Utf8Decoder outputDecoder, errorDecoder;
    auto deliver = [&](std::string_view bytes) {
        std::string text = outputDecoder.decode(bytes);
        if (!text.empty() && output) output(text);
    };
    request.onOutput = [&](OutputStream stream, std::string_view bytes) {
        if (stream == OutputStream::Error) {
            errors.append(errorDecoder.decode(bytes));
            return;
        }
        // The filter works on raw bytes, before decoding, because the decoder may hold back part
        // of a chunk.
        std::string passed = filter.feed(bytes);
        if (!passed.empty()) deliver(passed);
    };
    ProcessResult result = launchProcess(request);
    // The order matters: what the filter still holds must go through the decoder before the
    // decoder is finished, or its last bytes would be lost.
    if (std::string rest = filter.finish(); !rest.empty()) deliver(rest);
    if (std::string rest = outputDecoder.finish(); !rest.empty() && output) output(rest);
    errors.append(errorDecoder.finish());
    if (!result.started && !result.cancelled) throwStartFailure(executable, result.startError);
    return {result.status(), filter.started()};
}

// Passing no error callback makes runProcess merge both streams into `output`.
int32_t ShellCommand::run(std::string_view command, const Environment& environment,
                          const OutputCallback& output, const RunOptions& options) {
    std::string directory = options.directory ? *options.directory : homeFolder();
    return runProcess(options.shell, {"-c", std::string(command)}, environment, directory, output, nullptr,
                      options.cancel);
}

int32_t ShellCommand::runAsAdministrator(std::string_view command, std::string_view /*prompt*/,
                                         const Environment& environment, const OutputCallback& output,
                                         const Elevation& elevation, std::shared_ptr<CancelToken> cancel) {
    LockedText errors;
    HelperRun run = runAdministratorHelper(elevation, {"run", std::string(command)}, environment, output,
                                           errors, std::move(cancel));
    // On success the collected error text is dropped; it reaches `output` only for a failing
    // status.
    if (run.status == 0) return 0;
    // pkexec answers 126 when the password dialog was dismissed; the same status from the
    // command itself comes after the helper's start marker and is an ordinary failure.
    if (!run.helperStarted && run.status == 126) throw CancellationError();
    if (output) output(errors.value());
    return run.status;
}

Environment ShellCommand::processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        // Splits at the first "=", so "A=b=c" gives A the value "b=c". Entries without a name are
        // skipped, and for a repeated name emplace keeps the first value.
        std::string_view text(*entry);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

// No usable shell gives nothing, and environmentFor then skips the capture and keeps the PATH it
// built.
std::optional<std::string> ShellCommand::loginShell() {
    std::string shell = quill::loginShell();
    if (shell.empty() || !isExecutableFile(shell)) return std::nullopt;
    return shell;
}

bool ShellCommand::captureLoginEnvironment(const std::string& shell, std::string_view marker,
                                           LockedText& text, const Environment& own,
                                           std::chrono::milliseconds wait) {
    // Startup files may print text of their own, so the markers fence off the part that env wrote.
    // The marker goes into the script unquoted and must be a plain word. The full path to env
    // keeps the call independent of the PATH those files set.
    std::string script = "echo " + std::string(marker) + "; /usr/bin/env; echo " + std::string(marker);
    ProcessRequest request;
    request.executable = shell;
    request.arguments = {"-l", "-i", "-c", script};
    request.environment = own;
    request.errors = ErrorRouting::Merge;
    request.timeout = wait;
    // An interactive shell ignores SIGTERM; don't keep the caller waiting long for the kill.
    request.killGrace = std::chrono::milliseconds(300);
    request.collectOutput = false;
    Utf8Decoder decoder;
    request.onOutput = [&](OutputStream, std::string_view bytes) { text.append(decoder.decode(bytes)); };
    ProcessResult result = launchProcess(request);
    text.append(decoder.finish());
    // `text` may hold partial output even when this is false, so callers check the result before
    // using it.
    return result.succeeded();
}

Environment ShellCommand::environmentFor(const Environment& own, const std::string& home,
                                         const std::optional<std::string>& loginShell,
                                         std::chrono::milliseconds wait) {
    Environment environment = own;
    auto path = own.find("PATH");
    // The default applies when PATH is missing; a PATH that is set but empty adds no pieces.
    std::vector<std::string> pieces = splitSearchPath(path != own.end() ? path->second : defaultSearchPath);
    // The extra folders go last, so a program found in the user's own PATH wins over one of the
    // same name here.
    for (std::string extra :
         {std::string("/opt/homebrew/bin"), std::string("/opt/homebrew/sbin"), std::string("/usr/local/bin"),
          home + "/.local/bin", home + "/.cargo/bin", home + "/go/bin", home + "/.bun/bin"})
        pieces.push_back(std::move(extra));
    std::string joined;
    // Holds views into `pieces`, which must not change during the loop. The first occurrence keeps
    // its place: with "/usr/local/bin:/usr/bin", the "/usr/local/bin" added above is dropped.
    std::vector<std::string_view> seen;
    for (const std::string& piece : pieces) {
        if (std::find(seen.begin(), seen.end(), piece) != seen.end()) continue;
        seen.push_back(piece);
        if (!joined.empty()) joined.push_back(':');
        joined += piece;
    }
    environment["PATH"] = joined;

    if (!loginShell) return environment;
    LockedText captured;
    if (!captureLoginEnvironment(*loginShell, environmentMarker, captured, own, wait)) return environment;
    std::string text = captured.value();
    std::vector<std::string_view> parts = splitAt(text, environmentMarker);
    // Two markers give three parts: the text before, the environment and the text after. Fewer
    // means a marker is missing, and the PATH built above stays.
    if (parts.size() < 3) return environment;
    // The shell's PATH replaces the joined one entirely, without the extra folders being added
    // again. If several lines start with "PATH=", the last one wins.
    for (std::string_view line : splitAt(parts[1], "\n"))
        if (line.starts_with("PATH=")) environment["PATH"] = std::string(line.substr(5));
    return environment;
}

const Environment& ShellCommand::environment() {
    // Initialised once even when several threads ask together; the others wait for the first.
    // Later changes to the process environment are not picked up.
    static const Environment shared = environmentFor(processEnvironment(), homeFolder(), loginShell());
    return shared;
}

} // namespace quill
