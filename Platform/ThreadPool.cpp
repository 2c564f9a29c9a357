#include "Platform/ThreadPool.h"

#include "Platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace quill {

struct ThreadPool::Job {
    int64_t count = 0;
    void (*call)(void*, int64_t) = nullptr;
    void* body = nullptr;
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error; // the first failure; written under the pool's lock
    // Under the pool's lock:
    int wanted = 0; // helpers that may still join
    int active = 0; // helpers inside the job
    bool callerWaits = false;
    std::condition_variable left; // the last helper has left

    void work(std::mutex& poolLock) {
        for (;;) {
            const int64_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || failed.load(std::memory_order_relaxed)) return;
            try {
                call(body, i);
            } catch (...) {
                std::lock_guard guard(poolLock);
                if (!error) error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    }
};

ThreadPool& ThreadPool::shared() {
    // Never destroyed: a worker thread of the application may still call in while the process exits.
    static ThreadPool* pool = new ThreadPool(activeProcessorCount() - 1);
    return *pool;
}

ThreadPool::ThreadPool(int helpers) {
    helpers_.reserve(static_cast<size_t>(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: callers do the rest themselves
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& helper : helpers_)
        helper.join();
}

void ThreadPool::run(int64_t count, int threads, void (*call)(void*, int64_t), void* body) {
    if (count <= 0) return;
    Job job;
    job.count = count;
    job.call = call;
    job.body = body;
    const int64_t helpers = std::min<int64_t>(
        {static_cast<int64_t>(threads) - 1, count - 1, static_cast<int64_t>(helperCount())});
    if (helpers > 0) {
        int wakes;
        {
            std::lock_guard guard(lock_);
            job.wanted = static_cast<int>(helpers);
            queue_.push_back(&job);
            wakes = std::min(job.wanted, idle_);
        }
        // Busy helpers look at the queue before they sleep again, so only idle ones need a call.
        for (int i = 0; i < wakes; ++i)
            wake_.notify_one();
    }

    job.work(lock_);

    if (helpers > 0) {
        std::unique_lock guard(lock_);
        if (job.wanted > 0) queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.wanted = 0;
        job.callerWaits = true;
        job.left.wait(guard, [&] { return job.active == 0; });
    }
    if (job.error) std::rethrow_exception(job.error);
}

void ThreadPool::helperLoop() {
    std::unique_lock guard(lock_);
    for (;;) {
        if (stopping_) return;
        if (queue_.empty()) {
            ++idle_;
            wake_.wait(guard);
            --idle_;
            continue;
        }
        Job* job = queue_.front();
        ++job->active;
        if (--job->wanted == 0) queue_.pop_front();
        guard.unlock();
        job->work(lock_);
        guard.lock();
        // The caller cannot leave (and free the job) before it holds the lock again.
        if (--job->active == 0 && job->callerWaits) job->left.notify_one();
    }
}

} // namespace quill
