#pragma once

#include "Knowledge/CommandRunner.h"

#include <atomic>
#include <memory>

namespace quill {

class CancelToken;

// The real CommandRunner: starts the tool as a child process with standard input and error
// on the null device, and stops it (its whole process group) after `timeout` seconds, or at
// once when `cancel` is cancelled (a program that quits). Holds no other state, so one runner
// may serve several calls at once.
class ProcessRunner : public CommandRunner {
  public:
    explicit ProcessRunner(double timeout = 15.0, std::shared_ptr<CancelToken> cancel = nullptr)
        : timeout(timeout), cancel_(std::move(cancel)) {}

    // None without starting anything when the executable is not an executable regular file or
    // the runner is cancelled; none after a time-out or a cancel, whatever the tool wrote before.
    std::optional<std::string> run(const std::string& executable,
                                   const std::vector<std::string>& arguments) override;

    std::atomic<double> timeout; // seconds

  private:
    std::shared_ptr<CancelToken> cancel_;
};

} // namespace quill
