#pragma once

// Test helpers: a runner that answers with recorded tool output, and temporary folders.

#include "Knowledge/CommandRunner.h"
#include "ScanCore/testing/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quill::testing {

// Answers each command line (executable and arguments joined by spaces) with prepared output;
// an unknown command gives none, as a missing tool would. Records every call.
class FixtureRunner : public CommandRunner {
  public:
    std::map<std::string, std::optional<std::string>> answers;
    std::vector<std::string> calls;

    FixtureRunner& answer(const std::string& commandLine, std::optional<std::string> output) {
        answers[commandLine] = std::move(output);
        return *this;
    }

    std::optional<std::string> run(const std::string& executable,
                                   const std::vector<std::string>& arguments) override {
        std::string line = executable;
        for (const auto& argument : arguments)
            line += " " + argument;
        calls.push_back(line);
        auto found = answers.find(line);
        return found == answers.end() ? std::nullopt : found->second;
    }
};

inline std::string readTestData(const std::string& name) {
    std::ifstream stream(std::string(QUILL_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Temporary folders are the shared test folders.
using TemporaryFolder = TempDir;

// Sets or unsets an environment variable for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace quill::testing
