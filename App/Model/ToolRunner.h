#pragma once

#include "Knowledge/CommandRunner.h"
#include "Platform/ProcessLauncher.h"

#include <chrono>
#include <memory>

namespace quill {

// The knowledge engine's tools as the application runs them: like ProcessRunner, with a
// 15-second time-out, and ended at once when the program quits (the token is cancelled).
class ToolRunner : public CommandRunner {
  public:
    explicit ToolRunner(std::shared_ptr<CancelToken> cancel,
                        std::chrono::milliseconds timeout = std::chrono::seconds(15))
        : cancel_(std::move(cancel)), timeout_(timeout) {}
    std::optional<std::string> run(const std::string& executable,
                                   const std::vector<std::string>& arguments) override;

  private:
    std::shared_ptr<CancelToken> cancel_;
    std::chrono::milliseconds timeout_;
};

} // namespace quill
