#pragma once

#include "Knowledge/CommandRunner.h"

#include <atomic>

namespace quill {

// The real CommandRunner: starts the tool as a child process with standard input and error
// on the null device, and stops it (its whole process group) after `timeout` seconds.
// Holds no other state, so one runner may serve several calls at once.
class ProcessRunner : public CommandRunner {
  public:
    explicit ProcessRunner(double timeout = 15.0) : timeout(timeout) {}

    // None without starting anything when the executable is not an executable regular file;
    // none after a time-out, whatever the tool wrote before.
    std::optional<std::string> run(const std::string& executable,
                                   const std::vector<std::string>& arguments) override;

    std::atomic<double> timeout; // seconds
};

} // namespace quill
