#include "Knowledge/ProcessRunner.h"

#include "Platform/ProcessLauncher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> ProcessRunner::run(const std::string& executable,
                                              const std::vector<std::string>& arguments) {
    if ((cancel_ && cancel_->cancelled()) || !isExecutableFile(executable)) return std::nullopt;

    ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.errors = ErrorRouting::Discard;
    const double seconds = timeout.load();
    const double milliseconds = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 1e12) : 1e12;
    request.timeout = std::chrono::milliseconds(static_cast<long long>(milliseconds));
    request.cancel = cancel_;

    ProcessResult result = launchProcess(request);
    if (!result.succeeded()) return std::nullopt;
    return std::move(result.output);
}

} // namespace quill
