#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quill {

// Runs a command-line tool and hands back its standard output. The knowledge engine starts
// every tool through this, so tests can answer with recorded output instead.
class CommandRunner {
  public:
    virtual ~CommandRunner() = default;

    // The tool's complete standard output when it ran and exited with status 0, else none.
    // Synchronous: returns when the tool has finished or has been stopped.
    virtual std::optional<std::string> run(const std::string& executable,
                                           const std::vector<std::string>& arguments) = 0;
};

} // namespace quill
