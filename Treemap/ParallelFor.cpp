/*
 * Shares a loop's iterations among threads through one atomic counter: each thread, the caller
 * included, takes the next index until the count is reached or a body has thrown. The first
 * exception is kept under a mutex and rethrown once the helpers are joined.
 */
#include "Treemap/ParallelFor.h"

#include "Platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quill {

void parallelFor(int64_t count, int threads, const std::function<void(int64_t)>& body) {
    if (count <= 0) return;
    int64_t workers = std::clamp<int64_t>(threads, 1, count);
    if (workers == 1) {
        for (int64_t i = 0; i < count; ++i)
            body(i);
        return;
    }

    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&] {
        for (;;) {
            int64_t i = next.fetch_add(1, std::memory_order_relaxed);
            // After a failure the remaining indices are dropped, while bodies already running on
            // other threads still finish.
            if (i >= count || failed.load(std::memory_order_relaxed)) return;
            try {
                body(i);
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!error) error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers - 1));
    for (int64_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running (and the caller) do the rest
        }
    }
    work();
    for (auto& thread : pool)
        thread.join();
    // Read without the lock, because the joins have ended every other writer and made its writes
    // visible here.
    if (error) std::rethrow_exception(error);
}

void parallelFor(int64_t count, const std::function<void(int64_t)>& body) {
    parallelFor(count, activeProcessorCount(), body);
}

} // namespace quill
