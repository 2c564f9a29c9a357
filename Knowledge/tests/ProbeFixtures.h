#pragma once

// Test helpers: a runner that answers with recorded tool output, and temporary folders.

#include "Knowledge/CommandRunner.h"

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

// A temporary folder (mkdtemp under $TMPDIR or /tmp), removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-probes-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            char resolved[PATH_MAX];
            path_ = ::realpath(pattern.c_str(), resolved) ? resolved : pattern;
        }
    }
    ~TemporaryFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file, creating the folders on its way.
    std::string write(const std::string& relative, const std::string& contents) const {
        makeFolder(parentOf(relative));
        std::string full = *this / relative;
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }
    std::string makeFolder(const std::string& relative) const {
        std::string full = path_;
        std::string rest = relative;
        while (!rest.empty()) {
            size_t slash = rest.find('/');
            full += "/" + rest.substr(0, slash);
            ::mkdir(full.c_str(), 0755);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return full;
    }

  private:
    static std::string parentOf(const std::string& relative) {
        size_t slash = relative.rfind('/');
        return slash == std::string::npos ? "" : relative.substr(0, slash);
    }
    std::string path_;
};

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
