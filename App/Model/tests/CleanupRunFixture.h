#pragma once

#include "App/Model/CleanupRun.h"
#include "Cleanup/Cleaner.h"
#include "ScanCore/testing/TempFolder.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quill::testing {

// A remover that touches no file: it records each call by the item's name, answers with the
// error set for that name, and can hold a removal until the test lets it go.
class FakeRemover : public ItemRemover {
  public:
    std::optional<RemovalError> trash(const std::string& path) const override {
        return call("trash", path, errors_);
    }
    std::optional<RemovalError> deleteItem(const std::string& path) const override {
        return call("delete", path, errors_);
    }
    std::optional<RemovalError> deleteAsAdministrator(const std::string& path, const std::string&,
                                                      const std::shared_ptr<CancelToken>&) const override {
        return call("admin", path, adminErrors_);
    }

    void failWith(const std::string& name, RemovalError error) {
        std::lock_guard lock(mutex_);
        errors_.insert_or_assign(name, std::move(error));
    }
    void failAdministratorWith(const std::string& name, RemovalError error) {
        std::lock_guard lock(mutex_);
        adminErrors_.insert_or_assign(name, std::move(error));
    }
    void forgetFailures(const std::string& name) {
        std::lock_guard lock(mutex_);
        errors_.erase(name);
        adminErrors_.erase(name);
    }
    void hold(const std::string& name) {
        std::lock_guard lock(mutex_);
        held_.insert(name);
    }
    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        held_.erase(name);
        changed_.notify_all();
    }
    // Whether a removal of that name is waiting to be released.
    bool isWaitingAt(const std::string& name) const {
        std::lock_guard lock(mutex_);
        return waiting_.contains(name);
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    std::optional<RemovalError> call(const char* what, const std::string& path,
                                     const std::map<std::string, RemovalError>& errors) const {
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::unique_lock lock(mutex_);
        calls_.push_back(std::string(what) + " " + name);
        if (held_.contains(name)) {
            waiting_.insert(name);
            changed_.wait(lock, [&] { return !held_.contains(name); });
            waiting_.erase(name);
        }
        auto error = errors.find(name);
        if (error == errors.end()) return std::nullopt;
        return error->second;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<std::string> calls_;
    mutable std::set<std::string> waiting_;
    std::set<std::string> held_;
    std::map<std::string, RemovalError> errors_;
    std::map<std::string, RemovalError> adminErrors_;
};

// The lines of an action log, each split at TAB, without the time stamp.
inline std::vector<std::vector<std::string>> logLines(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (!fields.empty()) fields.erase(fields.begin());
        lines.push_back(std::move(fields));
    }
    return lines;
}

} // namespace quill::testing
