/*
 * Checks that a parallel loop runs each index once, uses no more threads than it has work for and
 * hands an exception back to its caller. The results are read right after the call, which is sound
 * only if all workers have finished by then.
 */
#include "Treemap/ParallelFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quill {
namespace {

TEST(ParallelFor, RunsEveryIterationOnceAndReturnsWhenAllAreDone) {
    struct Case {
        int64_t count;
        int threads;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {3, 16}, {1000, 1}, {1000, 7}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
        std::mutex lock;
        std::set<std::thread::id> threads;
        parallelFor(c.count, c.threads, [&](int64_t i) {
            runs[static_cast<size_t>(i)].fetch_add(1);
            // The counters are atomic, but the set is not, so inserts need the lock.
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        for (const auto& r : runs)
            ASSERT_EQ(r.load(), 1) << c.count << " on " << c.threads;
        // Three iterations on 16 threads may use 3 at most. The lower bound of 1 covers a count of
        // 0.
        EXPECT_LE(static_cast<int64_t>(threads.size()),
                  std::max<int64_t>(1, std::min<int64_t>(c.count, c.threads)));
        if (c.threads == 1 && c.count > 0) {
            EXPECT_EQ(*threads.begin(), std::this_thread::get_id()) << "one thread: the caller alone";
        }
    }
}

TEST(ParallelFor, RethrowsTheFirstExceptionAfterJoining) {
    std::atomic<int> finished{0};
    EXPECT_THROW(parallelFor(100, 4,
                             [&](int64_t i) {
                                 // It throws before counting, so at most 99 can finish.
                                 if (i == 10) throw std::runtime_error("stop");
                                 finished.fetch_add(1);
                             }),
                 std::runtime_error);
    EXPECT_LT(finished.load(), 100);
}

} // namespace
} // namespace quill
