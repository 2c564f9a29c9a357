#pragma once

#include "Platform/Processors.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace quill {

// The engines' one set of helper threads, started once and kept for the life of the process.
// Helpers sleep until a caller hands them work; a call with nothing to share wakes nobody.
class ThreadPool {
  public:
    // The process's pool: one helper fewer than the active processors (the caller is the last).
    static ThreadPool& shared();

    explicit ThreadPool(int helpers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int helperCount() const { return static_cast<int>(helpers_.size()); }

    // Runs body(0) ... body(count - 1) on up to `threads` threads, the caller being one of them,
    // and returns when all are done. Iterations are handed out one at a time, so their order is
    // not fixed; bodies must write disjoint data. A body may itself call parallelFor, and several
    // threads may call at once: a caller never waits for a helper to become free, it does the
    // work itself. The first exception thrown by a body is rethrown once every thread has left it.
    template <class Body> void parallelFor(int64_t count, int threads, Body&& body) {
        using B = std::remove_reference_t<Body>;
        run(
            count, threads, [](void* b, int64_t i) { (*static_cast<B*>(b))(i); },
            const_cast<void*>(static_cast<const void*>(std::addressof(body))));
    }

    struct Job;

  private:
    void run(int64_t count, int threads, void (*call)(void*, int64_t), void* body);
    void helperLoop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job*> queue_; // jobs still taking helpers
    int idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

// ThreadPool::shared().parallelFor, with one thread per active processor when none is given.
template <class Body> void parallelFor(int64_t count, int threads, Body&& body) {
    if (count <= 0) return;
    if (threads <= 1 || count == 1) {
        for (int64_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    ThreadPool::shared().parallelFor(count, threads, std::forward<Body>(body));
}

template <class Body> void parallelFor(int64_t count, Body&& body) {
    parallelFor(count, activeProcessorCount(), std::forward<Body>(body));
}

} // namespace quill
