#include "App/Model/ToolRunner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quill {

std::optional<std::string> ToolRunner::run(const std::string& executable,
                                           const std::vector<std::string>& arguments) {
    struct stat info {};
    if (cancel_->cancelled() || ::stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(executable.c_str(), X_OK) != 0)
        return std::nullopt;
    ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.errors = ErrorRouting::Discard;
    request.timeout = timeout_;
    request.cancel = cancel_;
    ProcessResult result = launchProcess(request);
    if (!result.succeeded()) return std::nullopt;
    return std::move(result.output);
}

} // namespace quill
