#include "Platform/AbandonedThreads.h"

#include <algorithm>
#include <mutex>

namespace quill {

namespace {

struct Register {
    std::mutex mutex;
    std::vector<std::string> reasons;
};

// Never destroyed: an abandoned thread may come back while the process's statics go away.
Register& abandoned() {
    static Register* const instance = new Register;
    return *instance;
}

void record(std::string_view why) {
    Register& r = abandoned();
    std::lock_guard lock(r.mutex);
    r.reasons.emplace_back(why);
}

void forget(const std::string& why) {
    Register& r = abandoned();
    std::lock_guard lock(r.mutex);
    auto it = std::find(r.reasons.begin(), r.reasons.end(), why);
    if (it != r.reasons.end()) r.reasons.erase(it);
}

} // namespace

void abandonThread(std::thread&& thread, std::string_view why) {
    if (!thread.joinable()) return;
    record(why);
    thread.detach();
}

void startAbandonedThread(std::string_view why, std::function<void()> work) {
    record(why);
    std::thread([work = std::move(work), why = std::string(why)] {
        work();
        forget(why);
    }).detach();
}

std::vector<std::string> abandonedThreads() {
    Register& r = abandoned();
    std::lock_guard lock(r.mutex);
    return r.reasons;
}

} // namespace quill
