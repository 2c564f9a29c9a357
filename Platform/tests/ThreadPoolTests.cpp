#include "Platform/ThreadPool.h"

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
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        for (const auto& r : runs)
            ASSERT_EQ(r.load(), 1) << c.count << " on " << c.threads;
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
                                 if (i == 10) throw std::runtime_error("stop");
                                 finished.fetch_add(1);
                             }),
                 std::runtime_error);
    EXPECT_LT(finished.load(), 100);
}

TEST(ParallelFor, KeepsItsThreadsAcrossCalls) {
    ThreadPool pool(3);
    std::mutex lock;
    std::set<std::thread::id> threads;
    for (int call = 0; call < 50; ++call) {
        pool.parallelFor(64, 4, [&](int64_t) {
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        });
    }
    EXPECT_LE(threads.size(), 4u) << "three helpers and the caller, however many calls";
}

// Bodies that call parallelFor, and several callers at once, must neither deadlock nor lose
// an iteration, even when every helper is already busy.
TEST(ParallelFor, NestedAndConcurrentCallsFinish) {
    ThreadPool pool(2);
    constexpr int callers = 4, outer = 8, inner = 100;
    std::vector<std::atomic<int>> runs(callers * outer * inner);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        threads.emplace_back([&, c] {
            pool.parallelFor(outer, 3, [&](int64_t o) {
                pool.parallelFor(inner, 3, [&](int64_t i) {
                    runs[static_cast<size_t>((c * outer + o) * inner + i)].fetch_add(1);
                });
            });
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& r : runs)
        ASSERT_EQ(r.load(), 1);
}

TEST(ParallelFor, APoolWithoutHelpersRunsOnTheCaller) {
    ThreadPool pool(0);
    std::set<std::thread::id> threads;
    pool.parallelFor(10, 8, [&](int64_t) { threads.insert(std::this_thread::get_id()); });
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
}

} // namespace
} // namespace quill
